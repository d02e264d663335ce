#pragma once

#include "base/result.h"

#include <QString>

class CConfigStore;

// Devices, zones, zone linkages and buzzer linkages to and from sheets: a workbook (a path ending in
// ".xls", one sheet per table) or delimited text files (a path ending in ".csv", one file per table, the
// table's name added to the file name: "site.csv" holds "site_设备表.csv" and so on). The field names are
// the editors' captions. One of the text files may stand for them all.
namespace InstallationSheets {

// The four table names, in the order they are written and read.
QStringList TableNames();
// Where a table of the sheets at path lives: the workbook itself, or the table's own text file.
QString TableFile(const QString& path, const QString& table);

// Writes the store's four tables; a workbook keeps its other sheets.
CResult Export(const CConfigStore& store, const QString& path);

// Reads the four tables and runs every check of the editors on every row, in table order, against the
// installation as it grows (with replace, an empty one; otherwise the working database's). Any failing
// row fails the import with every failure listed ("设备表 第12行：设备名称不能为空") and nothing changed.
// Otherwise the database's device, zone and linkage rows are replaced in one transaction and then the
// store, its views told, holds the new installation.
CResult Import(CConfigStore& store, const QString& path, bool replace);

} // namespace InstallationSheets
