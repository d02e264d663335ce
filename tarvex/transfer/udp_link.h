#pragma once

#include "transfer/panel_link.h"

#include <QHostAddress>
#include <QUdpSocket>

// The UDP link of the write protocol: a UDP socket on the PC's address and the source port, sending to
// the target and handing on every datagram that comes from the target's address. The user starts and
// stops it; a transfer only finds it started.
class CUdpLink : public IPanelLink
{
    Q_OBJECT

public:
    static constexpr int MaxDatagramBytes = 256;

    explicit CUdpLink(QObject* parent = nullptr);

    // Checks the fields and the local address setting and binds the socket; fails with
    // "IP地址或端口号不能为空", a message naming the setting when it holds no address or one that is not
    // this computer's, or "源端口号被占用，请重新输入". Ports are cut to 16 bits, an empty destination port is 0.
    CResult Start(const QString& targetAddress, const QString& sourcePort, const QString& destinationPort);
    void Stop();

    bool IsStarted() const { return m_started; }
    // The eight bytes that go before every frame: the socket's IPv4 address and four zeros.
    QByteArray Envelope() const { return m_envelope; }
    static QString CopyKey(const QHostAddress& address, quint16 port);

    CResult Open(int lineBaudRate) override;
    void Close() override {}
    Framing MessageFraming() const override { return Framing::Datagram; }
    QByteArray Framed(const QByteArray& message) const override;
    bool Send(const QByteArray& datagram) override;
    int Read(char*, int) override { return 0; }
    int BytesWaiting() const override { return 0; }
    int LineTimeMs(int) const override { return 0; }
    QString PanelCopyKey() const override { return CopyKey(m_target, m_targetPort); }

    QHostAddress LocalAddress() const { return m_socket.localAddress(); }
    quint16 LocalPort() const { return m_socket.localPort(); }
    QHostAddress TargetAddress() const { return m_target; }
    quint16 TargetPort() const { return m_targetPort; }

    // The address the socket binds to: [Network] LocalAddress when set, else the first IPv4 address of the
    // host name (any address when it has none). False when the setting holds no IPv4 address.
    static bool ChooseLocalAddress(QHostAddress& address);
    // A port typed in a port edit: its low 16 bits; empty text is 0.
    static quint16 PortNumber(const QString& text);

private:
    void ReceivePending();

    QUdpSocket m_socket;
    QHostAddress m_target;
    quint16 m_targetPort = 0;
    bool m_started = false;
    // Taken from the bound socket at the start; all zeros while stopped.
    QByteArray m_envelope;
};

// The text of an IPv4 field as four numbers, first field first; empty fields count as 0, so "" is
// blank and "10.0..5" is 10.0.0.5.
bool IsBlankIpv4(QString text);
QHostAddress Ipv4FromFields(const QString& text);
// An address written in full: four decimal fields of 0 to 255 joined by dots, nothing else.
bool ParseIpv4(const QString& text, QHostAddress& address);
