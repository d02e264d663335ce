#include "sim_frames.h"

namespace SimFrames {

namespace {

char ComplementOfSum(const QByteArray& bytes, qsizetype count)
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

bool ChecksumHolds(const QByteArray& bytes)
{
    return !bytes.isEmpty() && ComplementOfSum(bytes, bytes.size() - 1) == bytes.back();
}

QByteArray ShortMessage(quint8 code)
{
    return WithChecksum(QByteArray("\xFF\xFF", 2) + char(ShortLength) + char(code));
}

QByteArray AckOf(char first, char second)
{
    return WithChecksum(QByteArray() + first + second + char(ShortLength) + char(AckCommand));
}

QByteArray Envelope(const QHostAddress& address)
{
    const quint32 value = address.toIPv4Address();
    QByteArray bytes(EnvelopeSize, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

QByteArray InUdpForm(const QByteArray& envelope, const QByteArray& serialFrame)
{
    QByteArray datagram = envelope + serialFrame.chopped(1);
    datagram[EnvelopeSize + 2] = char(quint8(serialFrame.at(2)) + EnvelopeSize);
    return WithChecksum(datagram);
}

quint32 Address(const QByteArray& frame, int offset)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(frame.at(offset + AddressOffset + i));
    return value;
}

} // namespace SimFrames
