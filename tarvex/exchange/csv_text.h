#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QString>

// One sheet as standard comma-separated text, as spreadsheet programs write and read it: a field is
// quoted only where it must be (a comma, a quote, a line break or a leading or trailing blank in it),
// a quote inside doubled. The text is written as UTF-8 with a byte order mark and CR LF line ends, so
// that Chinese opens right in programs that would otherwise assume the local code page.
namespace CsvText {

// The sheet's text. Numbers are written as their shortest decimal text. A text that a spreadsheet
// program would take for a formula (beginning with "=", "+", "-" or "@") is written behind an
// apostrophe, which those programs show as a text; Decode takes the apostrophe off again.
QByteArray Encode(const kalvo::Worksheet& sheet);

// Reads UTF-8 text, with or without the byte order mark, or GBK where the bytes are not UTF-8; lines
// end in CR LF or LF, and a quoted field may span lines. Every non-empty field is a text cell, an empty
// one an empty cell. False with the reason (line and what is wrong) where the text is not CSV or holds
// more rows or columns than a worksheet.
bool Decode(const QByteArray& bytes, kalvo::Worksheet& sheet, QString& error);

} // namespace CsvText
