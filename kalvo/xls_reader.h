#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QString>

namespace kalvo {

// Reads every worksheet of an Excel 97-2003 (BIFF8) or 5.0/95 (BIFF5) workbook held in memory:
// texts, numbers, dates and times as the day number the file stores, booleans, error values and the
// last computed value of every formula. An empty text cell is an empty text. A sheet's rows and
// columns are those its cells fill. A file that is damaged anywhere (a record, count, offset or index
// that does not fit the stream, a cell beyond the sheet's limits) is refused as a whole: false with the
// reader's words in error and the book empty.
bool readWorkbookBytes(const QByteArray &bytes, Workbook &book, QString &error);

// Reads the workbook file at path as readWorkbookBytes does; only a regular file of at most
// WorkbookMaxFileSize bytes is read.
bool readWorkbookFile(const QString &path, Workbook &book, QString &error);

} // namespace kalvo
