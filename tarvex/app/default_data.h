#pragma once

#include "base/result.h"

#include <QString>

// The default data: a whole-file copy of the working database kept beside it. Saving copies the working
// file over the default copy, restoring copies it back. A copy goes to a temporary file first and only
// then replaces the target, so a failed copy leaves the old target as it was.
namespace DefaultData {

// Copies the working database over the default copy (the window has asked); ends with "备份成功" or
// fails with what went wrong.
CResult Backup();

// Overwrites the working database with the default copy (the window has asked); ends with "恢复成功" or
// fails with what went wrong. Succeeds when the working database now holds the default data and the
// program has to restart.
CResult Restore();

// Copies source over target through a temporary file beside the target. Fails, naming the file and why,
// when the source is no regular file that can be read or the target cannot be replaced (a link, a folder
// or a FIFO at its path is never written); the target is then unchanged.
CResult CopyReplacing(const QString& source, const QString& target);

} // namespace DefaultData
