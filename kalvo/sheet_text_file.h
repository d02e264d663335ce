#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// Reads the lines of a text file, each ended by LF or CR LF (the last one may have no end). The text
// is UTF-8 (a byte order mark is dropped); a file that is not valid UTF-8 is read as GBK, the code
// page of text files made on Chinese Windows. Other programs may go on reading and writing the file.
// Only a regular file of at most the size of the largest workbook file is read.
bool readTextLines(const QString &path, QStringList &lines);

// Writes the lines in UTF-8, each ended by CR LF, replacing the file only once all are written, and
// only when it is a regular file (never through a link, never a FIFO or device).
bool writeTextLines(const QString &path, const QStringList &lines);

} // namespace kalvo
