#pragma once

#include "workbook.h"

#include <QString>

namespace kalvo {

// Reads every worksheet of an Excel 97-2003 (or 5.0/95) workbook file with FreeXL: texts, numbers,
// dates and times as the day number the file stores (to the second), and, from Excel 97-2003 files,
// booleans, error values and the last computed value of every formula. Each sheet keeps the rows and
// columns its DIMENSIONS record names. False with the reader's message in error.
bool readWorkbookFile(const QString &path, Workbook &book, QString &error);

} // namespace kalvo
