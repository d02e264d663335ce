#include "transfer/transfer_session.h"

#include "base/app_settings.h"
#include "base/file_errors.h"
#include "image/memory_map.h"
#include "transfer/panel_frames.h"
#include "transfer/write_history.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

constexpr std::array<CPanelCopy::Content, 3> CopyContents{CPanelCopy::Content::Image, CPanelCopy::Content::BootText,
                                                          CPanelCopy::Content::VoiceFile};

// The copy a frame of this send group goes into.
size_t CopyIndex(int group)
{
    if (group == SendGroups::BootTextGroup)
        return 1;
    return group == SendGroups::VoiceFileGroup ? 2 : 0;
}

} // namespace

CTransferSession::CTransferSession(QObject* parent)
    : QObject(parent), m_writer(*this, m_image), m_copies{CopyInUse(CopyContents[0]), CopyInUse(CopyContents[1]),
                                                          CopyInUse(CopyContents[2])}
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_writer.Step(CPanelWriter::StepSource::Timer); });
    for (IPanelLink* link : std::initializer_list<IPanelLink*>{&m_serial, &m_udp, &m_tcp})
        ConnectLink(*link);
    // The time left moves on while the panel is slow or silent, so it is shown anew between frames.
    m_progressRefresh.setInterval(ProgressRefreshMs);
    connect(&m_progressRefresh, &QTimer::timeout, this, [this] { emit ProgressChanged(m_writer.Progress()); });
}

void CTransferSession::Request(const WriteRequest& request)
{
    if (m_writer.IsRunning())
        return;
    m_request = request;
    m_lastMessage.clear();
    WriteRequest sent = request;
    int delayMs = CPanelWriter::RequestDelayMs;
    if (request.changedOnly) {
        // A copy refused here is named when the transfer starts and loads it again.
        if (!NarrowToChanges(sent, PanelCopyPath()))
            emit StatusTextChanged(NoPanelCopyText());
        // Nothing changed: the write ends at once, without opening the link.
        else if (Plan(sent, ImageContent()).totalFrames == 0) {
            sent.knownUnchanged = true;
            delayMs = 0;
        }
    }
    sent.link = &LinkOf(sent);
    m_writer.Request(sent, delayMs);
}

void CTransferSession::ConnectLink(IPanelLink& link)
{
    connect(&link, &IPanelLink::BytesArrived, this, [this] {
        RunExpiredTimer();
        m_writer.Step(CPanelWriter::StepSource::SerialData);
    });
    connect(&link, &IPanelLink::DatagramReceived, this, &CTransferSession::TakeDatagram);
    connect(&link, &IPanelLink::LinkLost, this, [this](const QString& text) { m_writer.LoseLink(text); });
}

IPanelLink& CTransferSession::Link(IPanelLink::Kind kind)
{
    switch (kind) {
    case IPanelLink::Kind::Serial:
        return m_serial;
    case IPanelLink::Kind::Udp:
        return m_udp;
    case IPanelLink::Kind::Tcp:
        return m_tcp;
    }
    Q_UNREACHABLE();
    return m_serial;
}

CResult CTransferSession::NarrowToChanges(WriteRequest& request, const QString& panelCopyPath)
{
    auto copy = std::make_shared<CPanelCopy>();
    CResult narrowed = copy->Load(panelCopyPath);
    if (narrowed && copy->KnowsAny())
        request.panelCopy = std::move(copy);
    else
        narrowed.Fail();
    CPanelCopy bootText(CPanelCopy::Content::BootText);
    const CResult bootLoaded = bootText.Load(CPanelCopy::Beside(panelCopyPath, CPanelCopy::Content::BootText));
    if (bootLoaded && bootText.Holds(0, CMemoryMap::BootText()))
        request.withBootText = false;
    CPanelCopy voice(CPanelCopy::Content::VoiceFile);
    const CResult voiceLoaded = voice.Load(CPanelCopy::Beside(panelCopyPath, CPanelCopy::Content::VoiceFile));
    QByteArray voiceFile;
    if (voiceLoaded
        && kalvo::readRegularFile(SendGroups::VoiceFileName(), SendGroups::MaxVoiceFileBytes, voiceFile)
               == kalvo::FileError::None
        && voice.Holds(SendGroups::VoiceFileAddress, voiceFile))
        request.withVoiceFile = false;
    // Their refusals are named; whether the regions are known is the image copy's alone.
    for (const CResult* loaded : {&bootLoaded, &voiceLoaded})
        for (const QString& text : loaded->Texts())
            narrowed.Warn(text);
    return narrowed;
}

