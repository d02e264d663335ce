// tarvex-cli pack and unpack on a real site: the copy is the site, refusals exit 1 with their reason, and
// an unpack killed at any moment leaves either no site or the whole one.
#include "cli_run.h"
#include "file_bytes.h"
#include "work_folder.h"

#include <QRandomGenerator>
#include <QTest>

class TestCliPackage : public QObject
{
    Q_OBJECT

private slots:
    // A demo site with a large panel copy, so that an unpack runs long enough to be killed halfway.
    void initTestCase()
    {
        m_work = std::make_unique<CWorkFolder>();
        QVERIFY(QDir().mkpath(QStringLiteral("site/DB")));
        QDir::setCurrent(m_work->File(QStringLiteral("site")));
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        QDir::setCurrent(m_work->Path());
        QVERIFY(QDir().mkpath(QStringLiteral("site/panels")));
        QByteArray copy(8 << 20, '\0');
        QRandomGenerator generator(23);
        generator.fillRange(reinterpret_cast<quint32*>(copy.data()), copy.size() / 4);
        QVERIFY(FileBytes::Write(QStringLiteral("site/panels/serial-1.pel"), copy));
        const CliResult packed = RunCli({QStringLiteral("pack"), QStringLiteral("site"), QStringLiteral("site.tvx")});
        QVERIFY2(packed.code == 0, packed.err.constData());
        m_site = FileBytes::FilesUnder(QStringLiteral("site"));
    }

    void init() { QDir(QStringLiteral("copy")).removeRecursively(); }

    void unpackGivesTheSite()
    {
        const CliResult unpacked = RunCli(
            {QStringLiteral("unpack"), QStringLiteral("site.tvx"), QStringLiteral("copy")});
        QVERIFY2(unpacked.code == 0, unpacked.err.constData());
        QVERIFY(QString::fromUtf8(unpacked.err).contains(QStringLiteral("导入成功")));
        QCOMPARE(FileBytes::FilesUnder(QStringLiteral("copy")), m_site);
    }

    // With --site the site is the one entered, and the names the caller gives are the caller's: the
    // package lands where the caller stands, not inside the site.
    void packOfTheSiteEnteredLandsWhereTheCallerStands()
    {
        const CliResult packed = RunCli(
            {QStringLiteral("--site"), QStringLiteral("site"), QStringLiteral("pack"), QStringLiteral("entered.tvx")});
        QVERIFY2(packed.code == 0, packed.err.constData());
        QVERIFY(QFileInfo::exists(QStringLiteral("entered.tvx")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("site/entered.tvx")));
        const CliResult unpacked = RunCli({QStringLiteral("--site"), QStringLiteral("site"), QStringLiteral("unpack"),
                                           QStringLiteral("entered.tvx"), QStringLiteral("copy")});
        QVERIFY2(unpacked.code == 0, unpacked.err.constData());
        QCOMPARE(FileBytes::FilesUnder(QStringLiteral("copy")), m_site);
        QVERIFY(QFile::remove(QStringLiteral("entered.tvx")));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addRow("unpack over a site")
            << QStringList{QStringLiteral("unpack"), QStringLiteral("site.tvx"), QStringLiteral("site")} << 1
            << QStringLiteral("工程文件夹已存在，未覆盖");
        QTest::addRow("unpack no zip") << QStringList{QStringLiteral("unpack"), QStringLiteral("site/DB/VeVovoro.rev"),
                                                      QStringLiteral("copy")}
                                       << 1 << QStringLiteral("这不是工程包");
        QTest::addRow("pack no site") << QStringList{QStringLiteral("pack"), QStringLiteral("nowhere"),
                                                     QStringLiteral("copy")}
                                      << 1 << QStringLiteral("工程文件夹不存在");
        QTest::addRow("unpack without folder")
            << QStringList{QStringLiteral("unpack"), QStringLiteral("site.tvx")} << 2 << QStringLiteral("usage");
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        const CliResult result = RunCli(arguments);
        QCOMPARE(result.code, code);
        QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
        QVERIFY(!QFileInfo::exists(QStringLiteral("copy")));
        QCOMPARE(FileBytes::FilesUnder(QStringLiteral("site")), m_site);
    }

    // Killed at seeded moments of its run, unpack leaves the whole site or none; the next unpack to the
    // same folder removes what a killed one left beside it.
    void killedUnpackLeavesNoHalfSite()
    {
        const QStringList unpack{QStringLiteral("unpack"), QStringLiteral("site.tvx"), QStringLiteral("copy")};
        const qint64 runTime = CliRunTimeUs(unpack);
        QRandomGenerator generator(23);
        for (int run = 0; run < 6; ++run) {
            QDir(QStringLiteral("copy")).removeRecursively();
            RunCliKilledAfter(unpack, qint64(generator.bounded(double(runTime))));
            if (QFileInfo::exists(QStringLiteral("copy")))
                QCOMPARE(FileBytes::FilesUnder(QStringLiteral("copy")), m_site);
        }
        QDir(QStringLiteral("copy")).removeRecursively();
        QCOMPARE(RunCli(unpack).code, 0);
        QCOMPARE(FileBytes::FilesUnder(QStringLiteral("copy")), m_site);
        QCOMPARE(QDir().entryList({QStringLiteral(".copy.*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

private:
    std::unique_ptr<CWorkFolder> m_work;
    QMap<QString, QByteArray> m_site;
};

QTEST_GUILESS_MAIN(TestCliPackage)
#include "test_cli_package.moc"
