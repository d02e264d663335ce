#pragma once

#include "frame_numbers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <deque>
#include <functional>

// What the simulated panel does besides answering: frames it ignores, panel messages it sends first,
// its delay and the baud rate whose line it imitates.
struct SimulatorBehaviour
{
    QByteArray guardCode;
    CFrameNumbers silentFrames;
    CFrameNumbers messageFrames;
    // The frames answered answerDelayMs late.
    CFrameNumbers lateFrames;
    int answerDelayMs = 0;
    int baudRate = 0;
    // Prints "stored N" as the Nth frame lands in memory, for a test that acts at a given frame.
    bool reportStored = false;
    // Over TCP: the connection is closed when this frame arrives, before it is answered or stored (0: never).
    int dropAtFrame = 0;
};

// The panel's side of the write protocol: checks every write frame, keeps accepted data in a memory of
// 0x90000 bytes and answers FF FF 05 EA; bad frames are counted and not answered.
class CPanelSimulator : public QObject
{
    Q_OBJECT

public:
    static constexpr int MemorySize = 0x90000;

    explicit CPanelSimulator(SimulatorBehaviour behaviour, QObject* parent = nullptr);
    ~CPanelSimulator() override;

    bool ListenSerial(const QString& device);
    bool ListenUdp(const QHostAddress& address, quint16 port);
    quint16 UdpPort() const { return m_udpPort; }
    // As a serial device server does: one TCP connection at a time carries the panel's serial line.
    bool ListenTcp(const QHostAddress& address, quint16 port);
    quint16 TcpPort() const { return m_tcpPort; }
    // Serves the TCP port while keepServing says so, outside any event loop as ServeUdp does, pacing
    // the line behind it as the serial side does. keepServing is asked at least every 20 ms.
    void ServeTcp(const std::function<bool()>& keepServing);
    // Serves the UDP port while keepServing says so, outside any event loop: a blocking read of each
    // datagram and the answer straight after, as a panel's own loop does. keepServing is asked at least
    // every 20 ms.
    void ServeUdp(const std::function<bool()>& keepServing);

    const QByteArray& Memory() const { return m_memory; }
    int GoodFrames() const { return m_goodFrames; }
    int BadFrames() const { return m_badFrames; }
    int Acknowledgements() const { return m_acks; }

    // The frame parser: bytes as they reach the panel's end of the serial line, and one datagram as it
    // reaches the UDP port from a sender (its IPv4 address and port).
    void TakeLineBytes(const QByteArray& bytes);
    void TakeDatagram(QByteArrayView datagram, quint32 sender, quint16 senderPort);

private:
    struct Timed
    {
        qint64 dueNs;
        QByteArray bytes;
    };

    void ReceiveSerial();
    void TakeLineChunk(const QByteArray& bytes);
    void AcceptClient();
    void ReceiveFromClient();
    void CloseClient();
    int MsToNextLineEvent() const;
    void WriteLine(const QByteArray& bytes);
    bool WaitForDatagram();
    void ReceiveDatagram();
    void SendDueAnswers();
    void TakeArrived();
    void ParseStream();
    bool ParseOne();
    bool CheckWriteFrame(QByteArrayView frame, int headerOffset);
    void TakeWriteFrame(QByteArrayView frame, int headerOffset);
    void TakeAck(QByteArrayView ack);
    void Answer();
    void SendAnswer();
    void Send(const QByteArray& serialForm);
    void SendDatagram(QByteArrayView datagram);
    void FlushOutgoing();
    void ScheduleLine();
    void RunLine();
    qint64 LineNs(int bytes) const;

    SimulatorBehaviour m_behaviour;
    QByteArray m_memory;
    QSerialPort m_serial;
    // Plain sockets for the same reason as the UDP one; while a client is served it carries the line.
    int m_tcpListener = -1;
    int m_tcpClient = -1;
    quint16 m_tcpPort = 0;
    // A plain socket read straight into a buffer on the stack: a panel answers at once, and the
    // simulator's own handling must not be what a benchmark of the tool measures.
    int m_udpSocket = -1;
    quint16 m_udpPort = 0;
    quint32 m_localAddress = 0;
    QByteArray m_udpAnswer;
    // When the late answers over UDP are due, in order.
    std::deque<qint64> m_lateAnswersNs;
    bool m_onUdp = false;
    quint32 m_peer = 0;
    quint16 m_peerPort = 0;

    QByteArray m_stream;
    bool m_inJunk = false;
    std::deque<Timed> m_incoming;
    std::deque<Timed> m_outgoing;
    qint64 m_inLineFreeNs = 0;
    qint64 m_outLineFreeNs = 0;
    QElapsedTimer m_clock;
    QTimer m_lineTimer;

    bool m_awaitingAck = false;
    QByteArray m_expectedAck;
    int m_framesSeen = 0;
    int m_framesStored = 0;
    int m_goodFrames = 0;
    int m_badFrames = 0;
    int m_acks = 0;
};
