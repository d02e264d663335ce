#include "report/programming_report.h"
#include "settings/network_settings.h"
#include "settings/phone_settings.h"
#include "store/config_database.h"
#include "transfer/write_history.h"

#include "cli_run.h"
#include "pdf_text.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QRegularExpression>
#include <QtTest>

using namespace StoreBuilder;

namespace {

// The demo installation with keyboard 1 given a programming password and operation password 1, and
// system settings whose every value tells which setting it is.
void MakeDemo()
{
    QCOMPARE(RunCli({QStringLiteral("init-db"), QStringLiteral("--demo")}).code, 0);
    CDbConnection connection;
    QVERIFY(CConfigDatabase::Connect(connection));
    QVERIFY(CConfigDatabase::Execute(connection,
                                     QStringLiteral("INSERT INTO tb_KeyBoard(KeyBoardID,PgPsw,OpPsw1) VALUES(0,'8765','4321')")));
    QVERIFY(CConfigDatabase::Execute(
        connection,
        QStringLiteral("INSERT INTO tb_NetWork(AdminPsw,CenterAddr1,CenterAddr2,CenterAddr3,MasterIP,Gateway,SubMask,"
                       "OpPsw1,OpPsw2,OpPsw3,OpPsw4,OpPsw5,OpPsw6,OpPsw7,OpPsw8,AlowPrint,ArmPrint,FaultPrint,OpPrint,"
                       "PrintOnline,Rs232,Battery,cIP1,sPort1,dPort1,Protocol1) "
                       "VALUES('5555',17,18,19,167772161,167772414,-256,1,0,1,0,0,0,0,1,1,0,1,0,12,5,1,167772169,"
                       "7001,7002,3)")));
}

// The telephone page's row, each value telling which setting it is.
void AddPhoneRow()
{
    CDbConnection connection;
    QVERIFY(CConfigDatabase::Connect(connection));
    QVERIFY(CConfigDatabase::Execute(
        connection, QStringLiteral("INSERT INTO tb_Phone(CenterID,Ringing,FollowLay,Reset,OnlineTime,NFollowLay,"
                                   "NReset,NOnlineTime,SelAlarm,SelLay) VALUES(321,4,1,0,24,0,1,48,3,5)")));
}

// The lines of the system settings as the report holds them, blanks left out.
const QStringList NetworkLines{
    QStringLiteral("中心1通讯机地址17"),
    QStringLiteral("中心2通讯机地址18"),
    QStringLiteral("中心3通讯机地址19"),
    QStringLiteral("主机IP地址10.0.0.1"),
    QStringLiteral("网关10.0.0.254"),
    QStringLiteral("子网掩码255.255.255.0"),
    QStringLiteral("操作密码撤防允许密码1是，密码2否，密码3是，密码4否，密码5否，密码6否，密码7否，密码8是"),
    QStringLiteral("打印机允许是"),
    QStringLiteral("警情打印允许否"),
    QStringLiteral("故障打印允许是"),
    QStringLiteral("操作打印允许否"),
    QStringLiteral("打印机在线检测12小时"),
    QStringLiteral("RS232协议短信"),
    QStringLiteral("电池故障提醒是"),
    QStringLiteral("IP中心110.0.0.970017002Larkspur"),
};

template <typename Form>
void CheckFieldRows(const QString& compact, const Form& form, const std::vector<SettingField<Form>>& fields)
{
    for (const SettingField<Form>& field : fields) {
        const QString value = field.control == FieldControl::Password ? QStringLiteral("******")
                                                                      : SettingFields::ShownValue(form, field);
        const QString row = QString(field.Caption() + value).remove(u' ');
        QVERIFY2(compact.contains(row), qPrintable(row));
    }
}

// Every record's field is in the report: a row of its own where the field's words number the records,
// else the record's name before its value, in one row or on the record's line of its table.
template <typename Form, typename Record, std::size_t N>
void CheckRecordRows(const QString& compact, const Form& form, const RepeatedRows<Form, Record, N>& rows)
{
    for (int r = 0; r < rows.Count; ++r) {
        QString line = rows.RecordName(r);
        for (const SettingField<Record>& field : rows.fields())
            line += (line.isEmpty() ? field.Caption(r) : QString())
                    + SettingFields::ShownValue(rows.Of(form, r), field);
        QVERIFY2(compact.contains(line.remove(u' ')), qPrintable(line));
    }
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
        QCOMPARE(RunCli(arguments).code, 0);
        const QString text = PdfText(folder.File(QStringLiteral("report.pdf")), {QStringLiteral("-layout")});
        for (const char16_t* name : {u"主机", u"值班室液晶", u"继电器板", u"指示灯板", u"仓库模块", u"大门", u"窗户", u"烟感",
                                     u"求助按钮", u"仓库"})
            QVERIFY2(text.contains(QString::fromUtf16(name)), qPrintable(QString::fromUtf16(name)));
        QVERIFY(text.contains(QStringLiteral("设备：5 个，防区：5 个，联动：7 个")));
        // The text tool drops the blanks between CJK and other characters.
        const QString compact = QString(text).remove(u' ');
        QVERIFY(compact.contains(QStringLiteral("第1页/共")));
        for (const QString& line : NetworkLines)
            QVERIFY2(compact.contains(line), qPrintable(line));
        for (const QString& password :
             {QStringLiteral("1234"), QStringLiteral("8765"), QStringLiteral("4321"), QStringLiteral("5555")})
            QCOMPARE(text.contains(password), shown);
        QCOMPARE(text.contains(QStringLiteral("******")), !shown);
    }

