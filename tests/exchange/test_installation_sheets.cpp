/*
 * Moves whole installations between a CConfigStore, the database and exchange files, and checks
 * that an import is taken completely or not at all. Stores are built in code, exported or written
 * out as tables by hand, and imported into a database made inside a CWorkFolder. Dump turns a
 * store into lines of text, and DatabaseDump does the same for what a fresh load finds in the
 * database, so memory and disk can be compared with the same expectation. The work folder has to
 * exist before a database is made or opened, because the tests reach it and its backups by
 * relative paths.
 */
#include "exchange/database_backup.h"
#include "exchange/exchange_file.h"
#include "exchange/installation_sheets.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include "regular_file.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// Lets a WorkbookCell be a column of test data, as theShowFlagIsYesOrNo needs.
Q_DECLARE_METATYPE(kalvo::WorkbookCell)

using namespace StoreBuilder;

namespace {

// Every field of every record, targets by number, in store order: two installations alike give the same.
QStringList Dump(const CConfigStore& store)
{
    // Communicators count from 0 here but from 1 in the sheets, so communicator 3, device 5 in a
    // file is "2/5" in a dump. A null target gives "-".
    const auto target = [](const DeviceRecord* d) {
        return d ? QStringLiteral("%1/%2").arg(d->CommID()).arg(d->TerID) : QStringLiteral("-");
    };
    QStringList lines;
    store.ForEachDevice([&](const DeviceRecord& d) {
        // Display linkages appear as a number only, at the end of the line. Tests that care about
        // them count the rows of tb_LinkShow instead.
        lines << QStringLiteral("D %1 %2 %3 %4 %5 %6 %7")
                     .arg(target(&d), d.TerName, d.TerPsw)
                     .arg(d.TerType)
                     .arg(d.OutputNum)
                     .arg(d.CheckTime)
                     .arg(d.displayLinks.size());
        // Each zone is followed by its linkages, and the buzzer linkages come after all zones of
        // the device. The expected lists in the tests rely on this order.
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
    // A new store is filled from the database, so the result shows what was really saved and not
    // what the store under test believes.
    CConfigStore loaded;
    CConfigDatabase(loaded).LoadAll();
    return Dump(loaded);
}

// An installation with something of every kind on every communicator, a name holding the separator, and
// a check time on the third communicator.
void BuildSample(CConfigStore& store)
{
    // The references are used after more devices have been added, so the store has to keep its
    // records in place while it grows. The values in braces are name, type, password, outputs and
    // check time.
    DeviceRecord& host = AddDevice(store, 0, 1, {QStringLiteral("主机,一号"), 2, QStringLiteral("1234"), 8, 0});
    DeviceRecord& lcd = AddDevice(store, 0, 2, {QStringLiteral("液晶"), 3, QStringLiteral("0000"), 8, 0});
    DeviceRecord& relay = AddDevice(store, 1, 0, {QStringLiteral("继电器"), 5, QStringLiteral("9"), 32, 0});
    DeviceRecord& remote = AddDevice(store, 2, 127, {QStringLiteral("远端"), 1, QStringLiteral("77"), 64, 5000});
    AddDevice(store, 2, 0, {QStringLiteral("X\",;.?\"4321"), 0, QStringLiteral("000000"), 1, 0});
    AddDevice(store, 2, 1, {QStringLiteral("=1+1 \"引号\""), 7, QStringLiteral("0"), 64, 0});
    ZoneRecord& door = AddZone(host, 1, {QStringLiteral("大门"), 1, 1});
    AddZone(host, 8, {QStringLiteral("求助"), 4, 4});
    ZoneRecord& far = AddZone(remote, 3, {QStringLiteral("围墙"), 6, 0});
    // The linkages reach the ends of the ranges: linkage numbers 1 and 8, output 64 and reset time
    // 5000. They also lead from one communicator to another, so a target has to be found by both
    // its numbers.
    AddLink(door, 1, &relay, {1, 1, 10});
    AddLink(door, 8, &remote, {7, 64, 5000});
    AddLink(far, 2, &host, {0, 3, 0});
    AddBuzzer(host, &lcd, 10, 1);
    AddBuzzer(remote, &lcd, 0, 0);
}

// The sample installation exported to file in the folder; the path of the file.
QString ExportedSample(const QTemporaryDir& sheets, const QString& file)
{
    // An empty path means that the export failed. Callers check for it first, as an import of an
    // empty path would fail for another reason than the one under test.
    const QString path = sheets.filePath(file);
    CConfigStore sample;
    BuildSample(sample);
    return InstallationSheets::Export(sample, path) ? path : QString();
}

void MakeDatabase(CConfigStore& content)
{
    // The rows are inserted by the callback while the database is being created, so the new file
    // already holds the content. A failure marks the test as failed, but the caller runs on.
    QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath(), [&](CDbConnection& connection) {
        return CConfigDatabase(content).InsertAllRows(connection);
    }));
}

int DatabaseRows(const QString& table)
{
    // -1 stands for a failed connection or query, so a broken database is not taken for an empty
    // table. The name is appended to the statement as it is, which lets RowsWhere add its
    // condition behind it.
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

// Writes a table's CSV file as a spreadsheet program saves one: every cell quoted, quotes doubled, CR LF
// after each row.
void WriteTextTable(const QString& path, const QString& table, const QList<QStringList>& rows)
{
    // Written by hand and not by the exporter, so the import is tested on files of another origin:
    // there is no mark at the front, and a value like -60 has no apostrophe before it. Tables that
    // are not written simply have no file.
    QFile file(InstallationSheets::TableFile(path, table));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QStringList& row : rows) {
        QStringList quoted;
        for (const QString& value : row)
            quoted << u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
        file.write((quoted.join(u',') + QStringLiteral("\r\n")).toUtf8());
    }
}

// The import finds its fields by these words, so they must match the files to the character. The
// position matters too: everyValueIsHeldToTheEditorsRules addresses a cell by its index here, 0
// for the communicator up to 6 for the check time.
const QStringList DeviceHeader{QStringLiteral("通讯机"),   QStringLiteral("设备编号"), QStringLiteral("设备类型"),
                               QStringLiteral("设备名称"), QStringLiteral("设备密码"), QStringLiteral("输出个数"),
                               QStringLiteral("在线检测时间")};
const QStringList ZoneHeader{QStringLiteral("通讯机"), QStringLiteral("设备编号"), QStringLiteral("编号"),
                             QStringLiteral("名称"),   QStringLiteral("类型"),     QStringLiteral("语音")};
// The first three fields name the zone that triggers, the fourth is the number of the linkage
// within it, and the fifth and sixth name the device that is switched.
const QStringList LinkHeader{QStringLiteral("通讯机"),   QStringLiteral("设备编号"), QStringLiteral("防区编号"),
                             QStringLiteral("联动编号"), QStringLiteral("通讯机号"), QStringLiteral("联动设备"),
                             QStringLiteral("输出点"),   QStringLiteral("联动类型"), QStringLiteral("恢复时间")};
const QStringList BuzzerHeader{QStringLiteral("通讯机"),     QStringLiteral("设备编号"),
                               QStringLiteral("被联动通讯机"), QStringLiteral("被联动设备"),
                               QStringLiteral("蜂鸣器响时间"), QStringLiteral("是否可显示")};

// The rows of the table that match the condition.
int RowsWhere(const QString& table, const QString& condition)
{
    return DatabaseRows(table + QStringLiteral(" WHERE ") + condition);
}

QStringList BackupCopies()
{
    // The time in the names has a fixed width, so sorting by name is sorting by age: the first
    // entry is the oldest copy and the last the newest.
    return QDir(QStringLiteral("DB/backup")).entryList({QStringLiteral("VeVovoro-*.rev")}, QDir::Files, QDir::Name);
}

kalvo::WorkbookCell Text(const QString& text)
{
    return kalvo::WorkbookCell::fromTableText(text);
}

kalvo::WorkbookCell Number(double number)
{
    return kalvo::WorkbookCell::fromNumber(number);
}

QList<kalvo::WorkbookCell> TextRow(const QStringList& values)
{
    QList<kalvo::WorkbookCell> row;
    for (const QString& value : values)
        row << Text(value);
    return row;
}

// Two devices of the first communicator, a host (1) and a display (2), and one buzzer linkage from the
// host to the display whose 是否可显示 cell is the one given.
kalvo::Workbook BuzzerBook(const kalvo::WorkbookCell& canShow)
{
    // Zone and linkage sheets are left out, which an import without replace accepts. The types are
    // bare codes, and the target is written as number and name, "2:液晶".
    kalvo::Workbook book;
    book.sheets << kalvo::Worksheet{QStringLiteral("设备表"),
                                    {TextRow(DeviceHeader),
                                     TextRow({QStringLiteral("1"),
                                              QStringLiteral("1"),
                                              QStringLiteral("2"),
                                              QStringLiteral("主机"),
                                              QStringLiteral("1"),
                                              QStringLiteral("8"),
                                              {}}),
                                     TextRow({QStringLiteral("1"),
                                              QStringLiteral("2"),
                                              QStringLiteral("3"),
                                              QStringLiteral("液晶"),
                                              QStringLiteral("1"),
                                              QStringLiteral("8"),
                                              {}})}};
    book.sheets << kalvo::Worksheet{
        QStringLiteral("蜂鸣器联动表"),
        {TextRow(BuzzerHeader), TextRow({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                         QStringLiteral("2:液晶"), QStringLiteral("10")})
                                    << canShow}};
    return book;
}

// One row per kind of exchange file: the .xls and .xlsx workbooks and the CSV set.
void AddEveryFileKind()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("workbook") << QStringLiteral("site.xls");
    QTest::newRow("xlsx") << QStringLiteral("site.xlsx");
    QTest::newRow("text files") << QStringLiteral("site.csv");
}

