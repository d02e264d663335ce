#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// CSV as RFC 4180 has it: fields separated by commas, a field holding a comma, a double quote or a line
// break in double quotes with its double quotes doubled, lines ended by CR LF.

// The records of a CSV text; lines may also end with LF alone, and a last line without an end counts.
QList<QStringList> parseCsv(const QString &text);

// One record with its CR LF.
QString csvRecord(const QStringList &fields);
