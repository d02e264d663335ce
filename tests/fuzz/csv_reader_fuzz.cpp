// The CSV reader on any bytes: it refuses or gives a sheet within the exchange's limits, and what it
// gives is written and read back as the same cells.

#include "exchange/csv_text.h"
#include "fuzz_check.h"

#include "xls_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kalvo::Worksheet sheet;
    QString error;
    if (!CsvText::Decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), sheet, error)) {
        FUZZ_CHECK(sheet.rows.isEmpty() && !error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(sheet.rows.size() <= kalvo::WorkbookMaxRows);
    FUZZ_CHECK(sheet.columnCount() <= kalvo::WorkbookMaxColumns);
    kalvo::Worksheet again;
    FUZZ_CHECK(CsvText::Decode(CsvText::Encode(sheet), again, error));
    FUZZ_CHECK(again.rows.size() == sheet.rows.size());
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        FUZZ_CHECK(again.rows.at(r).size() == sheet.rows.at(r).size());
        for (qsizetype c = 0; c < sheet.rows.at(r).size(); ++c)
            FUZZ_CHECK(again.rows.at(r).at(c).text == sheet.rows.at(r).at(c).text);
    }
    return 0;
}
