// The .xlsx reader on any bytes: it refuses with a reason and an empty book, or gives sheets within the
// exchange's limits; it never crashes or reads beyond what it was given.

#include "exchange/xlsx_reader.h"
#include "fuzz_check.h"

#include "xls_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceQtMessages();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kalvo::Workbook book;
    QString error;
    if (!XlsxReader::Decode(bytes, book, error)) {
        FUZZ_CHECK(book.sheets.isEmpty() && !error.isEmpty());
        return 0;
    }
    for (const kalvo::Worksheet& sheet : book.sheets) {
        FUZZ_CHECK(sheet.rows.size() <= kalvo::WorkbookMaxRows);
        FUZZ_CHECK(sheet.columnCount() <= kalvo::WorkbookMaxColumns);
    }
    QStringList names;
    FUZZ_CHECK(XlsxReader::SheetNames(bytes, names, error));
    FUZZ_CHECK(names.size() >= book.sheets.size());
    return 0;
}
