#pragma once

#include <QString>

#include <vector>

// The sites this user opened last, newest first, kept in the user's own settings (never in a site, so a
// site carried elsewhere takes no list of other customers with it).
namespace RecentSites {

inline constexpr int KeptSites = 10;

struct Entry
{
    QString folder;
    // 客户名称 of the site's details, else empty.
    QString customer;
    // "2026-03-01 10:00:00 写完成!", else empty for a site never written.
    QString lastWrite;
};

// Where a new site goes unless the installer picks another folder: sites/ in the user's data folder.
QString DefaultSitesFolder();

// The folders, newest first; those no longer there are left out.
std::vector<Entry> List();
// Puts the site first, removing an older mention, and keeps the newest KeptSites.
void Add(const QString& folder);
// The newest folder still there; empty when there is none.
QString Last();

} // namespace RecentSites
