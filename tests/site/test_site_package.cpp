// Site packages: a real site made by tarvex-cli packed and unpacked again, and zip files made here by
// hand for every package that must be refused before anything is written.
#include "site/site_package.h"

#include "cli_run.h"
#include "file_bytes.h"
#include "work_folder.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <unzip.h>
#include <zip.h>

namespace {

const QString Database = QStringLiteral("DB/VeVovoro.rev");

// One entry of a zip made by hand. A lying entry says in its headers that it holds claimedSize bytes
// while its compressed data holds realZeros zero bytes.
struct ZipEntry
{
    QString name;
    QByteArray content;
    bool link = false;
    qint64 realZeros = -1;
    qint64 claimedSize = 0;
};

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Raw deflate data of count zero bytes, made in small pieces so that no buffer of that size exists.
QByteArray DeflatedZeros(qint64 count)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, '\0');
    qint64 left = count;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH || stream.avail_out == 0) {
        const qint64 piece = std::min<qint64>(left, zeros.size());
        if (stream.avail_in == 0 && flush != Z_FINISH) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
            stream.avail_in = uInt(piece);
            left -= piece;
            flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        }
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        deflate(&stream, flush);
        out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
    }
    deflateEnd(&stream);
    return out;
}

quint32 ZerosCrc(qint64 count)
{
    const QByteArray zeros(1 << 20, '\0');
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 left = count; left > 0; left -= zeros.size())
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(std::min<qint64>(left, zeros.size())));
    return quint32(crc);
}

void WriteEntry(zipFile zip, const ZipEntry& entry)
{
    constexpr uLong UnixHost = 3 << 8;
    zip_fileinfo info{};
    info.external_fa = uLong(entry.link ? 0120777 : 0100644) << 16;
    const bool raw = entry.realZeros >= 0;
    QCOMPARE(zipOpenNewFileInZip4_64(zip, entry.name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_BEST_COMPRESSION, raw, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                     nullptr, 0, UnixHost | 20, 1 << 11, 0),
             ZIP_OK);
    const QByteArray data = raw ? DeflatedZeros(entry.realZeros) : entry.content;
    QCOMPARE(zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())), ZIP_OK);
    if (raw)
        QCOMPARE(zipCloseFileInZipRaw64(zip, ZPOS64_T(entry.claimedSize), ZerosCrc(entry.realZeros)), ZIP_OK);
    else
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
}

void WriteZip(const QString& path, const QList<ZipEntry>& entries)
{
    const zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    for (const ZipEntry& entry : entries)
        WriteEntry(zip, entry);
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

// The name and bytes of a zip's first entry.
std::pair<QString, QByteArray> FirstEntry(const QString& path)
{
    const unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    char name[256] = {};
    QByteArray content(1 << 20, '\0');
    int got = -1;
    if (zip && unzGoToFirstFile(zip) == UNZ_OK
        && unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK
        && unzOpenCurrentFile(zip) == UNZ_OK) {
        got = unzReadCurrentFile(zip, content.data(), unsigned(content.size()));
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    return {QString::fromUtf8(name), content.left(std::max(got, 0))};
}

SitePackage::ManifestFile Listed(const QString& path, const QByteArray& content)
{
    return {path, content.size(), Sha256Hex(content)};
}

ZipEntry ManifestEntry(const QList<SitePackage::ManifestFile>& files)
{
    SitePackage::Manifest manifest;
    manifest.siteName = QStringLiteral("测试");
    manifest.files = files;
    return {QLatin1String(SitePackage::ManifestName), SitePackage::WriteManifest(manifest)};
}

QJsonObject FileJson(const QString& path, double size, const QByteArray& sha256)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("size"), size},
            {QStringLiteral("sha256"), QLatin1String(sha256)}};
}

QByteArray ManifestJson(int format, const QJsonArray& files)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), format}, {QStringLiteral("files"), files}}).toJson();
}

