#pragma once

#include <QByteArray>

// The byte layouts of the write protocol: write frames, acknowledgements of panel messages and the UDP
// envelope that goes before every datagram. Pure functions, shared by the tool and the panel simulator.
namespace PanelFrames {

constexpr quint8 WriteCommand = 0x6A;
constexpr quint8 AckCommand = 0x7C;
constexpr int MaxDataBytes = 128;
constexpr int FrameOverhead = 15;
constexpr int EnvelopeSize = 8;
constexpr int GuardCodeSize = 6;

// The complement of the 8-bit sum of the bytes.
quint8 Checksum(const char* bytes, int count);
inline quint8 Checksum(const QByteArray& bytes) { return Checksum(bytes.constData(), int(bytes.size())); }

// FF FF, length, 0x6A, guard code, address high byte first, data, checksum.
QByteArray WriteFrame(const QByteArray& guardCode, quint32 address, const QByteArray& data);
// The acknowledgement of a panel message that began with the bytes first and second.
QByteArray ReportAck(char first, char second);

// The envelope: the four fields of the sender's IPv4 address, then four zero bytes.
QByteArray Envelope(const QByteArray& senderAddress);
// The UDP form of a serial frame: envelope in front, length byte raised by 8, checksum over all.
QByteArray UdpForm(const QByteArray& envelope, const QByteArray& serialFrame);

// The time a byte count takes on a serial line at a baud rate (10 bits a byte), rounded up.
int LineTimeMs(int byteCount, int baudRate);

} // namespace PanelFrames
