#pragma once

#include <QByteArray>
#include <QString>

// Texts live as QString in memory and as UTF-8 in the database; the panel and the image take GBK bytes.
namespace Gbk {

QByteArray Encode(const QString& text);
QString Decode(const QByteArray& bytes);
// False when a character of the text has no GBK code, so it could not reach the panel intact.
bool CanEncode(const QString& text);
// The length in GBK bytes: a Chinese character counts two.
int ByteLength(const QString& text);
// The longest start of the text that fits maxBytes GBK bytes without splitting a character.
QString Truncate(const QString& text, int maxBytes);

} // namespace Gbk
