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
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

bool CanEncode(const QString& text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError() && Decode(bytes) == text;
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