// Every row of every table of a database, as text.
QStringList DatabaseRows(const QString& path)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        db.open();
        for (const QString& table : db.tables()) {
            QSqlQuery query(QStringLiteral("SELECT * FROM ") + table, db);
            while (query.next()) {
                QStringList values{table};
                for (int i = 0; i < query.record().count(); ++i)
                    values.append(query.value(i).toString());
                rows.append(values.join(u'|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

} // namespace

class TestSitePackage : public QObject
{
    Q_OBJECT

private slots:
    // A demo site as tarvex-cli makes it, with a panel copy, the site's details and a settings file.
    void initTestCase()
    {
        m_work = std::make_unique<CWorkFolder>();
        QVERIFY(QDir().mkpath(m_work->File(QStringLiteral("site/DB"))));
        QDir::setCurrent(m_work->File(QStringLiteral("site")));
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        QDir::setCurrent(m_work->Path());
        QVERIFY(QDir().mkpath(SitePath(QStringLiteral("panels"))));
        QVERIFY(FileBytes::Write(SitePath(QStringLiteral("panels/udp-127.0.0.1.pel")), QByteArray(4096, '\x5a')));
        QVERIFY(
            FileBytes::Write(SitePath(QStringLiteral("site.ini")), "[Site]\nCustomer=东湖大厦\nAddress=湖滨路1号\n"));
        QVERIFY(FileBytes::Write(SitePath(QStringLiteral("KyAdjust.ini")), "[Adjust]\nx=1\n"));
        m_dbBytes = FileBytes::Read(SitePath(Database));
        QVERIFY(!m_dbBytes.isEmpty());
    }

    void init()
    {
        QDir(OutPath({})).removeRecursively();
        QVERIFY(QDir().mkpath(OutPath({})));
    }

    void packThenUnpackGivesTheSameSite()
    {
        const QString package = OutPath(QStringLiteral("site.tvx"));
        const CResult packed = SitePackage::Pack(SitePath({}), package);
        QVERIFY2(packed.Ok(), qPrintable(packed.Texts().join(u'\n')));
        const CResult unpacked = SitePackage::Unpack(package, OutPath(QStringLiteral("copy")));
        QVERIFY2(unpacked.Ok(), qPrintable(unpacked.Texts().join(u'\n')));

        QCOMPARE(FileBytes::FilesUnder(OutPath(QStringLiteral("copy"))), FileBytes::FilesUnder(SitePath({})));
        const QStringList rows = DatabaseRows(SitePath(Database));
        QVERIFY(rows.size() > 10);
        QCOMPARE(DatabaseRows(OutPath(QStringLiteral("copy/") + Database)), rows);
        QCOMPARE(QDir(OutPath({})).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("copy"), QStringLiteral("site.tvx")}));
    }

    // The manifest comes first and names the site by its customer, else by its folder.
    void manifestNamesTheSite_data()
    {
        QTest::addColumn<bool>("withSiteIni");
        QTest::addColumn<QString>("name");
        QTest::addRow("customer of site.ini") << true << QStringLiteral("东湖大厦");
        QTest::addRow("folder without site.ini") << false << QStringLiteral("plain");
    }
    void manifestNamesTheSite()
    {
        QFETCH(bool, withSiteIni);
        QFETCH(QString, name);
        const QString site = OutPath(QStringLiteral("plain"));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/DB")));
        QVERIFY(QFile::copy(SitePath(Database), site + QStringLiteral("/") + Database));
        if (withSiteIni)
            QVERIFY(QFile::copy(SitePath(QStringLiteral("site.ini")), site + QStringLiteral("/site.ini")));
        QVERIFY(SitePackage::Pack(site, OutPath(QStringLiteral("p.tvx"))).Ok());

        const auto [entryName, text] = FirstEntry(OutPath(QStringLiteral("p.tvx")));
        QCOMPARE(entryName, QLatin1String(SitePackage::ManifestName));
        SitePackage::Manifest manifest;
        QVERIFY(SitePackage::ReadManifest(text, manifest).Ok());
        QCOMPARE(manifest.siteName, name);
        QVERIFY(manifest.files.contains(Listed(Database, m_dbBytes)));
        QCOMPARE(manifest.files.size(), withSiteIni ? 2 : 1);
    }

    void packRefuses_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("message");
        QTest::addRow("no database") << QStringLiteral("no database") << QStringLiteral("工程中没有配置数据库");
        QTest::addRow("link in panels") << QStringLiteral("link") << QStringLiteral("不是普通文件");
        QTest::addRow("missing folder") << QStringLiteral("no folder") << QStringLiteral("工程文件夹不存在");
    }
    void packRefuses()
    {
        QFETCH(QString, problem);
        QFETCH(QString, message);
        const QString site = OutPath(QStringLiteral("bad"));
        if (problem != QStringLiteral("no folder"))
            QVERIFY(QDir().mkpath(site + QStringLiteral("/panels")));
        if (problem == QStringLiteral("link")) {
            QVERIFY(QDir().mkpath(site + QStringLiteral("/DB")));
            QVERIFY(QFile::copy(SitePath(Database), site + QStringLiteral("/") + Database));
            QVERIFY(QFile::link(SitePath(QStringLiteral("site.ini")), site + QStringLiteral("/panels/x.pel")));
        }
        const CResult packed = SitePackage::Pack(site, OutPath(QStringLiteral("bad.tvx")));
        QVERIFY(!packed.Ok());
        QVERIFY2(packed.Texts().join(u'\n').contains(message), qPrintable(packed.Texts().join(u'\n')));
        QVERIFY(!QFile::exists(OutPath(QStringLiteral("bad.tvx"))));
    }

    // A site of 64 MiB in all packs, one byte more is refused; the large file is sparse, so that neither
    // is written to the disk in full.
    void packLimit_data()
    {
        QTest::addColumn<qint64>("over");
        QTest::addRow("64 MiB") << qint64(0);
        QTest::addRow("64 MiB + 1") << qint64(1);
    }
    void packLimit()
    {
        QFETCH(qint64, over);
        const QString site = OutPath(QStringLiteral("large"));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/DB")) && QDir().mkpath(site + QStringLiteral("/panels")));
        QVERIFY(QFile::copy(SitePath(Database), site + QStringLiteral("/") + Database));
        QFile big(site + QStringLiteral("/panels/big.pel"));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(SitePackage::ContentLimit - m_dbBytes.size() + over));
        big.close();
        const CResult packed = SitePackage::Pack(site, OutPath(QStringLiteral("large.tvx")));
        QCOMPARE(packed.Ok(), over == 0);
        QCOMPARE(QFile::exists(OutPath(QStringLiteral("large.tvx"))), over == 0);
        if (over)
            QVERIFY2(packed.Texts().join(u'\n').contains(QStringLiteral("超过64 MiB")),
                     qPrintable(packed.Texts().join(u'\n')));
    }

    // Every package below is refused, with its reason, and leaves nothing at the new site's folder nor
    // beside it.
    void unpackRefuses_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("message");
        const QByteArray db = FileBytes::Read(SitePath(Database));
        const QByteArray panel("panel copy");
        const ZipEntry dbEntry{Database, db};
        const ZipEntry manifest = ManifestEntry({Listed(Database, db)});
        const ZipEntry withPanel = ManifestEntry({Listed(Database, db), Listed(QStringLiteral("panels/a.pel"), panel)});

        QTest::addRow("absolute path") << QList<ZipEntry>{manifest, dbEntry, {QStringLiteral("/tmp/evil"), panel}}
                                       << QStringLiteral("路径不安全");
        QTest::addRow("dot-dot") << QList<ZipEntry>{manifest, dbEntry, {QStringLiteral("panels/../../evil"), panel}}
                                 << QStringLiteral("路径不安全");
        QTest::addRow("symbolic link") << QList<ZipEntry>{withPanel,
                                                          dbEntry,
                                                          {QStringLiteral("panels/a.pel"), panel, true}}
                                       << QStringLiteral("链接");
        QTest::addRow("wrong checksum") << QList<ZipEntry>{withPanel,
                                                           dbEntry,
                                                           {QStringLiteral("panels/a.pel"), "panel copz"}}
                                        << QStringLiteral("校验和错误");
        QTest::addRow("longer than listed")
            << QList<ZipEntry>{withPanel, dbEntry, {QStringLiteral("panels/a.pel"), panel + "!"}}
            << QStringLiteral("校验和错误");
        QTest::addRow("not in the manifest")
            << QList<ZipEntry>{manifest, dbEntry, {QStringLiteral("panels/a.pel"), panel}}
            << QStringLiteral("不在清单中");
        QTest::addRow("listed file missing")
            << QList<ZipEntry>{withPanel, dbEntry} << QStringLiteral("缺少清单中的文件");
        QTest::addRow("entry twice") << QList<ZipEntry>{manifest, dbEntry, dbEntry} << QStringLiteral("重复");
        QTest::addRow("no manifest first") << QList<ZipEntry>{dbEntry, manifest} << QStringLiteral("没有清单");
        QTest::addRow("manifest lists an unsafe path")
            << QList<ZipEntry>{ManifestEntry({Listed(Database, db), Listed(QStringLiteral("../x"), panel)}), dbEntry}
            << QStringLiteral("路径不安全");
        QTest::addRow("not a database") << QList<ZipEntry>{ManifestEntry({Listed(Database, panel)}), {Database, panel}}
                                        << QStringLiteral("配置数据库已损坏");

        const qint64 rest = SitePackage::ContentLimit - db.size();
        const SitePackage::ManifestFile big{QStringLiteral("panels/big.pel"), rest + 1, QByteArray(64, 'a')};
        QTest::addRow("64 MiB + 1 listed")
            << QList<ZipEntry>{ManifestEntry({Listed(Database, db), big}), dbEntry} << QStringLiteral("超过64 MiB");
        const SitePackage::ManifestFile fits{QStringLiteral("panels/big.pel"), rest, QByteArray(64, 'a')};
        QTest::addRow("64 MiB + 1 read, headers saying 1 GiB")
            << QList<ZipEntry>{ManifestEntry({Listed(Database, db), fits}),
                               dbEntry,
                               {QStringLiteral("panels/big.pel"), {}, false, rest + 1, qint64(1) << 30}}
            << QStringLiteral("超过64 MiB");
        QTest::addRow("64 MiB + 1 packed, headers saying 100")
            << QList<ZipEntry>{ManifestEntry({Listed(Database, db), fits}),
                               dbEntry,
                               {QStringLiteral("panels/big.pel"), {}, false, rest + 1, 100}}
            << QStringLiteral("工程包已损坏");
    }
    void unpackRefuses()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, message);
        const QString package = OutPath(QStringLiteral("bad.tvx"));
        WriteZip(package, entries);
        const CResult unpacked = SitePackage::Unpack(package, OutPath(QStringLiteral("new")));
        QVERIFY(!unpacked.Ok());
        QVERIFY2(unpacked.Texts().join(u'\n').contains(message), qPrintable(unpacked.Texts().join(u'\n')));
        QCOMPARE(QDir(OutPath({})).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("bad.tvx")});
    }

    // The highest size that passes: 64 MiB in all, most of it one highly compressible file.
    void unpackTakesSixtyFourMebibytes()
    {
        const qint64 rest = SitePackage::ContentLimit - m_dbBytes.size();
        const QByteArray big(rest, '\0');
        const QString package = OutPath(QStringLiteral("big.tvx"));
        WriteZip(package, {ManifestEntry({Listed(Database, m_dbBytes), Listed(QStringLiteral("panels/big.pel"), big)}),
                           {Database, m_dbBytes},
                           {QStringLiteral("panels/big.pel"), big}});
        const CResult unpacked = SitePackage::Unpack(package, OutPath(QStringLiteral("new")));
        QVERIFY2(unpacked.Ok(), qPrintable(unpacked.Texts().join(u'\n')));
        QCOMPARE(QFileInfo(OutPath(QStringLiteral("new/panels/big.pel"))).size(), rest);
    }

    void unpackNeverOverwrites_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addRow("empty folder") << true;
        QTest::addRow("file") << false;
    }
    void unpackNeverOverwrites()
    {
        QFETCH(bool, folder);
        const QString package = OutPath(QStringLiteral("site.tvx"));
        QVERIFY(SitePackage::Pack(SitePath({}), package).Ok());
        const QString target = OutPath(QStringLiteral("existing"));
        QVERIFY(folder ? QDir().mkpath(target) : FileBytes::Write(target, "keep"));
        const CResult unpacked = SitePackage::Unpack(package, target);
        QVERIFY(!unpacked.Ok());
        QVERIFY(unpacked.Texts().join(u'\n').contains(QStringLiteral("已存在，未覆盖")));
        if (folder)
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        else
            QCOMPARE(FileBytes::Read(target), QByteArray("keep"));
    }

    void readManifestRefuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QByteArray sha(64, 'a');
        const QJsonObject db = FileJson(Database, 1, sha);
        QTest::addRow("no JSON") << QByteArray("PK\x03\x04") << QStringLiteral("无法读取");
        QTest::addRow("newer format") << ManifestJson(2, {db}) << QStringLiteral("格式版本2");
        QTest::addRow("format 0") << ManifestJson(0, {db}) << QStringLiteral("格式版本0");
        QTest::addRow("no database") << ManifestJson(1, {}) << QStringLiteral("没有配置数据库");
        QTest::addRow("path twice") << ManifestJson(1, {db, db}) << QStringLiteral("重复");
        QTest::addRow("not a site file") << ManifestJson(1, {FileJson(QStringLiteral("tarvex"), 1, sha)})
                                         << QStringLiteral("不属于工程");
        QTest::addRow("checksum not hexadecimal")
            << ManifestJson(1, {FileJson(Database, 1, "xyz")}) << QStringLiteral("校验和无效");
        QTest::addRow("size not whole") << ManifestJson(1, {FileJson(Database, 1.5, sha)})
                                        << QStringLiteral("大小或校验和无效");
        QTest::addRow("negative size") << ManifestJson(1, {FileJson(Database, -1, sha)})
                                       << QStringLiteral("大小或校验和无效");
    }
    void readManifestRefuses()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        SitePackage::Manifest manifest;
        const CResult read = SitePackage::ReadManifest(text, manifest);
        QVERIFY(!read.Ok());
        QVERIFY2(read.Texts().join(u'\n').contains(message), qPrintable(read.Texts().join(u'\n')));
    }

    void sitePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("site");
        QTest::addRow("database") << QStringLiteral("DB/VeVovoro.rev") << true;
        QTest::addRow("deeper in DB") << QStringLiteral("DB/backup/VeVovoro-1.rev") << true;
        QTest::addRow("panel copy") << QStringLiteral("panels/udp-1.pel") << true;
        QTest::addRow("image") << QStringLiteral("PanelCfgV30.pel") << true;
        QTest::addRow("other top file") << QStringLiteral("tarvex") << false;
        QTest::addRow("absolute") << QStringLiteral("/DB/VeVovoro.rev") << false;
        QTest::addRow("drive") << QStringLiteral("C:/DB/VeVovoro.rev") << false;
        QTest::addRow("backslash") << QStringLiteral("DB\\..\\x") << false;
        QTest::addRow("dot-dot inside") << QStringLiteral("DB/../Tarvex.ini") << false;
        QTest::addRow("dot") << QStringLiteral("./Tarvex.ini") << false;
        QTest::addRow("folder itself") << QStringLiteral("DB/") << false;
    }
    void sitePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, site);
        QCOMPARE(SitePackage::IsSiteFilePath(path), site);
    }

private:
    QString SitePath(const QString& path) const { return m_work->File(QStringLiteral("site/") + path); }
    QString OutPath(const QString& path) const { return m_work->File(QStringLiteral("out/") + path); }

    std::unique_ptr<CWorkFolder> m_work;
    QByteArray m_dbBytes;
};

QTEST_GUILESS_MAIN(TestSitePackage)
#include "test_site_package.moc"