// The texts of one column of a sheet's rows after its header.
QStringList ColumnTexts(const kalvo::Worksheet& sheet, int column)
{
    // Starts at 1 to leave out the header. A row too short for the column gives an empty text
    // instead of stopping the program.
    QStringList texts;
    for (qsizetype row = 1; row < sheet.rows.size(); ++row)
        texts << sheet.rows[row].value(column).toText();
    return texts;
}

// One device of every type, a zone of every type and voice mode, a linkage of every type and a buzzer
// linkage shown and one not.
void BuildEveryType(CConfigStore& store)
{
    // The device number equals its type code, so FindDevice(0, 3) below is the device of type 3
    // and device 4 the one of type 4.
    for (int type = 0; type < DeviceTypeNames().size(); ++type)
        AddDevice(store, 0, type, {QStringLiteral("型%1").arg(type), type, QStringLiteral("1"), 8, 0});
    DeviceRecord& host = *store.FindDevice(0, 2);
    DeviceRecord& display = *store.FindDevice(0, 3);
    // Zone numbers start at 1, and the voice mode wraps round: with seven zone types and five
    // modes the modes run 0, 1, 2, 3, 4, 0, 1.
    for (int type = 0; type < ZoneTypeNames().size(); ++type)
        AddZone(host, type + 1, {QStringLiteral("区"), type, type % int(VoiceModeNames().size())});
    // The first zone added, number 1, carries a linkage of each type. The eight types take up the
    // numbers 1 to 8.
    ZoneRecord& zone = *host.zones.front();
    for (int type = 0; type < LinkTypeNames().size(); ++type)
        AddLink(zone, type + 1, store.FindDevice(0, 4), {type, 1, 10});
    // The two linkages differ in their show flag. Device 1 comes before device 2 in the store, so
    // the one added second is exported first.
    AddBuzzer(host, &display, 10, 1);
    AddBuzzer(*store.FindDevice(0, 1), &display, 10, 0);
}

} // namespace

// Each test builds its own work folder and database, so the order of the slots does not matter.
// Tests that need a file from an export make it in a separate temporary folder first.
class TestInstallationSheets : public QObject
{
    Q_OBJECT

private slots:
    void theFilesKeysStayAsTheFilesHoldThem_data() { AddEveryFileKind(); }

