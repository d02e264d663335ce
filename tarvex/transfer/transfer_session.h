#pragma once

#include "image/config_image.h"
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

    void Request(const WriteRequest& request) { m_writer.Request(request); }
    // Ends whatever is requested or running, silently.
    void Abort() { m_writer.Abort(); }

    CPanelWriter& Writer() { return m_writer; }
    CSerialLink& Serial() { return m_serial; }
    CUdpLink& Udp() { return m_udp; }
    CConfigImage& Image() { return m_image; }

signals:
    void StatusTextChanged(const QString& text);
    void WriteControlsEnabled();
    void ProgressChanged(qint64 sentBytes, qint64 totalBytes);
    // A message of the transfer for the user ("写完成!", a failure); the window shows it at once, before
    // the transfer goes on.
    void MessageToShow(const QString& text);

private:
    void TakeDatagram(const QByteArray& datagram);
    void ArmTimer(int milliseconds) override;
    void CancelTimer() override;
    void SetStatusText(const QString& text) override;
    void EnableWriteControls() override;
    void ShowProgress(qint64 sentBytes, qint64 totalBytes) override;
    void ShowMessage(const QString& text) override;

    QTimer m_timer;
    QDeadlineTimer m_timerDeadline;
    CConfigImage m_image;
    CSerialLink m_serial;
    CUdpLink m_udp;
    CPanelWriter m_writer;
};
