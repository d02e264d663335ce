#pragma once

#include "base/result.h"

#include <QString>

// A site: the folder of one installation. It holds what the program folder always held (DB/, the image,
// the voice file, Tarvex.ini, KyAdjust.ini), the panel copies in panels/ and, when the installer gave
// them, the site's own details in site.ini. A folder without site.ini is a site too.
namespace Site {

// What the installer notes of a site; every field may be empty.
struct Details
{
    QString customer;
    QString address;
    QString contact;
    QString phone;
    QString notes;

    bool operator==(const Details&) const = default;
};

// What a new site starts with.
enum class Content { Empty, Demo };

// The file of the details within a site.
QString DetailsPath(const QString& folder);

// Whether the folder can be opened as a site: it must be there and be a folder itself, not a link to
// one nor a file. Fails with the reason.
CResult CheckFolder(const QString& folder);
// Makes the site the working folder, where every file of the installation is found; fails (and stays
// where it was) as CheckFolder does.
CResult Enter(const QString& folder);

// The details of site.ini; empty ones, and success, when the site has none.
CResult ReadDetails(const QString& folder, Details& details);
// Writes site.ini as a whole, or leaves the old one when it fails.
CResult WriteDetails(const QString& folder, const Details& details);

// Makes a new site at folder (which must not be there, or be an empty folder): its database, empty or with
// the sample installation, the default data, an erased image, panels/ and site.ini. The site is built
// beside its place and renamed into it only when complete.
CResult Create(const QString& folder, const Details& details, Content content);
// Copies the site at from to a new site at to (as Create takes its place); from is left as it is. Only
// regular files and folders are copied: a link or a device in the site is refused.
CResult CopyAs(const QString& from, const QString& to);

// The database of a site where it is missing (empty or with the sample installation), and an older one
// upgraded; made tells which. Fails on a database that lacks a part of the layout.
CResult PrepareDatabase(const QString& path, Content content, bool& made);
// An erased image where it is missing; made tells whether it was.
CResult PrepareImage(const QString& path, bool& made);

} // namespace Site