    // The header rows and the type cells are what the files written so far hold: an editor showing other
    // words must not change them, or those files would no longer import.
    void theFilesKeysStayAsTheFilesHoldThem()
    {
        QFETCH(QString, file);
        QTemporaryDir sheets;
        const QString path = sheets.filePath(file);
        CConfigStore store;
        BuildEveryType(store);
        QVERIFY(InstallationSheets::Export(store, path));
        kalvo::Workbook book;
        // Read as a plain workbook, without the import, so the words in the cells are seen as they
        // stand in the file.
        QVERIFY(ExchangeFile::Read(path, InstallationSheets::TableNames(), book));
        QCOMPARE(book.sheets.size(), 4);
        QCOMPARE(InstallationSheets::TableNames(),
                 (QStringList{QStringLiteral("设备表"), QStringLiteral("防区表"), QStringLiteral("防区联动表"),
                              QStringLiteral("蜂鸣器联动表")}));
        const QList<QStringList> headers{DeviceHeader, ZoneHeader, LinkHeader, BuzzerHeader};
        for (int table = 0; table < 4; ++table) {
            // value(0) gives an empty row for a sheet without rows, so a lost header fails the
            // comparison below.
            QStringList header;
            for (const kalvo::WorkbookCell& cell : book.sheets[table].rows.value(0))
                header << cell.toText();
            QCOMPARE(header, headers[table]);
        }
        // A type cell is the code, a colon and the name. The zone types in the next check are the
        // exception: they have the name alone.
        QCOMPARE(ColumnTexts(book.sheets[0], 2),
                 (QStringList{QStringLiteral("0:禁止"), QStringLiteral("1:模块"), QStringLiteral("2:主机"),
                              QStringLiteral("3:液晶主机"), QStringLiteral("4:继电器-8"), QStringLiteral("5:继电器-32"),
                              QStringLiteral("6:指示灯－64"), QStringLiteral("7:语音设备")}));
        QCOMPARE(ColumnTexts(book.sheets[1], 4),
                 (QStringList{QStringLiteral("屏蔽"), QStringLiteral("立即"), QStringLiteral("24小时"),
                              QStringLiteral("火警"), QStringLiteral("求助"), QStringLiteral("发布警情"),
                              QStringLiteral("延时")}));
        // The fifth mode has no colon after its 4, and it has to stay so, since the import
        // compares with what existing files hold. The modes repeat from the sixth zone on, as
        // BuildEveryType wraps them.
        QCOMPARE(ColumnTexts(book.sheets[1], 5),
                 (QStringList{QStringLiteral("0:禁止"), QStringLiteral("1:播放一次"), QStringLiteral("2:组合播放"),
                              QStringLiteral("3:循环播放"), QStringLiteral("4组合循环播放"), QStringLiteral("0:禁止"),
                              QStringLiteral("1:播放一次")}));
        QCOMPARE(
            ColumnTexts(book.sheets[2], 7),
            (QStringList{QStringLiteral("0:禁止联动"), QStringLiteral("1:报警合"), QStringLiteral("2:报警合,布防断开"),
                         QStringLiteral("3:报警合,撤防断开"), QStringLiteral("4:布防合,撤防断开"),
                         QStringLiteral("5:触发合"), QStringLiteral("6:触发断开"), QStringLiteral("7:触发取反")}));
        // A target is written as its number and name, here device 4 with the name 型4. The eight
        // linkages share it, so the first one is enough.
        QCOMPARE(ColumnTexts(book.sheets[2], 5).value(0), QStringLiteral("4:型4"));
        QCOMPARE(ColumnTexts(book.sheets[3], 3), (QStringList{QStringLiteral("3:型3"), QStringLiteral("3:型3")}));
        // The hidden linkage belongs to device 1 and the shown one to device 2, and rows follow
        // the order of the devices.
        QCOMPARE(ColumnTexts(book.sheets[3], 5), (QStringList{QStringLiteral("否"), QStringLiteral("是")}));

        CWorkFolder folder;
        MakeEmptyDatabase();
        CConfigStore imported;
        const CResult read = InstallationSheets::Import(imported, path, false);
        QVERIFY2(read, qPrintable(read.Texts().join(u'\n')));
        // Closes the circle: the words checked above are not just written but also understood by
        // the import, for each type there is.
        QCOMPARE(Dump(imported), Dump(store));
    }

