#include "transfer/transfer_session.h"

#include "base/app_settings.h"

#include <QFile>

#include <utility>

CTransferSession::CTransferSession(QObject* parent)
    : QObject(parent), m_writer(*this, m_image, m_serial, m_udp)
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
    if (request.changedOnly) {
        auto copy = std::make_shared<CPanelCopy>();
        if (copy->Load(PanelCopyPath()) && copy->KnowsAny())
            sent.panelCopy = std::move(copy);
        else
            emit StatusTextChanged(NoPanelCopyText());
    }
    m_writer.Request(sent);
}

QString CTransferSession::NoPanelCopyText()
{
    return QStringLiteral("没有主机记录，发送全部配置");
}

void CTransferSession::Abort()
{
    m_writer.Abort();
    m_progressRefresh.stop();
    SavePanelCopy();
}

QString CTransferSession::PanelCopyPath(const WriteRequest& request) const
{
    if (request.transport == WriteRequest::Transport::Serial)
        return CPanelCopy::PathFor(AppSettings::SerialDevice(request.portNumber));
    return CPanelCopy::PathFor(m_udp.TargetAddress().toString() + u':' + QString::number(m_udp.TargetPort()));
}

void CTransferSession::ForgetPanelCopy(const WriteRequest& request)
{
    if (!m_writer.IsRunning() && !m_writer.IsRequested())
        QFile::remove(PanelCopyPath(request));
}

void CTransferSession::RegionFrameAccepted(quint32 address, const QByteArray& bytes)
{
    if (m_copyPath.isEmpty()) {
        m_copyPath = PanelCopyPath();
        m_copy.Load(m_copyPath);
    }
    m_copy.Record(address, bytes);
}

// Once per transfer, at its end: what the panel accepted, whether the transfer completed or not.
void CTransferSession::SavePanelCopy()
{
    if (m_copyPath.isEmpty())
        return;
    const QString path = std::exchange(m_copyPath, QString());
    if (!m_copy.Save(path))
        emit MessageToShow(QStringLiteral("主机记录%1保存失败!").arg(path));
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
    SavePanelCopy();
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
