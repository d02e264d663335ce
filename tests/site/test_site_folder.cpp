/*
 * Tests how a site folder is entered, described, created and copied, each time inside a temporary
 * folder of its own. Besides the returned result, the tests look at what is left on disk, since a
 * refused call must not change the working folder, write through a link or leave a partial copy
 * behind. Created and copied sites are also loaded through the configuration database and their
 * devices and zones counted, which shows that the files can be used and not merely that they
 * exist.
 */
#include "site/site_folder.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include "file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The installation a site's database loads as, counted: devices, zones.
std::pair<int, int> LoadedCounts(const QString& site)
{
    // The load runs with the site as the working folder, and the previous one is restored before
    // anything is counted. A failed load gives -1, -1, which cannot be confused with the 0, 0 of
    // an empty site.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(site);
    CConfigStore store;
    const bool loaded = CConfigDatabase(store).LoadAll().Ok();
    QDir::setCurrent(previous);
    int devices = 0, zones = 0;
    for (int comm = 0; loaded && comm < CConfigStore::CommunicatorCount; ++comm)
        for (const auto& device : store.Communicator(comm).devices) {
            ++devices;
            zones += int(device->zones.size());
        }
    return loaded ? std::pair{devices, zones} : std::pair{-1, -1};
}

// The last text holds a real line break and also ends in a backslash followed by the letter n.
// Storage that escapes line breaks without escaping backslashes would turn the second into the
// first.
const Site::Details SomeDetails{QStringLiteral("东区仓库"), QStringLiteral("北京路 12 号"), QStringLiteral("王工"),
                                QStringLiteral("010-12345678"), QStringLiteral("第一行\n第二行 C:\\站点\\n")};

} // namespace

