/*
 * Packs a site into a zip file with a manifest of sizes and SHA-256 sums, and unpacks such a file
 * into a new site folder. Pack lists and reads the files, builds the zip in memory and then writes
 * it out. Unpack goes the other way: CPackageReader checks every entry against the manifest in
 * memory, and PlaceSite writes the files to a temporary folder, prepares the database and renames
 * the folder into place. The zip library works on a QBuffer through the device callbacks.
 * ContentLimit bounds the files' total size in both directions.
 */
#include "site/site_package.h"

#include "base/file_errors.h"
#include "site/site_folder.h"
#include "store/config_database.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <unzip.h>
#include <zip.h>

#include <algorithm>

namespace SitePackage {

namespace {

// Cleaned so that it compares equal, as text, to the relative paths of the listing and the
// manifest.
const QString DatabaseFile = QDir::cleanPath(CConfigDatabase::DatabasePath());
// Together with SiteTopFiles this decides both what Pack collects and what IsSiteFilePath accepts,
// so an addition takes effect in both directions.
const QStringList SiteFolders = {QStringLiteral("DB"), QStringLiteral("panels")};
const QStringList SiteTopFiles = {QStringLiteral("PanelCfgV30.pel"), QStringLiteral("PanelAlarmAudio.wav"),
                                  QStringLiteral("Tarvex.ini"), QStringLiteral("KyAdjust.ini"),
                                  QStringLiteral("site.ini")};
// Stands for ContentLimit in the messages, so the two have to be changed together.
const QString LimitText = QStringLiteral("64 MiB");

// A manifest of every file a site can hold stays far below this.
constexpr qint64 ManifestLimit = qint64(1) << 20;
// The zip's own headers beside the files' bytes, for a package of stored (uncompressed) files.
constexpr qint64 PackageFileLimit = ContentLimit + (qint64(16) << 20);
constexpr qint64 ReadChunk = qint64(64) << 10;

using SiteFiles = QList<std::pair<QString, QByteArray>>;

// The digits are lowercase, the only form the pattern in ReadManifestFile accepts.
QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Accepts only plain relative paths with forward slashes. Splitting DB//x gives an empty middle
// part and a trailing slash gives an empty last one, so both are refused, as are C:x and DB/../x.
bool IsUnsafePath(const QString& path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || drive.match(path).hasMatch())
        return true;
    const QStringList parts = path.split(u'/');
    return parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")) || parts.contains(QString());
}

QString TooLargeText()
{
    return QStringLiteral("工程包超过%1，未导入").arg(LimitText);
}

// --- the manifest ---

CResult ReadManifestFile(const QJsonValue& value, ManifestFile& file)
{
    const QJsonObject object = value.toObject();
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    const QJsonValue size = object.value(QStringLiteral("size"));
    file.path = object.value(QStringLiteral("path")).toString();
    // A size that is no number or no whole number, such as 1.5, becomes -1 and fails the range
    // check below.
    file.size = size.toInteger(-1);
    file.sha256 = object.value(QStringLiteral("sha256")).toString().toLatin1();
    if (!IsSiteFilePath(file.path))
        return CResult::Failure(QStringLiteral("工程包清单中的文件路径不安全或不属于工程：%1").arg(file.path));
    // Limiting each size by itself also keeps the sum in ReadManifestFiles from being built out of
    // huge values.
    if (!size.isDouble() || file.size < 0 || file.size > ContentLimit
        || !hex.match(QLatin1String(file.sha256)).hasMatch())
        return CResult::Failure(QStringLiteral("工程包清单中文件%1的大小或校验和无效").arg(file.path));
    return {};
}

// Stops at the first bad entry and may leave earlier ones in files. ReadManifest therefore passes
// a local manifest and hands it on only after success.
CResult ReadManifestFiles(const QJsonArray& array, QList<ManifestFile>& files)
{
    QSet<QString> seen;
    qint64 total = 0;
    for (const QJsonValue& value : array) {
        ManifestFile file;
        if (const CResult read = ReadManifestFile(value, file); !read)
            return read;
        if (seen.contains(file.path))
            return CResult::Failure(QStringLiteral("工程包清单中的文件重复：%1").arg(file.path));
        seen.insert(file.path);
        total += file.size;
        files.append(file);
    }
    if (total > ContentLimit)
        return CResult::Failure(TooLargeText());
    // A package without the configuration database is refused here, before any of its files is
    // read.
    if (!seen.contains(DatabaseFile))
        return CResult::Failure(QStringLiteral("工程包中没有配置数据库%1").arg(DatabaseFile));
    return {};
}

// --- packing ---

// The database is read while a read transaction holds its shared lock, so a program writing it at the
// same moment cannot leave half a change in the copy.
kalvo::FileError ReadDatabaseFile(const QString& path, qint64 limit, QByteArray& content)
{
    CDbConnection connection;
    QSqlDatabase db = connection.Database();
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    // A deferred SQLite transaction takes no lock until its first read, so it is the SELECT that
    // acquires the shared lock; its result does not matter.
    if (db.open() && connection.Begin())
        QSqlQuery(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), db).next();
    const kalvo::FileError error = kalvo::readRegularFile(path, limit, content);
    // Ends the transaction only after the bytes are in memory, as its lock has to cover the whole
    // read.
    connection.Rollback();
    return error;
}

