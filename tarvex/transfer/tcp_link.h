#pragma once

#include "transfer/panel_link.h"

#include <QTcpSocket>

// The write protocol over TCP to a serial device server: the server puts the panel's serial line on
// the network, so the frames go as on the line and the panel's answers come as a byte stream. The far
// side still sends at the line's rate, so waits count the line time as on a serial port.
class CTcpLink : public IPanelLink
{
    Q_OBJECT

public:
    static constexpr int ConnectTimeoutMs = 3000;

    explicit CTcpLink(QObject* parent = nullptr);
    ~CTcpLink() override;

    // The server the next Open connects to.
    void SetTarget(const QString& host, quint16 port);
    static QString CopyKey(const QString& host, quint16 port);

    CResult Open(int lineBaudRate) override;
    void Close() override;
    Framing MessageFraming() const override { return Framing::Stream; }
    QByteArray Framed(const QByteArray& message) const override { return message; }
    bool Send(const QByteArray& bytes) override;
    int Read(char* buffer, int maxCount) override;
    int BytesWaiting() const override;
    int LineTimeMs(int count) const override;
    QString PanelCopyKey() const override { return CopyKey(m_host, m_port); }

    bool IsOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QString Target() const;
    QString ConnectFailureText() const;
    void ReportLoss();

    QTcpSocket m_socket;
    QString m_host;
    quint16 m_port = 0;
    int m_baudRate = PanelBaudRate;
    bool m_closing = false;
};

// A device server's address as typed: an IPv4 address or a host name of letters, digits, '-' and dots.
bool IsTcpHost(const QString& text);
