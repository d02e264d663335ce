/*
 * Builds and checks byte layouts with functions that share no state; a checksum is appended last,
 * over all bytes before it, and the UDP form is made from a finished serial frame.
 */
#include "sim_frames.h"

#include <QtEndian>

namespace SimFrames {

namespace {

char ComplementOfSum(QByteArrayView bytes, qsizetype count)
{
    unsigned sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += quint8(bytes.at(i));
    return char(~sum & 0xFF);
}

QByteArray WithChecksum(QByteArray bytes)
{
    bytes.append(ComplementOfSum(bytes, bytes.size()));
    return bytes;
}

} // namespace

bool ChecksumHolds(QByteArrayView bytes)
{
    return !bytes.isEmpty() && ComplementOfSum(bytes, bytes.size() - 1) == bytes.back();
}

QByteArray ShortMessage(quint8 code)
{
    // For code EA the sum is 2ED hex, so the checksum is the complement of ED, 12.
    return WithChecksum(QByteArray("\xFF\xFF", 2) + char(ShortLength) + char(code));
}

QByteArray AckOf(char first, char second)
{
    return WithChecksum(QByteArray() + first + second + char(ShortLength) + char(AckCommand));
}

QByteArray Envelope(quint32 ipv4Address)
{
    QByteArray bytes(EnvelopeSize, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(ipv4Address >> (24 - 8 * i));
    return bytes;
}

bool StartsWithEnvelope(QByteArrayView datagram, quint32 ipv4Address)
{
    // The size test comes first because the two reads take eight bytes.
    return datagram.size() >= EnvelopeSize && qFromBigEndian<quint32>(datagram.data()) == ipv4Address
           && qFromUnaligned<quint32>(datagram.data() + 4) == 0;
}

QByteArray InUdpForm(const QByteArray& envelope, const QByteArray& serialFrame)
{
    // The serial checksum is dropped, since the new one also covers the envelope.
    QByteArray datagram = envelope + serialFrame.chopped(1);
    datagram[EnvelopeSize + 2] = char(quint8(serialFrame.at(2)) + EnvelopeSize);
    return WithChecksum(datagram);
}

quint32 Address(QByteArrayView frame, int offset)
{
    quint32 value = 0;
    // Most significant byte first; the frame must hold at least offset + 14 bytes.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(frame.at(offset + AddressOffset + i));
    return value;
}

} // namespace SimFrames
