#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QString>

namespace kalvo {

// The limits of an Excel 97-2003 worksheet and of the texts of its cells.
inline constexpr int WorkbookMaxRows = 65536;
inline constexpr int WorkbookMaxColumns = 256;
inline constexpr int WorkbookMaxText = 32767;
// The largest workbook file read or written: room for a full sheet of numbers and some more sheets.
inline constexpr qint64 WorkbookMaxFileSize = 256ll * 1024 * 1024;

// Checks that every sheet fits an Excel 97-2003 workbook; false with the reason in error.
bool fitsWorkbookFormat(const Workbook &book, QString &error);

// The workbook as the BIFF8 "Workbook" stream of an Excel 97-2003 file. The book must fit the format.
QByteArray workbookStream(const Workbook &book);

// The OLE2 compound file holding the stream as its one stream, named "Workbook".
bool compoundFileBytes(const QByteArray &stream, QByteArray &bytes, QString &error);

// The workbook as the bytes of an Excel 97-2003 file (BIFF8 in an OLE2 compound file); false with the
// reason in error when it does not fit the format.
bool workbookFileBytes(const Workbook &book, QByteArray &bytes, QString &error);

// Writes the workbook as an Excel 97-2003 file. Only a regular file is replaced (never a link, a FIFO
// or a device), and only once the whole new file is written; false with the reason in error.
bool writeWorkbookFile(const QString &path, const Workbook &book, QString &error);

} // namespace kalvo
