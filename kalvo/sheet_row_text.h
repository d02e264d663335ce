#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace kalvo {

// The separator a workbook table holds between the quoted cells of a row text.
inline const QString kWorkbookSeparator = QStringLiteral(",;.?");

// Each value in double quotes, joined by the separator; in a workbook an empty value is held as one
// blank. Values are not escaped.
QString joinRowText(const QStringList &values, const QString &separator, bool workbook);

// The fields of a row text: cut at quote-separator-quote (dropping the outer quotes), else at every
// separator, else one field without its surrounding quotes.
QStringList splitRowText(const QString &text, const QString &separator);
// The same fields as views into the text, handed over one by one, which spares a text per field
// where the caller only looks at them.
void forEachRowField(QStringView text, QStringView separator, const std::function<void(QStringView)> &field);

// The column that one or two letters name ("A" 1, "Z" 26, "AA" 27, "IV" 256); any characters are
// counted as letters are, so the result may be 0 or below.
int columnFromLetters(const QString &letters);

} // namespace kalvo
