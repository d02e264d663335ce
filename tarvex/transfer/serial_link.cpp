/*
 * Carries the write protocol's bytes over a local serial port. Opening configures the line and
 * keeps its rate, which later turns byte counts into line time for the caller's waits. Sending may
 * block for a bounded time, while reading takes only what has already arrived.
 */
#include "transfer/serial_link.h"

#include "base/app_settings.h"
#include "transfer/panel_frames.h"

#include <algorithm>

CSerialLink::CSerialLink(QObject* parent) : IPanelLink(parent)
{
    // The port may report data while a bounded write waits; the writer must not be entered again then.
    connect(&m_port, &QSerialPort::readyRead, this, &CSerialLink::BytesArrived, Qt::QueuedConnection);
}

CSerialLink::~CSerialLink()
{
    Close();
}

QString CSerialLink::CopyKey(int portNumber)
{
    return AppSettings::SerialDevice(portNumber);
}

CResult CSerialLink::Open(int lineBaudRate)
{
    if (Open(m_portNumber, lineBaudRate))
        return {};
    return CResult::Failure(QStringLiteral("串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序"));
}

// A port that is already open is kept as it is, so another number or rate takes effect only after
// Close.
bool CSerialLink::Open(int portNumber, int baudRate)
{
    if (m_port.isOpen())
        return true;
    if (portNumber < 1 || portNumber > 9)
        return false;
    m_port.setPortName(AppSettings::SerialDevice(portNumber));
    m_port.setReadBufferSize(QueueBytes);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    const bool configured = m_port.setBaudRate(baudRate) && m_port.setDataBits(QSerialPort::Data8)
                            && m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop)
                            && m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Closing here matters: a port left open with half its settings would pass the check at the
    // top of the next Open as ready.
    if (!configured) {
        m_port.close();
        return false;
    }
    m_baudRate = baudRate;
    return true;
}

void CSerialLink::Close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool CSerialLink::Send(const QByteArray& bytes)
{
    return Write(bytes.constData(), int(bytes.size())) > 0;
}

int CSerialLink::Write(const char* bytes, int count)
{
    if (!m_port.isOpen() || count < 1)
        return 0;
    m_port.write(bytes, count);
    // One second per byte up to the cap: 3 bytes wait at most 3000 ms, 5 or more at most 5000 ms.
    const int waitMs = std::min(MaxWriteWaitMs, count * ByteWriteWaitMs);
    if (m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(waitMs);
    return count;
}

int CSerialLink::Read(char* buffer, int maxCount)
{
    if (!m_port.isOpen() || maxCount < 1)
        return 0;
    m_port.clearError();
    // Asking for no more than has arrived keeps the read short, and a failed read's -1 becomes 0,
    // the same as no data.
    const qint64 count = m_port.read(buffer, std::min<qint64>(m_port.bytesAvailable(), maxCount));
    return int(std::max<qint64>(count, 0));
}

int CSerialLink::BytesWaiting() const
{
    return m_port.isOpen() ? int(m_port.bytesAvailable()) : 0;
}

int CSerialLink::LineTimeMs(int count) const
{
    return PanelFrames::LineTimeMs(count, m_baudRate);
}
