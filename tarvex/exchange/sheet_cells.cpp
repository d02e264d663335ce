/*
 * Looks a field up in one sheet row, turns its cell into the value an editor control would hand
 * over, and records a refusal when no control could hold it. The public readers share one path:
 * Cell finds the cell through the field's column, WholeNumber and OutsideRange judge numbers, and
 * Refuse writes the message. Each reader asks HasProblem before looking at its cell, so after a
 * refusal the rest of the row is passed over cheaply. A caller reads its fields in any order and
 * then takes the problem.
 */
#include "exchange/sheet_cells.h"

#include "base/gbk_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using kalvo::WorkbookCell;

namespace {

// Cell returns a reference, so a field without a cell needs an object that outlives the call.
const WorkbookCell EmptyCell;

// NUL, tab and line breaks count, and so does DEL at 0x7F.
bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool HasControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(), IsControl);
}

// Takes ASCII digits only, where QChar::isDigit would let other scripts' digits through. An empty
// text passes, so callers that need a digit must test for that themselves.
bool IsDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Numbers past this are no whole numbers a double keeps exactly.
constexpr double LargestExact = 9007199254740992.0;

} // namespace

// The cells, columns and captions are kept by reference and must outlive the row; the sheet name
// is copied.
CSheetRow::CSheetRow(const QString& sheet, int rowNumber, const QList<WorkbookCell>& cells, const QList<int>& columns,
                     const QStringList& captions)
    : m_sheet(sheet), m_rowNumber(rowNumber), m_cells(cells), m_columns(columns), m_captions(captions)
{}

const WorkbookCell& CSheetRow::Cell(int field) const
{
    // A field is missing when it has no column (-1) or when the row ends before its column: with
    // columns {0, 2}, field 1 of a two-cell row is at position 2 and reads as empty.
    const int column = m_columns.value(field, -1);
    return column >= 0 && column < m_cells.size() ? m_cells[column] : EmptyCell;
}

QString CSheetRow::Text(int field) const
{
    return Cell(field).toText().trimmed();
}

QString CSheetRow::Shown(const QString& value)
{
    // The cut counts characters before they are escaped, so 40 tabs still show in full as 160
    // characters of "\x09".
    constexpr int ShownCharacters = 40;
    QString shown;
    for (const QChar c : value.left(ShownCharacters))
        shown += IsControl(c) ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return value.size() > ShownCharacters ? shown + QStringLiteral("…") : shown;
}

void CSheetRow::Refuse(int field, const QString& why)
{
    if (m_problem.isEmpty())
        m_problem = QStringLiteral("%1 第%2行 %3：%4 %5")
                        .arg(m_sheet)
                        .arg(m_rowNumber)
                        .arg(m_captions.value(field), Shown(Cell(field).toText()), why);
}

// On false the problem is already noted and number is untouched. Boolean and error cells fall
// through to the refusal like fractions do.
bool CSheetRow::WholeNumber(int field, qint64& number)
{
    const WorkbookCell& cell = Cell(field);
    if (cell.kind == WorkbookCell::Kind::Number) {
        // The size is checked before the cast, because converting a double that qint64 cannot hold
        // is undefined.
        if (std::isfinite(cell.number) && std::floor(cell.number) == cell.number
            && std::fabs(cell.number) <= LargestExact) {
            number = qint64(cell.number);
            return true;
        }
    } else if (cell.kind == WorkbookCell::Kind::Text) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,15}$"));
        const QString text = Text(field);
        if (whole.match(text).hasMatch()) {
            number = text.toLongLong();
            return true;
        }
        // More digits than any range here holds: a number, just far too large or small.
        static const QRegularExpression manyDigits(QStringLiteral("^[+-]?[0-9]+$"));
        if (manyDigits.match(text).hasMatch()) {
            // toLongLong would give 0 on overflow, which a range starting at 0 would accept; the
            // clamped value keeps the number far out on its own side.
            number = text.startsWith(u'-') ? -qint64(LargestExact) : qint64(LargestExact);
            return true;
        }
    }
    Refuse(field, QStringLiteral("不是整数"));
    return false;
}

// True means refused and noted, the opposite sense to WholeNumber. Both ends belong to the range.
bool CSheetRow::OutsideRange(int field, qint64 number, EditLimits::Range range)
{
    if (number >= range.lowest && number <= range.highest)
        return false;
    Refuse(field, QStringLiteral("不在 %1～%2 之内").arg(range.lowest).arg(range.highest));
    return true;
}

int CSheetRow::Choice(int field, EditLimits::Range range)
{
    qint64 number = 0;
    if (HasProblem() || Cell(field).kind == WorkbookCell::Kind::Empty || !WholeNumber(field, number)
        || OutsideRange(field, number, range))
        return -1;
    // With a range from 1, a cell of 3 gives position 2.
    return int(number - range.lowest);
}

