#pragma once

#include "workbook.h"

#include <QString>

// Writes a workbook as an Office Open XML file: text cells as strings (never formulas, whatever they
// begin with), numbers as numbers, booleans as booleans. An error value is written as the formula of
// that error with the error text as its result. The book must fit the exchange's limits. False with
// the writer's words in error.
namespace XlsxWriter {

bool Write(const QString& path, const kalvo::Workbook& book, QString& error);

} // namespace XlsxWriter
