#include "transfer/transfer_session.h"

#include "base/app_settings.h"
#include "image/memory_map.h"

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
    : QObject(parent),
      m_writer(*this, m_image, m_serial, m_udp),
      m_copies{CPanelCopy(CopyContents[0]), CPanelCopy(CopyContents[1]), CPanelCopy(CopyContents[2])}
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_writer.Step(CPanelWriter::StepSource::Timer); });
    connect(&m_serial, &CSerialLink::BytesArrived, this,
            [this] { m_writer.Step(CPanelWriter::StepSource::SerialData); });
    connect(&m_udp, &CUdpLink::DatagramReceived, this, &CTransferSession::TakeDatagram);
    // The time left moves on while the panel is slow or silent, so it is shown anew between frames.
    m_progressRefresh.setInterval(ProgressRefreshMs);
    connect(&m_progressRefresh, &QTimer::timeout, this, [this] { emit ProgressChanged(m_writer.Progress()); });
}

void CTransferSession::Request(const WriteRequest& request)
{
    if (m_writer.IsRunning())
        return;
    m_request = request;
    WriteRequest sent = request;
    int delayMs = CPanelWriter::RequestDelayMs;
    if (request.changedOnly) {
        if (!NarrowToChanges(sent, PanelCopyPath()))
            emit StatusTextChanged(NoPanelCopyText());
        // Nothing changed: the write ends at once, without opening the link.
        else if (Plan(sent, ImageContent()).totalFrames == 0) {
            sent.knownUnchanged = true;
            delayMs = 0;
        }
    }
    m_writer.Request(sent, delayMs);
}

bool CTransferSession::NarrowToChanges(WriteRequest& request, const QString& panelCopyPath)
{
    auto copy = std::make_shared<CPanelCopy>();
    const bool known = copy->Load(panelCopyPath) && copy->KnowsAny();
    if (known)
        request.panelCopy = std::move(copy);
    CPanelCopy bootText(CPanelCopy::Content::BootText);
    if (bootText.Load(CPanelCopy::Beside(panelCopyPath, CPanelCopy::Content::BootText))
        && bootText.Holds(0, CMemoryMap::BootText()))
        request.withBootText = false;
    CPanelCopy voice(CPanelCopy::Content::VoiceFile);
    QFile voiceFile(SendGroups::VoiceFileName());
    if (voice.Load(CPanelCopy::Beside(panelCopyPath, CPanelCopy::Content::VoiceFile)) && voiceFile.open(QIODevice::ReadOnly)
        && voiceFile.size() <= SendGroups::MaxVoiceFileBytes && voice.Holds(SendGroups::VoiceFileAddress, voiceFile.readAll()))
        request.withVoiceFile = false;
    return known;
}

TransferProgress CTransferSession::Plan(const WriteRequest& request, const QByteArray& image) const
{
    const QFileInfo voiceFile(SendGroups::VoiceFileName());
    TransferProgress plan = FramesToSend(request, image, voiceFile.isFile() ? voiceFile.size() : -1);
    if (request.transport == WriteRequest::Transport::Serial)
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
    m_writer.Abort();
    m_progressRefresh.stop();
    SavePanelCopies();
}

QString CTransferSession::PanelCopyPath(const WriteRequest& request) const
{
    if (request.transport == WriteRequest::Transport::Serial)
        return SerialCopyPath(request.portNumber);
    return UdpCopyPath(m_udp.TargetAddress(), m_udp.TargetPort());
}

QString CTransferSession::SerialCopyPath(int portNumber)
{
    return CPanelCopy::PathFor(AppSettings::SerialDevice(portNumber));
}

QString CTransferSession::UdpCopyPath(const QHostAddress& address, quint16 port)
{
    return CPanelCopy::PathFor(address.toString() + u':' + QString::number(port));
}

void CTransferSession::ForgetPanelCopy(const WriteRequest& request)
{
    if (m_writer.IsRunning() || m_writer.IsRequested())
        return;
    const QString path = PanelCopyPath(request);
    for (CPanelCopy::Content content : CopyContents)
        QFile::remove(CPanelCopy::Beside(path, content));
}

void CTransferSession::FrameAccepted(int group, quint32 address, const QByteArray& bytes)
{
    const size_t index = CopyIndex(group);
    if (m_copyPaths[index].isEmpty()) {
        m_copyPaths[index] = CPanelCopy::Beside(PanelCopyPath(), CopyContents[index]);
        m_copies[index].Load(m_copyPaths[index]);
    }
    m_copies[index].Record(address, bytes);
}

// Once per transfer, at its end: what the panel accepted, whether the transfer completed or not.
void CTransferSession::SavePanelCopies()
{
    for (size_t index = 0; index < m_copies.size(); ++index) {
        if (m_copyPaths[index].isEmpty())
            continue;
        const QString path = std::exchange(m_copyPaths[index], QString());
        if (!m_copies[index].Save(path))
            emit MessageToShow(QStringLiteral("主机记录%1保存失败!").arg(path));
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
    if (m_timer.isActive() && m_timerDeadline.hasExpired())
        m_writer.Step(CPanelWriter::StepSource::Timer);
    m_writer.Step(CPanelWriter::StepSource::Datagram, datagram);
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
    emit MessageToShow(text);
}