    // The report's last section: the site's latest writes, or that there were none.
    void reportEndsWithTheWriteHistory()
    {
        CWorkFolder folder;
        MakeDemo();
        const QString pdf = folder.File(QStringLiteral("report.pdf"));
        QCOMPARE(RunCli({QStringLiteral("report"), pdf}).code, 0);
        const QString empty = PdfText(pdf).remove(u' ');
        const qsizetype section = empty.indexOf(QStringLiteral("写入记录\n没有写入记录"));
        QVERIFY2(section > empty.lastIndexOf(QStringLiteral("语音文件")), qPrintable(empty.right(200)));
        for (int i = 0; i < 25; ++i)
            QVERIFY(WriteHistory::Append({QDateTime(QDate(2026, 1, 2), QTime(3, 4)), QStringLiteral("installer"),
                                          QStringLiteral("10.0.0.%1:5000").arg(i), QStringLiteral("写入配置"),
                                          QStringLiteral("全部"), i, 40, QStringLiteral("完成"), 0}));
        QCOMPARE(RunCli({QStringLiteral("report"), pdf}).code, 0);
        const QString text = PdfText(pdf);
        const QString history = text.mid(text.lastIndexOf(QStringLiteral("写入记录")));
        QVERIFY2(history.contains(QStringLiteral("最近")), qPrintable(history));
        QVERIFY(history.contains(QStringLiteral("10.0.0.24:5000")));
        QVERIFY(history.contains(QStringLiteral("10.0.0.5:5000")));
        QVERIFY(!history.contains(QStringLiteral("10.0.0.4:5000")));
    }

