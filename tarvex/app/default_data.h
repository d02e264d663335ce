#pragma once

#include <QString>

// The default data: a whole-file copy of the working database kept beside it. Saving copies the working
// file over the default copy, restoring copies it back. A copy goes to a temporary file first and only
// then replaces the target, so a failed copy leaves the old target as it was.
namespace DefaultData {

// Asks "确定要备份作默认数据吗？" and on OK copies the working database over the default copy; shows
// "备份成功" or what went wrong. True when the copy was made.
bool Backup();

// Asks before overwriting the working database with the default copy; shows "恢复成功" or what went
// wrong. True when the working database now holds the default data and the program has to restart.
bool Restore();

// Copies source over target through a temporary file beside the target. False when the source cannot be
// read or the target cannot be replaced; the target is then unchanged.
bool CopyReplacing(const QString& source, const QString& target);

} // namespace DefaultData
