/*
 * Holds an INI file as a list of lines, each with its text and its own line end, so that joining
 * them gives back the bytes that were read. There is no index of sections or keys: each lookup
 * scans the lines for the section header, then for the key up to the next header. setValue changes
 * the lines in memory, and the file changes only with save.
 */
#include "ini_document.h"

#include "regular_file.h"

#include <limits>

namespace kalvo {

namespace {

// Far more than any settings file holds; a larger file is read as no settings at all.
constexpr qint64 MaxIniSize = 1 << 20;

QByteArray trimmedLine(const QByteArray &text)
{
    return text.trimmed();
}

bool isSectionHeader(const QByteArray &trimmed)
{
    return trimmed.startsWith('[') && trimmed.contains(']');
}

// Expects a line that passed isSectionHeader. "[ Main ] x" gives "Main": blanks inside the
// brackets and text after them do not count.
QByteArray sectionName(const QByteArray &trimmed)
{
    return trimmed.mid(1, trimmed.indexOf(']') - 1).trimmed();
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument IniDocument::load(const QString &path)
{
    IniDocument document;
    QByteArray bytes;
    if (readRegularFile(localFilePath(path), MaxIniSize, bytes) != FileError::None)
        return document;
    const QByteArray byteOrderMark("\xEF\xBB\xBF");
    if (bytes.startsWith(byteOrderMark))
        document.m_byteOrderMark = byteOrderMark;
    // The mark is kept out of the first line, which would otherwise not start with "[" and not be
    // seen as a section header.
    qsizetype start = document.m_byteOrderMark.size();
    while (start < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', start);
        const qsizetype stop = feed < 0 ? bytes.size() : feed;
        // Only a carriage return before a line feed belongs to the line end; one that ends the file is
        // text, so the file saves back byte for byte.
        const bool carriage = feed >= 0 && stop > start && bytes.at(stop - 1) == '\r';
        // "a=1\r\nb=2" gives "a=1" with "\r\n", then "b=2" with an empty end, which marks a last
        // line without a line feed.
        Line line{bytes.mid(start, stop - start - (carriage ? 1 : 0)), {}};
        if (feed >= 0)
            line.end = carriage ? QByteArray("\r\n") : QByteArray("\n");
        document.m_lines.append(line);
        start = stop + 1;
    }
    return document;
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype at = findKey(header + 1, sectionEnd(header), key);
    if (at < 0)
        return std::nullopt;
    const QByteArray &text = m_lines.at(at).text;
    // findKey has made sure of an "=". The cut is at the first one, so "a = b=c" has the value
    // "b=c".
    return text.mid(text.indexOf('=') + 1).trimmed();
}

int IniDocument::intValue(QByteArrayView section, QByteArrayView key, int fallback) const
{
    const std::optional<QByteArray> found = value(section, key);
    // The fallback stands for a missing key only; a key whose value is empty or no number gives 0.
    return found ? leadingInteger(*found) : fallback;
}

QString IniDocument::textValue(QByteArrayView section, QByteArrayView key,
                               const QString &fallback) const
{
    const std::optional<QByteArray> found = value(section, key);
    return found ? QString::fromUtf8(*found) : fallback;
}

void IniDocument::setValue(QByteArrayView section, QByteArrayView key, const QByteArray &value)
{
    // The whole line is rewritten, so "Width = 10" becomes "Width=20", in the caller's spelling of
    // the key. Key and value go in unescaped and must hold no line feed.
    const QByteArray line = key.toByteArray() + '=' + value;
    qsizetype header = findSection(section);
    if (header < 0) {
        insertLine(m_lines.size(), '[' + section.toByteArray() + ']');
        header = m_lines.size() - 1;
    }
    const qsizetype end = sectionEnd(header);
    const qsizetype at = findKey(header + 1, end, key);
    if (at >= 0)
        m_lines[at].text = line;
    else
        insertLine(lastFilledLine(header, end) + 1, line);
}

bool IniDocument::save(const QString &path) const
{
    QByteArray bytes = m_byteOrderMark;
    for (const Line &line : m_lines)
        bytes += line.text + line.end;
    return replaceRegularFile(localFilePath(path), bytes) == FileError::None;
}

// The first section of the name wins, for reading and for setValue alike; a later one of the same
// name is not searched.
qsizetype IniDocument::findSection(QByteArrayView section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QByteArray trimmed = trimmedLine(m_lines.at(i).text);
        if (isSectionHeader(trimmed) && sameName(sectionName(trimmed), section))
            return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
        if (isSectionHeader(trimmedLine(m_lines.at(i).text)))
            return i;
    }
    return m_lines.size();
}

qsizetype IniDocument::findKey(qsizetype from, qsizetype to, QByteArrayView key) const
{
    for (qsizetype i = from; i < to; ++i) {
        const QByteArray &text = m_lines.at(i).text;
        const qsizetype equals = text.indexOf('=');
        // The name is all the text before "=", so a line commented out as ";Width=10" has the name
        // ";Width" and does not match "Width".
        if (equals >= 0 && sameName(text.left(equals).trimmed(), key))
            return i;
    }
    return -1;
}

// Gives the place for a new key: after the last line with text, so that blank lines before the
// next section stay below it. With "[A]", "x=1", "" and "[B]" the result is 1, and the key goes in
// at 2. from is the header, which is the answer for an empty section.
qsizetype IniDocument::lastFilledLine(qsizetype from, qsizetype to) const
{
    qsizetype last = from;
    for (qsizetype i = from; i < to; ++i) {
        if (!trimmedLine(m_lines.at(i).text).isEmpty())
            last = i;
    }
    return last;
}

// New lines take the first line end found in the file; a document without any gets "\r\n".
QByteArray IniDocument::lineEnd() const
{
    for (const Line &line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

void IniDocument::insertLine(qsizetype at, const QByteArray &text)
{
    const QByteArray end = lineEnd();
    // Without an end of its own, the line before would run together with the new one when saved:
    // "b=2" and "c=3" would become "b=2c=3".
    if (at > 0 && m_lines[at - 1].end.isEmpty())
        m_lines[at - 1].end = end;
    m_lines.insert(at, Line{text, end});
}

int leadingInteger(QByteArrayView value)
{
    qsizetype i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    const bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    qint64 number = 0;
    constexpr qint64 Limit = qint64(std::numeric_limits<int>::max()) + 1;
    // Capping at each digit keeps a long row of digits from overflowing qint64. Limit is
    // 2147483648, one more than the largest int, so that the smallest int can still be reached
    // with a minus sign.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = qMin(number * 10 + (value[i] - '0'), Limit);
    // "-2147483648" comes out exact, while "2147483648" becomes 2147483647. "12px" gives 12.
    number = negative ? -number : qMin(number, Limit - 1);
    return int(number);
}

QString localFilePath(const QString &path)
{
#if defined(Q_OS_WIN)
    return path;
#else
    QString local = path;
    return local.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
}

} // namespace kalvo
