#include "app/default_data.h"

#include "store/config_database.h"

#include <QFile>
#include <QSaveFile>

namespace DefaultData {

CResult Backup()
{
    if (!CopyReplacing(CConfigDatabase::DatabasePath(), CConfigDatabase::DefaultDataPath()))
        return CResult::Failure(QStringLiteral("备份失败，原有的默认数据未改变"));
    return CResult().Inform(QStringLiteral("备份成功"));
}

CResult Restore()
{
    if (!QFile::exists(CConfigDatabase::DefaultDataPath()))
        return CResult::Failure(QStringLiteral("恢复失败，没有找到默认数据"));
    if (!CopyReplacing(CConfigDatabase::DefaultDataPath(), CConfigDatabase::DatabasePath()))
        return CResult::Failure(QStringLiteral("恢复失败，当前数据未改变"));
    return CResult().Inform(QStringLiteral("恢复成功"));
}

bool CopyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 ChunkSize = 64 * 1024;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(ChunkSize);
        if (in.error() != QFileDevice::NoError || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

} // namespace DefaultData
