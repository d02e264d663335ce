#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The panel's own reading of the write protocol's byte layouts. Kept apart from the tool's frame code on
// purpose: a frame the tool builds wrongly must fail here instead of being read back the same wrong way.
namespace SimFrames {

constexpr quint8 WriteCommand = 0x6A;
constexpr quint8 AckCommand = 0x7C;
constexpr int GuardCodeOffset = 4;
constexpr int GuardCodeSize = 6;
constexpr int AddressOffset = 10;
constexpr int DataOffset = 14;
constexpr int FrameOverhead = DataOffset + 1;
constexpr int ShortLength = 5;
constexpr int EnvelopeSize = 8;

// True when the last byte is the complement of the 8-bit sum of all bytes before it.
bool ChecksumHolds(QByteArrayView bytes);

// FF FF 05, the code, checksum: the panel's answers and its own messages.
QByteArray ShortMessage(quint8 code);
// The tool's acknowledgement of a message that began with the bytes first and second.
QByteArray AckOf(char first, char second);

// The four fields of the IPv4 address, then four zero bytes.
QByteArray Envelope(quint32 ipv4Address);
// True when the datagram starts with the envelope of that address.
bool StartsWithEnvelope(QByteArrayView datagram, quint32 ipv4Address);
// The envelope, then the serial frame with its length byte raised by 8 and its checksum taken over all.
QByteArray InUdpForm(const QByteArray& envelope, const QByteArray& serialFrame);

// The panel address carried by a write frame whose header starts at offset.
quint32 Address(QByteArrayView frame, int offset);

} // namespace SimFrames
