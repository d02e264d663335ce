#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Office Open XML workbooks (.xlsx) as spreadsheet programs save them, read from the file's bytes:
// shared strings (rich text runs joined), inline strings, numbers, booleans, error values and the last
// computed value of every formula. Dates are the day number they stand for, time of day kept. Cells are
// placed by their reference ("C7"); rows and cells a program left out are empty.
namespace XlsxReader {

// Every worksheet, in the workbook's order. False with the reason where the bytes are not a workbook,
// a part is damaged or unpacks to more than the exchange takes, or a sheet goes beyond 65536 rows or
// 256 columns; the book is then empty.
bool Decode(const QByteArray& bytes, kalvo::Workbook& book, QString& error);

// The names of all its sheets, worksheets or not, in order.
bool SheetNames(const QByteArray& bytes, QStringList& names, QString& error);

} // namespace XlsxReader
