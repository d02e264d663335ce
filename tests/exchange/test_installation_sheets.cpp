#include "exchange/installation_sheets.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include "store_builder.h"
#include "work_folder.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace StoreBuilder;

namespace {

// Every field of every record, targets by number, in store order: two installations alike give the same.
QStringList Dump(const CConfigStore& store)
{
    const auto target = [](const DeviceRecord* d) {
        return d ? QStringLiteral("%1/%2").arg(d->CommID()).arg(d->TerID) : QStringLiteral("-");
    };
    QStringList lines;
    store.ForEachDevice([&](const DeviceRecord& d) {
        lines << QStringLiteral("D %1 %2 %3 %4 %5 %6 %7")
                     .arg(target(&d), d.TerName, d.TerPsw)
                     .arg(d.TerType)
                     .arg(d.OutputNum)
                     .arg(d.CheckTime)
                     .arg(d.displayLinks.size());
        for (const auto& z : d.zones) {
            lines << QStringLiteral("Z %1 %2 %3 %4").arg(z->ZoneID).arg(z->ZoneName).arg(z->ZoneType).arg(z->Sound);
            for (const auto& l : z->linkages)
                lines << QStringLiteral("L %1 %2 %3 %4 %5")
                             .arg(l->LinkID)
                             .arg(target(l->target))
                             .arg(l->LinkType)
                             .arg(l->OutputPos)
                             .arg(l->ResetTime);
        }
        for (const auto& b : d.buzzerLinks)
            lines << QStringLiteral("B %1 %2 %3").arg(target(b->target)).arg(b->ResetTime).arg(b->CanShow);
    });
    return lines;
}

QStringList DatabaseDump()
{
    CConfigStore loaded;
    CConfigDatabase(loaded).LoadAll();
    return Dump(loaded);
}

// An installation with something of every kind on every communicator, a name holding the separator, and
// a check time on the third communicator.
void BuildSample(CConfigStore& store)
{
    DeviceRecord& host = AddDevice(store, 0, 1, {QStringLiteral("主机,一号"), 2, QStringLiteral("1234"), 8, 0});
    DeviceRecord& lcd = AddDevice(store, 0, 2, {QStringLiteral("液晶"), 3, QStringLiteral("0000"), 8, 0});
    DeviceRecord& relay = AddDevice(store, 1, 0, {QStringLiteral("继电器"), 5, QStringLiteral("9"), 32, 0});
    DeviceRecord& remote = AddDevice(store, 2, 127, {QStringLiteral("远端"), 1, QStringLiteral("77"), 64, 5000});
    ZoneRecord& door = AddZone(host, 1, {QStringLiteral("大门"), 1, 1});
    AddZone(host, 8, {QStringLiteral("求助"), 4, 4});
    ZoneRecord& far = AddZone(remote, 3, {QStringLiteral("围墙"), 6, 0});
    AddLink(door, 1, &relay, {1, 1, 10});
    AddLink(door, 8, &remote, {7, 64, 5000});
    AddLink(far, 2, &host, {0, 3, 0});
    AddBuzzer(host, &lcd, 10, 1);
    AddBuzzer(remote, &lcd, 0, 0);
}

void MakeDatabase(CConfigStore& content)
{
    QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath(), [&](CDbConnection& connection) {
        return CConfigDatabase(content).InsertAllRows(connection);
    }));
}

int DatabaseRows(const QString& table)
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return -1;
    QSqlQuery query(connection.Database());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next() ? query.value(0).toInt() : -1;
}

void MakeEmptyDatabase()
{
    CConfigStore empty;
    MakeDatabase(empty);
}

// Writes a table's text file as a spreadsheet program saves one: every cell quoted, CR LF after each row.
void WriteTextTable(const QString& path, const QString& table, const QList<QStringList>& rows)
{
    QFile file(InstallationSheets::TableFile(path, table));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QStringList& row : rows)
        file.write((u'"' + row.join(QStringLiteral("\",\"")) + QStringLiteral("\"\r\n")).toUtf8());
}

