#include "base/gbk_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

QByteArray Encode(const QString& text)
{
    // Setting up a converter costs more than most texts take to encode, so each thread keeps one.
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
    return encoder.encode(text);
}

QString Decode(const QByteArray& bytes)
{
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(bytes);
}

// A character GBK lacks is encoded as "?", so such a text does not come back as itself. The converters'
// error flag cannot serve: it outlives resetState, and a converter made per text costs more than the load
// of a whole installation's names.
bool CanEncode(const QString& text)
{
    return Decode(Encode(text)) == text;
}

int ByteLength(const QString& text)
{
    return int(Encode(text).size());
}

QString Truncate(const QString& text, int maxBytes)
{
    QString result;
    int used = 0;
    for (int i = 0; i < text.size();) {
        const int width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, width);
        const int bytes = ByteLength(piece);
        if (used + bytes > maxBytes)
            break;
        result += piece;
        used += bytes;
        i += width;
    }
    return result;
}

} // namespace Gbk