CResult CheckPackable(const QString& absolutePath, const QString& path)
{
    if (kalvo::pathKind(absolutePath) != kalvo::PathKind::Regular)
        return CResult::Failure(QStringLiteral("工程中的%1不是普通文件（链接、文件夹或设备），未打包").arg(path));
    return {};
}

// The site's files, relative paths in a stable order: the top files, then what DB/ and panels/ hold.
CResult ListSiteFiles(const QDir& site, QStringList& paths)
{
    for (const QString& name : SiteTopFiles) {
        // The top files are optional. One that is absent is left out, while a link or a folder
        // under its name fails the packing.
        if (kalvo::pathKind(site.filePath(name)) == kalvo::PathKind::Missing)
            continue;
        if (const CResult checked = CheckPackable(site.filePath(name), name); !checked)
            return checked;
        paths.append(name);
    }
    for (const QString& folder : SiteFolders) {
        // Hidden and system entries are included so that links and special files reach
        // CheckPackable and stop the packing instead of being left out silently. The iterator does
        // not descend into linked folders.
        QDirIterator it(site.filePath(folder), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext()) {
            const QString absolutePath = it.next();
            // Folders are not recorded themselves, so an empty subfolder does not appear in the
            // package.
            if (kalvo::pathKind(absolutePath) == kalvo::PathKind::Folder)
                continue;
            const QString path = site.relativeFilePath(absolutePath);
            if (const CResult checked = CheckPackable(absolutePath, path); !checked)
                return checked;
            found.append(path);
        }
        // The iterator promises no order; sorting gives the same sequence for the same files.
        found.sort();
        paths.append(found);
    }
    if (!paths.contains(DatabaseFile))
        return CResult::Failure(QStringLiteral("工程中没有配置数据库%1，未打包").arg(DatabaseFile));
    return {};
}

// Reads each file once, and both its checksum and its zip entry come from those bytes, so a file
// that changes later cannot make the manifest and the content disagree.
CResult ReadSiteFiles(const QDir& site, const QStringList& paths, SiteFiles& files)
{
    // All files draw on one allowance: after a file of 10 MiB the next may have at most
    // ContentLimit less 10 MiB.
    qint64 left = ContentLimit;
    for (const QString& path : paths) {
        QByteArray content;
        const kalvo::FileError error = path == DatabaseFile
                                           ? ReadDatabaseFile(site.filePath(path), left, content)
                                           : kalvo::readRegularFile(site.filePath(path), left, content);
        if (error == kalvo::FileError::TooLarge)
            return CResult::Failure(QStringLiteral("工程超过%1，未打包").arg(LimitText));
        if (error != kalvo::FileError::None)
            return CResult::Failure(FileErrorText(error, site.filePath(path)));
        left -= content.size();
        files.append({path, content});
    }
    return {};
}

QString SiteName(const QDir& site)
{
    Site::Details details;
    // The result is not needed: ReadDetails clears the details first, so a failure leaves the
    // customer empty and the folder name is used.
    Site::ReadDetails(site.path(), details);
    const QString customer = details.customer;
    return customer.isEmpty() ? QFileInfo(site.absolutePath()).fileName() : customer;
}

