#include "report/programming_report.h"
#include "store/config_database.h"

#include "store_builder.h"
#include "work_folder.h"

#include <QProcess>
#include <QtTest>

namespace {

int RunCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TARVEX_CLI), arguments);
    process.waitForFinished(60000);
    return process.exitCode();
}

QString PdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The demo installation with keyboard 1 given a programming password and operation password 1.
void MakeDemo()
{
    QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}), 0);
    CDbConnection connection;
    QVERIFY(CConfigDatabase::Connect(connection));
    QVERIFY(CConfigDatabase::Execute(connection,
                                     QStringLiteral("INSERT INTO tb_KeyBoard(KeyBoardID,PgPsw,OpPsw1) VALUES(0,'8765','4321')")));
}

} // namespace

class TestProgrammingReport : public QObject
{
    Q_OBJECT

private slots:
    void reportHoldsEveryNameAndMasksPasswords_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("masked") << false;
        QTest::newRow("shown") << true;
    }

    void reportHoldsEveryNameAndMasksPasswords()
    {
        QFETCH(bool, shown);
        CWorkFolder folder;
        MakeDemo();
        QStringList arguments{QStringLiteral("report"), folder.File(QStringLiteral("report.pdf"))};
        if (shown)
            arguments << QStringLiteral("--show-passwords");
        QCOMPARE(RunCli(arguments), 0);
        const QString text = PdfText(folder.File(QStringLiteral("report.pdf")));
        for (const char16_t* name : {u"主机", u"值班室液晶", u"继电器板", u"指示灯板", u"仓库模块", u"大门", u"窗户", u"烟感",
                                     u"求助按钮", u"仓库"})
            QVERIFY2(text.contains(QString::fromUtf16(name)), qPrintable(QString::fromUtf16(name)));
        QVERIFY(text.contains(QStringLiteral("设备：5 个，防区：5 个，联动：7 个")));
        // The text tool drops the blanks between CJK and other characters.
        const QString compact = QString(text).remove(u' ');
        QVERIFY(compact.contains(QStringLiteral("第1页/共")));
        for (const QString& password : {QStringLiteral("1234"), QStringLiteral("8765"), QStringLiteral("4321")})
            QCOMPARE(text.contains(password), shown);
        QCOMPARE(text.contains(QStringLiteral("******")), !shown);
    }

    void aNameThatIsNoPdfIsAUsageError()
    {
        CWorkFolder folder;
        QCOMPARE(RunCli({QStringLiteral("report"), QStringLiteral("report.txt")}), 2);
    }

    // Display linkages live only in the window's store (the database does not load them), so the count
    // is seen here and not in a report of the command line.
    void titlePageCountsEveryKindOfLinkage()
    {
        CWorkFolder folder;
        CConfigStore store;
        DeviceRecord& host = StoreBuilder::AddDevice(store, 0, 1);
        DeviceRecord& lcd = StoreBuilder::AddDevice(store, 0, 2, {QStringLiteral("液晶"), 3, QStringLiteral("1"), 8, 0});
        StoreBuilder::AddLink(StoreBuilder::AddZone(host, 1), 1, &lcd);
        StoreBuilder::AddBuzzer(host, &lcd);
        CConfigStore::AppendDisplayLink(host, DisplayLinkRecord{&lcd});
        const QString html = ProgrammingReport::Html(store, {});
        QVERIFY(html.contains(QStringLiteral("设备：2 个，防区：1 个，联动：3 个")));
    }
};

QTEST_GUILESS_MAIN(TestProgrammingReport)
#include "test_programming_report.moc"
