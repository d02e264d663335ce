#pragma once

#include "settings/ic_card_settings.h"

#include <QDialog>
#include <QTimer>

#include <array>

class CConfigImage;
class CVoiceRecorder;
class QComboBox;
class QLineEdit;
class QPushButton;

// "IC卡/录音": the fifteen IC card groups of the panel and the recording of its alarm voice message.
class CIcCardDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CIcCardDialog(CConfigImage& image, QWidget* parent = nullptr);

    QLineEdit* StartEdit(int group) const { return m_starts.at(group); }
    QLineEdit* EndEdit(int group) const { return m_ends.at(group); }
    QComboBox* SecondsList() const { return m_seconds; }
    QPushButton* RecordButton() const { return m_record; }
    QPushButton* ListenButton() const { return m_listen; }
    QPushButton* SaveButton() const { return m_save; }
    const QTimer& RecordTimer() const { return m_recordTimer; }
    bool IsRecording() const { return m_recordTimer.isActive(); }
    bool IsPlaying() const { return m_playing; }

    // Closing drops a running recording with its timer; the voice file keeps its previous content.
    void done(int result) override;

private:
    QWidget* BuildGroups();
    QWidget* BuildRecording();
    void ShowForm(const IcCardForm& form);
    IcCardForm ReadForm() const;
    void Save();
    void StartRecording();
    void FinishRecording();
    void EnableRecording(bool enabled);
    void Listen();

    CConfigImage& m_image;
    std::array<QLineEdit*, IcCardGroupCount> m_starts{};
    std::array<QLineEdit*, IcCardGroupCount> m_ends{};
    QComboBox* m_seconds = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_listen = nullptr;
    QPushButton* m_save = nullptr;
    CVoiceRecorder* m_recorder = nullptr;
    QTimer m_recordTimer;
    bool m_playing = false;
};
