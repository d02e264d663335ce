#pragma once

#include "base/result.h"

#include "workbook.h"

#include <QString>

#include <optional>

// The files an installation is exchanged in, read and written as spreadsheet programs do: an Excel
// 97-2003 workbook (.xls), an Office Open XML workbook (.xlsx), or a set of CSV files, one per sheet,
// the sheet's name added to the set's name ("site.csv" stands for "site_设备表.csv" and the others).
// Every sheet is a grid of cells that keep their kind (text, number, boolean, error, empty).
namespace ExchangeFile {

enum class Format { Xls, Xlsx, Csv };

// The largest file (and, in an .xlsx, the most it unpacks to) taken for one: more than a sheet of the
// exchange, 65536 rows of 256 cells, holds in practice, and little enough to keep in memory.
inline constexpr qint64 MaxFileSize = qint64(256) * 1024 * 1024;

// The format of a path by its ending, compared without regard to case; none for any other.
std::optional<Format> FormatOf(const QString& path);

// The path that stands for the whole set: a CSV set's own name when one of its files is given.
QString SetPath(const QString& path, const QStringList& sheetNames);

// The file that holds the named sheet: the workbook itself, or the sheet's own CSV file.
QString SheetFile(const QString& setPath, const QString& sheet);

// Reads the named sheets that are there; a sheet the file (or set) lacks is left out of the book. A file
// that cannot be read whole fails, with the file and the reader's words, and leaves the book empty.
CResult Read(const QString& setPath, const QStringList& sheetNames, kalvo::Workbook& book);

// Writes the book as a whole: a workbook file is replaced in one step; a CSV set is replaced as a set,
// so a write broken off leaves the old set or the new one. Fails, changing nothing, where the path is a
// link, a folder or anything but a regular file.
CResult Write(const QString& setPath, const kalvo::Workbook& book);

} // namespace ExchangeFile