// --- the zip file in memory, through minizip: two zip libraries in one program clash by their symbols,
// and the workbook readers and writers use this one ---

voidpf ZCALLBACK OpenDevice(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK ReadDevice(voidpf, voidpf device, void* buffer, uLong size)
{
    // QIODevice reports an error as -1, which would become a huge count in the unsigned result; 0
    // shows up as a short read instead.
    return uLong(std::max<qint64>(0, static_cast<QIODevice*>(device)->read(static_cast<char*>(buffer), qint64(size))));
}

uLong ZCALLBACK WriteDevice(voidpf, voidpf device, const void* buffer, uLong size)
{
    const qint64 written = static_cast<QIODevice*>(device)->write(static_cast<const char*>(buffer), qint64(size));
    return uLong(std::max<qint64>(0, written));
}

ZPOS64_T ZCALLBACK TellDevice(voidpf, voidpf device)
{
    return ZPOS64_T(static_cast<QIODevice*>(device)->pos());
}

long ZCALLBACK SeekDevice(voidpf, voidpf device, ZPOS64_T offset, int origin)
{
    auto* io = static_cast<QIODevice*>(device);
    const qint64 base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? io->pos()
                                                           : io->size();
    // Testing the unsigned offset alone first keeps its conversion to qint64 from turning negative
    // and the sum from overflowing. With 100 bytes and position 90, an offset of 20 from the
    // current position gives 110 and is refused.
    if (offset > ZPOS64_T(io->size()) || base + qint64(offset) > io->size())
        return -1;
    return io->seek(base + qint64(offset)) ? 0 : -1;
}

// The buffer belongs to the caller and is still needed after the zip is closed, so there is
// nothing to do.
int ZCALLBACK CloseDevice(voidpf, voidpf)
{
    return 0;
}

// Read and write failures already show in the byte counts, so no separate error state is kept.
int ZCALLBACK DeviceError(voidpf, voidpf)
{
    return 0;
}

// The structure keeps a pointer to the buffer, which must outlive the zip handle. The structure
// itself may be a local, since minizip copies it when opening.
zlib_filefunc64_def DeviceFunctions(QBuffer& buffer)
{
    return {OpenDevice, ReadDevice, WriteDevice, TellDevice, SeekDevice, CloseDevice, DeviceError, &buffer};
}

tm_zip ZipTime(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // The zip structure counts months from 0, so January is 0, but takes the full year.
    return {uInt(clock.second()), uInt(clock.minute()),   uInt(clock.hour()),
            uInt(date.day()),     uInt(date.month() - 1), uInt(date.year())};
}

// A regular file readable by all, made on a Unix host, its name in UTF-8.
bool AddZipEntry(zipFile zip, const QString& name, const QByteArray& content)
{
    // The host number goes in the high byte and the zip version, 20 for 2.0, in the low one: 3 *
    // 256 + 20 = 788. The Unix host tells readers to take the high half of external_fa as a file
    // mode.
    constexpr uLong UnixHost = 3 << 8;
    constexpr uLong VersionMadeBy = UnixHost | 20;
    constexpr uLong Utf8Names = 1 << 11;
    zip_fileinfo info{};
    info.tmz_date = ZipTime(QDateTime::currentDateTime());
    info.external_fa = uLong(0100644) << 16;
    // The negative window size selects raw deflate data without a zlib header, as the zip format
    // requires.
    if (zipOpenNewFileInZip4_64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                VersionMadeBy, Utf8Names, 0)
        != ZIP_OK)
        return false;
    const bool written = zipWriteInFileInZip(zip, content.constData(), unsigned(content.size())) == ZIP_OK;
    // The entry is closed even after a failed write, so the close has to stand before written in
    // the condition.
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

bool WriteZip(const QByteArray& manifest, const SiteFiles& files, QByteArray& package)
{
    QBuffer buffer(&package);
    buffer.open(QIODevice::ReadWrite);
    zlib_filefunc64_def functions = DeviceFunctions(buffer);
    const zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip)
        return false;
    // The manifest must be the first entry, because ReadManifestEntry looks for it nowhere else.
    bool written = AddZipEntry(zip, QLatin1String(ManifestName), manifest);
    for (const auto& [path, content] : files)
        written = written && AddZipEntry(zip, path, content);
    // zipClose writes the central directory and frees the handle, so it also runs when an entry
    // failed; its own failure makes the package unusable as well.
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

Manifest ManifestOf(const QDir& site, const SiteFiles& files)
{
    Manifest manifest;
    manifest.siteName = SiteName(site);
    manifest.programVersion = QStringLiteral(TARVEX_PROGRAM_VERSION);
    for (const auto& [path, content] : files)
        manifest.files.append({path, content.size(), Sha256Hex(content)});
    return manifest;
}

// --- unpacking ---

// The current entry of an open zip: its name and whether it is a symbolic link (the Unix mode in the high
// half of its external attributes).
struct ZipEntryInfo
{
    QString name;
    bool link = false;
};

// Asks twice: the first call gives the length of the name, the second fills a buffer of exactly
// that size.
bool CurrentEntry(unzFile zip, ZipEntryInfo& entry)
{
    constexpr uLong ModeMask = 0170000;
    constexpr uLong LinkMode = 0120000;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray name(qsizetype(info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    entry.name = QString::fromUtf8(name);
    // A link with mode 0120777 gives 0120000 under the mask and matches; a regular file with
    // 0100644 gives 0100000 and does not.
    entry.link = ((info.external_fa >> 16) & ModeMask) == LinkMode;
    return true;
}

// The entries of a package, read and checked against its manifest; nothing is written.
class CPackageReader
{
public:
    // The buffer refers to the caller's bytes without copying them, so package must outlive the
    // reader.
    explicit CPackageReader(QByteArray& package) : m_buffer(&package) { m_buffer.open(QIODevice::ReadOnly); }
    // The destructor body runs before the members are destroyed, so the zip is closed while
    // m_buffer still exists.
    ~CPackageReader()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // A copy would close the same zip handle a second time.
    CPackageReader(const CPackageReader&) = delete;
    CPackageReader& operator=(const CPackageReader&) = delete;

    // Goes through the package once, manifest first. ReadFileEntry refuses unlisted and repeated
    // entries and CheckAllPresent finds missing ones, so after success files and manifest.files
    // match one to one.
    CResult Read(Manifest& manifest, SiteFiles& files)
    {
        zlib_filefunc64_def functions = DeviceFunctions(m_buffer);
        m_zip = unzOpen2_64("", &functions);
        if (!m_zip || unzGoToFirstFile(m_zip) != UNZ_OK)
            return CResult::Failure(QStringLiteral("这不是工程包（无法读取zip文件）"));
        if (const CResult read = ReadManifestEntry(manifest); !read)
            return read;
        int next = UNZ_OK;
        while ((next = unzGoToNextFile(m_zip)) == UNZ_OK) {
            if (const CResult read = ReadFileEntry(manifest, files); !read)
                return read;
        }
        // Any code other than the regular end of the list means a damaged directory, which must
        // not pass for a short package.
        if (next != UNZ_END_OF_LIST_OF_FILE)
            return CorruptDirectory();
        return CheckAllPresent(manifest, files);
    }

private:
    static CResult CorruptDirectory()
    {
        return CResult::Failure(QStringLiteral("工程包已损坏（zip文件目录无法读取）"));
    }

    CResult ReadManifestEntry(Manifest& manifest)
    {
        ZipEntryInfo entry;
        if (!CurrentEntry(m_zip, entry) || entry.name != QLatin1String(ManifestName))
            return CResult::Failure(QStringLiteral("工程包中没有清单%1").arg(QLatin1String(ManifestName)));
        QByteArray text;
        if (const CResult read = ReadEntry(entry.name, ManifestLimit, text); !read)
            return read;
        return ReadManifest(text, manifest);
    }

    CResult ReadFileEntry(const Manifest& manifest, SiteFiles& files)
    {
        ZipEntryInfo entry;
        if (!CurrentEntry(m_zip, entry))
            return CorruptDirectory();
        const QString& name = entry.name;
        if (entry.link)
            return CResult::Failure(QStringLiteral("工程包中有链接，未导入：%1").arg(name));
        // The slash that marks a folder entry is taken off for this test only. An entry DB/ thus
        // counts as a proper path but is refused just below, as the manifest accepts no path
        // ending in a slash.
        if (IsUnsafePath(name.endsWith(u'/') ? name.chopped(1) : name))
            return CResult::Failure(QStringLiteral("工程包中的文件路径不安全，未导入：%1").arg(name));
        const auto listed = std::find_if(manifest.files.begin(), manifest.files.end(),
                                         [&](const ManifestFile& file) { return file.path == name; });
        if (listed == manifest.files.end())
            return CResult::Failure(QStringLiteral("工程包中的文件不在清单中，未导入：%1").arg(name));
        if (std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.first == name; }))
            return CResult::Failure(QStringLiteral("工程包中的文件重复，未导入：%1").arg(name));
        // One byte more than listed shows an entry longer than its manifest says.
        QByteArray content;
        // With 100 bytes listed the limit is 101: an entry of 150 bytes yields 101 and fails the
        // size comparison, while one of 100 stays under the limit, so its end is reached and its
        // CRC counts. If only 40 bytes of ContentLimit are left, 41 are read and the total check
        // fails.
        if (const CResult read = ReadEntry(name, std::min(listed->size, ContentLimit - m_total) + 1, content); !read)
            return read;
        m_total += content.size();
        if (m_total > ContentLimit)
            return CResult::Failure(TooLargeText());
        if (content.size() != listed->size || Sha256Hex(content) != listed->sha256)
            return CResult::Failure(
                QStringLiteral("工程包中的文件与清单不符（大小或校验和错误），未导入：%1").arg(name));
        files.append({name, content});
        return {};
    }

    // Reads at most limit of the current entry's real bytes: the sizes its headers give are not trusted.
    CResult ReadEntry(const QString& name, qint64 limit, QByteArray& content)
    {
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return CResult::Failure(QStringLiteral("工程包已损坏，无法读取：%1").arg(name));
        QByteArray chunk(ReadChunk, '\0');
        int got = 0;
        while (content.size() < limit) {
            // The request shrinks near the limit, so content never grows beyond it.
            got = unzReadCurrentFile(m_zip, chunk.data(), unsigned(std::min(ReadChunk, limit - content.size())));
            if (got <= 0)
                break;
            content.append(chunk.constData(), got);
        }
        // Closing checks the CRC of an entry read to its end; one cut short at the limit fails it.
        const int closed = unzCloseCurrentFile(m_zip);
        // A negative count is a decompression error. A failed close matters only when the entry
        // ended before the limit; at the limit it may have been cut short on purpose, and the
        // caller compares size and checksum.
        if (got < 0 || (content.size() < limit && closed != UNZ_OK))
            return CResult::Failure(QStringLiteral("工程包已损坏，无法读取：%1").arg(name));
        return {};
    }

    // Catches files that are listed but absent, which the walk over the zip entries cannot notice.
    static CResult CheckAllPresent(const Manifest& manifest, const SiteFiles& files)
    {
        for (const ManifestFile& listed : manifest.files) {
            if (std::none_of(files.begin(), files.end(), [&](const auto& file) { return file.first == listed.path; }))
                return CResult::Failure(QStringLiteral("工程包中缺少清单中的文件，未导入：%1").arg(listed.path));
        }
        return {};
    }

    QBuffer m_buffer;
    unzFile m_zip = nullptr;
    qint64 m_total = 0; // the bytes of the site's files read so far
};

// The folder lies beside the target so that a rename can move it there. RemoveStaleUnpackings
// searches for the same name form, so both have to change together.
QString TemporaryPrefix(const QFileInfo& site)
{
    return site.absolutePath() + QStringLiteral("/.") + site.fileName() + QStringLiteral(".unpacking-");
}

// An unpacking that was killed leaves its temporary folder; the next unpacking to the same folder
// removes it.
void RemoveStaleUnpackings(const QFileInfo& site)
{
    const QDir parent = site.absoluteDir();
    const QString pattern = QStringLiteral(".") + site.fileName() + QStringLiteral(".unpacking-*");
    for (const QString& name : parent.entryList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        QDir(parent.filePath(name)).removeRecursively();
}

// Writes the files below folder and stops at the first failure. Files already written stay there;
// PlaceSite works in a temporary folder that is removed in that case.
CResult WriteSiteFiles(const QDir& folder, const SiteFiles& files)
{
    for (const auto& [path, content] : files) {
        const QString target = folder.filePath(path);
        // A new object for each file: a step runs only while error is None, so commitNew is
        // reached only after the complete content was written.
        kalvo::ReplacingFile file(target);
        kalvo::FileError error = QDir().mkpath(QFileInfo(target).absolutePath()) ? file.open()
                                                                                 : kalvo::FileError::WriteFailed;
        if (error == kalvo::FileError::None && file.file().write(content) != content.size())
            error = kalvo::FileError::WriteFailed;
        if (error == kalvo::FileError::None)
            error = file.commitNew();
        if (error != kalvo::FileError::None)
            return CResult::Failure(FileErrorText(error, target));
    }
    return {};
}

// Stricter than Site::Create: even an empty folder at the place is refused, and the parent folder
// has to exist because it is not created here.
CResult CheckNewSiteFolder(const QFileInfo& site)
{
    if (site.filePath().isEmpty())
        return CResult::Failure(QStringLiteral("没有指定新工程的文件夹"));
    if (kalvo::pathKind(site.absoluteFilePath()) != kalvo::PathKind::Missing)
        return CResult::Failure(QStringLiteral("工程文件夹已存在，未覆盖：%1").arg(site.filePath()));
    if (!site.absoluteDir().exists())
        return CResult::Failure(QStringLiteral("工程文件夹的上级文件夹不存在：%1").arg(site.absolutePath()));
    return {};
}

CResult ReadPackage(const QString& packagePath, Manifest& manifest, SiteFiles& files)
{
    QByteArray package;
    const kalvo::FileError error = kalvo::readRegularFile(packagePath, PackageFileLimit, package);
    if (error == kalvo::FileError::TooLarge)
        return CResult::Failure(TooLargeText());
    if (error != kalvo::FileError::None)
        return CResult::Failure(FileErrorText(error, packagePath));
    // The temporary reader closes the zip at the end of this statement, while package is still
    // alive.
    return CPackageReader(package).Read(manifest, files);
}

// Every return before the rename lets QTemporaryDir delete the unpacked files, so a failure leaves
// nothing at the site's place.
CResult PlaceSite(const SiteFiles& files, const QFileInfo& site)
{
    QTemporaryDir unpacking(TemporaryPrefix(site) + QStringLiteral("XXXXXX"));
    if (!unpacking.isValid())
        return CResult::Failure(QStringLiteral("无法在%1中建立临时文件夹").arg(site.absolutePath()));
    // On Unix a temporary folder is open to its owner only, and a rename keeps its permissions, so
    // the usual access is set here.
    QFile::setPermissions(unpacking.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup
                                                | QFile::ReadOther | QFile::ExeOther);
    if (const CResult written = WriteSiteFiles(QDir(unpacking.path()), files); !written)
        return written;
    // Done before the rename, so a database that is damaged or cannot be upgraded never becomes
    // part of a placed site.
    if (const CResult prepared = PrepareUnpackedDatabase(QDir(unpacking.path()).filePath(DatabaseFile)); !prepared)
        return prepared;
    // Checked again because something may have been created at the place since Unpack first
    // looked.
    if (const CResult checked = CheckNewSiteFolder(site); !checked)
        return checked;
    if (!QDir().rename(unpacking.path(), site.absoluteFilePath()))
        return CResult::Failure(QStringLiteral("无法把工程移到%1").arg(site.filePath()));
    unpacking.setAutoRemove(false);
    return {};
}

} // namespace

// A path of one part must be one of the top files; a longer one must begin with a site folder. So
// site.ini and panels/1/x are accepted, while DB alone and other/x are not.
bool IsSiteFilePath(const QString& path)
{
    if (IsUnsafePath(path))
        return false;
    const QStringList parts = path.split(u'/');
    return parts.size() == 1 ? SiteTopFiles.contains(path) : SiteFolders.contains(parts.first());
}

QByteArray WriteManifest(const Manifest& manifest)
{
    QJsonArray files;
    for (const ManifestFile& file : manifest.files)
        files.append(QJsonObject{{QStringLiteral("path"), file.path},
                                 {QStringLiteral("size"), file.size},
                                 {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)}});
    const QJsonObject object{{QStringLiteral("format"), manifest.format},
                             {QStringLiteral("site"), manifest.siteName},
                             {QStringLiteral("program"), manifest.programVersion},
                             {QStringLiteral("files"), files}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

CResult ReadManifest(const QByteArray& text, Manifest& manifest)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QStringLiteral("format"));
    // The format must be a number and the files an array. Absent site or program names are no
    // error and read as empty.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !format.isDouble()
        || !object.value(QStringLiteral("files")).isArray())
        return CResult::Failure(QStringLiteral("工程包的清单无法读取"));
    // A fraction such as 1.5 becomes 0 and is refused, while the message still shows the number as
    // it was given.
    const qint64 version = format.toInteger(0);
    if (version < 1 || version > FormatVersion)
        return CResult::Failure(
            QStringLiteral("工程包的格式版本%1不是本程序能读取的（最高%2）").arg(format.toDouble()).arg(FormatVersion));
    // Filled apart from the caller's manifest, which therefore changes only when the whole text
    // was accepted.
    Manifest read;
    read.format = int(version);
    read.siteName = object.value(QStringLiteral("site")).toString();
    read.programVersion = object.value(QStringLiteral("program")).toString();
    if (const CResult files = ReadManifestFiles(object.value(QStringLiteral("files")).toArray(), read.files); !files)
        return files;
    manifest = read;
    return {};
}

