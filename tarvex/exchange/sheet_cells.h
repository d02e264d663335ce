#pragma once

#include "editors/editor_common.h"

#include "workbook.h"

#include <QList>
#include <QString>
#include <QStringList>

// The cells of one imported row, read as the editor's controls would hold them. A cell no control could
// hold (8.9 or 8abc in a digits box, letters as a password, a NUL in a name, a number off a drop-down
// list) is a problem named by sheet, row, caption and value; the first one found stays, and later reads
// give what an empty control gives, so the row can be read to its end and refused once.
class CSheetRow
{
public:
    // cells is the row as the sheet holds it, columns the position of each field in it.
    CSheetRow(const QString& sheet, int rowNumber, const QList<kalvo::WorkbookCell>& cells, const QList<int>& columns,
              const QStringList& captions);

    // A drop-down list of numbers: the position of the number from range.lowest, -1 for an empty cell.
    int Choice(int field, EditLimits::Range range);
    // A drop-down list of texts: the entry's position, by its text or by its position as a number; -1 for
    // an empty cell.
    int Choice(int field, const QStringList& entries);
    // A digits box whose range the editor checks: the number as decimal text for the editor (empty for an
    // empty cell). Below range is the box's own refusal; a value above it reaches the editor as the next
    // number past the range, however large it was.
    QString BoxNumber(int field, EditLimits::Range range);
    // A number with no range check of the editor's behind it, held to range here: its decimal text, empty
    // for an empty cell.
    QString Number(int field, EditLimits::Range range);
    // A digits box for a text (the device password): the digits, at most maxDigits of them.
    QString Digits(int field, int maxDigits);
    // A name of at most maxBytes GBK bytes without control characters.
    QString Name(int field, int maxBytes);
    // A check box: 是/否, 1/0, TRUE/FALSE or a boolean cell; an empty cell is not ticked.
    bool Flag(int field);
    // What a check box's cell is written as: 是 or 否.
    static QString FlagText(bool set);
    // A device entry of a communicator box, "TerID:TerName" or the number alone: the number, -1 for an
    // empty cell.
    int DeviceNumber(int field);

    // Names a problem of the field that only the sheets' contents reveal, with the cell's value.
    void Refuse(int field, const QString& why);
    bool HasProblem() const { return !m_problem.isEmpty(); }
    // "防区表 第5行 设备编号：99 找不到对应设备".
    const QString& Problem() const { return m_problem; }
    // A value as a message shows it: control characters as \xNN, a long text cut.
    static QString Shown(const QString& value);

private:
    const kalvo::WorkbookCell& Cell(int field) const;
    // The cell's text as the sheet shows it (a number as its shortest decimal), blanks around it dropped.
    QString Text(int field) const;
    // A whole number of the cell, or nothing (a problem noted) for a fraction, letters or an empty cell.
    bool WholeNumber(int field, qint64& number);
    bool OutsideRange(int field, qint64 number, EditLimits::Range range);

    QString m_sheet;
    int m_rowNumber;
    const QList<kalvo::WorkbookCell>& m_cells;
    const QList<int>& m_columns;
    const QStringList& m_captions;
    QString m_problem;
};
