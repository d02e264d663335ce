/*
 * Builds the byte strings of the write protocol. A frame is made in its serial form by WriteFrame
 * or ReportAck, and UdpForm turns that form into a datagram behind an envelope. Checksum closes
 * each form and so runs after all other bytes are in place.
 */
#include "transfer/panel_frames.h"

#include <QStringBuilder>

#include <algorithm>

namespace PanelFrames {

quint8 Checksum(const char* bytes, int count)
{
    quint8 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += quint8(bytes[i]);
    return quint8(~sum);
}

QByteArray WriteFrame(const QByteArray& guardCode, quint32 address, const QByteArray& data)
{
    QByteArray frame;
    frame.reserve(int(data.size()) + FrameOverhead);
    frame.append(char(0xFF)).append(char(0xFF));
    // One byte holds the length: 128 data bytes give 143, and more than 240 would not fit.
    frame.append(char(data.size() + FrameOverhead));
    frame.append(char(WriteCommand));
    const QByteArrayView guard = QByteArrayView(guardCode).first(std::min<qsizetype>(guardCode.size(), GuardCodeSize));
    frame.append(guard).append(GuardCodeSize - guard.size(), '\0');
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(char(address >> shift));
    frame.append(data);
    frame.append(char(Checksum(frame)));
    return frame;
}

QByteArray ReportAck(char first, char second)
{
    QByteArray ack;
    ack.append(first).append(second).append(char(5)).append(char(AckCommand));
    ack.append(char(Checksum(ack)));
    return ack;
}

QByteArray Envelope(const QByteArray& senderAddress)
{
    return senderAddress.left(4).leftJustified(4, '\0') + QByteArray(4, '\0');
}

QByteArray UdpForm(const QByteArray& envelope, const QByteArray& serialFrame)
{
    QByteArray datagram = envelope + serialFrame;
    datagram[EnvelopeSize + 2] = char(quint8(serialFrame.at(2)) + EnvelopeSize);
    // The serial checksum is dropped and made anew, since the envelope and the raised length byte
    // now count too.
    datagram.chop(1);
    datagram.append(char(Checksum(datagram)));
    return datagram;
}

int LineTimeMs(int byteCount, int baudRate)
{
    if (baudRate <= 0)
        return 0;
    const qint64 bits = qint64(byteCount) * 10 * 1000;
    // 143 bytes at 9600 baud are 1430 bits, 148.96 ms, given as 149.
    return int((bits + baudRate - 1) / baudRate);
}

} // namespace PanelFrames
