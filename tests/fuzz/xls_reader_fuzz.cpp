// Kalvo's workbook reader on any bytes: it never crashes, reads no sheet beyond 65536 rows or 256
// columns, leaves the book empty when it refuses, and a book it reads is written and read back the same.

#include "fuzz_check.h"
#include "xls_reader.h"
#include "xls_writer.h"

namespace {

bool sameCell(const kalvo::WorkbookCell& a, const kalvo::WorkbookCell& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case kalvo::WorkbookCell::Kind::Text:
        return a.text == b.text;
    case kalvo::WorkbookCell::Kind::Number:
        return a.number == b.number || (a.number != a.number && b.number != b.number);
    case kalvo::WorkbookCell::Kind::Empty:
        return true;
    default:
        return a.code == b.code;
    }
}

// The writer leaves out empty cells, so rows compare up to their last value.
bool sameSheet(const kalvo::Worksheet& a, const kalvo::Worksheet& b)
{
    const qsizetype rows = std::max(a.rows.size(), b.rows.size());
    for (qsizetype r = 0; r < rows; ++r) {
        const QList<kalvo::WorkbookCell> none;
        const QList<kalvo::WorkbookCell>& rowA = r < a.rows.size() ? a.rows.at(r) : none;
        const QList<kalvo::WorkbookCell>& rowB = r < b.rows.size() ? b.rows.at(r) : none;
        for (qsizetype c = 0; c < std::max(rowA.size(), rowB.size()); ++c) {
            if (!sameCell(rowA.value(c), rowB.value(c)))
                return false;
        }
    }
    return a.name == b.name;
}

void CheckRoundTrip(const kalvo::Workbook& book)
{
    QByteArray file;
    QString error;
    if (!kalvo::workbookFileBytes(book, file, error))
        return;
    kalvo::Workbook again;
    FUZZ_CHECK(kalvo::readWorkbookBytes(file, again, error));
    FUZZ_CHECK(again.sheets.size() == book.sheets.size());
    for (qsizetype i = 0; i < book.sheets.size(); ++i)
        FUZZ_CHECK(sameSheet(book.sheets.at(i), again.sheets.at(i)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kalvo::Workbook book;
    book.sheets.append(kalvo::Worksheet());
    QString error;
    if (!kalvo::readWorkbookBytes(bytes, book, error)) {
        FUZZ_CHECK(book.sheets.isEmpty());
        FUZZ_CHECK(error.endsWith(QLatin1Char('\n')) && error.size() > 1);
        return 0;
    }
    for (const kalvo::Worksheet& sheet : book.sheets) {
        FUZZ_CHECK(sheet.rows.size() <= kalvo::WorkbookMaxRows);
        FUZZ_CHECK(sheet.columnCount() <= kalvo::WorkbookMaxColumns);
    }
    CheckRoundTrip(book);
    return 0;
}