// The package path is touched only after all files were read and the zip is complete in memory, so
// a failure up to there leaves an earlier package at that path as it was.
CResult Pack(const QString& siteFolder, const QString& packagePath)
{
    if (kalvo::pathKind(siteFolder) != kalvo::PathKind::Folder)
        return CResult::Failure(QStringLiteral("工程文件夹不存在：%1").arg(siteFolder));
    const QDir site(QFileInfo(siteFolder).absoluteFilePath());
    QStringList paths;
    SiteFiles files;
    if (const CResult listed = ListSiteFiles(site, paths); !listed)
        return listed;
    if (const CResult read = ReadSiteFiles(site, paths, files); !read)
        return read;
    QByteArray package;
    if (!WriteZip(WriteManifest(ManifestOf(site, files)), files, package))
        return CResult::Failure(QStringLiteral("打包失败，无法生成zip文件"));
    kalvo::removeStaleReplacements(packagePath);
    if (const kalvo::FileError error = kalvo::replaceRegularFile(packagePath, package); error != kalvo::FileError::None)
        return CResult::Failure(QStringLiteral("打包失败")).Add(CResult::Failure(FileErrorText(error, packagePath)));
    return CResult().Inform(QStringLiteral("打包成功：%1（%2个文件）").arg(packagePath).arg(files.size()));
}