int CSheetRow::Choice(int field, const QStringList& entries)
{
    if (HasProblem() || Text(field).isEmpty())
        return -1;
    // The text goes before the position, so an entry that is itself a number is found as written:
    // in {"10", "20"}, "10" gives 0 and "1" gives 1.
    if (const qsizetype position = entries.indexOf(Text(field)); position >= 0)
        return int(position);
    qint64 number = 0;
    const WorkbookCell& cell = Cell(field);
    const bool isNumber = cell.kind == WorkbookCell::Kind::Number || IsDigits(Text(field));
    // A fraction is refused inside WholeNumber already, and the refusal below then changes
    // nothing.
    if (isNumber && WholeNumber(field, number) && number >= 0 && number < entries.size())
        return int(number);
    Refuse(field, QStringLiteral("不是可选的值（%1）").arg(entries.join(QStringLiteral("、"))));
    return -1;
}

QString CSheetRow::BoxNumber(int field, EditLimits::Range range)
{
    qint64 number = 0;
    if (HasProblem() || Cell(field).kind == WorkbookCell::Kind::Empty || Text(field).isEmpty()
        || !WholeNumber(field, number))
        return {};
    // The box takes digits only: no sign, so nothing below zero ever reaches the editor.
    if (number < 0) {
        OutsideRange(field, number, range);
        return {};
    }
    // For 0 to 5000, a cell of 70000 becomes "5001". The addition is done in qint64 so that it
    // cannot overflow an int.
    return QString::number(std::min<qint64>(number, qint64(range.highest) + 1));
}

QString CSheetRow::Number(int field, EditLimits::Range range)
{
    qint64 number = 0;
    if (HasProblem() || Text(field).isEmpty() || !WholeNumber(field, number) || OutsideRange(field, number, range))
        return {};
    // Formatting the parsed number drops signs and zeros in front: "+007" becomes "7".
    return QString::number(number);
}

QString CSheetRow::Digits(int field, int maxDigits)
{
    if (HasProblem())
        return {};
    const WorkbookCell& cell = Cell(field);
    // Taken untrimmed, unlike Text: zeros in front stay, and a blank beside the digits is refused.
    const QString text = cell.kind == WorkbookCell::Kind::Text ? cell.text : cell.toText();
    if (!IsDigits(text))
        Refuse(field, QStringLiteral("只能是数字"));
    else if (text.size() > maxDigits)
        Refuse(field, QStringLiteral("超过 %1 位").arg(maxDigits));
    return HasProblem() ? QString() : text;
}

QString CSheetRow::Name(int field, int maxBytes)
{
    if (HasProblem())
        return {};
    const WorkbookCell& cell = Cell(field);
    // Blanks around a name are part of it and are kept.
    const QString text = cell.kind == WorkbookCell::Kind::Text ? cell.text : cell.toText();
    if (HasControl(text))
        Refuse(field, QStringLiteral("含有控制字符"));
    // Every character takes a byte at least, so a long text is refused before it is encoded.
    else if (text.size() > maxBytes || Gbk::ByteLength(text) > maxBytes)
        Refuse(field, QStringLiteral("超过 %1 个字节").arg(maxBytes));
    return HasProblem() ? QString() : text;
}

QString CSheetRow::FlagText(bool set)
{
    return set ? QStringLiteral("是") : QStringLiteral("否");
}

bool CSheetRow::Flag(int field)
{
    if (HasProblem())
        return false;
    const WorkbookCell& cell = Cell(field);
    if (cell.kind == WorkbookCell::Kind::Boolean)
        return cell.code != 0;
    const QString text = Text(field);
    if (text.isEmpty() || text == FlagText(false) || text == u"0" || text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        return false;
    if (text == FlagText(true) || text == u"1" || text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
        return true;
    Refuse(field, QStringLiteral("不是 是/否、1/0 或 TRUE/FALSE"));
    return false;
}

int CSheetRow::DeviceNumber(int field)
{
    if (HasProblem() || Text(field).isEmpty())
        return -1;
    const WorkbookCell& cell = Cell(field);
    qint64 number = 0;
    if (cell.kind == WorkbookCell::Kind::Text) {
        // Only what stands before the first colon counts: "12:Lobby" gives 12, and the name is not
        // compared with anything here. Three digits at most keep toInt within an int.
        const QString digits = Text(field).section(u':', 0, 0).trimmed();
        if (digits.isEmpty() || !IsDigits(digits) || digits.size() > 3) {
            Refuse(field, QStringLiteral("不是设备（编号:名称）"));
            return -1;
        }
        number = digits.toInt();
    } else if (!WholeNumber(field, number)) {
        return -1;
    }
    if (OutsideRange(field, number, EditLimits::DeviceNumber))
        return -1;
    return int(number);
}
