#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

namespace kalvo {

// One cell of a worksheet with the kind of value it holds, so that sheets a table does not own are
// written back with numbers still numbers.
struct WorkbookCell
{
    enum class Kind { Empty, Text, Number, Boolean, Error };

    QString text;
    double number = 0;
    // The value of a boolean (0 or 1) or the spreadsheet's code of an error value.
    int code = 0;
    Kind kind = Kind::Empty;

    // A table holds an empty cell as one blank; that blank and the empty text give an empty cell.
    static WorkbookCell fromTableText(const QString &text);
    static WorkbookCell fromTableText(QStringView text);
    static WorkbookCell fromNumber(double number);

    // The value as a table holds it: numbers as their shortest decimal text, "TRUE"/"FALSE", "#DIV/0!".
    QString toText() const;
};

// A worksheet's cells from A1 on; rows may be shorter than the widest row.
struct Worksheet
{
    QString name;
    QList<QList<WorkbookCell>> rows;

    int columnCount() const;
};

struct Workbook
{
    QList<Worksheet> sheets;

    // Sheet names are compared without regard to case, as spreadsheet programs do.
    qsizetype indexOf(const QString &name) const;
};

// A workbook as a table last read or wrote its file, with the file's size and time of change then,
// so that a later write need not read the file again while nobody else has changed it.
struct LoadedWorkbook
{
    Workbook book;
    qint64 size = -1;
    QDateTime modified;

    bool isCurrent(const QString &path) const;
    void remember(const QString &path, const Workbook &written);
};

// The shortest decimal text that reads back as the same number: 1, 0.5, 1e+20.
QString shortestDecimal(double number);

} // namespace kalvo
