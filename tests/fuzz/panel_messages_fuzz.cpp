// The panel's messages as the serial reader and the datagram check take them. Whatever the bytes, every
// message handed on is whole (FF FF, its own length at offset 2, the byte sum's complement last) and
// stands in the input in order; how the line cuts the bytes into reads changes nothing; the reader
// never keeps more than one message's worth while waiting.

#include "fuzz_check.h"
#include "transfer/panel_messages.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int MaxMessage = 255;

// The last byte is the complement of the sum of all before it.
bool ComplementHolds(const QByteArray& bytes)
{
    quint8 sum = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return !bytes.isEmpty() && quint8(~sum) == quint8(bytes.back());
}

bool StartsWithMarker(const QByteArray& bytes)
{
    return bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFF;
}

bool IsWholeMessage(const QByteArray& message)
{
    return message.size() >= PanelMessages::MinLength && StartsWithMarker(message) &&
           quint8(message[2]) == message.size() && ComplementHolds(message);
}

void CheckStream(const QByteArray& bytes, int pieceSize)
{
    const PanelMessages::StreamReading reading = PanelMessages::ReadStream(bytes, pieceSize);
    qsizetype from = 0;
    for (const QByteArray& message : reading.messages) {
        FUZZ_CHECK(IsWholeMessage(message));
        const qsizetype at = bytes.indexOf(message, from);
        FUZZ_CHECK(at >= 0);
        from = at + message.size();
    }
    FUZZ_CHECK(reading.messages == PanelMessages::ReadStream(bytes, int(bytes.size())).messages);
}

void CheckPending(const QByteArray& bytes, int pieceSize)
{
    CPanelMessageReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        reader.Append(bytes.mid(at, pieceSize));
        reader.TakeMessages();
        FUZZ_CHECK(reader.PendingBytes() < MaxMessage);
    }
}

void CheckDatagram(const QByteArray& datagram)
{
    QByteArray message;
    if (!PanelMessages::FromDatagram(datagram, message))
        return;
    FUZZ_CHECK(message == datagram.mid(8));
    FUZZ_CHECK(StartsWithMarker(message));
    FUZZ_CHECK(quint8(message[2]) == datagram.size());
    FUZZ_CHECK(ComplementHolds(datagram));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int pieceSize = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    CheckStream(bytes, pieceSize);
    CheckPending(bytes, pieceSize);
    CheckDatagram(bytes);
    return 0;
}
