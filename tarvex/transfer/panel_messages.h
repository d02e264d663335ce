#pragma once

#include <QByteArray>
#include <QList>

// The panel's messages, framed as the tool's own frames are: FF FF, the length of the whole message at
// offset 2, the complement checksum last. Over UDP a message is a whole datagram: the envelope, then the
// message with its length byte counting the envelope and its checksum covering it.
namespace PanelMessages {

// FF FF, length, code, checksum.
constexpr int MinLength = 5;

// The message a datagram carries, from its byte 8 on; false when the datagram is not one whole message
// with a good checksum.
bool FromDatagram(const QByteArray& datagram, QByteArray& message);

struct StreamReading
{
    QList<QByteArray> messages;
    int ignored = 0;
};

// Bytes read as the serial line delivers them, in pieces of pieceSize bytes, and read to their end as
// answer waits end. With FromDatagram the way to hand the reader any bytes at all (tests, fuzzing).
StreamReading ReadStream(const QByteArray& bytes, int pieceSize);

} // namespace PanelMessages

// Cuts the bytes of the serial line into the panel's messages: skips bytes until FF FF, waits for the
// whole message and checks its checksum. Each stretch of skipped bytes (a stretch ends at a message and
// at the end of an answer wait), and each datagram that is no message, counts once as ignored.
class CPanelMessageReader
{
public:
    void Append(const QByteArray& bytes) { m_stream.append(bytes); }
    // The whole, checked messages that have arrived, in order; an incomplete one stays for its rest.
    QList<QByteArray> TakeMessages();
    // When the answer wait ends, a message still incomplete is awaited no longer: its first byte is
    // skipped and the bytes behind it are read afresh, until a message is found or nothing is left.
    QList<QByteArray> TakeMessagesEndingWait();
    // The message of a datagram (see PanelMessages::FromDatagram); a datagram that is none is counted.
    bool TakeDatagram(const QByteArray& datagram, QByteArray& message);

    // Bytes kept for a message that has not arrived whole: never more than one message's worth.
    qsizetype PendingBytes() const { return m_stream.size(); }
    int Ignored() const { return m_ignored; }
    void Clear();

private:
    enum class Candidate { Whole, Incomplete, NoMessage };

    qsizetype NextStart(qsizetype from) const;
    Candidate Examine(qsizetype start, int& length) const;
    void CountSkipped(qsizetype count);

    QByteArray m_stream;
    int m_ignored = 0;
    bool m_skipping = false;
};