TransferProgress CTransferSession::Plan(const WriteRequest& request, const QByteArray& image)
{
    const QFileInfo voiceFile(SendGroups::VoiceFileName());
    TransferProgress plan = FramesToSend(request, image, voiceFile.isFile() ? voiceFile.size() : -1);
    if (LinkOf(request).LineTimeMs(PanelFrames::MaxDataBytes) > 0)
        plan.msLeft = TransferEstimate::LineMsLeft(plan, CPanelWriter::SerialBaudRate);
    else if (m_writer.MeasuredFrameMs() >= 0)
        plan.msLeft = qint64(m_writer.MeasuredFrameMs() * plan.totalFrames);
    return plan;
}

QByteArray CTransferSession::ImageContent()
{
    QByteArray content;
    if (m_image.OpenForRead())
        m_image.Read(0, CConfigImage::ImageSize, content);
    m_image.Close();
    // The write that follows reports a failed open itself.
    m_image.TakeMessages();
    return content;
}

QString CTransferSession::NoPanelCopyText()
{
    return QStringLiteral("没有主机记录，发送全部配置");
}

void CTransferSession::Abort()
{
    const bool running = m_writer.IsRunning();
    m_writer.Abort();
    m_progressRefresh.stop();
    SavePanelCopies();
    if (running)
        RecordInHistory();
}

void CTransferSession::RecordInHistory()
{
    const CResult recorded = WriteHistory::Append(
        WriteHistory::EntryOf(m_request, LinkOf(m_request).PanelCopyKey(), m_writer, m_lastMessage));
    if (!recorded)
        emit MessageToShow(recorded.Texts().join(u' '));
}

QString CTransferSession::PanelCopyPath(const WriteRequest& request)
{
    return CPanelCopy::PathFor(LinkOf(request).PanelCopyKey());
}

QString CTransferSession::SerialCopyPath(int portNumber)
{
    return CPanelCopy::PathFor(CSerialLink::CopyKey(portNumber));
}

QString CTransferSession::UdpCopyPath(const QHostAddress& address, quint16 port)
{
    return CPanelCopy::PathFor(CUdpLink::CopyKey(address, port));
}

QString CTransferSession::TcpCopyPath(const QString& host, quint16 port)
{
    return CPanelCopy::PathFor(CTcpLink::CopyKey(host, port));
}

CResult CTransferSession::ForgetPanelCopy(const WriteRequest& request)
{
    CResult forgotten;
    if (m_writer.IsRunning() || m_writer.IsRequested())
        return forgotten;
    const QString path = PanelCopyPath(request);
    for (CPanelCopy::Content content : CopyContents) {
        const QString copyPath = CPanelCopy::Beside(path, content);
        if (!CPanelCopy::Remove(copyPath))
            forgotten.Fail(FileErrorText(kalvo::checkReplaceable(copyPath), copyPath));
    }
    return forgotten;
}

CTransferSession::CopyInUse& CTransferSession::CopyFor(int group)
{
    CopyInUse& inUse = m_copies[CopyIndex(group)];
    if (inUse.path.isEmpty()) {
        inUse.path = CPanelCopy::Beside(PanelCopyPath(), CopyContents[CopyIndex(group)]);
        const CResult loaded = inUse.copy.Load(inUse.path);
        // A regular file that is no copy (of another size) is replaced; anything else is never written.
        inUse.failed = !loaded.Messages().isEmpty() && kalvo::pathKind(inUse.path) != kalvo::PathKind::Regular;
        for (const QString& text : loaded.Texts())
            emit MessageToShow(text);
    }
    return inUse;
}

