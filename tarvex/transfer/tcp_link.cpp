/*
 * Carries the write protocol's bytes over a TCP connection. Opening blocks until the connection
 * stands or the wait ends, and each failure is turned into a text for the user. A disconnect is
 * reported through the event loop, and a flag shared by Open, Close and the report tells the
 * link's own closing from a loss.
 */
#include "transfer/tcp_link.h"

#include "transfer/panel_frames.h"

#include <QRegularExpression>

#include <algorithm>

CTcpLink::CTcpLink(QObject* parent) : IPanelLink(parent)
{
    // As on the serial port, the writer must not be entered again from inside one of its own calls.
    connect(&m_socket, &QTcpSocket::readyRead, this, &CTcpLink::BytesArrived, Qt::QueuedConnection);
    connect(&m_socket, &QTcpSocket::disconnected, this, &CTcpLink::ReportLoss, Qt::QueuedConnection);
}

CTcpLink::~CTcpLink()
{
    Close();
}

void CTcpLink::SetTarget(const QString& host, quint16 port)
{
    m_host = host.trimmed();
    m_port = port;
}

QString CTcpLink::CopyKey(const QString& host, quint16 port)
{
    return QStringLiteral("tcp_%1_%2").arg(host.trimmed()).arg(port);
}

// Waits for the connection a bounded time: a server switched off or behind a dropped route answers
// nothing, and the transfer must not hang at its start.
CResult CTcpLink::Open(int lineBaudRate)
{
    if (IsOpen())
        return {};
    if (m_host.isEmpty() || m_port == 0)
        return CResult::Failure(QStringLiteral("TCP地址或端口号不能为空"));
    m_closing = false;
    m_socket.connectToHost(m_host, m_port);
    if (!m_socket.waitForConnected(ConnectTimeoutMs)) {
        // The text is taken from the socket's error before abort tears the attempt down. The abort
        // returns the socket to unconnected, so a later Open can start afresh.
        const QString text = ConnectFailureText();
        m_socket.abort();
        return CResult::Failure(text);
    }
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The rate only serves to compute line time; nothing here sets it at the server.
    m_baudRate = lineBaudRate;
    return {};
}

QString CTcpLink::ConnectFailureText() const
{
    switch (m_socket.error()) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到TCP主机%1，请检查地址").arg(m_host);
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("TCP连接%1被拒绝，请检查串口服务器的地址和端口").arg(Target());
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("TCP连接%1超时，请检查串口服务器的电源和网络").arg(Target());
    default:
        return QStringLiteral("TCP连接%1失败：%2").arg(Target(), m_socket.errorString());
    }
}

void CTcpLink::Close()
{
    // Set before the abort, because that makes the socket signal a disconnect, which would
    // otherwise be reported as a loss.
    m_closing = true;
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}

bool CTcpLink::Send(const QByteArray& bytes)
{
    if (!IsOpen() || bytes.isEmpty())
        return false;
    return m_socket.write(bytes) == bytes.size() && m_socket.flush();
}

int CTcpLink::Read(char* buffer, int maxCount)
{
    if (maxCount < 1)
        return 0;
    const qint64 count = m_socket.read(buffer, std::min<qint64>(m_socket.bytesAvailable(), maxCount));
    return int(std::max<qint64>(count, 0));
}

int CTcpLink::BytesWaiting() const
{
    return int(m_socket.bytesAvailable());
}

int CTcpLink::LineTimeMs(int count) const
{
    return PanelFrames::LineTimeMs(count, m_baudRate);
}

QString CTcpLink::Target() const
{
    return m_host + u':' + QString::number(m_port);
}

void CTcpLink::ReportLoss()
{
    // This runs queued, so the link may have been opened again since the disconnect. Open has then
    // cleared the flag, and the check for a standing connection keeps the old disconnect quiet.
    if (!m_closing && !IsOpen())
        emit LinkLost(QStringLiteral("TCP连接%1已被对方断开").arg(Target()));
}

bool IsTcpHost(const QString& text)
{
    // Each label is 1 to 63 characters and starts with a letter or digit, so "a..b" and "-a" fail.
    // Dotted numbers pass as ordinary labels, without a check of their range.
    static const QRegularExpression name(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*")));
    return text.size() <= 253 && name.match(text).hasMatch();
}
