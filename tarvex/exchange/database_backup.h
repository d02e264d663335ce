#pragma once

#include "base/result.h"

#include <QString>

// The copies of the working database that an import keeps before it replaces the installation, in
// DB/backup/ beside the database, named by the time they were made.
namespace DatabaseBackup {

// How many copies stay; the oldest go first.
inline constexpr int KeptCopies = 20;

// Copies the working database to DB/backup/VeVovoro-YYYYMMDD-HHMMSS.rev (with -2, -3 … behind the time
// when that name is taken), then leaves only the newest KeptCopies copies. The copy is taken by the
// database engine under its own locks, so a database another program is writing is copied as it stood
// between two of its changes. Tells where the copy is; fails, with the reason, when no copy was made.
CResult Make(QString& copyPath);

} // namespace DatabaseBackup
