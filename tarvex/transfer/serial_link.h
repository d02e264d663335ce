#pragma once

#include "transfer/panel_writer.h"

#include <QObject>
#include <QSerialPort>

// The serial transport of the write protocol: opens port n (1..9) as the device that Tarvex.ini names
// for it, 8N1, exclusively; reads return at once with what has arrived; writes wait a bounded time.
class CSerialLink : public QObject, public ISerialTransport
{
    Q_OBJECT

public:
    static constexpr int QueueBytes = 10000;
    static constexpr int MaxWriteWaitMs = 5000;
    static constexpr int ByteWriteWaitMs = 1000;

    explicit CSerialLink(QObject* parent = nullptr);
    ~CSerialLink() override;

    bool Open(int portNumber, int baudRate) override;
    bool Close() override;
    int Write(const char* bytes, int count) override;
    int Read(char* buffer, int maxCount) override;
    int BytesWaiting() const override;
    int LineTimeMs(int count) const override;

    bool IsOpen() const { return m_port.isOpen(); }
    QString DeviceName() const { return m_port.portName(); }

signals:
    // Bytes have arrived; delivered from the event loop, never from inside a call of this link.
    void BytesArrived();

private:
    QSerialPort m_port;
    int m_baudRate = 0;
};
