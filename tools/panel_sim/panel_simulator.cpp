#include "panel_simulator.h"

#include "sim_frames.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr quint8 AnswerCode = 0xEA;
constexpr quint8 PanelMessageCode = 0xE2;
constexpr int MinWriteFrame = 16;
constexpr int MaxWriteFrame = 143;
constexpr int AckLength = SimFrames::ShortLength;
// Longer than any datagram whose length byte could match its size.
constexpr int MaxDatagram = 512;
// The longest a read waits before the stop request is looked at again (a signal ends it at once).
constexpr int StopCheckMs = 20;

sockaddr_in SocketAddress(quint32 address, quint16 port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = htonl(address);
    socketAddress.sin_port = htons(port);
    return socketAddress;
}

} // namespace

CPanelSimulator::CPanelSimulator(SimulatorBehaviour behaviour, QObject* parent)
    : QObject(parent), m_behaviour(std::move(behaviour)), m_memory(MemorySize, char(0xFF))
{
    m_clock.start();
    m_lineTimer.setSingleShot(true);
    m_lineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_lineTimer, &QTimer::timeout, this, &CPanelSimulator::RunLine);
    connect(&m_serial, &QSerialPort::readyRead, this, &CPanelSimulator::ReceiveSerial);
}

CPanelSimulator::~CPanelSimulator()
{
    if (m_udpSocket >= 0)
        ::close(m_udpSocket);
    if (m_tcpListener >= 0)
        ::close(m_tcpListener);
}

bool CPanelSimulator::ListenSerial(const QString& device)
{
    m_serial.setPortName(device);
    if (!m_serial.open(QIODevice::ReadWrite))
        return false;
    if (m_behaviour.baudRate > 0)
        m_serial.setBaudRate(m_behaviour.baudRate);
    return true;
}