// The copy forgets every byte about to be sent before the first frame goes: a write killed, or a
// computer that loses power, part-way leaves a copy that claims nothing the panel may not hold.
void CTransferSession::FramesToBeSent(const std::vector<PlannedFrame>& frames)
{
    for (const PlannedFrame& frame : frames) {
        CopyInUse& inUse = CopyFor(frame.group);
        inUse.copy.Forget(frame.address, quint32(frame.count));
        inUse.unsaved = true;
    }
    SaveUnsavedCopies();
}

void CTransferSession::FrameAccepted(int group, quint32 address, const QByteArray& bytes)
{
    CopyInUse& inUse = CopyFor(group);
    inUse.copy.Record(address, bytes);
    inUse.unsaved = true;
    if (m_sinceCopySave.hasExpired(CopySaveIntervalMs))
        SaveUnsavedCopies();
}

void CTransferSession::SaveUnsavedCopies()
{
    for (CopyInUse& inUse : m_copies)
        if (inUse.unsaved)
            SaveCopy(inUse);
    m_sinceCopySave.start();
}

// A copy that cannot be saved is not left to be believed: the file from before this transfer claims
// bytes the panel may no longer hold, so it is removed. Anything else at the path is refused by the load.
void CTransferSession::SaveCopy(CopyInUse& inUse)
{
    inUse.unsaved = false;
    if (inUse.failed)
        return;
    const CResult saved = inUse.copy.Save(inUse.path);
    if (saved)
        return;
    inUse.failed = true;
    if (kalvo::pathKind(inUse.path) == kalvo::PathKind::Regular)
        QFile::remove(inUse.path);
    emit MessageToShow(QStringLiteral("主机记录保存失败!%1。下次写入改动将发送全部配置").arg(saved.Texts().join(u' ')));
}

void CTransferSession::SavePanelCopies()
{
    SaveUnsavedCopies();
    for (CopyInUse& inUse : m_copies) {
        inUse.path.clear();
        inUse.failed = false;
    }
}

CTransferSession::~CTransferSession()
{
    Abort();
    m_udp.Stop();
}

// Datagrams may be delivered ahead of an expired timer (Windows, for one, delivers timer messages only
// when no other message waits). A datagram that comes after the transfer timer's time lets the timer's
// step run first, so the time-outs keep their time under any datagram rate.
void CTransferSession::TakeDatagram(const QByteArray& datagram)
{
    RunExpiredTimer();
    m_writer.Step(CPanelWriter::StepSource::Datagram, datagram);
}

void CTransferSession::RunExpiredTimer()
{
    if (m_timer.isActive() && m_timerDeadline.hasExpired())
        m_writer.Step(CPanelWriter::StepSource::Timer);
}

void CTransferSession::ArmTimer(int milliseconds)
{
    m_timer.start(milliseconds);
    m_timerDeadline.setRemainingTime(milliseconds, Qt::PreciseTimer);
}

void CTransferSession::CancelTimer()
{
    m_timer.stop();
}

void CTransferSession::SetStatusText(const QString& text)
{
    emit StatusTextChanged(text);
}

void CTransferSession::EnableWriteControls()
{
    m_progressRefresh.stop();
    SavePanelCopies();
    RecordInHistory();
    emit WriteControlsEnabled();
}

void CTransferSession::ShowProgress(const TransferProgress& progress)
{
    if (m_writer.IsRunning())
        m_progressRefresh.start();
    emit ProgressChanged(progress);
}

void CTransferSession::ShowMessage(const QString& text)
{
    m_lastMessage = text;
    emit MessageToShow(text);
}

void CTransferSession::ShowSuccess(const QString& text)
{
    emit MessageToShow(text, UserMessage::Kind::Information);
}
