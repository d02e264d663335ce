#include "app/recent_sites.h"

#include "site/site_folder.h"
#include "transfer/write_history.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace RecentSites {

namespace {

const QString FoldersKey = QStringLiteral("RecentSites/Folders");

QSettings UserSettings()
{
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/recent-sites.ini",
                     QSettings::IniFormat);
}

QStringList StoredFolders()
{
    return UserSettings().value(FoldersKey).toStringList();
}

QString LastWriteOf(const QString& folder)
{
    std::vector<WriteHistory::Entry> entries;
    if (!WriteHistory::Read(entries, folder + u'/' + WriteHistory::Path()) || entries.empty())
        return {};
    const WriteHistory::Entry& last = entries.back();
    return last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + last.result;
}

} // namespace

QString DefaultSitesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/sites";
}

std::vector<Entry> List()
{
    std::vector<Entry> entries;
    for (const QString& folder : StoredFolders()) {
        if (!Site::CheckFolder(folder))
            continue;
        Site::Details details;
        Site::ReadDetails(folder, details);
        entries.push_back({folder, details.customer, LastWriteOf(folder)});
    }
    return entries;
}

void Add(const QString& folder)
{
    const QString cleaned = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList folders = StoredFolders();
    folders.removeAll(cleaned);
    folders.prepend(cleaned);
    UserSettings().setValue(FoldersKey, folders.mid(0, KeptSites));
}

QString Last()
{
    const std::vector<Entry> entries = List();
    return entries.empty() ? QString() : entries.front().folder;
}

} // namespace RecentSites
