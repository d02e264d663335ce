#include "workbook.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace kalvo {

namespace {

QString errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

} // namespace

WorkbookCell WorkbookCell::fromTableText(const QString &text)
{
    WorkbookCell cell;
    if (!text.isEmpty() && text != QLatin1String(" ")) {
        cell.kind = Kind::Text;
        cell.text = text;
    }
    return cell;
}

WorkbookCell WorkbookCell::fromTableText(QStringView text)
{
    WorkbookCell cell;
    if (!text.isEmpty() && text != u" ") {
        cell.kind = Kind::Text;
        cell.text = text.toString();
    }
    return cell;
}

WorkbookCell WorkbookCell::fromNumber(double number)
{
    WorkbookCell cell;
    cell.kind = Kind::Number;
    cell.number = number;
    return cell;
}

QString WorkbookCell::toText() const
{
    switch (kind) {
    case Kind::Empty: return QString();
    case Kind::Text: return text;
    case Kind::Number: return shortestDecimal(number);
    case Kind::Boolean: return code ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Error: return errorText(code);
    }
    return QString();
}

int Worksheet::columnCount() const
{
    qsizetype widest = 0;
    for (const QList<WorkbookCell> &row : rows)
        widest = std::max(widest, row.size());
    return int(widest);
}

qsizetype Workbook::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        if (sheets.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool LoadedWorkbook::isCurrent(const QString &path) const
{
    const QFileInfo file(path);
    return size >= 0 && file.size() == size && file.lastModified() == modified;
}

void LoadedWorkbook::remember(const QString &path, const Workbook &written)
{
    const QFileInfo file(path);
    book = written;
    size = file.size();
    modified = file.lastModified();
}

// Plain digits for the numbers people type into cells; an exponent only for the very large or small.
QString shortestDecimal(double number)
{
    if (number == 0)
        return QStringLiteral("0");
    char digits[64];
    const double size = std::fabs(number);
    const auto format = size >= 1e-5 && size < 1e15 ? std::chars_format::fixed
                                                      : std::chars_format::scientific;
    const auto result = std::to_chars(digits, digits + sizeof digits, number, format);
    return QString::fromLatin1(digits, result.ptr - digits);
}

} // namespace kalvo