    void exportThenImportGivesTheSameInstallation_data() { AddEveryFileKind(); }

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
        // The counts are those of BuildSample: six devices, three zones, three zone linkages and
        // two buzzer linkages.
        QCOMPARE(imported.Texts(),
                 QStringList{QStringLiteral("已导入：设备 6 个，防区 3 个，防区联动 3 个，蜂鸣器联动 2 个")});
        // The store in memory and the database are compared separately, since an import could
        // update one and forget the other.
        QCOMPARE(Dump(store), Dump(original));
        QCOMPARE(DatabaseDump(), Dump(original));
    }

    // Each bad row fails with the check of its editor; the rows before and after it are fine.
    void everyBadRowIsNamedAndNothingChanges()
    {
        CWorkFolder folder;
        CConfigStore existing;
        // Device 1 of the first communicator is already in the database. It makes the row that
        // reuses its number a duplicate, and its type 3 makes it a target that the buzzer linkages
        // below may name.
        AddDevice(existing, 0, 1, {QStringLiteral("主机"), 3, QStringLiteral("1"), 8, 0});
        MakeDatabase(existing);
        const QStringList before = DatabaseDump();
        const QString path = folder.File(QStringLiteral("bad.csv"));
        // The header is row 1, so the first device is row 2. That row is correct, and rows 3 to 11
        // each break one rule. Row 4 repeats the number of a device from the database, not from
        // the file.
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
        // Row 2 is fine and row 3 repeats its number, so duplicates within the file have to be
        // found as well as those against the database. The device of rows 2 to 4 is itself new in
        // this import.
        WriteTextTable(path, QStringLiteral("防区表"),
                       {ZoneHeader,
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("大门"), QStringLiteral("立即"), QStringLiteral("0:禁止")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("重号"), QStringLiteral("立即"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("超号"), QStringLiteral("立即"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("99"), QStringLiteral("1"), QStringLiteral("无设备"), QStringLiteral("立即"), QStringLiteral("0")}});
        // Row 2 is correct although its target is not added by this file: device 1 comes from the
        // database. Row 4 names the same number on the second communicator, where there is no such
        // device.
        WriteTextTable(path, QStringLiteral("防区联动表"),
                       {LinkHeader,
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1:主机"), QStringLiteral("1"), QStringLiteral("1:报警合"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("65"), QStringLiteral("1"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}});
        // Row 3 repeats the target of row 2, once written with its name and once as a bare number.
        // Both forms have to lead to the same device for the duplicate to show.
        WriteTextTable(path, QStringLiteral("蜂鸣器联动表"),
                       {BuzzerHeader,
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1:主机"), QStringLiteral("10"), QStringLiteral("是")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("否")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("55"), QStringLiteral("5"), QStringLiteral("否")}});

        CConfigStore store;
        CConfigDatabase(store).LoadAll();
        const CResult imported = InstallationSheets::Import(store, path, false);
        QVERIFY(!imported);
        // All 17 faults come in one go, ordered by sheet and then by row. A message with a field
        // name is about a cell that cannot be read as a value of its kind or range; one without is
        // about the record as a whole.
        QCOMPARE(imported.Texts(),
                 (QStringList{
                     QStringLiteral("设备表 第3行：设备名称不能为空"),
                     QStringLiteral("设备表 第4行：该设备编号已经被引用"),
                     QStringLiteral("设备表 第5行 通讯机：4 不在 1～3 之内"),
                     QStringLiteral("设备表 第6行 设备编号：128 不在 0～127 之内"),
                     QStringLiteral("设备表 第7行 设备类型：喇叭 不是可选的值（0:禁止、1:模块、2:主机、"
                                    "3:液晶主机、4:继电器-8、5:继电器-32、6:指示灯－64、7:语音设备）"),
                     QStringLiteral("设备表 第8行：设备密码不能为空"),
                     QStringLiteral("设备表 第9行：输出个数范围为[1-64]，请重新输入"),
                     QStringLiteral("设备表 第10行：恢复时间的范围为[0-5000]，请重新输入"),
                     QStringLiteral("设备表 第11行：设备名称含有主机不支持的字符，请重新输入"),
                     QStringLiteral("防区表 第3行：该防区编号已经存在，请重新选择"),
                     QStringLiteral("防区表 第4行 编号：9 不在 1～8 之内"),
                     QStringLiteral("防区表 第5行 设备编号：99 找不到对应设备"),
                     QStringLiteral("防区联动表 第3行：输出点的范围为：[1-64]，请重新输入"),
                     QStringLiteral("防区联动表 第4行 联动设备：1 找不到对应设备"),
                     QStringLiteral("防区联动表 第5行 防区编号：5 找不到对应防区"),
                     QStringLiteral("蜂鸣器联动表 第3行：已经添加了该蜂鸣器"),
                     QStringLiteral("蜂鸣器联动表 第4行 被联动设备：55 找不到对应设备"),
                 }));
        // The correct rows are not stored either: one bad row is enough to hold back the whole
        // import, both in the database and in the store.
        QCOMPARE(DatabaseDump(), before);
        QCOMPARE(Dump(store), before);
    }

    // Numbers go out as number cells, names and passwords as text cells, so leading zeros stay.
    void exportedCellsKeepTheirKind_data()
    {
        QTest::addColumn<QString>("file");
        // There is no CSV row, because a CSV file holds texts without a kind.
        QTest::newRow("xls") << QStringLiteral("site.xls");
        QTest::newRow("xlsx") << QStringLiteral("site.xlsx");
    }

    void exportedCellsKeepTheirKind()
    {
        QFETCH(QString, file);
        QTemporaryDir sheets;
        const QString path = sheets.filePath(file);
        CConfigStore store;
        AddDevice(store, 1, 7, {QStringLiteral("0123"), 3, QStringLiteral("000000"), 64, 0});
        QVERIFY(InstallationSheets::Export(store, path));
        kalvo::Workbook book;
        QVERIFY(ExchangeFile::Read(path, InstallationSheets::TableNames(), book));
        // The store has a single device and nothing else, yet all four sheets are written. An
        // export can thus be imported again with replace, which asks for all of them.
        QCOMPARE(book.sheets.size(), 4);
        const QList<kalvo::WorkbookCell>& row = book.sheets[0].rows.at(1);
        using Kind = kalvo::WorkbookCell::Kind;
        // The type cell counts as text because it holds code and name together. The check time,
        // the seventh cell, is not compared.
        const QList<Kind> kinds{row[0].kind, row[1].kind, row[2].kind, row[3].kind, row[4].kind, row[5].kind};
        QCOMPARE(kinds, (QList<Kind>{Kind::Number, Kind::Number, Kind::Text, Kind::Text, Kind::Text, Kind::Number}));
        QCOMPARE(row[1].number, 7.0);
        QCOMPARE(row[3].text, QStringLiteral("0123"));
        QCOMPARE(row[4].text, QStringLiteral("000000"));
    }

    void aTableWithoutAFieldIsRefused()
    {
        CWorkFolder folder;
        MakeEmptyDatabase();
        const QString path = folder.File(QStringLiteral("short.csv"));
        // Header and row are both cut to three fields, so the row fits its header and the fault
        // lies in the table and not in the row.
        WriteTextTable(path, QStringLiteral("设备表"),
                       {DeviceHeader.mid(0, 3), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}});
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, false);
        QVERIFY(!imported);
        // Four fields are absent here, and the check is on the first message, which names the
        // first of them in header order.
        QCOMPARE(imported.Texts().first(), QStringLiteral("设备表 缺少字段：设备名称"));
        QVERIFY(DatabaseDump().isEmpty());
    }

    void replaceTakesThePlaceOfTheInstallationAndTellsTheViews()
    {
        QTemporaryDir sheets;
        const QString path = ExportedSample(sheets, QStringLiteral("site.xls"));
        QVERIFY(!path.isEmpty());
        CConfigStore sample;
        BuildSample(sample);

        CWorkFolder folder;
        CConfigStore old;
        DeviceRecord& oldDevice = AddDevice(old, 1, 9, {QStringLiteral("旧设备"), 1, QStringLiteral("1"), 8, 0});
        DeviceRecord& oldHost = AddDevice(old, 0, 1, {QStringLiteral("旧主机"), 2, QStringLiteral("1"), 8, 0});
        // Gives the old installation a row that no sheet can hold, to see what a replace does with
        // it.
        CConfigStore::AppendDisplayLink(oldHost, DisplayLinkRecord{&oldDevice});
        MakeDatabase(old);
        // Makes sure that the row is there before the import; otherwise the count of 0 at the end
        // would prove nothing.
        QCOMPARE(DatabaseRows(QStringLiteral("tb_LinkShow")), 1);
        CConfigStore store;
        CConfigDatabase(store).LoadAll();
        // The spies are attached after the load, so they count the import's signals alone: two old
        // devices removed, six new ones added.
        QSignalSpy removing(&store, &CConfigStore::DeviceRemoving);
        QSignalSpy added(&store, &CConfigStore::DeviceAdded);
        QVERIFY(InstallationSheets::Import(store, path, true));
        QCOMPARE(removing.size(), 2);
        QCOMPARE(added.size(), 6);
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
        // In the third line, linkage 1 of the zone leads to device 7 on communicator 1 with type
        // 1, output 12 and reset time 30. The B lines stand after the last zone of their device.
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
        // The literals are joined at compile time, which works as long as EXCHANGE_DATA is a
        // string literal itself.
        const CResult imported = InstallationSheets::Import(store, QStringLiteral(EXCHANGE_DATA "/") + file, false);
        QVERIFY2(imported, qPrintable(imported.Texts().join(u'\n')));
        QCOMPARE(Dump(store), installation);
        QCOMPARE(DatabaseDump(), installation);
    }

    // LibreOffice stores a typed password as text; letters in it are no password the editor takes.
    void aLetterPasswordInALibreOfficeWorkbookIsRefused()
    {
        CWorkFolder folder;
        MakeEmptyDatabase();
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(
            store, QStringLiteral(EXCHANGE_DATA "/libreoffice_devices.xls"), false);
        QVERIFY(!imported);
        QCOMPARE(imported.Texts(), QStringList{QStringLiteral("设备表 第3行 设备密码：pw00 只能是数字")});
        // The count covers the whole sheet, so not even the rows without a fault were stored.
        QCOMPARE(DatabaseRows(QStringLiteral("tb_Ter")), 0);
    }

    // One cell of a sound device row of the third communicator is changed; the row is refused with the
    // cell named, or taken with the value the editor would store.
    void everyValueIsHeldToTheEditorsRules_data()
    {
        // One row per case: the index of the changed cell, its new text, the expected message and
        // the expected dump line. Of the last two one is empty, which tells whether the value must
        // be refused or taken.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stored");
        const QString accepted;
        QTest::newRow("check time 5000") << 6 << QStringLiteral("5000") << accepted
                                         << QStringLiteral("D 2/5 名称 123 1 8 5000 0");
        // An empty check time is stored as 0, so it gives the same line as the next case.
        QTest::newRow("check time empty") << 6 << QString() << accepted << QStringLiteral("D 2/5 名称 123 1 8 0 0");
        QTest::newRow("check time 0") << 6 << QStringLiteral("0") << accepted
                                      << QStringLiteral("D 2/5 名称 123 1 8 0 0");
        // A negative number is refused while the cell is read, with the field named. 5001 passes
        // that step and is stopped by the check of the record, so its message has no field name.
        QTest::newRow("check time -60") << 6 << QStringLiteral("-60")
                                        << QStringLiteral("设备表 第2行 在线检测时间：-60 不在 0～5000 之内")
                                        << QString();
        QTest::newRow("check time 5001") << 6 << QStringLiteral("5001")
                                         << QStringLiteral("设备表 第2行：恢复时间的范围为[0-5000]，请重新输入")
                                         << QString();
        // The number is far beyond what an integer can hold. It has to be refused as too large,
        // like 5001, and must not wrap round into the range.
        QTest::newRow("check time 100 digits")
            << 6 << QString(100, u'9') << QStringLiteral("设备表 第2行：恢复时间的范围为[0-5000]，请重新输入")
            << QString();
        QTest::newRow("outputs 1") << 5 << QStringLiteral("1") << accepted << QStringLiteral("D 2/5 名称 123 1 1 0 0");
        QTest::newRow("outputs 64") << 5 << QStringLiteral("64") << accepted
                                    << QStringLiteral("D 2/5 名称 123 1 64 0 0");
        // 0 and -1 are both out of range but fail at different steps, so their messages differ:
        // the record check reports 0, the reading of the cell reports -1.
        QTest::newRow("outputs 0") << 5 << QStringLiteral("0")
                                   << QStringLiteral("设备表 第2行：输出个数范围为[1-64]，请重新输入") << QString();
        QTest::newRow("outputs -1") << 5 << QStringLiteral("-1")
                                    << QStringLiteral("设备表 第2行 输出个数：-1 不在 1～64 之内") << QString();
        // Neither rounded to 9 nor cut to 8. The next case holds the same for digits followed by
        // letters: the leading 8 alone is not accepted.
        QTest::newRow("outputs 8.9") << 5 << QStringLiteral("8.9")
                                     << QStringLiteral("设备表 第2行 输出个数：8.9 不是整数") << QString();
        QTest::newRow("outputs 8abc") << 5 << QStringLiteral("8abc")
                                      << QStringLiteral("设备表 第2行 输出个数：8abc 不是整数") << QString();
        QTest::newRow("password 123456") << 4 << QStringLiteral("123456") << accepted
                                         << QStringLiteral("D 2/5 名称 123456 1 8 0 0");
        // A password is a text of digits, so its leading zeros are stored. Six digits are the
        // most, and a sign is not a digit.
        QTest::newRow("password 0007") << 4 << QStringLiteral("0007") << accepted
                                       << QStringLiteral("D 2/5 名称 0007 1 8 0 0");
        QTest::newRow("password 1234567") << 4 << QStringLiteral("1234567")
                                          << QStringLiteral("设备表 第2行 设备密码：1234567 超过 6 位") << QString();
        QTest::newRow("password abc") << 4 << QStringLiteral("abc")
                                      << QStringLiteral("设备表 第2行 设备密码：abc 只能是数字") << QString();
        QTest::newRow("password -12") << 4 << QStringLiteral("-12")
                                      << QStringLiteral("设备表 第2行 设备密码：-12 只能是数字") << QString();
        // A Chinese character counts as two bytes, so eight of them make exactly 16. In UTF-8 they
        // would be 24, which shows that the limit is not measured in that encoding. One more
        // letter makes 17 and is refused.
        QTest::newRow("name 16 bytes") << 3 << QStringLiteral("一二三四五六七八") << accepted
                                       << QStringLiteral("D 2/5 一二三四五六七八 123 1 8 0 0");
        QTest::newRow("name 17 bytes") << 3 << QStringLiteral("一二三四五六七八A")
                                       << QStringLiteral("设备表 第2行 设备名称：一二三四五六七八A 超过 16 个字节")
                                       << QString();
        // The message quotes the first 40 characters and an ellipsis, so a very long cell cannot
        // flood it.
        QTest::newRow("name 1000 characters")
            << 3 << QString(1000, u'x')
            << QStringLiteral("设备表 第2行 设备名称：") + QString(40, u'x') + QStringLiteral("… 超过 16 个字节")
            << QString();
        // Control characters are shown as an escape, \x00 here and \x09 for the tab, so the
        // message itself stays readable.
        QTest::newRow("name with NUL") << 3 << QStringLiteral("A") + QChar(0) + QStringLiteral("B")
                                       << QStringLiteral("设备表 第2行 设备名称：A\\x00B 含有控制字符") << QString();
        QTest::newRow("name with tab") << 3 << QStringLiteral("A\tB")
                                       << QStringLiteral("设备表 第2行 设备名称：A\\x09B 含有控制字符") << QString();
        // 0 is a valid device number and so is 127, although zones and linkages count from 1.
        QTest::newRow("number 0") << 1 << QStringLiteral("0") << accepted << QStringLiteral("D 2/0 名称 123 1 8 0 0");
        QTest::newRow("number 127") << 1 << QStringLiteral("127") << accepted
                                    << QStringLiteral("D 2/127 名称 123 1 8 0 0");
        QTest::newRow("number -1") << 1 << QStringLiteral("-1")
                                   << QStringLiteral("设备表 第2行 设备编号：-1 不在 0～127 之内") << QString();
        QTest::newRow("number 5.5") << 1 << QStringLiteral("5.5")
                                    << QStringLiteral("设备表 第2行 设备编号：5.5 不是整数") << QString();
        QTest::newRow("communicator 0") << 0 << QStringLiteral("0")
                                        << QStringLiteral("设备表 第2行 通讯机：0 不在 1～3 之内") << QString();
        // The sheet's communicator 1 is stored as 0, hence "0/5" in the dump.
        QTest::newRow("communicator 1") << 0 << QStringLiteral("1") << accepted
                                        << QStringLiteral("D 0/5 名称 123 1 8 0 0");
        QTest::newRow("communicator 4") << 0 << QStringLiteral("4")
                                        << QStringLiteral("设备表 第2行 通讯机：4 不在 1～3 之内") << QString();
        QTest::newRow("number 128") << 1 << QStringLiteral("128")
                                    << QStringLiteral("设备表 第2行 设备编号：128 不在 0～127 之内") << QString();
        // The bare code is enough, without colon and name. 0 and 7 are the first and last codes,
        // and 8 is answered with the list of choices.
        QTest::newRow("type by code 0") << 2 << QStringLiteral("0") << accepted
                                        << QStringLiteral("D 2/5 名称 123 0 8 0 0");
        QTest::newRow("type by code 7") << 2 << QStringLiteral("7") << accepted
                                        << QStringLiteral("D 2/5 名称 123 7 8 0 0");
        QTest::newRow("type by code 8") << 2 << QStringLiteral("8")
                                        << QStringLiteral("设备表 第2行 设备类型：8 "
                                                          "不是可选的值（0:禁止、1:模块、2:主机、3:液晶主机、4:继电器-"
                                                          "8、5:继电器-32、6:指示灯－64、7:语音设备）")
                                        << QString();
    }

    void everyValueIsHeldToTheEditorsRules()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        CWorkFolder folder;
        MakeEmptyDatabase();
        const QString path = folder.File(QStringLiteral("one.csv"));
        // A row that is correct as it stands: communicator 3, device 5, a module with eight
        // outputs. Changing a single cell makes sure that a refusal comes from that cell.
        QStringList row{QStringLiteral("3"),
                        QStringLiteral("5"),
                        QStringLiteral("1:模块"),
                        QStringLiteral("名称"),
                        QStringLiteral("123"),
                        QStringLiteral("8"),
                        {}};
        row[column] = value;
        WriteTextTable(path, QStringLiteral("设备表"), {DeviceHeader, row});
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, false);
        // One comparison serves both outcomes: the summary for a value that is taken, or the
        // refusal and no other line.
        QCOMPARE(imported.Texts().join(u'\n'),
                 refusal.isEmpty() ? QStringLiteral("已导入：设备 1 个，防区 0 个，防区联动 0 个，蜂鸣器联动 0 个")
                                   : refusal);
        // A refused row must leave the database without any device, an accepted one with exactly
        // the expected line.
        QCOMPARE(DatabaseDump(), stored.isEmpty() ? QStringList() : QStringList{stored});
    }

    // A workbook's number cell counts by its value: 8.0 is 8, 8.9 is no whole number.
    void aNumberCellIsAWholeNumberOrRefused_data()
    {
        QTest::addColumn<double>("outputs");
        QTest::addColumn<QString>("result");
        QTest::newRow("8.0") << 8.0 << QStringLiteral("已导入：设备 1 个，防区 0 个，防区联动 0 个，蜂鸣器联动 0 个");
        QTest::newRow("8.9") << 8.9 << QStringLiteral("设备表 第2行 输出个数：8.9 不是整数");
    }

    void aNumberCellIsAWholeNumberOrRefused()
    {
        QFETCH(double, outputs);
        QFETCH(QString, result);
        CWorkFolder folder;
        MakeEmptyDatabase();
        // An .xls file, because the cell has to arrive as a number; from a CSV file it would be a
        // text.
        const QString path = folder.File(QStringLiteral("numbers.xls"));
        kalvo::Workbook book;
        // The password is a number cell as well, and 12 is taken as the digits "12" without a
        // decimal point. The empty sheets for zones and linkages are not needed when adding.
        book.sheets << kalvo::Worksheet{QStringLiteral("设备表"),
                                        {TextRow(DeviceHeader),
                                         {Number(1), Number(4), Text(QStringLiteral("1:模块")),
                                          Text(QStringLiteral("甲")), Number(12), Number(outputs), Number(0)}}};
        QVERIFY(ExchangeFile::Write(path, book));
        CConfigStore store;
        QCOMPARE(InstallationSheets::Import(store, path, false).Texts().join(u'\n'), result);
        // Comparing a double for equality is fine here, since 8.0 comes straight from the data row
        // and is exactly representable.
        QCOMPARE(Dump(store), outputs == 8.0 ? QStringList{QStringLiteral("D 0/4 甲 12 1 8 0 0")} : QStringList());
    }

    void theShowFlagIsYesOrNo_data()
    {
        QTest::addColumn<kalvo::WorkbookCell>("cell");
        // -1 marks a cell that must be refused; 0 and 1 are the values expected in the database.
        QTest::addColumn<int>("canShow");
        kalvo::WorkbookCell trueCell;
        trueCell.kind = kalvo::WorkbookCell::Kind::Boolean;
        trueCell.code = 1;
        QTest::newRow("是") << Text(QStringLiteral("是")) << 1;
        QTest::newRow("否") << Text(QStringLiteral("否")) << 0;
        QTest::newRow("1") << Text(QStringLiteral("1")) << 1;
        QTest::newRow("number 0") << Number(0) << 0;
        // The words are taken in capitals here and in small letters in the next case, and a real
        // boolean cell works like the word.
        QTest::newRow("TRUE") << Text(QStringLiteral("TRUE")) << 1;
        QTest::newRow("false") << Text(QStringLiteral("false")) << 0;
        QTest::newRow("boolean cell") << trueCell << 1;
        QTest::newRow("Y") << Text(QStringLiteral("Y")) << -1;
        QTest::newRow("2") << Text(QStringLiteral("2")) << -1;
    }

    void theShowFlagIsYesOrNo()
    {
        QFETCH(kalvo::WorkbookCell, cell);
        QFETCH(int, canShow);
        CWorkFolder folder;
        MakeEmptyDatabase();
        const QString path = folder.File(QStringLiteral("flags.xls"));
        // A workbook keeps the kind of the cell, so the number 0 and the boolean reach the import
        // as such and not as texts.
        QVERIFY(ExchangeFile::Write(path, BuzzerBook(cell)));
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, false);
        if (canShow < 0) {
            QCOMPARE(imported.Texts(),
                     QStringList{QStringLiteral("蜂鸣器联动表 第2行 是否可显示：%1 不是 是/否、1/0 或 TRUE/FALSE")
                                     .arg(cell.toText())});
            // The two devices of the book were correct, but they are not stored when the linkage
            // is refused.
            QCOMPARE(DatabaseRows(QStringLiteral("tb_Ter")), 0);
            return;
        }
        QVERIFY2(imported, qPrintable(imported.Texts().join(u'\n')));
        // The book has one buzzer linkage, so one row with the expected flag means that the flag
        // was stored correctly.
        QCOMPARE(RowsWhere(QStringLiteral("tb_LinkFeng"), QStringLiteral("CanShow=%1").arg(canShow)), 1);
    }

    // The editor offers only display devices as buzzer targets.
    void aBuzzerLinkageToADeviceThatCannotShowIsRefused()
    {
        CWorkFolder folder;
        MakeEmptyDatabase();
        const QString path = folder.File(QStringLiteral("target.xls"));
        kalvo::Workbook book = BuzzerBook(Text(QStringLiteral("是")));
        // Sheet 1 is the buzzer sheet, row 1 its first row after the header and cell 3 the target.
        // Device 1 has type 2, so the target exists but is of the wrong type.
        book.sheets[1].rows[1][3] = Text(QStringLiteral("1:主机"));
        QVERIFY(ExchangeFile::Write(path, book));
        CConfigStore store;
        QCOMPARE(InstallationSheets::Import(store, path, false).Texts(),
                 QStringList{QStringLiteral(
                     "蜂鸣器联动表 第2行 被联动设备：1:主机 不是可被联动的设备（设备类型须为 3:液晶主机）")});
    }

    // A refused device or zone row is named once for the rows that name it, not once per row.
    void anErrorOtherRowsFollowFromIsOneLine()
    {
        CWorkFolder folder;
        MakeEmptyDatabase();
        const QString path = folder.File(QStringLiteral("site.csv"));
        // The helpers below fix the values that do not matter, so the rows show just the numbers
        // and names that decide the result.
        const auto device = [](const QString& number, const QString& name) {
            return QStringList{QStringLiteral("1"), number, QStringLiteral("1"), name, QStringLiteral("1"),
                               QStringLiteral("8"), {}};
        };
        const auto zone = [](const QString& device, const QString& number, const QString& name) {
            return QStringList{QStringLiteral("1"), device, number, name, QStringLiteral("立即"), QStringLiteral("0")};
        };
        const auto link = [](const QString& device, const QString& zone, const QString& number, const QString& target) {
            return QStringList{QStringLiteral("1"),
                               device,
                               zone,
                               number,
                               QStringLiteral("1"),
                               target,
                               QStringLiteral("1"),
                               QStringLiteral("1"),
                               QStringLiteral("0")};
        };
        // Device 5, in row 2, has no name and is refused; device 6, in row 3, is correct. What
        // follows depends on these two.
        WriteTextTable(
            path, QStringLiteral("设备表"),
            {DeviceHeader, device(QStringLiteral("5"), {}), device(QStringLiteral("6"), QStringLiteral("好"))});
        // Rows 2 and 3 belong to the refused device 5. Row 4 has a fault of its own, an empty
        // name, on the correct device 6, and row 5 is fine.
        WriteTextTable(path, QStringLiteral("防区表"),
                       {ZoneHeader, zone(QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("甲")),
                        zone(QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("乙")),
                        zone(QStringLiteral("6"), QStringLiteral("1"), {}),
                        zone(QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("丙"))});
        // Rows 2 to 5 have a correct zone but the refused device 5 as target. Row 6 starts from
        // the refused zone 1 of device 6, and row 7 from device 5 itself.
        WriteTextTable(path, QStringLiteral("防区联动表"),
                       {LinkHeader,
                        link(QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("5:")),
                        link(QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("5:")),
                        link(QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")),
                        link(QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5:")),
                        link(QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("6:好")),
                        link(QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("6:好"))});
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, false);
        // Rows 2 to 5 and 7 share one line although device 5 is the target in some and the source
        // in the other: what counts is the row where the fault lies. Row 6 leads to another fault
        // and gets its own line.
        QCOMPARE(imported.Texts(),
                 (QStringList{QStringLiteral("设备表 第2行：设备名称不能为空"),
                              QStringLiteral("防区表 第2、3行引用的设备有误，见设备表第2行"),
                              QStringLiteral("防区表 第4行：防区名称不能为空"),
                              QStringLiteral("防区联动表 第2、3、4、5、7行引用的设备有误，见设备表第2行"),
                              QStringLiteral("防区联动表 第6行引用的防区有误，见防区表第4行")}));
        QCOMPARE(DatabaseRows(QStringLiteral("tb_Ter")), 0);
    }

    void replaceNeedsAllFourSheets_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("missing");
        // For a workbook the message names the absent sheets, for a CSV set the absent files, as
        // that is what a person has to look for.
        QTest::newRow("workbook") << QStringLiteral("two.xls") << QStringLiteral("防区联动表、蜂鸣器联动表");
        QTest::newRow("csv set") << QStringLiteral("two.csv")
                                 << QStringLiteral("two_防区联动表.csv、two_蜂鸣器联动表.csv");
    }

    void replaceNeedsAllFourSheets()
    {
        QFETCH(QString, file);
        QFETCH(QString, missing);
        CWorkFolder folder;
        CConfigStore existing;
        BuildSample(existing);
        MakeDatabase(existing);
        const QString path = folder.File(file);
        kalvo::Workbook book;
        // Two sheets with nothing but their headers. Taken as a complete installation they would
        // empty the database, which is why a replace insists on all four.
        book.sheets << kalvo::Worksheet{QStringLiteral("设备表"), {TextRow(DeviceHeader)}}
                    << kalvo::Worksheet{QStringLiteral("防区表"), {TextRow(ZoneHeader)}};
        QVERIFY(ExchangeFile::Write(path, book));
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, true);
        QVERIFY(!imported);
        QCOMPARE(imported.Texts(),
                 QStringList{QStringLiteral("替换导入需要全部四张表，%1 缺少：%2，没有导入").arg(path, missing)});
        QCOMPARE(DatabaseDump(), Dump(existing));
        // The refusal comes before the backup step, so a replace that cannot start leaves no copy
        // behind.
        QVERIFY(BackupCopies().isEmpty());
        // Without replace the sheets that are there are added.
        QVERIFY(InstallationSheets::Import(store, path, false));
    }

    // A file the readers refuse is an error with the reader's words, never an empty installation.
    void anUnreadableFileChangesNothing_data()
    {
        // Replacing matters most here: if an unreadable file counted as one without rows, the
        // import would delete the installation.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("replace");
        QTest::newRow("damaged xls, replace") << QStringLiteral("bad.xls") << true;
        QTest::newRow("damaged xls, add") << QStringLiteral("bad.xls") << false;
        QTest::newRow("damaged xlsx, replace") << QStringLiteral("bad.xlsx") << true;
        QTest::newRow("folder, replace") << QStringLiteral("folder.xls") << true;
        QTest::newRow("missing, replace") << QStringLiteral("none.xls") << true;
    }

    void anUnreadableFileChangesNothing()
    {
        QFETCH(QString, file);
        QFETCH(bool, replace);
        CWorkFolder folder;
        CConfigStore existing;
        BuildSample(existing);
        MakeDatabase(existing);
        const QString path = folder.File(file);
        // The path has the extension of a workbook but is a folder. For the name none.xls nothing
        // is created at all.
        if (file.startsWith(QStringLiteral("folder")))
            QVERIFY(QDir().mkpath(path));
        if (file.startsWith(QStringLiteral("bad"))) {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // The length is given because the bytes are not a text: 8 and 4 make 12, followed by
            // 600 filler bytes. Both extensions get the same content, which neither reader can
            // take.
            damaged.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1PK\x03\x04", 12) + QByteArray(600, '\x7F'));
        }
        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, replace);
        QVERIFY(!imported);
        // The message has to name the file, so a person knows which one was refused.
        QVERIFY2(imported.Texts().join(u'\n').contains(path), qPrintable(imported.Texts().join(u'\n')));
        QCOMPARE(DatabaseDump(), Dump(existing));
        QVERIFY(BackupCopies().isEmpty());
    }

    void replaceCopiesTheDatabaseFirstAndKeepsTheLastTwenty()
    {
        QTemporaryDir sheets;
        const QString path = ExportedSample(sheets, QStringLiteral("site.xlsx"));
        QVERIFY(!path.isEmpty());
        CConfigStore sample;
        BuildSample(sample);

        CWorkFolder folder;
        CConfigStore old;
        AddDevice(old, 1, 9, {QStringLiteral("旧设备"), 1, QStringLiteral("1"), 8, 0});
        MakeDatabase(old);
        QVERIFY(QDir().mkpath(QStringLiteral("DB/backup")));
        // Makes 25 copies whose names end in 000000 to 000024. The number is padded to two digits
        // so that the names have the form the backup uses and sort by age.
        for (int i = 0; i < 25; ++i)
            QVERIFY(kalvo::replaceRegularFile(
                        QStringLiteral("DB/backup/VeVovoro-20200101-0000%1.rev").arg(i, 2, 10, QLatin1Char('0')), "old")
                    == kalvo::FileError::None);
        // A file in the same folder whose name does not fit the pattern. Clearing out old copies
        // must not touch it.
        QVERIFY(kalvo::replaceRegularFile(QStringLiteral("DB/backup/notes.txt"), "mine") == kalvo::FileError::None);

        CConfigStore store;
        const CResult imported = InstallationSheets::Import(store, path, true);
        QVERIFY2(imported, qPrintable(imported.Texts().join(u'\n')));
        const QStringList copies = BackupCopies();
        // With the new copy there are 26, so the six oldest, 000000 to 000005, have to go and
        // 000006 becomes the first.
        QCOMPARE(copies.size(), DatabaseBackup::KeptCopies);
        QCOMPARE(copies.first(), QStringLiteral("VeVovoro-20200101-000006.rev"));
        // The planted names carry an earlier time, so the copy just made sorts last.
        const QString made = copies.last();
        QVERIFY2(QRegularExpression(QStringLiteral("^VeVovoro-\\d{8}-\\d{6}\\.rev$")).match(made).hasMatch(),
                 qPrintable(made));
        QVERIFY(QFile::exists(QStringLiteral("DB/backup/notes.txt")));
        QCOMPARE(imported.Texts().first(), QStringLiteral("导入前的数据库已备份到 ")
                                               + CConfigDatabase::DisplayPath(QStringLiteral("./DB/backup/") + made));
        CDbConnection connection;
        // The copy is opened as a database of its own. It has to hold the old device and no other,
        // which shows that it was taken before the replacement and is complete enough to be used.
        QVERIFY(CConfigDatabase::Connect(connection, QStringLiteral("DB/backup/") + made));
        QSqlQuery names(connection.Database());
        QVERIFY(names.exec(QStringLiteral("SELECT TerName FROM tb_Ter")) && names.next());
        QCOMPARE(names.value(0).toString(), QStringLiteral("旧设备"));
        QVERIFY(!names.next());
        QCOMPARE(DatabaseDump(), Dump(sample));
    }

    // Rows the load never reads (display linkages, a fourth communicator's devices, zones and linkages of
    // missing devices) stay when sheets are added.
    void addingChangesNoRowItDidNotRead()
    {
        CWorkFolder folder;
        CConfigStore existing;
        DeviceRecord& host = AddDevice(existing, 0, 1, {QStringLiteral("主机"), 2, QStringLiteral("1"), 8, 0});
        DeviceRecord& lcd = AddDevice(existing, 0, 2, {QStringLiteral("液晶"), 3, QStringLiteral("1"), 8, 0});
        CConfigStore::AppendDisplayLink(host, DisplayLinkRecord{&lcd});
        MakeDatabase(existing);
        {
            // The block closes this connection before the import opens its own.
            CDbConnection connection;
            QVERIFY(CConfigDatabase::Connect(connection));
            // Communicators count from 0 in the database, so 3 is the fourth one.
            QVERIFY(CConfigDatabase::Execute(connection,
                                             QStringLiteral("INSERT INTO tb_Ter VALUES(3,4,'四号机',1,8,0,'1')")));
            // No device 50 exists, so this zone belongs to nothing, and the linkage after it has a
            // target that cannot be found.
            QVERIFY(
                CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Zone VALUES(1,50,1,0,'孤儿',1)")));
            QVERIFY(
                CConfigDatabase::Execute(connection, QStringLiteral("INSERT INTO tb_Link VALUES(0,1,1,1,1,50,1,1,0)")));
        }
        const QString path = folder.File(QStringLiteral("add.csv"));
        WriteTextTable(path, QStringLiteral("设备表"),
                       {DeviceHeader,
                        {QStringLiteral("1"),
                         QStringLiteral("3"),
                         QStringLiteral("1"),
                         QStringLiteral("新"),
                         QStringLiteral("1"),
                         QStringLiteral("8"),
                         {}}});
        CConfigStore store;
        // The store is empty when it is handed over and has not been loaded. The import reads the
        // existing installation itself, as the dump at the end shows.
        QVERIFY(InstallationSheets::Import(store, path, false));
        QCOMPARE(DatabaseRows(QStringLiteral("tb_LinkShow")), 1);
        QCOMPARE(RowsWhere(QStringLiteral("tb_Ter"), QStringLiteral("CommID=3")), 1);
        QCOMPARE(RowsWhere(QStringLiteral("tb_Zone"), QStringLiteral("TerID=50")), 1);
        QCOMPARE(RowsWhere(QStringLiteral("tb_Link"), QStringLiteral("LinkTerID=50")), 1);
        // The two devices from the start, the one on the fourth communicator and the imported one.
        QCOMPARE(DatabaseRows(QStringLiteral("tb_Ter")), 4);
        // Three lines for three devices: the one on the fourth communicator stays in the database
        // but does not reach the store.
        QCOMPARE(Dump(store).size(), 3);
    }

    // The database refuses one linkage part-way through the write: not a row of the import remains, and
    // the store and the database are as they were.
    void aRefusedStatementLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("file");
        for (const QString& file :
             {QStringLiteral("site.xls"), QStringLiteral("site.xlsx"), QStringLiteral("site.csv")}) {
            // Six rows in all, each file kind once with replace and once without, since the two
            // ways change different rows before the refusal.
            QTest::addRow("replace from %s", qPrintable(file)) << true << file;
            QTest::addRow("add from %s", qPrintable(file)) << false << file;
        }
    }

    void aRefusedStatementLeavesTheDatabaseAsItWas()
    {
        QFETCH(bool, replace);
        QFETCH(QString, file);
        QTemporaryDir sheets;
        const QString path = ExportedSample(sheets, file);
        QVERIFY(!path.isEmpty());

        CWorkFolder folder;
        CConfigStore old;
        DeviceRecord& oldDevice = AddDevice(old, 1, 9, {QStringLiteral("旧设备"), 3, QStringLiteral("1"), 8, 0});
        // The display linkage points back to its own device. It is not part of any sheet, so its
        // row count tells whether a failed replace really brought everything back.
        CConfigStore::AppendDisplayLink(oldDevice, DisplayLinkRecord{&oldDevice});
        MakeDatabase(old);
        {
            CDbConnection connection;
            QVERIFY(CConfigDatabase::Connect(connection));
            // Fires on linkage 8 of the sample's first zone, when devices, zones and linkage 1 may
            // already be written. ABORT undoes just the refused statement, so the earlier rows go
            // only if the import rolls back its whole transaction.
            QVERIFY(CConfigDatabase::Execute(
                connection, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tb_Link "
                                           "WHEN NEW.LinkID=8 BEGIN SELECT RAISE(ABORT,'联动被拒绝'); END")));
        }
        CConfigStore store;
        CConfigDatabase(store).LoadAll();
        // Taken from the loaded store, so the same lines serve as the expectation for the store
        // and for the database.
        const QStringList before = Dump(store);
        const CResult imported = InstallationSheets::Import(store, path, replace);
        QVERIFY(!imported);
        QVERIFY2(imported.Texts().join(u'\n').contains(QStringLiteral("联动被拒绝")),
                 qPrintable(imported.Texts().join(u'\n')));
        QCOMPARE(Dump(store), before);
        QCOMPARE(DatabaseDump(), before);
        // The dump shows display linkages as a number per device; this count looks at the table
        // itself.
        QCOMPARE(DatabaseRows(QStringLiteral("tb_LinkShow")), 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestInstallationSheets)
#include "test_installation_sheets.moc"