bool CPanelSimulator::ListenTcp(const QHostAddress& address, quint16 port)
{
    m_tcpListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    sockaddr_in bound = SocketAddress(address.toIPv4Address(), port);
    socklen_t boundLength = sizeof bound;
    if (m_tcpListener < 0 || ::setsockopt(m_tcpListener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || ::bind(m_tcpListener, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0
        || ::listen(m_tcpListener, 1) != 0
        || ::getsockname(m_tcpListener, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0)
        return false;
    m_tcpPort = ntohs(bound.sin_port);
    return true;
}

void CPanelSimulator::ServeTcp(const std::function<bool()>& keepServing)
{
    while (keepServing()) {
        if (m_tcpClient < 0) {
            AcceptClient();
            continue;
        }
        pollfd client{m_tcpClient, POLLIN, 0};
        if (::poll(&client, 1, MsToNextLineEvent()) > 0)
            ReceiveFromClient();
        if (m_tcpClient >= 0)
            RunLine();
    }
    CloseClient();
}

// One client at a time, as the line has one end: the next waits in the backlog until this one leaves.
void CPanelSimulator::AcceptClient()
{
    pollfd listener{m_tcpListener, POLLIN, 0};
    if (::poll(&listener, 1, StopCheckMs) <= 0)
        return;
    m_tcpClient = ::accept4(m_tcpListener, nullptr, nullptr, SOCK_CLOEXEC);
    // A device server hands each answer on at once, as the line delivers it.
    const int on = 1;
    if (m_tcpClient >= 0)
        ::setsockopt(m_tcpClient, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_stream.clear();
}

void CPanelSimulator::ReceiveFromClient()
{
    char buffer[4096];
    const ssize_t count = ::recv(m_tcpClient, buffer, sizeof buffer, 0);
    if (count <= 0) {
        CloseClient();
        return;
    }
    TakeLineChunk(QByteArray(buffer, int(count)));
}

void CPanelSimulator::CloseClient()
{
    if (m_tcpClient >= 0)
        ::close(m_tcpClient);
    m_tcpClient = -1;
    m_incoming.clear();
    m_outgoing.clear();
}

// The port is taken only when no other socket holds it.
bool CPanelSimulator::ListenUdp(const QHostAddress& address, quint16 port)
{
    m_onUdp = true;
    m_udpSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound = SocketAddress(address.toIPv4Address(), port);
    socklen_t boundLength = sizeof bound;
    const timeval stopCheck{0, StopCheckMs * 1000};
    if (m_udpSocket < 0 || ::bind(m_udpSocket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0
        || ::getsockname(m_udpSocket, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0
        || ::setsockopt(m_udpSocket, SOL_SOCKET, SO_RCVTIMEO, &stopCheck, sizeof stopCheck) != 0)
        return false;
    m_udpPort = ntohs(bound.sin_port);
    m_localAddress = ntohl(bound.sin_addr.s_addr);
    m_udpAnswer = SimFrames::InUdpForm(SimFrames::Envelope(m_localAddress), SimFrames::ShortMessage(AnswerCode));
    return true;
}

void CPanelSimulator::ServeUdp(const std::function<bool()>& keepServing)
{
    while (keepServing()) {
        SendDueAnswers();
        if (WaitForDatagram())
            ReceiveDatagram();
    }
}

// With late answers pending the wait ends when the first is due; otherwise the read itself waits, so a
// frame costs no call besides its read and its answer.
bool CPanelSimulator::WaitForDatagram()
{
    if (m_lateAnswersNs.empty())
        return true;
    const qint64 waitNs = std::max<qint64>(0, m_lateAnswersNs.front() - m_clock.nsecsElapsed());
    pollfd socket{m_udpSocket, POLLIN, 0};
    return ::poll(&socket, 1, int((waitNs + 999999) / 1000000)) > 0;
}

void CPanelSimulator::SendDueAnswers()
{
    const qint64 now = m_clock.nsecsElapsed();
    while (!m_lateAnswersNs.empty() && m_lateAnswersNs.front() <= now) {
        SendDatagram(m_udpAnswer);
        m_lateAnswersNs.pop_front();
    }
}

qint64 CPanelSimulator::LineNs(int bytes) const
{
    return m_behaviour.baudRate > 0 ? qint64(bytes) * 10 * 1000000000LL / m_behaviour.baudRate : 0;
}

// Bytes reach the panel only as fast as the line carries them: each chunk becomes readable when its last
// byte would have arrived.
void CPanelSimulator::ReceiveSerial()
{
    TakeLineChunk(m_serial.readAll());
}

void CPanelSimulator::TakeLineChunk(const QByteArray& bytes)
{
    // An unpaced line delivers at once; a pass through the event loop would only add to every answer.
    if (m_behaviour.baudRate <= 0 && m_incoming.empty()) {
        TakeLineBytes(bytes);
        return;
    }
    const qint64 now = m_clock.nsecsElapsed();
    m_inLineFreeNs = std::max(m_inLineFreeNs, now) + LineNs(int(bytes.size()));
    m_incoming.push_back({m_inLineFreeNs, bytes});
    ScheduleLine();
}

void CPanelSimulator::TakeArrived()
{
    const qint64 now = m_clock.nsecsElapsed();
    QByteArray arrived;
    while (!m_incoming.empty() && m_incoming.front().dueNs <= now) {
        arrived.append(m_incoming.front().bytes);
        m_incoming.pop_front();
    }
    TakeLineBytes(arrived);
}

void CPanelSimulator::TakeLineBytes(const QByteArray& bytes)
{
    m_stream.append(bytes);
    ParseStream();
}

// The wait until the next chunk reaches either end of the line; the stop check's time when none is due.
int CPanelSimulator::MsToNextLineEvent() const
{
    qint64 next = -1;
    if (!m_incoming.empty())
        next = m_incoming.front().dueNs;
    if (!m_outgoing.empty())
        next = next < 0 ? m_outgoing.front().dueNs : std::min(next, m_outgoing.front().dueNs);
    if (next < 0)
        return StopCheckMs;
    const qint64 waitNs = std::max<qint64>(0, next - m_clock.nsecsElapsed());
    return int(std::min<qint64>((waitNs + 999999) / 1000000, StopCheckMs));
}

void CPanelSimulator::ScheduleLine()
{
    if ((!m_incoming.empty() || !m_outgoing.empty()) && m_tcpClient < 0)
        m_lineTimer.start(MsToNextLineEvent());
}

void CPanelSimulator::RunLine()
{
    TakeArrived();
    FlushOutgoing();
    ScheduleLine();
}

void CPanelSimulator::ParseStream()
{
    while (ParseOne()) {
    }
}

// Takes one frame, one acknowledgement or one byte of garbage from the front of the stream; false when
// more bytes are needed.
bool CPanelSimulator::ParseOne()
{
    if (m_stream.size() < 4)
        return false;
    const int length = quint8(m_stream.at(2));
    const quint8 command = quint8(m_stream.at(3));
    const bool marked = quint8(m_stream.at(0)) == 0xFF && quint8(m_stream.at(1)) == 0xFF;
    // Only a plausible header is waited for, so garbage can never hold up the frames behind it.
    const bool writeFrame = marked && command == SimFrames::WriteCommand && length >= MinWriteFrame && length <= MaxWriteFrame;
    const bool ack = marked && command == SimFrames::AckCommand && length == AckLength;
    if ((writeFrame || ack) && m_stream.size() < length)
        return false;
    const QByteArray candidate = m_stream.left(length);
    if ((writeFrame && CheckWriteFrame(candidate, 0)) || (ack && SimFrames::ChecksumHolds(candidate))) {
        m_stream.remove(0, length);
        m_inJunk = false;
        if (writeFrame)
            TakeWriteFrame(candidate, 0);
        else
            TakeAck(candidate);
        return true;
    }
    if (!m_inJunk)
        ++m_badFrames;
    m_inJunk = true;
    m_stream.remove(0, 1);
    return true;
}

// A datagram longer than any frame is cut, and then fails its length check.
void CPanelSimulator::ReceiveDatagram()
{
    char buffer[MaxDatagram];
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t size = ::recvfrom(m_udpSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (size >= 0)
        TakeDatagram(QByteArrayView(buffer, size), ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port));
}

void CPanelSimulator::TakeDatagram(QByteArrayView datagram, quint32 sender, quint16 senderPort)
{
    constexpr int Offset = SimFrames::EnvelopeSize;
    const bool envelope = datagram.size() >= Offset + AckLength && SimFrames::StartsWithEnvelope(datagram, sender)
                          && quint8(datagram.at(Offset)) == 0xFF && quint8(datagram.at(Offset + 1)) == 0xFF
                          && quint8(datagram.at(Offset + 2)) == datagram.size() && SimFrames::ChecksumHolds(datagram);
    const quint8 command = envelope ? quint8(datagram.at(Offset + 3)) : 0;
    m_peer = sender;
    m_peerPort = senderPort;
    if (envelope && command == SimFrames::WriteCommand && CheckWriteFrame(datagram, Offset))
        TakeWriteFrame(datagram, Offset);
    else if (envelope && command == SimFrames::AckCommand && datagram.size() == Offset + AckLength)
        TakeAck(datagram);
    else
        ++m_badFrames;
}

bool CPanelSimulator::CheckWriteFrame(QByteArrayView frame, int headerOffset)
{
    const int length = int(frame.size()) - headerOffset;
    if (length < MinWriteFrame || length > MaxWriteFrame || !SimFrames::ChecksumHolds(frame))
        return false;
    if (frame.sliced(headerOffset + SimFrames::GuardCodeOffset, SimFrames::GuardCodeSize) != m_behaviour.guardCode)
        return false;
    const quint32 address = SimFrames::Address(frame, headerOffset);
    const int count = length - SimFrames::FrameOverhead;
    return address <= quint32(MemorySize - count);
}

// The reply leaves before the data is stored, as soon as the frame is known good.
void CPanelSimulator::TakeWriteFrame(QByteArrayView frame, int headerOffset)
{
    ++m_goodFrames;
    ++m_framesSeen;
    m_awaitingAck = false;
    if (m_framesSeen == m_behaviour.dropAtFrame && m_tcpClient >= 0) {
        CloseClient();
        return;
    }
    if (m_behaviour.silentFrames.Contains(m_framesSeen))
        return;
    if (m_behaviour.messageFrames.Contains(m_framesSeen)) {
        // The tool must acknowledge the panel's own message before the answer comes.
        const QByteArray message = SimFrames::ShortMessage(PanelMessageCode);
        m_expectedAck = SimFrames::AckOf(message.at(0), message.at(1));
        if (m_onUdp)
            m_expectedAck = SimFrames::InUdpForm(SimFrames::Envelope(m_peer), m_expectedAck);
        m_awaitingAck = true;
        Send(message);
    } else {
        Answer();
    }
    const quint32 address = SimFrames::Address(frame, headerOffset);
    const int count = int(frame.size()) - headerOffset - SimFrames::FrameOverhead;
    std::memcpy(m_memory.data() + address, frame.data() + headerOffset + SimFrames::DataOffset, size_t(count));
    ++m_framesStored;
    if (m_behaviour.reportStored) {
        std::printf("stored %d\n", m_framesStored);
        std::fflush(stdout);
    }
}

void CPanelSimulator::TakeAck(QByteArrayView ack)
{
    if (!m_awaitingAck || ack != m_expectedAck) {
        ++m_badFrames;
        return;
    }
    ++m_acks;
    m_awaitingAck = false;
    Answer();
}

void CPanelSimulator::Answer()
{
    if (m_behaviour.answerDelayMs <= 0 || !m_behaviour.lateFrames.Contains(m_framesSeen)) {
        SendAnswer();
        return;
    }
    if (m_onUdp) {
        m_lateAnswersNs.push_back(m_clock.nsecsElapsed() + qint64(m_behaviour.answerDelayMs) * 1000000);
        return;
    }
    QTimer::singleShot(m_behaviour.answerDelayMs, Qt::PreciseTimer, this, [this] { SendAnswer(); });
}

// Over UDP the answer, envelope included, is the same datagram every time.
void CPanelSimulator::SendAnswer()
{
    if (m_onUdp)
        SendDatagram(m_udpAnswer);
    else
        Send(SimFrames::ShortMessage(AnswerCode));
}

void CPanelSimulator::Send(const QByteArray& serialForm)
{
    if (m_onUdp) {
        SendDatagram(SimFrames::InUdpForm(SimFrames::Envelope(m_localAddress), serialForm));
        return;
    }
    const qint64 now = m_clock.nsecsElapsed();
    m_outLineFreeNs = std::max(m_outLineFreeNs, now) + LineNs(int(serialForm.size()));
    m_outgoing.push_back({m_outLineFreeNs, serialForm});
    FlushOutgoing();
}

// A message leaves when its last byte would have left the line.
void CPanelSimulator::FlushOutgoing()
{
    const qint64 now = m_clock.nsecsElapsed();
    while (!m_outgoing.empty() && m_outgoing.front().dueNs <= now) {
        WriteLine(m_outgoing.front().bytes);
        m_outgoing.pop_front();
    }
    ScheduleLine();
}

void CPanelSimulator::WriteLine(const QByteArray& bytes)
{
    if (m_tcpClient >= 0)
        ::send(m_tcpClient, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    else
        m_serial.write(bytes);
}

void CPanelSimulator::SendDatagram(QByteArrayView datagram)
{
    const sockaddr_in peer = SocketAddress(m_peer, m_peerPort);
    ::sendto(m_udpSocket, datagram.data(), size_t(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}
