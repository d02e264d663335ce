#include "cli_run.h"
#include "work_folder.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

QByteArray Show()
{
    const CliResult shown = RunCli({QStringLiteral("show")});
    return shown.code == 0 ? shown.out : QByteArray();
}

} // namespace

class TestCliSheets : public QObject
{
    Q_OBJECT

private slots:
    void exportThenImportShowsTheSame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("workbook") << QStringLiteral("demo.xls");
        QTest::newRow("text files") << QStringLiteral("demo.csv");
    }

    void exportThenImportShowsTheSame()
    {
        QFETCH(QString, file);
        QTemporaryDir sheets;
        const QString path = sheets.filePath(file);
        QByteArray demo;
        {
            CWorkFolder folder;
            QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
            demo = Show();
            QCOMPARE(RunCli({QStringLiteral("export"), path}).code, 0);
        }
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db")}).code, 0);
        const CliResult imported = RunCli({QStringLiteral("import"), path});
        QCOMPARE(imported.code, 0);
        QVERIFY(!demo.isEmpty());
        QCOMPARE(Show(), demo);

        // Adding the same again refuses every row; replacing puts the same in place.
        const CliResult again = RunCli({QStringLiteral("import"), path});
        QCOMPARE(again.code, 1);
        QVERIFY(again.err.startsWith(QStringLiteral("设备表 第2行：该设备编号已经被引用\n").toUtf8()));
        QCOMPARE(Show(), demo);
        QCOMPARE(RunCli({QStringLiteral("import"), path, QStringLiteral("--replace")}).code, 0);
        QCOMPARE(Show(), demo);
    }

    void aFailedImportPrintsEveryErrorAndChangesNothing()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
        const QByteArray demo = Show();
        const QString path = folder.File(QStringLiteral("bad.csv"));
        QFile devices(folder.File(QStringLiteral("bad_设备表.csv")));
        QVERIFY(devices.open(QIODevice::WriteOnly));
        devices.write(QStringLiteral("\"通讯机\",\"设备编号\",\"设备类型\",\"设备名称\",\"设备密码\",\"输出个数\",\"在线检测时间\"\r\n"
                                     "\"1\",\"20\",\"1\",\"\",\"1\",\"8\",\"\"\r\n"
                                     "\"1\",\"21\",\"1\",\"好\",\"1\",\"0\",\"\"\r\n")
                          .toUtf8());
        devices.close();
        const CliResult imported = RunCli({QStringLiteral("import"), path, QStringLiteral("--replace")});
        QCOMPARE(imported.code, 1);
        QCOMPARE(QString::fromUtf8(imported.err),
                 QStringLiteral("设备表 第2行：设备名称不能为空\n设备表 第3行：输出个数范围为[1-64]，请重新输入\n"));
        QCOMPARE(Show(), demo);
    }

    void wrongArgumentsAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("export without a file") << QStringList{QStringLiteral("export")};
        QTest::newRow("import with two files") << QStringList{QStringLiteral("import"), QStringLiteral("a.xls"), QStringLiteral("b.xls")};
    }

    void wrongArgumentsAreUsageErrors()
    {
        QFETCH(QStringList, arguments);
        CWorkFolder folder;
        QCOMPARE(RunCli(arguments).code, 2);
    }
};

QTEST_GUILESS_MAIN(TestCliSheets)
#include "test_cli_sheets.moc"
