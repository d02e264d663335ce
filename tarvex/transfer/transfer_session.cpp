#include "transfer/transfer_session.h"

#include "app/message_sink.h"

CTransferSession::CTransferSession(QObject* parent)
    : QObject(parent), m_writer(*this, m_image, m_serial, m_udp)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_writer.Step(CPanelWriter::StepSource::Timer); });
    connect(&m_serial, &CSerialLink::BytesArrived, this,
            [this] { m_writer.Step(CPanelWriter::StepSource::SerialData); });
    connect(&m_udp, &CUdpLink::DatagramReceived, this,
            [this](const QByteArray& datagram) { m_writer.Step(CPanelWriter::StepSource::Datagram, datagram); });
}

CTransferSession::~CTransferSession()
{
    m_writer.Abort();
    m_udp.Stop();
}

void CTransferSession::ArmTimer(int milliseconds)
{
    m_timer.start(milliseconds);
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
    emit WriteControlsEnabled();
}

void CTransferSession::ShowProgress(qint64 sentBytes, qint64 totalBytes)
{
    emit ProgressChanged(sentBytes, totalBytes);
}

void CTransferSession::ShowMessage(const QString& text)
{
    ShowWarning(text);
}
