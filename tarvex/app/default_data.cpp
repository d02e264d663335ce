#include "app/default_data.h"

#include "app/message_sink.h"
#include "store/config_database.h"

#include <QFile>
#include <QSaveFile>

namespace DefaultData {

bool Backup()
{
    if (!AskQuestion(QStringLiteral("确定要备份作默认数据吗？")))
        return false;
    if (!CopyReplacing(CConfigDatabase::DatabasePath(), CConfigDatabase::DefaultDataPath())) {
        ShowWarning(QStringLiteral("备份失败，原有的默认数据未改变"));
        return false;
    }
    ShowWarning(QStringLiteral("备份成功"));
    return true;
}

bool Restore()
{
    if (!AskQuestion(QStringLiteral("如果恢复默认数据则当前数据将丢失，且软件自动重启，确定要恢复默认数据吗？")))
        return false;
    if (!QFile::exists(CConfigDatabase::DefaultDataPath())) {
        ShowWarning(QStringLiteral("恢复失败，没有找到默认数据"));
        return false;
    }
    if (!CopyReplacing(CConfigDatabase::DefaultDataPath(), CConfigDatabase::DatabasePath())) {
        ShowWarning(QStringLiteral("恢复失败，当前数据未改变"));
        return false;
    }
    ShowWarning(QStringLiteral("恢复成功"));
    return true;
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
