#pragma once

#include "transfer/panel_link.h"

#include <QSerialPort>

// The serial link of the write protocol: opens port n (1..9) as the device that Tarvex.ini names for
// it, 8N1, exclusively; reads return at once with what has arrived; writes wait a bounded time.
class CSerialLink : public IPanelLink
{
    Q_OBJECT

public:
    static constexpr int QueueBytes = 10000;
    static constexpr int MaxWriteWaitMs = 5000;
    static constexpr int ByteWriteWaitMs = 1000;

    explicit CSerialLink(QObject* parent = nullptr);
    ~CSerialLink() override;

    // The port the next Open opens.
    void SetPortNumber(int portNumber) { m_portNumber = portNumber; }
    static QString CopyKey(int portNumber);

    CResult Open(int lineBaudRate) override;
    // Opens port n at this rate; false when the port number is out of range or the device cannot be had.
    bool Open(int portNumber, int baudRate);
    // Hands bytes to the port and waits a bounded time for them to leave; the count handed over.
    int Write(const char* bytes, int count);
    void Close() override;
    Framing MessageFraming() const override { return Framing::Stream; }
    QByteArray Framed(const QByteArray& message) const override { return message; }
    bool Send(const QByteArray& bytes) override;
    int Read(char* buffer, int maxCount) override;
    int BytesWaiting() const override;
    int LineTimeMs(int count) const override;
    QString PanelCopyKey() const override { return CopyKey(m_portNumber); }

    bool IsOpen() const { return m_port.isOpen(); }
    QString DeviceName() const { return m_port.portName(); }

private:
    QSerialPort m_port;
    int m_portNumber = 1;
    int m_baudRate = PanelBaudRate;
};
