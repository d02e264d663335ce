#include "transfer/udp_link.h"

#include "base/app_settings.h"
#include "transfer/panel_frames.h"

#include <QHostInfo>
#include <QRegularExpression>

namespace {

QByteArray EnvelopeOf(const QHostAddress& localAddress)
{
    const quint32 address = localAddress.toIPv4Address();
    QByteArray fields;
    for (int shift = 24; shift >= 0; shift -= 8)
        fields.append(char(address >> shift));
    return PanelFrames::Envelope(fields);
}

// An address that no interface of this computer has cannot be bound, whatever the port: mostly one set
// in Tarvex.ini for another computer.
QString BindFailureText(QAbstractSocket::SocketError error, const QHostAddress& local)
{
    if (error != QAbstractSocket::SocketAddressNotAvailableError)
        return QStringLiteral("源端口号被占用，请重新输入");
    const QString where = AppSettings::LocalAddress().trimmed().isEmpty()
                              ? QStringLiteral("本机名称的地址")
                              : QStringLiteral("Tarvex.ini中[Network] LocalAddress=");
    return QStringLiteral("%1%2不是本机的地址").arg(where, local.toString());
}

} // namespace

CUdpLink::CUdpLink(QObject* parent) : IPanelLink(parent), m_envelope(EnvelopeOf({}))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &CUdpLink::ReceivePending);
}

CResult CUdpLink::Start(const QString& targetAddress, const QString& sourcePort, const QString& destinationPort)
{
    if (m_started)
        return {};
    if (sourcePort.trimmed().isEmpty() || IsBlankIpv4(targetAddress))
        return CResult::Failure(QStringLiteral("IP地址或端口号不能为空"));
    QHostAddress local;
    if (!ChooseLocalAddress(local))
        return CResult::Failure(
            QStringLiteral("Tarvex.ini中[Network] LocalAddress=%1不是IPv4地址").arg(AppSettings::LocalAddress().trimmed()));
    m_target = Ipv4FromFields(targetAddress);
    m_targetPort = PortNumber(destinationPort);
    // The port is refused when another socket holds it, as on the PCs the tool was made for.
    if (!m_socket.bind(local, PortNumber(sourcePort), QAbstractSocket::DontShareAddress))
        return CResult::Failure(BindFailureText(m_socket.error(), local));
    m_envelope = EnvelopeOf(m_socket.localAddress());
    m_started = true;
    return {};
}

void CUdpLink::Stop()
{
    m_socket.close();
    m_started = false;
    m_envelope = EnvelopeOf({});
}

QString CUdpLink::CopyKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + u':' + QString::number(port);
}

CResult CUdpLink::Open(int)
{
    return m_started ? CResult() : CResult::Failure(QStringLiteral("请先启动UDP"));
}

QByteArray CUdpLink::Framed(const QByteArray& message) const
{
    return PanelFrames::UdpForm(m_envelope, message);
}

bool CUdpLink::Send(const QByteArray& datagram)
{
    return m_started && m_socket.writeDatagram(datagram, m_target, m_targetPort) == datagram.size();
}

// A set address that is no IPv4 address is refused: bound to any address, the socket would put 0.0.0.0
// in every envelope and the panel would answer nothing.
bool CUdpLink::ChooseLocalAddress(QHostAddress& address)
{
    const QString configured = AppSettings::LocalAddress().trimmed();
    if (!configured.isEmpty())
        return ParseIpv4(configured, address);
    address = QHostAddress(QHostAddress::AnyIPv4);
    const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& candidate : host.addresses())
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate;
            break;
        }
    return true;
}

quint16 CUdpLink::PortNumber(const QString& text)
{
    return quint16(text.trimmed().toUInt());
}

// One datagram for each arrival report: the socket reports again while more are waiting, so the event loop
// runs the transfer timer and the window between datagrams however fast they come. No datagram waiting
// reads as a failure, so the socket is not asked beforehand (a system call a frame).
void CUdpLink::ReceivePending()
{
    char buffer[MaxDatagramBytes];
    QHostAddress sender;
    const qint64 size = m_socket.readDatagram(buffer, MaxDatagramBytes, &sender);
    if (size >= 0 && sender.toIPv4Address() == m_target.toIPv4Address())
        emit DatagramReceived(QByteArray(buffer, size));
}

bool IsBlankIpv4(QString text)
{
    return text.remove(QLatin1Char('.')).trimmed().isEmpty();
}

QHostAddress Ipv4FromFields(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char('.'));
    quint32 address = 0;
    for (int i = 0; i < 4; ++i)
        address = (address << 8) | (i < fields.size() ? (fields.at(i).trimmed().toUInt() & 0xFF) : 0);
    return QHostAddress(address);
}

bool ParseIpv4(const QString& text, QHostAddress& address)
{
    static const QString field = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])");
    static const QRegularExpression dottedQuad(QRegularExpression::anchoredPattern(field + QStringLiteral("(\\.%1){3}").arg(field)));
    if (!dottedQuad.match(text).hasMatch())
        return false;
    address = Ipv4FromFields(text);
    return true;
}
