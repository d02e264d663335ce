#pragma once

#include "base/result.h"

#include <QString>

class CConfigStore;

// Devices, zones, zone linkages and buzzer linkages to and from the exchange files (ExchangeFile): a
// workbook (.xls or .xlsx) with one sheet per table, or a CSV set with one file per table ("site.csv"
// stands for "site_设备表.csv" and the others; any of the four files stands for the set too). The field
// names and the texts of the type cells are the files' own keys, kept apart from what the editors show,
// so every file written so far keeps importing. Display linkages live only in the database and are not
// exchanged.
namespace InstallationSheets {

// The four table names, in the order they are written and read.
QStringList TableNames();
// Where a table of the sheets at path lives: the workbook itself, or the table's own CSV file.
QString TableFile(const QString& path, const QString& table);

// Writes the store's four tables in one write of the whole file (or set): numbers as number cells, names
// and passwords as text cells.
CResult Export(const CConfigStore& store, const QString& path);

// Reads the file once and holds every value to the editors' rules, row by row in table order, against
// the installation as it grows: with replace, an empty one (all four sheets must be there); otherwise the
// working database's (the sheets that are there are added). Any failing row fails the import with every
// failure listed ("设备表 第4行 在线检测时间：-60 不在 0～5000 之内") and nothing changed. Otherwise, in one
// transaction, replace empties the tables (after a copy of the database to DB/backup/) and writes the
// installation read; without it only the new rows are inserted. Then the store, its views told, holds
// the installation.
CResult Import(CConfigStore& store, const QString& path, bool replace);

} // namespace InstallationSheets