    // The device table of a full communicator runs over several pages: each of them repeats the header
    // row above its rows, no row is lost or doubled, and every page carries its number of the whole.
    void aLongTableRepeatsItsHeaderOnEveryPage()
    {
        CWorkFolder folder;
        CConfigStore installation;
        for (int t = 0; t < 128; ++t)
            AddDevice(installation, 0, t, {QStringLiteral("行%1").arg(t), 1, QStringLiteral("1"), 8, 0});
        QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath(), [&](CDbConnection& connection) {
            return CConfigDatabase(installation).InsertAllRows(connection);
        }));
        const QString pdf = folder.File(QStringLiteral("report.pdf"));
        QCOMPARE(RunCli({QStringLiteral("report"), pdf}).code, 0);
        QStringList pages = PdfText(pdf, {QStringLiteral("-layout")}).split(u'\f');
        pages.removeLast();
        const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+行(\\d+)\\s"));
        QList<int> rows;
        int tablePages = 0;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QStringList lines = pages[p].split(u'\n');
            const qsizetype header = lines.indexOf(
                QRegularExpression(QStringLiteral("\\s*编号\\s+名称\\s+类型\\s+输出.*")));
            qsizetype first = -1;
            for (qsizetype l = 0; l < lines.size(); ++l)
                if (const QRegularExpressionMatch m = row.match(lines[l]); m.hasMatch()) {
                    QCOMPARE(m.captured(1), m.captured(2));
                    rows << m.captured(1).toInt();
                    first = first < 0 ? l : first;
                }
            if (first >= 0) {
                ++tablePages;
                QVERIFY2(header >= 0 && header < first, qPrintable(QStringLiteral("page %1").arg(p + 1)));
            }
            QVERIFY(
                QString(pages[p]).remove(u' ').contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(pages.size())));
        }
        QVERIFY(tablePages >= 3);
        QList<int> expected;
        for (int t = 0; t < 128; ++t)
            expected << t;
        QCOMPARE(rows, expected);
    }

    void aNameThatIsNoPdfIsAUsageError()
    {
        CWorkFolder folder;
        const CliResult run = RunCli({QStringLiteral("report"), QStringLiteral("report.txt")});
        QCOMPARE(run.code, 2);
        QVERIFY(run.err.contains("usage: tarvex-cli report FILE.pdf [--show-passwords]"));
        QVERIFY(!QFileInfo::exists(folder.File(QStringLiteral("report.txt"))));
    }

    // A name far longer than a line wraps inside its cell and the page; one longer than a page is cut
    // with "…" in its cell, while the heading that carries it goes on over the next pages in full. Nothing
    // is drawn over a page's footer or past its right edge.
    void longNamesStayInsideTheirCellsAndThePage()
    {
        CWorkFolder folder;
        CConfigStore store;
        const QString longName = QString(3000, u'名');
        StoreBuilder::AddDevice(store, 0, 1, {longName, 1, QStringLiteral("1"), 8, 0});
        StoreBuilder::AddDevice(store, 0, 2, {QString(400, u'A'), 1, QStringLiteral("1"), 8, 0});
        const QString pdf = folder.File(QStringLiteral("long.pdf"));
        QVERIFY(ProgrammingReport::WritePdf(store, pdf, {}).Ok());

        const QList<QList<PlacedWord>> pages = PdfWords(pdf);
        QVERIFY(pages.size() > 3);
        constexpr qreal A4Width = 595.3;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const auto footer = std::find_if(pages[p].begin(), pages[p].end(),
                                             [](const PlacedWord& w) { return w.text == QStringLiteral("共"); });
            QVERIFY2(footer != pages[p].end(), qPrintable(QStringLiteral("page %1").arg(p + 1)));
            const qreal footerTop = footer->box.top();
            for (const PlacedWord& w : pages[p]) {
                QVERIFY2(w.box.right() < A4Width - 30, qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(w.text)));
                if (w.box.top() < footerTop - 1)
                    QVERIFY2(w.box.bottom() <= footerTop + 0.5, qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(w.text)));
            }
        }
        QStringList lines = PdfText(pdf).split(u'\n');
        lines.removeIf([](const QString& line) { return QString(line).remove(u' ').startsWith(QStringLiteral("第")); });
        const QString text = lines.join(QString()).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY(text.contains(QStringLiteral("设备1:") + longName));
        QVERIFY(text.contains(QStringLiteral("名…")));
    }

    // Display linkages live only in the window's store (the database does not load them), so the count
    // is seen here and not in a report of the command line.
    // The keyboards' and the telephone page's settings that the dialogs hold are all in the report, and a
    // keyboard's devices are named by communicator rather than in their stored form.
    void reportHoldsTheKeyboardAndTelephoneSettings()
    {
        CWorkFolder folder;
        MakeDemo();
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        QVERIFY(CConfigDatabase::Execute(
            connection, QStringLiteral("UPDATE tb_KeyBoard SET AlarmTime=120,EnterTime=30,QuitTime=45,"
                                       "FollowArm=1,FollowOp=0,AlowPsw1=0,AlowPsw2=1,AlowPsw3=0,"
                                       "AlowPsw4=0,AlowPsw5=0,AlowPsw6=0,AlowPsw7=1,AlowPsw8=0,SynSelTer1='3.5.',"
                                       "SynSelTer2='',SynSelTer3='0.127.' WHERE KeyBoardID=0")));
        AddPhoneRow();
        const QString pdf = folder.File(QStringLiteral("report.pdf"));
        QCOMPARE(RunCli({QStringLiteral("report"), pdf}).code, 0);
        const QString compact = PdfText(pdf, {QStringLiteral("-layout")}).remove(u' ');
        for (const QString& line :
             {QStringLiteral("允许键盘跟随报警"), QStringLiteral("允许键盘跟随主键盘操作"),
              QStringLiteral("报警时间进入时间退出时间键盘含有设备"), QStringLiteral("1203045通讯机1：设备3"),
              QStringLiteral("1是否密码2、密码7"), QStringLiteral("2否否无"), QStringLiteral("通讯机1：设备3、设备5；"),
              QStringLiteral("通讯机3：设备0、设备127"), QStringLiteral("电话设置允许撤布防上报是"),
              QStringLiteral("电话设置恢复上报允许否"), QStringLiteral("在线上报中心时间间隔24小时"),
              QStringLiteral("短信设置允许撤布防上报否"), QStringLiteral("短信设置恢复上报允许是"),
              QStringLiteral("在线短信上报时间48小时"), QStringLiteral("报警－上报中心选择3:上报到中心1和中心2"),
              QStringLiteral("撤布防－上报中心选择5:上报到中心2，中心1备用")})
            QVERIFY2(compact.contains(line), qPrintable(line));
        QVERIFY(!compact.contains(QStringLiteral("3.5.")));
    }

    // Every field of the system and telephone tables has its row: the caption, then the value as loaded
    // (a password only masked), so a field added to a table reaches the report.
    void reportHoldsARowForEveryFieldOfTheTables()
    {
        CWorkFolder folder;
        MakeDemo();
        AddPhoneRow();
        const QString pdf = folder.File(QStringLiteral("report.pdf"));
        QCOMPARE(RunCli({QStringLiteral("report"), pdf}).code, 0);
        const QString compact = PdfText(pdf, {QStringLiteral("-layout")}).remove(u' ');
        NetworkForm network;
        QVERIFY(NetworkSettings::Load(network));
        CheckFieldRows(compact, network, NetworkSettings::Fields());
        CheckRecordRows(compact, network, NetworkSettings::CenterAddresses());
        CheckRecordRows(compact, network, NetworkSettings::Disarm());
        CheckRecordRows(compact, network, NetworkSettings::IpCenters());
        PhoneForm phone;
        QVERIFY(PhoneSettings::Load(phone));
        CheckFieldRows(compact, phone, PhoneSettings::Fields());
    }

    void titlePageCountsEveryKindOfLinkage()
    {
        CWorkFolder folder;
        CConfigStore store;
        DeviceRecord& host = StoreBuilder::AddDevice(store, 0, 1);
        DeviceRecord& lcd = StoreBuilder::AddDevice(store, 0, 2, {QStringLiteral("液晶"), 3, QStringLiteral("1"), 8, 0});
        StoreBuilder::AddLink(StoreBuilder::AddZone(host, 1), 1, &lcd);
        StoreBuilder::AddBuzzer(host, &lcd);
        CConfigStore::AppendDisplayLink(host, DisplayLinkRecord{&lcd});
        const QString pdf = folder.File(QStringLiteral("counts.pdf"));
        QVERIFY(ProgrammingReport::WritePdf(store, pdf, {}).Ok());
        QVERIFY(PdfText(pdf, {QStringLiteral("-layout")}).contains(QStringLiteral("设备：2 个，防区：1 个，联动：3 个")));
    }
};

QTEST_MAIN(TestProgrammingReport)
#include "test_programming_report.moc"
