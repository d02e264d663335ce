/*
 * Joins cell values into one row text and cuts a row text back into fields. forEachRowField does
 * the cutting and tries three forms in turn, quoted, plain separated and single field, so lines
 * that joinRowText did not write can be read too; splitRowText collects its views into a list.
 * columnFromLetters stands apart and only does the arithmetic of column letters.
 */
#include "sheet_row_text.h"

#include <algorithm>

namespace kalvo {

namespace {

constexpr char16_t Quote = u'"';

// Where the quote-separator-quote at or after from starts, or -1.
qsizetype indexOfQuotedSeparator(QStringView text, QStringView separator, qsizetype from)
{
    // The pattern is the separator and two quotes: 3 characters for ",". The loop's bound on at +
    // length keeps the look at the closing quote inside the text.
    const qsizetype length = separator.size() + 2;
    for (qsizetype at = text.indexOf(Quote, from); at >= 0 && at + length <= text.size();
         at = text.indexOf(Quote, at + 1)) {
        if (text[at + length - 1] == Quote && text.sliced(at + 1, separator.size()) == separator)
            return at;
    }
    return -1;
}

QChar *appendText(QChar *out, QStringView text)
{
    // Returns the position after the last character written, where the next piece goes.
    return std::copy_n(text.data(), text.size(), out);
}

} // namespace

QString joinRowText(const QStringList &values, const QString &separator, bool workbook)
{
    static const QString blank = QStringLiteral(" ");
    const auto cellText = [&](const QString &value) -> const QString & {
        return workbook && value.isEmpty() ? blank : value;
    };
    // The exact length is counted first because the text below is allocated uninitialized and
    // filled without bounds checks. Values a and an empty one with "," take 2 * 2 + 1 + 1 = 6
    // characters, or 7 in a workbook, where the blank counts. The max keeps an empty list from
    // giving a negative length.
    qsizetype size = values.size() * 2 + std::max<qsizetype>(0, values.size() - 1) * separator.size();
    for (const QString &value : values)
        size += cellText(value).size();
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out = appendText(out, separator);
        *out++ = Quote;
        out = appendText(out, cellText(values.at(i)));
        *out++ = Quote;
    }
    return text;
}

void forEachRowField(QStringView text, QStringView separator,
                     const std::function<void(QStringView)> &field)
{
    const qsizetype quoted = indexOfQuotedSeparator(text, separator, 0);
    if (quoted >= 0) {
        // The outer quotes go; the first and last fields lose one character whatever it is.
        const qsizetype length = separator.size() + 2;
        // For "a","b" the pattern starts at 2, so the first field is the two characters before it
        // less the leading quote, a; the rest starts at 2 + 3 = 5 and loses its last quote, giving
        // b. The min covers a pattern at position 0, with nothing to drop.
        field(text.first(quoted).sliced(std::min<qsizetype>(1, quoted)));
        qsizetype start = quoted + length;
        for (qsizetype at = indexOfQuotedSeparator(text, separator, start); at >= 0;
             at = indexOfQuotedSeparator(text, separator, start)) {
            field(text.sliced(start, at - start));
            start = at + length;
        }
        const QStringView last = text.sliced(start);
        field(last.chopped(std::min<qsizetype>(1, last.size())));
        return;
    }
    // An empty separator would match at every position without moving start on, so the loop below
    // would not end.
    qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at >= 0) {
        qsizetype start = 0;
        for (; at >= 0; at = text.indexOf(separator, start)) {
            field(text.sliced(start, at - start));
            start = at + separator.size();
        }
        field(text.sliced(start));
        return;
    }
    // A lone quote both starts and ends with a quote; the size test keeps it as a value.
    if (text.size() >= 2 && text.startsWith(Quote) && text.endsWith(Quote))
        field(text.sliced(1, text.size() - 2));
    else
        field(text);
}

QStringList splitRowText(const QString &text, const QString &separator)
{
    QStringList fields;
    forEachRowField(text, separator, [&fields](QStringView value) { fields.append(value.toString()); });
    return fields;
}

int columnFromLetters(const QString &letters)
{
    // 64 is one below the code of "A", so "AB" gives 1 * 26 + 2 = 28 and "1" gives 49 - 64 = -15.
    // A text that is not one character long must have at least two.
    const auto value = [&letters](qsizetype i) { return int(letters.at(i).unicode()) - 64; };
    return letters.size() == 1 ? value(0) : value(0) * 26 + value(1);
}

} // namespace kalvo
