#include "sheet_row_text.h"

namespace kalvo {

QString joinRowText(const QStringList &values, const QString &separator, bool workbook)
{
    qsizetype size = values.size() * (separator.size() + 3);
    for (const QString &value : values)
        size += value.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text.append(separator);
        const QString &value = values.at(i);
        text.append(QLatin1Char('"'));
        text.append(workbook && value.isEmpty() ? QStringLiteral(" ") : value);
        text.append(QLatin1Char('"'));
    }
    return text;
}

QStringList splitRowText(const QString &text, const QString &separator)
{
    const QString quote = QStringLiteral("\"");
    const QString quotedSeparator = quote + separator + quote;
    if (text.contains(quotedSeparator)) {
        QStringList fields = text.split(quotedSeparator);
        fields.first().remove(0, 1);
        fields.last().chop(1);
        return fields;
    }
    if (!separator.isEmpty() && text.contains(separator))
        return text.split(separator);
    if (text.size() >= 2 && text.startsWith(quote) && text.endsWith(quote))
        return {text.mid(1, text.size() - 2)};
    return {text};
}

int columnFromLetters(const QString &letters)
{
    const auto value = [&letters](qsizetype i) { return int(letters.at(i).unicode()) - 64; };
    return letters.size() == 1 ? value(0) : value(0) * 26 + value(1);
}

} // namespace kalvo
