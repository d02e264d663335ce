#pragma once

#include "settings/ic_card_settings.h"
#include "settings/settings_dialog.h"

#include <QTimer>

#include <array>
#include <vector>

class CVoiceRecorder;
class QComboBox;
class QLineEdit;
class QPushButton;

// "IC卡/录音": the fifteen IC card groups of the panel and the recording of its alarm voice message.
class CIcCardDialog : public CFormSettingsDialog<IcCardForm>
{
    Q_OBJECT

public:
    explicit CIcCardDialog(CConfigImage& image, QWidget* parent = nullptr);


    // Closing drops a running recording with its timer; the voice file keeps its previous content.
    void done(int result) override;

private:
    QWidget* BuildGroups();
    QWidget* BuildRecording();
    void ChooseFirstItems() override;
    void ShowForm(const IcCardForm& form) override;
    IcCardForm ReadForm() const override;
    void StartRecording();
    void FinishRecording();
    void EnableRecording(bool enabled);
    void Listen();

    // The edits of each group field, by group.
    std::vector<std::array<QLineEdit*, IcCardGroupCount>> m_groupEdits{IcCardSettings::Fields().size()};
    QComboBox* m_seconds = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_listen = nullptr;
    CVoiceRecorder* m_recorder = nullptr;
    QTimer m_recordTimer{this};
    bool m_playing = false;
};
