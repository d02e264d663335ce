#include "app/recent_sites.h"

#include "base/ini_file.h"
#include "site/site_folder.h"
#include "transfer/write_history.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace RecentSites {

namespace {

const QString Section = QStringLiteral("RecentSites");

// The user's own list, beside the user's other settings of the program: read and replaced whole through
// the project's INI document, so a link or FIFO at the path is refused like everywhere else.
QString ListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/recent-sites.ini";
}

QString FolderKey(int n)
{
    return QStringLiteral("Folder%1").arg(n);
}

QStringList StoredFolders()
{
    CIniFile list(ListPath());
    list.Load();
    QStringList folders;
    for (int n = 1; n <= KeptSites; ++n)
        if (const QString folder = list.Value(Section, FolderKey(n)); !folder.isEmpty())
            folders << folder;
    return folders;
}

// A list that cannot be saved keeps the one before: the recent sites are a convenience, never the site.
void StoreFolders(const QStringList& folders)
{
    QDir().mkpath(QFileInfo(ListPath()).path());
    CIniFile list(ListPath());
    for (int n = 1; n <= KeptSites; ++n)
        list.SetValue(Section, FolderKey(n), folders.value(n - 1));
    list.Save();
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
    StoreFolders(folders);
}

QString Last()
{
    const std::vector<Entry> entries = List();
    return entries.empty() ? QString() : entries.front().folder;
}

} // namespace RecentSites
