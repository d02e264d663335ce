/*
 * Checks how the command line program finds its site: through --site in front of the command, or
 * as the working folder when the option is absent. RunCli returns the exit code and both outputs,
 * which the tests compare with the expected texts. Where a site is named, the tests also look into
 * the working folder, because relative names such as DB would show a command that had ignored the
 * option.
 */
#include "cli_run.h"
#include "file_bytes.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The option goes before the command: {"info"} becomes {"--site", site, "info"}.
QStringList OnSite(const QString& site, const QStringList& command)
{
    return QStringList{QStringLiteral("--site"), site} + command;
}

} // namespace

class TestCliSite : public QObject
{
    Q_OBJECT

private slots:
    void siteThatIsNoFolderIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("工程文件夹不存在：");
        QTest::newRow("file") << QStringLiteral("file") << QStringLiteral("不是文件夹，不能作为工程打开：");
        QTest::newRow("link") << QStringLiteral("link") << QStringLiteral("工程文件夹是一个链接，不能打开：");
    }
    void siteThatIsNoFolderIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        CWorkFolder folder;
        const QString site = folder.File(QStringLiteral("site"));
        // The "missing" row matches neither condition, so its path stays absent.
        if (kind == u"file")
            QVERIFY(FileBytes::Write(site, "x"));
        // QFile::link takes the target first: site becomes a link to DB in the work folder.
        if (kind == u"link")
            QVERIFY(QFile::link(folder.File(QStringLiteral("DB")), site));
        const CliResult result = RunCli(OnSite(site, {QStringLiteral("init-db")}));
        QCOMPARE(result.code, 1);
        // The whole error output is compared, so a second line or a differently spelled path
        // fails.
        QCOMPARE(QString::fromUtf8(result.err), message + site + u'\n');
        // In the "link" row DB is also the link's target, so a write through the link would show
        // here too.
        QVERIFY(QDir(QStringLiteral("DB")).isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("PanelCfgV30.pel")));
    }

    // Made and used from another working folder, which is left as it was.
    void newSiteIsUsedFromAnywhere()
    {
        CWorkFolder folder;
        QTemporaryDir sites;
        const QString site = sites.filePath(QStringLiteral("东区仓库"));
        const CliResult made = RunCli(
            OnSite(site, {QStringLiteral("new"), QStringLiteral("--demo"), QStringLiteral("--customer"),
                          QStringLiteral("东区物流"), QStringLiteral("--phone"), QStringLiteral("010-1234"),
                          QStringLiteral("--notes"), QStringLiteral("门卫室\n二楼")}));
        QVERIFY2(made.code == 0, made.err.constData());
        const CliResult info = RunCli(OnSite(site, {QStringLiteral("info")}));
        QCOMPARE(info.code, 0);
        // The line break in the notes comes back as " / ", which keeps one line for each field.
        // Address and contact were not given, and their labels still appear.
        QCOMPARE(
            QString::fromUtf8(info.out).split(u'\n', Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("工程文件夹：") + QDir(site).canonicalPath(),
                         QStringLiteral("客户名称：东区物流"), QStringLiteral("地址："), QStringLiteral("联系人："),
                         QStringLiteral("电话：010-1234"), QStringLiteral("备注：门卫室 / 二楼"),
                         QStringLiteral("配置数据库：完整"), QStringLiteral("最近写入：没有")}));
        const CliResult shown = RunCli(OnSite(site, {QStringLiteral("show")}));
        QCOMPARE(shown.code, 0);
        QVERIFY(QString::fromUtf8(shown.out).contains(QStringLiteral("仓库模块")));
        // The report needs the GUI application whether or not --site stands in front.
        QCOMPARE(RunCli(OnSite(site, {QStringLiteral("report"), folder.File(QStringLiteral("r.pdf"))})).code, 0);
        QVERIFY(QFileInfo(folder.File(QStringLiteral("r.pdf"))).size() > 0);
        QVERIFY(QDir(QStringLiteral("DB")).isEmpty());

        // The site exists by now, so new refuses it with 1.
        const CliResult again = RunCli(OnSite(site, {QStringLiteral("new")}));
        QCOMPARE(again.code, 1);
        QVERIFY(QString::fromUtf8(again.err).startsWith(QStringLiteral("该位置已有文件或文件夹")));
    }

    void withoutSiteTheWorkingFolderIsTheSite()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db")}).code, 0);
        const CliResult info = RunCli({QStringLiteral("info")});
        QCOMPARE(info.code, 0);
        QVERIFY(QString::fromUtf8(info.out).startsWith(QStringLiteral("工程文件夹：") + QDir::current().canonicalPath()
                                                       + u'\n'));
        QVERIFY(QString::fromUtf8(info.out).contains(QStringLiteral("客户名称：\n")));
        QCOMPARE(RunCli({QStringLiteral("new")}).code, 2);
        // This folder exists and would be refused with 1 as above; 2 shows that the unknown option
        // decides first.
        QCOMPARE(
            RunCli({QStringLiteral("--site"), folder.Path(), QStringLiteral("new"), QStringLiteral("--bogus")}).code,
            2);
    }
};

QTEST_GUILESS_MAIN(TestCliSite)
#include "test_cli_site.moc"
