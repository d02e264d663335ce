#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A site package (.tvx): one zip file holding a site's files and, as its first entry, a manifest that
// names each file with its size and SHA-256. Unpacking checks the whole package before it writes anything
// and puts the site in place only complete, so a package from elsewhere can neither write outside its
// folder nor leave half a site behind.
namespace SitePackage {

// The manifest's own name in the zip, and the newest manifest format this program reads.
inline constexpr char ManifestName[] = "manifest.json";
inline constexpr int FormatVersion = 1;
// All the files of a package together, counted as the bytes really read out of the zip; a larger package
// is refused (its headers may say otherwise).
inline constexpr qint64 ContentLimit = qint64(64) << 20;

struct ManifestFile
{
    QString path; // relative to the site folder, with '/' between its parts
    qint64 size = 0;
    QByteArray sha256; // in lowercase hexadecimal

    bool operator==(const ManifestFile&) const = default;
};

struct Manifest
{
    int format = FormatVersion;
    QString siteName;
    QString programVersion;
    QList<ManifestFile> files;

    bool operator==(const Manifest&) const = default;
};

QByteArray WriteManifest(const Manifest& manifest);
// Reads a manifest; fails, saying why, when the text is no manifest of a format this program reads, or a
// path in it is no safe path of a site file (absolute, with "..", outside the site's files), or named
// twice.
CResult ReadManifest(const QByteArray& text, Manifest& manifest);

// Whether a relative path names a file a site may hold: DB/ and panels/ with what is in them, and the
// program's files at the top of the folder; never absolute, never with "." or ".." parts.
bool IsSiteFilePath(const QString& path);

// Packs the site folder into the package file, which is replaced only when the package is complete.
// The site name is 客户名称 of its site.ini, else the folder's name.
CResult Pack(const QString& siteFolder, const QString& packagePath);

// Unpacks the package into a new site folder (never over an existing one) through a temporary folder
// beside it, renamed into place once every file is written and its database has been prepared.
CResult Unpack(const QString& packagePath, const QString& siteFolder);

// Brings the database of a site just unpacked into the form this program uses, before the site is put in
// place; fails (and the site is not put in place) when the database cannot be used.
CResult PrepareUnpackedDatabase(const QString& databasePath);

} // namespace SitePackage
