#include "exchange/database_backup.h"

#include "base/file_errors.h"
#include "store/config_database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace DatabaseBackup {

namespace {

// What the engine writes before the copy is put in place; a copy a killed import left half made is one.
const QString PartEnding = QStringLiteral(".part");
// Larger than any configuration database; a copy is read whole before it is put in place.
constexpr qint64 MaxDatabaseSize = qint64(1) << 30;

QString BackupFolder()
{
    return QFileInfo(CConfigDatabase::DatabasePath()).path() + QStringLiteral("/backup");
}

QString BaseName()
{
    return QFileInfo(CConfigDatabase::DatabasePath()).completeBaseName();
}

QString Suffix()
{
    return u'.' + QFileInfo(CConfigDatabase::DatabasePath()).suffix();
}

const QRegularExpression& CopyName()
{
    static const QRegularExpression name(u'^' + QRegularExpression::escape(BaseName())
                                         + QStringLiteral("-(\\d{8}-\\d{6})(?:-(\\d+))?")
                                         + QRegularExpression::escape(Suffix()) + u'$');
    return name;
}

QString FreeName(const QDir& folder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = BaseName() + u'-' + stamp + Suffix();
    for (int n = 2; folder.exists(name) || folder.exists(name + PartEnding); ++n)
        name = BaseName() + u'-' + stamp + u'-' + QString::number(n) + Suffix();
    return name;
}

// The copies by age: by their time, then by the number behind it.
void RemoveOldCopies(QDir folder)
{
    QList<std::pair<QString, int>> copies;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = CopyName().match(name);
        if (match.hasMatch())
            copies.append({name, match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
    }
    const auto key = [](const std::pair<QString, int>& copy) {
        return std::make_pair(CopyName().match(copy.first).captured(1), copy.second);
    };
    std::sort(copies.begin(), copies.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    for (qsizetype i = 0; i + KeptCopies < copies.size(); ++i)
        folder.remove(copies[i].first);
}

void RemoveHalfMadeCopies(QDir folder)
{
    for (const QString& name : folder.entryList({u'*' + Suffix() + PartEnding}, QDir::Files))
        folder.remove(name);
}

// The engine writes the copy in one read transaction of its own; it is then synced to disk and renamed
// into place as every file of the site is.
CResult CopyDatabase(const QString& partPath, const QString& copyPath)
{
    CDbConnection connection;
    const bool copied = CConfigDatabase::Connect(connection)
                        && CConfigDatabase::Execute(connection, QStringLiteral("VACUUM INTO ?"), {partPath});
    connection.Close();
    CResult result = connection.TakeMessages();
    if (!copied)
        return result.Fail();
    QByteArray bytes;
    kalvo::FileError error = kalvo::readRegularFile(partPath, MaxDatabaseSize, bytes);
    if (error == kalvo::FileError::None)
        error = kalvo::replaceRegularFile(copyPath, bytes);
    QFile::remove(partPath);
    if (error != kalvo::FileError::None)
        return result.Fail(FileErrorText(error, CConfigDatabase::DisplayPath(copyPath)));
    return result;
}

} // namespace

CResult Make(QString& copyPath)
{
    const QDir folder(BackupFolder());
    if (!QDir().mkpath(folder.path()))
        return CResult::Failure(QStringLiteral("无法建立备份文件夹：") + CConfigDatabase::DisplayPath(folder.path()));
    RemoveHalfMadeCopies(folder);
    copyPath = folder.filePath(FreeName(folder));
    CResult made = CopyDatabase(copyPath + PartEnding, copyPath);
    if (!made)
        return made.Fail(QStringLiteral("无法备份数据库，没有导入"));
    RemoveOldCopies(folder);
    return made.Inform(QStringLiteral("导入前的数据库已备份到 ") + CConfigDatabase::DisplayPath(copyPath));
}

} // namespace DatabaseBackup
