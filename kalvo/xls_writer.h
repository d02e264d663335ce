#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QString>

namespace kalvo {

// The limits of an Excel 97-2003 worksheet.
inline constexpr int kWorkbookMaxRows = 65536;
inline constexpr int kWorkbookMaxColumns = 256;

// Checks that every sheet fits an Excel 97-2003 workbook; false with the reason in error.
bool fitsWorkbookFormat(const Workbook &book, QString &error);

// The workbook as the BIFF8 "Workbook" stream of an Excel 97-2003 file. The book must fit the format.
QByteArray workbookStream(const Workbook &book);

// Writes the workbook as an Excel 97-2003 file (BIFF8 in an OLE2 compound file). The file is replaced
// only once the whole new file is written; false with the reason in error.
bool writeWorkbookFile(const QString &path, const Workbook &book, QString &error);

} // namespace kalvo
