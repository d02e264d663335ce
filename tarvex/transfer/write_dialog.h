#pragma once

#include "transfer/transfer_session.h"
#include "transfer/write_target_memory.h"

#include <QDialog>

#include <vector>

class CConfigStore;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The modal dialog "写入配置": chooses the link and the items, starts the writes and shows their
// progress. The remembered transport and targets come from the opener and go back to it when the dialog closes.
class CWriteDialog : public QDialog
{
    Q_OBJECT

public:
    CWriteDialog(WriteTargetMemory& memory, const CConfigStore& store, QWidget* parent = nullptr);
    ~CWriteDialog() override;

    CTransferSession& Session() { return m_session; }

    void done(int result) override;

private:
    QWidget* BuildTransportGroup();
    QWidget* BuildSerialGroup();
    QWidget* BuildUdpGroup();
    QWidget* BuildTcpGroup();
    QWidget* BuildItemGroup();
    QLayout* BuildButtonRow();
    QLayout* BuildStatusRow();
    QPushButton* AddWriteButton(QLayout* row, const QString& caption);
    void ConnectSession();
    void ShowRememberedValues();

    // Enables exactly the controls of the link the radio buttons show: the COM list for serial and the
    // server for TCP (not while a write runs), the target and "启动" for UDP while its socket is not started.
    void ShowChosenTransport();
    IPanelLink::Kind ChosenTransport() const;
    QRadioButton* RadioOf(IPanelLink::Kind transport) const;
    void SetTcpTarget();
    // Why the chosen link cannot take a request now, or empty text.
    QString LinkProblem(IPanelLink::Kind kind);
    void StartUdp();
    void StopUdp();
    void SetWriteControlsEnabled(bool enabled);
    void OnProgress(const TransferProgress& progress);
    void ResetProgress();

    void WriteNames();
    void WriteSelectedItems();
    void WriteAll();
    void WriteChanges();
    void ForgetPanelCopy();
    void WriteBootText();
    void WriteVoiceFile();
    // The write of this kind to the transport and port the dialog shows.
    WriteRequest ChosenTarget(WriteRequest::Kind kind, SendGroups::GroupSet selected = {});
    void RequestWrite(WriteRequest::Kind kind, SendGroups::GroupSet selected = {});

    // What the writes of the chosen items, of everything and of the changes will send to the chosen
    // target, and how long each is expected to take; shown anew whenever the choice changes.
    QLabel* BuildPlanLabel();
    void ConnectPlan();
    void ShowNewPlan();
    void ShowPlan();
    QString ChangesPlanText();
    QString SeparatePartsText(const WriteRequest& narrowed);
    QString SeparatePartText(const QString& name, WriteRequest::Kind kind, const QString& copyPath);
    QString ChosenPanelCopyPath(const WriteRequest& request);
    SendGroups::GroupSet TickedGroups() const;

    WriteTargetMemory& m_memory;
    const CConfigStore& m_store;
    CTransferSession m_session;

    QRadioButton* m_serialRadio = nullptr;
    QRadioButton* m_udpRadio = nullptr;
    QRadioButton* m_tcpRadio = nullptr;
    QComboBox* m_comList = nullptr;
    QLineEdit* m_targetIp = nullptr;
    QLineEdit* m_sourcePort = nullptr;
    QLineEdit* m_destinationPort = nullptr;
    QLineEdit* m_tcpHost = nullptr;
    QLineEdit* m_tcpPort = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    std::vector<QCheckBox*> m_itemBoxes;
    std::vector<QPushButton*> m_writeButtons;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    bool m_writing = false;
    QLabel* m_plan = nullptr;
    // The image as the writes of the store send it, assembled once for the plan of the changes.
    QByteArray m_assembledImage;
    bool m_assembledForPlan = false;
};
