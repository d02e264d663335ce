#pragma once

#include "base/result.h"

#include "workbook.h"

#include <QString>
#include <QStringList>

// A set of CSV files, one per sheet, that is read and replaced as one: the new files are written beside
// the old ones first, then a small journal naming them, then each takes its place and the journal goes.
// A write broken off before the journal leaves the old set (and new files that the next write removes);
// one broken off after it is finished by whoever next reads or writes the set, since all the new files
// are already whole by then. So a set is never read half old and half new.
namespace CsvSet {

// Reads the files of the named sheets that are there; none there at all is a failure.
CResult Read(const QString& setPath, const QStringList& sheetNames, kalvo::Workbook& book);

// Replaces the files of the book's sheets as a set.
CResult Write(const QString& setPath, const kalvo::Workbook& book);

// The journal of a set being replaced, hidden beside its files.
QString JournalPath(const QString& setPath);

} // namespace CsvSet