class TestSiteFolder : public QObject
{
    Q_OBJECT

private slots:
    void openingRefusesWhatIsNoFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("工程文件夹不存在：");
        QTest::newRow("file") << QStringLiteral("file") << QStringLiteral("不是文件夹，不能作为工程打开：");
        QTest::newRow("link to a folder")
            << QStringLiteral("link") << QStringLiteral("工程文件夹是一个链接，不能打开：");
    }
    void openingRefusesWhatIsNoFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
        if (kind == u"file")
            QVERIFY(FileBytes::Write(path, "x"));
        if (kind == u"link")
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), path));
        const QString before = QDir::currentPath();
        // The slash matters for the link row: the system resolves a link followed by a slash to
        // its target, so the check has to look at the path without it. The message names the path
        // without the slash too.
        const CResult entered = Site::Enter(path + u'/');
        QVERIFY(!entered);
        QCOMPARE(entered.Texts(), QStringList{message + QDir::toNativeSeparators(path)});
        QCOMPARE(QDir::currentPath(), before);
    }

    void enteringMakesTheSiteTheWorkingFolder()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(Site::Enter(dir.path()));
        // The canonical path is compared because the temporary folder may itself be reached
        // through a link.
        QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
        // Leaves the folder before the QTemporaryDir destructor removes it, and gives later tests
        // a working folder that exists.
        QDir::setCurrent(before);
    }

    void detailsRoundTripAndAFolderWithoutThemIsASite()
    {
        QTemporaryDir dir;
        // Starting with a filled field proves that reading a folder without a details file
        // succeeds and also clears what the caller passed in.
        Site::Details details{QStringLiteral("left over"), {}, {}, {}, {}};
        QVERIFY(Site::ReadDetails(dir.path(), details));
        QCOMPARE(details, Site::Details{});
        QVERIFY(Site::WriteDetails(dir.path(), SomeDetails));
        QVERIFY(Site::ReadDetails(dir.path(), details));
        QCOMPARE(details, SomeDetails);
        QVERIFY(FileBytes::Read(Site::DetailsPath(dir.path())).contains("Customer=东区仓库"));
    }

    void detailsAreNeverWrittenThroughALink()
    {
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.ini"));
        QVERIFY(FileBytes::Write(elsewhere, "kept\n"));
        QVERIFY(QFile::link(elsewhere, Site::DetailsPath(dir.path())));
        Site::Details details;
        // Reading is refused as well as writing, so a linked details file is an error and not the
        // same as a missing one.
        QVERIFY(!Site::ReadDetails(dir.path(), details));
        QVERIFY(!Site::WriteDetails(dir.path(), SomeDetails));
        QCOMPARE(FileBytes::Read(elsewhere), QByteArray("kept\n"));
    }

    void newSiteHoldsEverythingTheProgramOpens_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("zones");
        QTest::addColumn<bool>("placeIsAnEmptyFolder");
        QTest::newRow("empty") << int(Site::Content::Empty) << 0 << 0 << false;
        QTest::newRow("sample, in an empty folder") << int(Site::Content::Demo) << 5 << 5 << true;
    }
    void newSiteHoldsEverythingTheProgramOpens()
    {
        QFETCH(int, content);
        QFETCH(int, devices);
        QFETCH(int, zones);
        QFETCH(bool, placeIsAnEmptyFolder);
        QTemporaryDir dir;
        // In the first row even the parent folder sites does not exist yet, so creation has to
        // make the whole path. In the second the site folder is there but empty, which is allowed.
        const QString site = dir.filePath(QStringLiteral("sites/东区"));
        if (placeIsAnEmptyFolder)
            QVERIFY(QDir().mkpath(site));
        const CResult made = Site::Create(site, SomeDetails, Site::Content(content));
        QVERIFY2(made, qPrintable(made.Texts().join(u'\n')));
        for (const char* file : {"DB/VeVovoro.rev", "DB/Default.mdb", "PanelCfgV30.pel", "site.ini"})
            QVERIFY2(QFileInfo(site + u'/' + QLatin1String(file)).isFile(), file);
        QVERIFY(QFileInfo(site + QStringLiteral("/panels")).isDir());
        QCOMPARE(LoadedCounts(site), (std::pair{devices, zones}));
        Site::Details details;
        QVERIFY(Site::ReadDetails(site, details));
        QCOMPARE(details, SomeDetails);
        // Hidden entries are listed too, so a temporary folder left beside the finished site would
        // fail the comparison.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("sites")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("东区")});
    }

    void newSiteNeverTakesAPlaceInUse()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(site));
        // A single file is enough to make the place count as used; afterwards it must still be the
        // only file there.
        QVERIFY(FileBytes::Write(site + QStringLiteral("/notes.txt"), "mine"));
        const CResult made = Site::Create(site, {}, Site::Content::Demo);
        QVERIFY(!made);
        QVERIFY(made.Texts().first().startsWith(QStringLiteral("该位置已有文件或文件夹")));
        QCOMPARE(QDir(site).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    }

    void copyAsMakesAnEqualSiteAndLeavesTheOriginal()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("a"));
        QVERIFY(Site::Create(site, SomeDetails, Site::Content::Demo));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/panels/serial")));
        // Creating the site does not write this file, so finding it in the copy shows that nested
        // folders are copied with whatever they hold.
        QVERIFY(FileBytes::Write(site + QStringLiteral("/panels/serial/COM1.pel"), "copy of the panel"));
        const QByteArray database = FileBytes::Read(site + QStringLiteral("/DB/VeVovoro.rev"));
        const QString copy = dir.filePath(QStringLiteral("b"));
        const CResult copied = Site::CopyAs(site, copy);
        QVERIFY2(copied, qPrintable(copied.Texts().join(u'\n')));
        QCOMPARE(FileBytes::Read(copy + QStringLiteral("/DB/VeVovoro.rev")), database);
        QCOMPARE(FileBytes::Read(copy + QStringLiteral("/panels/serial/COM1.pel")), QByteArray("copy of the panel"));
        QCOMPARE(LoadedCounts(copy), LoadedCounts(site));
        Site::Details details;
        QVERIFY(Site::ReadDetails(copy, details));
        QCOMPARE(details, SomeDetails);
        // The target now exists and is filled, so the same copy must be refused the second time.
        QVERIFY(!Site::CopyAs(site, copy));
    }

    void copyAsRefusesALinkInsideAndItsOwnFolder()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath(QStringLiteral("a"));
        QVERIFY(Site::Create(site, {}, Site::Content::Empty));
        // A copy placed inside its own source would keep meeting its own output. This is tried
        // before the link is planted, so the link cannot be the reason for the refusal.
        QVERIFY(!Site::CopyAs(site, site + QStringLiteral("/inner")));
        QVERIFY(FileBytes::Write(dir.filePath(QStringLiteral("elsewhere.ini")), "[Adjust]\n"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere.ini")), site + QStringLiteral("/KyAdjust.ini")));
        const CResult copied = Site::CopyAs(site, dir.filePath(QStringLiteral("b")));
        QVERIFY(!copied);
        QVERIFY(copied.Texts().join(u'\n').contains(QStringLiteral("工程中有链接或特殊文件")));
        // Neither b nor a hidden leftover may appear: the copy fails as a whole instead of
        // skipping the link.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("a"), QStringLiteral("elsewhere.ini")}));
    }
};

QTEST_GUILESS_MAIN(TestSiteFolder)
#include "test_site_folder.moc"