const QStringList DeviceHeader{QStringLiteral("通讯机"),   QStringLiteral("设备编号"), QStringLiteral("设备类型"),
                               QStringLiteral("设备名称"), QStringLiteral("设备密码"), QStringLiteral("输出个数"),
                               QStringLiteral("在线检测时间")};
const QStringList ZoneHeader{QStringLiteral("通讯机"), QStringLiteral("设备编号"), QStringLiteral("编号"),
                             QStringLiteral("名称"),   QStringLiteral("类型"),     QStringLiteral("语音")};
const QStringList LinkHeader{QStringLiteral("通讯机"),   QStringLiteral("设备编号"), QStringLiteral("防区编号"),
                             QStringLiteral("联动编号"), QStringLiteral("通讯机号"), QStringLiteral("联动设备"),
                             QStringLiteral("输出点"),   QStringLiteral("联动类型"), QStringLiteral("恢复时间")};
const QStringList BuzzerHeader{QStringLiteral("通讯机"),     QStringLiteral("设备编号"),
                               QStringLiteral("被联动通讯机"), QStringLiteral("被联动设备"),
                               QStringLiteral("蜂鸣器响时间"), QStringLiteral("是否可显示")};

} // namespace

class TestInstallationSheets : public QObject
{
    Q_OBJECT

private slots:
    void exportThenImportGivesTheSameInstallation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("workbook") << QStringLiteral("site.xls");
        QTest::newRow("text files") << QStringLiteral("site.csv");
    }

    void exportThenImportGivesTheSameInstallation()
    {
        QFETCH(QString, file);
        QTemporaryDir sheets;
        const QString path = sheets.filePath(file);
        CConfigStore original;
        BuildSample(original);
        QVERIFY(InstallationSheets::Export(original, path));

        CWorkFolder folder;
        MakeEmptyDatabase();
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, false);
        QVERIFY2(imported, qPrintable(imported.Texts().join(u'\n')));
        QCOMPARE(imported.Texts(), QStringList{QStringLiteral("已导入：设备 4 个，防区 3 个，防区联动 3 个，蜂鸣器联动 2 个")});
        QCOMPARE(Dump(store), Dump(original));
        QCOMPARE(DatabaseDump(), Dump(original));
    }

    // Each bad row fails with the check of its editor; the rows before and after it are fine.
    void everyBadRowIsNamedAndNothingChanges()
    {
        CWorkFolder folder;
        CConfigStore existing;
        AddDevice(existing, 0, 1, {QStringLiteral("主机"), 2, QStringLiteral("1"), 8, 0});
        MakeDatabase(existing);
        const QStringList before = DatabaseDump();
        const QString path = folder.File(QStringLiteral("bad.csv"));
        WriteTextTable(path, QStringLiteral("设备表"),
                       {DeviceHeader,
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1:模块"), QStringLiteral("模块"), QStringLiteral("1"), QStringLiteral("8"), {}},
                        {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1:模块"), {}, QStringLiteral("1"), QStringLiteral("8"), {}},
                        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("重号"), QStringLiteral("1"), QStringLiteral("8"), {}},
                        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("无通讯机"), QStringLiteral("1"), QStringLiteral("8"), {}},
                        {QStringLiteral("1"), QStringLiteral("128"), QStringLiteral("1"), QStringLiteral("超号"), QStringLiteral("1"), QStringLiteral("8"), {}},
                        {QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("喇叭"), QStringLiteral("无类型"), QStringLiteral("1"), QStringLiteral("8"), {}},
                        {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("无密码"), {}, QStringLiteral("8"), {}},
                        {QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("多输出"), QStringLiteral("1"), QStringLiteral("65"), {}},
                        {QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("久检测"), QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("5001")},
                        {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("表情\U0001F600"), QStringLiteral("1"), QStringLiteral("8"), {}}});
        WriteTextTable(path, QStringLiteral("防区表"),
                       {ZoneHeader,
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("大门"), QStringLiteral("立即"), QStringLiteral("0:禁止")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("重号"), QStringLiteral("立即"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("超号"), QStringLiteral("立即"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("99"), QStringLiteral("1"), QStringLiteral("无设备"), QStringLiteral("立即"), QStringLiteral("0")}});
        WriteTextTable(path, QStringLiteral("防区联动表"),
                       {LinkHeader,
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1:主机"), QStringLiteral("1"), QStringLiteral("1:报警合"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("65"), QStringLiteral("1"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}});
        WriteTextTable(path, QStringLiteral("蜂鸣器联动表"),
                       {BuzzerHeader,
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1:主机"), QStringLiteral("10"), QStringLiteral("是")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("否")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("55"), QStringLiteral("5"), QStringLiteral("否")}});

        CConfigStore store;
        CConfigDatabase(store).LoadAll();
        const CResult imported = InstallationSheets::Import(store, path, false);
        QVERIFY(!imported);
        QCOMPARE(imported.Texts(), (QStringList{
                                       QStringLiteral("设备表 第3行：设备名称不能为空"),
                                       QStringLiteral("设备表 第4行：该设备编号已经被引用"),
                                       QStringLiteral("设备表 第5行：请选择一个通讯机"),
                                       QStringLiteral("设备表 第6行：请选择一个设备编号"),
                                       QStringLiteral("设备表 第7行：请选择一种设备类型"),
                                       QStringLiteral("设备表 第8行：设备密码不能为空"),
                                       QStringLiteral("设备表 第9行：输出个数范围为[1-64]，请重新输入"),
                                       QStringLiteral("设备表 第10行：恢复时间的范围为[0-5000]，请重新输入"),
                                       QStringLiteral("设备表 第11行：设备名称含有主机不支持的字符，请重新输入"),
                                       QStringLiteral("防区表 第3行：该防区编号已经存在，请重新选择"),
                                       QStringLiteral("防区表 第4行：请选择一个防区编号"),
                                       QStringLiteral("防区表 第5行：找不到对应设备"),
                                       QStringLiteral("防区联动表 第3行：输出点的范围为：[1-64]，请重新输入"),
                                       QStringLiteral("防区联动表 第4行：请选择一个要联动的设备"),
                                       QStringLiteral("防区联动表 第5行：找不到对应防区"),
                                       QStringLiteral("蜂鸣器联动表 第3行：已经添加了该蜂鸣器"),
                                       QStringLiteral("蜂鸣器联动表 第4行：找不到对应设备"),
                                   }));
        QCOMPARE(DatabaseDump(), before);
        QCOMPARE(Dump(store), before);
    }

    void aValueTheTextFileCannotHoldIsNotExported()
    {
        QTemporaryDir sheets;
        CConfigStore store;
        AddDevice(store, 0, 1, {QStringLiteral("甲\",\"乙"), 2, QStringLiteral("1"), 8, 0});
        const CResult exported = InstallationSheets::Export(store, sheets.filePath(QStringLiteral("site.csv")));
        QVERIFY(!exported);
        QCOMPARE(exported.Texts(), QStringList{QStringLiteral("设备表 第2行：“甲\",\"乙”含有 \",\"，无法导出")});
    }

    void aTableWithoutAFieldIsRefused()
    {
        CWorkFolder folder;
        MakeEmptyDatabase();
        const QString path = folder.File(QStringLiteral("short.csv"));
        WriteTextTable(path, QStringLiteral("设备表"),
                       {DeviceHeader.mid(0, 3), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}});
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, true);
        QVERIFY(!imported);
        QCOMPARE(imported.Texts().first(), QStringLiteral("设备表 缺少字段：设备名称"));
        QVERIFY(DatabaseDump().isEmpty());
    }

    void replaceTakesThePlaceOfTheInstallationAndTellsTheViews()
    {
        QTemporaryDir sheets;
        const QString path = sheets.filePath(QStringLiteral("site.xls"));
        CConfigStore sample;
        BuildSample(sample);
        QVERIFY(InstallationSheets::Export(sample, path));

        CWorkFolder folder;
        CConfigStore old;
        DeviceRecord& oldDevice = AddDevice(old, 1, 9, {QStringLiteral("旧设备"), 1, QStringLiteral("1"), 8, 0});
        DeviceRecord& oldHost = AddDevice(old, 0, 1, {QStringLiteral("旧主机"), 2, QStringLiteral("1"), 8, 0});
        CConfigStore::AppendDisplayLink(oldHost, DisplayLinkRecord{&oldDevice});
        MakeDatabase(old);
        QCOMPARE(DatabaseRows(QStringLiteral("tb_LinkShow")), 1);
        CConfigStore store;
        CConfigDatabase(store).LoadAll();
        QSignalSpy removing(&store, &CConfigStore::DeviceRemoving);
        QSignalSpy added(&store, &CConfigStore::DeviceAdded);
        QVERIFY(InstallationSheets::Import(store, path, true));
        QCOMPARE(removing.size(), 2);
        QCOMPARE(added.size(), 4);
        QCOMPARE(Dump(store), Dump(sample));
        QCOMPARE(DatabaseDump(), Dump(sample));
        // Display linkages are not in the sheets: the replaced devices' go with them.
        QCOMPARE(DatabaseRows(QStringLiteral("tb_LinkShow")), 0);
    }

    // Workbooks LibreOffice Calc saved as "MS Excel 97": a device sheet typed in, and a whole installation
    // with one sheet per table. Their numbers are number cells, their empty check times empty cells; a
    // check time on the second communicator is dropped, as the device editor drops it.
    void aWorkbookSavedByLibreOfficeImports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("installation");
        QTest::newRow("device sheet") << QStringLiteral("libreoffice_devices.xls")
                                      << QStringList{QStringLiteral("D 0/1 主机 1234 2 8 0 0"),
                                                     QStringLiteral("D 0/2 液晶 pw00 3 16 0 0"),
                                                     QStringLiteral("D 2/5 远端 8 1 64 300 0")};
        QTest::newRow("four sheets") << QStringLiteral("libreoffice_site.xls")
                                     << QStringList{QStringLiteral("D 0/1 值班主机 1234 2 8 0 0"),
                                                    QStringLiteral("Z 1 大门 1 1"),
                                                    QStringLiteral("L 1 1/7 1 12 30"),
                                                    QStringLiteral("L 8 2/127 7 64 5000"),
                                                    QStringLiteral("Z 8 求助按钮 4 0"),
                                                    QStringLiteral("B 0/2 10 1"),
                                                    QStringLiteral("D 0/2 值班室液晶 0000 3 8 0 0"),
                                                    QStringLiteral("D 1/7 仓库继电器 9 5 32 0 0"),
                                                    QStringLiteral("D 2/127 围墙模块 77 1 64 5000 0"),
                                                    QStringLiteral("Z 3 东侧围墙 6 4"),
                                                    QStringLiteral("L 2 0/1 2 3 0"),
                                                    QStringLiteral("B 0/2 0 0")};
    }

    void aWorkbookSavedByLibreOfficeImports()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, installation);
        CWorkFolder folder;
        MakeEmptyDatabase();
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, QStringLiteral(EXCHANGE_DATA "/") + file, false);
        QVERIFY2(imported, qPrintable(imported.Texts().join(u'\n')));
        QCOMPARE(Dump(store), installation);
        QCOMPARE(DatabaseDump(), installation);
    }
};

QTEST_GUILESS_MAIN(TestInstallationSheets)
#include "test_installation_sheets.moc"
