/*
 * Recognises the panel's messages in raw input, by marker, length byte and checksum. Stream bytes
 * collect in m_stream through Append; TakeMessages cuts out what is whole, and
 * TakeMessagesEndingWait gives up on a candidate that never completed. Datagrams are judged one at
 * a time and never enter the stream, but share the ignored count.
 */
#include "transfer/panel_messages.h"

#include "transfer/panel_frames.h"

#include <algorithm>

namespace {

const QByteArray Marker("\xFF\xFF", 2);

bool ChecksumHolds(const char* bytes, int length)
{
    return PanelFrames::Checksum(bytes, length - 1) == quint8(bytes[length - 1]);
}

} // namespace

namespace PanelMessages {

bool FromDatagram(const QByteArray& datagram, QByteArray& message)
{
    constexpr int Offset = PanelFrames::EnvelopeSize;
    const bool whole = datagram.size() >= Offset + MinLength && datagram.mid(Offset, 2) == Marker
                       && quint8(datagram.at(Offset + 2)) == datagram.size()
                       && ChecksumHolds(datagram.constData(), int(datagram.size()));
    if (whole)
        message = datagram.mid(Offset);
    return whole;
}

StreamReading ReadStream(const QByteArray& bytes, int pieceSize)
{
    CPanelMessageReader reader;
    StreamReading reading;
    // A piece size of 0 or less would never advance the loop.
    const qsizetype step = std::max(pieceSize, 1);
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        reader.Append(bytes.mid(at, step));
        reading.messages += reader.TakeMessages();
    }
    // Ends because each call either takes a message out or empties the stream.
    while (reader.PendingBytes() > 0)
        reading.messages += reader.TakeMessagesEndingWait();
    reading.ignored = reader.Ignored();
    return reading;
}

} // namespace PanelMessages

QList<QByteArray> CPanelMessageReader::TakeMessages()
{
    QList<QByteArray> messages;
    qsizetype position = 0;
    for (;;) {
        const qsizetype start = NextStart(position);
        CountSkipped(start - position);
        position = start;
        if (position == m_stream.size())
            break;
        int length = 0;
        const Candidate candidate = Examine(position, length);
        if (candidate == Candidate::Incomplete)
            break;
        if (candidate == Candidate::NoMessage) {
            CountSkipped(1);
            // Moves on by one byte only, since a real message may begin inside the rejected
            // candidate.
            ++position;
            continue;
        }
        messages.append(m_stream.mid(position, length));
        m_skipping = false;
        position += length;
    }
    m_stream.remove(0, position);
    return messages;
}

QList<QByteArray> CPanelMessageReader::TakeMessagesEndingWait()
{
    QList<QByteArray> messages = TakeMessages();
    while (messages.isEmpty() && !m_stream.isEmpty()) {
        // With FF FF 20 before the whole message FF FF 05 7C 80, the false length of 32 holds
        // everything back. Dropping the first FF lets the next pass skip FF 20 and find the
        // message; the three bytes count as one stretch.
        CountSkipped(1);
        m_stream.remove(0, 1);
        messages = TakeMessages();
    }
    m_skipping = false;
    return messages;
}

bool CPanelMessageReader::TakeDatagram(const QByteArray& datagram, QByteArray& message)
{
    if (PanelMessages::FromDatagram(datagram, message))
        return true;
    ++m_ignored;
    return false;
}

void CPanelMessageReader::Clear()
{
    m_stream.clear();
    m_ignored = 0;
    m_skipping = false;
}

// Where a message may start, at or after from: the next FF FF, or a last FF that may be the first half of
// one; the end of the bytes when there is neither.
qsizetype CPanelMessageReader::NextStart(qsizetype from) const
{
    const qsizetype marker = m_stream.indexOf(Marker, from);
    if (marker >= 0)
        return marker;
    // When from is already the end, or the stream is empty, last lies before from and no byte is
    // read.
    const qsizetype last = m_stream.size() - 1;
    return last >= from && quint8(m_stream.at(last)) == 0xFF ? last : m_stream.size();
}

CPanelMessageReader::Candidate CPanelMessageReader::Examine(qsizetype start, int& length) const
{
    const qsizetype available = m_stream.size() - start;
    if (available < 3)
        return Candidate::Incomplete;
    length = quint8(m_stream.at(start + 2));
    // Also keeps a length of 0 from making the checksum test read before the candidate.
    if (length < PanelMessages::MinLength)
        return Candidate::NoMessage;
    if (available < length)
        return Candidate::Incomplete;
    return ChecksumHolds(m_stream.constData() + start, length) ? Candidate::Whole : Candidate::NoMessage;
}

void CPanelMessageReader::CountSkipped(qsizetype count)
{
    // TakeMessages calls this with 0 when a candidate starts right at its position; that must not
    // open a stretch.
    if (count <= 0)
        return;
    if (!m_skipping)
        ++m_ignored;
    m_skipping = true;
}