// The package is read and checked completely in memory before PlaceSite writes its first file. The
// target is checked at the start too, so an unsuitable folder is reported without reading the
// package.
CResult Unpack(const QString& packagePath, const QString& siteFolder)
{
    const QFileInfo site(QDir::cleanPath(siteFolder));
    if (const CResult checked = CheckNewSiteFolder(site); !checked)
        return checked;
    RemoveStaleUnpackings(site);
    Manifest manifest;
    SiteFiles files;
    if (const CResult read = ReadPackage(packagePath, manifest, files); !read)
        return read;
    if (const CResult placed = PlaceSite(files, site); !placed)
        return CResult::Failure(QStringLiteral("导入工程包失败，未建立工程")).Add(placed);
    return CResult().Inform(QStringLiteral("导入成功：%1（%2个文件）").arg(site.filePath()).arg(files.size()));
}

CResult PrepareUnpackedDatabase(const QString& databasePath)
{
    // The result is held back until the missing parts are known: they take precedence in the
    // report, and without any the outcome of the upgrade is returned, be it success or failure.
    const CResult upgraded = CConfigDatabase::Upgrade(databasePath);
    // A file that is no configuration database fails the upgrade too; its missing parts say why.
    const QStringList missing = CConfigDatabase::MissingParts(databasePath);
    if (!missing.isEmpty())
        return CResult::Failure(QStringLiteral("配置数据库已损坏，缺少：") + missing.join(QStringLiteral("、")));
    return upgraded;
}

} // namespace SitePackage
