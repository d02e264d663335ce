/*
 * Turns a workbook held in memory into an .xlsx file through libxlsxwriter. Write creates the
 * library's workbook, passes the sheets in book order to WriteSheet, which hands their cells to
 * WriteCell, and then closes the workbook to finish the file. The first error code ends the run,
 * and Write turns it into words.
 */
#include "exchange/xlsx_writer.h"

#include <xlsxwriter.h>

#include <memory>

namespace XlsxWriter {

namespace {

// Covers the early returns: it releases the memory without assembling the file.
struct WorkbookCloser
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookCloser>;

lxw_error WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const kalvo::WorkbookCell& cell)
{
    using Kind = kalvo::WorkbookCell::Kind;
    switch (cell.kind) {
    // Nothing is written, but the caller's column still counts on, so later cells keep their
    // place.
    case Kind::Empty:
        return LXW_NO_ERROR;
    case Kind::Text:
        return worksheet_write_string(sheet, row, column, cell.text.toUtf8().constData(), nullptr);
    case Kind::Number:
        return worksheet_write_number(sheet, row, column, cell.number, nullptr);
    case Kind::Boolean:
        return worksheet_write_boolean(sheet, row, column, cell.code, nullptr);
    case Kind::Error:
        break;
    }
    const QByteArray text = cell.toText().toUtf8();
    return worksheet_write_formula_str(sheet, row, column, text.constData(), nullptr, text.constData());
}

lxw_error WriteSheet(lxw_workbook* workbook, const kalvo::Worksheet& source, QString& error)
{
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, source.name.toUtf8().constData());
    if (!sheet) {
        error = QStringLiteral("工作表名称不可用：") + source.name;
        return LXW_ERROR_PARAMETER_VALIDATION;
    }
    // Rows must go in ascending order: in constant memory mode, starting a row flushes the one
    // before, which then takes no more cells. Indices are zero-based, so r = 2, c = 1 is cell B3.
    for (qsizetype r = 0; r < source.rows.size(); ++r) {
        const QList<kalvo::WorkbookCell>& row = source.rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (const lxw_error failed = WriteCell(sheet, lxw_row_t(r), lxw_col_t(c), row.at(c)); failed)
                return failed;
        }
    }
    return LXW_NO_ERROR;
}

} // namespace

bool Write(const QString& path, const kalvo::Workbook& book, QString& error)
{
    // Rows go to the file as they are written, with their texts inline: the tables are written row by row
    // anyway, and a shared string table of some thirty thousand texts costs more than it saves.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    WorkbookHandle workbook(workbook_new_opt(path.toLocal8Bit().constData(), &options));
    if (!workbook) {
        error = QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE));
        return false;
    }
    for (const kalvo::Worksheet& sheet : book.sheets) {
        if (const lxw_error failed = WriteSheet(workbook.get(), sheet, error); failed) {
            // A refused sheet name has already put its own words in error, and those are kept.
            if (error.isEmpty())
                error = QString::fromUtf8(lxw_strerror(failed));
            return false;
        }
    }
    // workbook_close frees the workbook even when it fails, so the handle gives it up first;
    // otherwise it would be freed twice.
    if (const lxw_error failed = workbook_close(workbook.release()); failed) {
        error = QString::fromUtf8(lxw_strerror(failed));
        return false;
    }
    return true;
}

} // namespace XlsxWriter
