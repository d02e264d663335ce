/*
 * Saves and restores the working database as a whole file, both ways through CopyReplacing with
 * source and target swapped. The source is read completely into memory before the target's path is
 * touched, so a failed read leaves the target alone. When the copy fails, Backup and Restore add
 * its result to a general failure message of their own.
 */
#include "app/default_data.h"

#include "base/file_errors.h"
#include "store/config_database.h"

#include <QFile>

namespace DefaultData {

namespace {

// Far beyond what a database of 384 devices with all their zones and linkages grows to; a larger file is
// no configuration database.
constexpr qint64 DatabaseSizeLimit = qint64(256) << 20;

} // namespace

CResult Backup()
{
    const CResult copied = CopyReplacing(CConfigDatabase::DatabasePath(), CConfigDatabase::DefaultDataPath());
    if (!copied)
        return CResult::Failure(QStringLiteral("备份失败，原有的默认数据未改变")).Add(copied);
    return CResult().Inform(QStringLiteral("备份成功"));
}

CResult Restore()
{
    // A missing default copy gets its own message here instead of the read error from
    // CopyReplacing.
    if (!QFile::exists(CConfigDatabase::DefaultDataPath()))
        return CResult::Failure(QStringLiteral("恢复失败，没有找到默认数据"));
    const CResult copied = CopyReplacing(CConfigDatabase::DefaultDataPath(), CConfigDatabase::DatabasePath());
    if (!copied)
        return CResult::Failure(QStringLiteral("恢复失败，当前数据未改变")).Add(copied);
    return CResult().Inform(QStringLiteral("恢复成功"));
}

CResult CopyReplacing(const QString& source, const QString& target)
{
    QByteArray content;
    if (const kalvo::FileError error = kalvo::readRegularFile(source, DatabaseSizeLimit, content);
        error != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(error, source));
    kalvo::removeStaleReplacements(target);
    if (const kalvo::FileError error = kalvo::replaceRegularFile(target, content); error != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(error, target));
    return {};
}

} // namespace DefaultData
