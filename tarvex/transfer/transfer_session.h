#pragma once

#include "image/config_image.h"
#include "transfer/panel_copy.h"
#include "transfer/panel_writer.h"
#include "transfer/serial_link.h"
#include "transfer/udp_link.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

// Runs the write protocol with the real links and a one-shot transfer timer, on the thread's event loop.
// A window or the command line shows what it reports through the signals.
class CTransferSession : public QObject, private IWriterHost
{
    Q_OBJECT

public:
    explicit CTransferSession(QObject* parent = nullptr);
    ~CTransferSession() override;

    void Request(const WriteRequest& request);
    // Ends whatever is requested or running, silently; what the panel accepted is kept in its copy.
    void Abort();
    // What the status box says when a write of the changes finds no copy of the panel and sends everything.
    static QString NoPanelCopyText();
    // The file of the panel copy of the target the last request went to, or of the target of a request.
    QString PanelCopyPath() const { return PanelCopyPath(m_request); }
    QString PanelCopyPath(const WriteRequest& request) const;
    // Forgets what the request's target was sent: its next write of the changes sends everything.
    void ForgetPanelCopy(const WriteRequest& request);

    CPanelWriter& Writer() { return m_writer; }
    CSerialLink& Serial() { return m_serial; }
    CUdpLink& Udp() { return m_udp; }
    CConfigImage& Image() { return m_image; }

signals:
    void StatusTextChanged(const QString& text);
    void WriteControlsEnabled();
    // On every frame sent, and once a second between them while the transfer runs.
    void ProgressChanged(const TransferProgress& progress);
    // A message of the transfer for the user ("写完成!", a failure); the window shows it at once, before
    // the transfer goes on.
    void MessageToShow(const QString& text);

private:
    void TakeDatagram(const QByteArray& datagram);
    void ArmTimer(int milliseconds) override;
    void CancelTimer() override;
    void SetStatusText(const QString& text) override;
    void EnableWriteControls() override;
    void ShowProgress(const TransferProgress& progress) override;
    void ShowMessage(const QString& text) override;
    void RegionFrameAccepted(quint32 address, const QByteArray& bytes) override;
    void SavePanelCopy();

    static constexpr int ProgressRefreshMs = 1000;

    QTimer m_timer;
    QTimer m_progressRefresh;
    QDeadlineTimer m_timerDeadline;
    CConfigImage m_image;
    CSerialLink m_serial;
    CUdpLink m_udp;
    CPanelWriter m_writer;
    WriteRequest m_request;
    // The copy of the panel the running transfer writes to, loaded at its first accepted frame.
    CPanelCopy m_copy;
    QString m_copyPath;
};
