#pragma once

#include "base/result.h"
#include "image/config_image.h"
#include "transfer/panel_copy.h"
#include "transfer/panel_writer.h"
#include "transfer/serial_link.h"
#include "transfer/tcp_link.h"
#include "transfer/udp_link.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <array>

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
    // The file of the panel copy of the target the last request went to, or of the target of a request
    // (for UDP and TCP the target set on the link). The copies of the boot text and the voice file lie beside it.
    QString PanelCopyPath() { return PanelCopyPath(m_request); }
    QString PanelCopyPath(const WriteRequest& request);
    static QString SerialCopyPath(int portNumber);
    static QString UdpCopyPath(const QHostAddress& address, quint16 port);
    static QString TcpCopyPath(const QString& host, quint16 port);
    // Forgets what the request's target was sent: its next write of the changes sends everything. A link
    // at a copy's path is removed itself; what is neither a file nor a link is left, and named.
    CResult ForgetPanelCopy(const WriteRequest& request);
    // Narrows a write of the changes to what the target whose panel copy lies at this path lacks: the
    // regions against that copy, the boot text and the voice file only when their own copies lack any of
    // their bytes. Fails when the target has no panel copy, so that every region goes; a copy refused
    // (a link, FIFO, device or folder, or a file of a wrong size) is named in the messages.
    static CResult NarrowToChanges(WriteRequest& request, const QString& panelCopyPath);
    // What a request sends from this image content, with the voice file as it is now, and the time it is
    // expected to take: over a link paced by a serial line from the line rate, otherwise from the pace of
    // the last write (unknown before one completed).
    TransferProgress Plan(const WriteRequest& request, const QByteArray& image);

    CPanelWriter& Writer() { return m_writer; }
    CSerialLink& Serial() { return m_serial; }
    CUdpLink& Udp() { return m_udp; }
    CTcpLink& Tcp() { return m_tcp; }
    // The session's link of the kind a user chose, for a request to carry.
    IPanelLink& Link(IPanelLink::Kind kind);
    CConfigImage& Image() { return m_image; }

signals:
    void StatusTextChanged(const QString& text);
    void WriteControlsEnabled();
    // On every frame sent, and once a second between them while the transfer runs.
    void ProgressChanged(const TransferProgress& progress);
    // A message of the transfer for the user (the success "写完成!", a failure); the window shows it at once, before
    // the transfer goes on.
    void MessageToShow(const QString& text, UserMessage::Kind kind = UserMessage::Kind::Warning);

private:
    IPanelLink& LinkOf(const WriteRequest& request) { return request.link ? *request.link : m_serial; }
    void ConnectLink(IPanelLink& link);
    void TakeDatagram(const QByteArray& datagram);
    void ArmTimer(int milliseconds) override;
    void CancelTimer() override;
    void SetStatusText(const QString& text) override;
    void EnableWriteControls() override;
    void ShowProgress(const TransferProgress& progress) override;
    void ShowMessage(const QString& text) override;
    void ShowSuccess(const QString& text) override;
    void FrameAccepted(int group, quint32 address, const QByteArray& bytes) override;
    void FramesToBeSent(const std::vector<PlannedFrame>& frames) override;
    // The timer's step runs first when its time has passed, so that no stream of bytes or datagrams from
    // the panel can hold back the end of an answer wait.
    void RunExpiredTimer();

    // One copy of the panel while a transfer writes to it: loaded at the transfer's start, saved before the
    // first frame with the bytes to be sent forgotten, and then as frames are accepted.
    struct CopyInUse
    {
        explicit CopyInUse(CPanelCopy::Content content) : copy(content) {}

        CPanelCopy copy;
        QString path;
        bool unsaved = false;
        // Refused at the load or failed at a save: not saved again in this transfer.
        bool failed = false;
    };
    CopyInUse& CopyFor(int group);
    void SaveCopy(CopyInUse& inUse);
    void SaveUnsavedCopies();
    // At the end of a transfer, however it ended.
    void SavePanelCopies();
    // The row of the site's write history for the transfer that has just ended.
    void RecordInHistory();
    // The image as it stands in its file; empty when it cannot be read.
    QByteArray ImageContent();

    static constexpr int ProgressRefreshMs = 1000;
    // How much a write killed part-way may have to send again: accepted frames are saved at least this often.
    static constexpr int CopySaveIntervalMs = 1000;

    QTimer m_timer;
    QTimer m_progressRefresh;
    QDeadlineTimer m_timerDeadline;
    CConfigImage m_image;
    CSerialLink m_serial;
    CUdpLink m_udp;
    CTcpLink m_tcp;
    CPanelWriter m_writer;
    WriteRequest m_request;
    // The last message of the running transfer: a failure's words for its row of the history.
    QString m_lastMessage;
    // The copies of the panel the running transfer writes to, by content (image, boot text, voice file).
    std::array<CopyInUse, 3> m_copies;
    QElapsedTimer m_sinceCopySave;
};
