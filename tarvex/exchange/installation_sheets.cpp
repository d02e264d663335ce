/*
 * Turns an installation into a book of four sheets and back. Export walks the store once and hands
 * the book to ExchangeFile. Import reads the sheets, checks and adds their rows in a separate
 * store, writes the new records to the database in one transaction and only then moves the result
 * into the caller's store, so a refused row or a failed write leaves that store as it was.
 * Devices, zones, linkages and buzzer linkages are checked in this order, because later rows look
 * up records that earlier ones added.
 */
#include "exchange/installation_sheets.h"

#include "editors/buzzer_link_edit.h"
#include "editors/device_edit.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"
#include "exchange/database_backup.h"
#include "exchange/exchange_file.h"
#include "exchange/installation_rows.h"
#include "exchange/sheet_cells.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

using kalvo::WorkbookCell;

namespace InstallationSheets {

namespace {

// These names serve as sheet names, as parts of CSV file names and as keys for refused rows, so a
// changed name no longer matches files already written.
const QString DeviceTable = QStringLiteral("设备表");
const QString ZoneTable = QStringLiteral("防区表");
const QString LinkTable = QStringLiteral("防区联动表");
const QString BuzzerTable = QStringLiteral("蜂鸣器联动表");

// The files' keys: the field names of the header rows and the texts of the type cells. They are the
// format of every file written so far, so they stay as they are whatever the editors come to show; they
// read as the editors' captions did when the format was set. The field names give where a row belongs
// first, then the fields of its editor; the enums below name their positions.
const QStringList DeviceFields{
    QStringLiteral("通讯机"),   QStringLiteral("设备编号"), QStringLiteral("设备类型"),    QStringLiteral("设备名称"),
    QStringLiteral("设备密码"), QStringLiteral("输出个数"), QStringLiteral("在线检测时间"),
};
const QStringList ZoneFields{
    QStringLiteral("通讯机"), QStringLiteral("设备编号"), QStringLiteral("编号"),
    QStringLiteral("名称"),   QStringLiteral("类型"),     QStringLiteral("语音"),
};
const QStringList LinkFields{
    QStringLiteral("通讯机"),   QStringLiteral("设备编号"), QStringLiteral("防区编号"),
    QStringLiteral("联动编号"), QStringLiteral("通讯机号"), QStringLiteral("联动设备"),
    QStringLiteral("输出点"),   QStringLiteral("联动类型"), QStringLiteral("恢复时间"),
};
const QStringList BuzzerFields{
    QStringLiteral("通讯机"),       QStringLiteral("设备编号"),     QStringLiteral("被联动通讯机"),
    QStringLiteral("被联动设备"),   QStringLiteral("蜂鸣器响时间"), QStringLiteral("是否可显示"),
};

// The position in each of these lists is the number stored in the record: type 2 is exported as
// "2:主机" and read back as 2. Entries may be added at the end but not moved.
const QStringList DeviceTypeKeys{
    QStringLiteral("0:禁止"),       QStringLiteral("1:模块"),     QStringLiteral("2:主机"),
    QStringLiteral("3:液晶主机"),   QStringLiteral("4:继电器-8"), QStringLiteral("5:继电器-32"),
    QStringLiteral("6:指示灯－64"), QStringLiteral("7:语音设备"),
};
// These texts carry no type number, so only the position ties them to ZoneType; "24小时" stands for
// 2.
const QStringList ZoneTypeKeys{
    QStringLiteral("屏蔽"), QStringLiteral("立即"),     QStringLiteral("24小时"), QStringLiteral("火警"),
    QStringLiteral("求助"), QStringLiteral("发布警情"), QStringLiteral("延时"),
};
const QStringList VoiceModeKeys{
    QStringLiteral("0:禁止"),     QStringLiteral("1:播放一次"),    QStringLiteral("2:组合播放"),
    QStringLiteral("3:循环播放"), QStringLiteral("4组合循环播放"),
};
const QStringList LinkTypeKeys{
    QStringLiteral("0:禁止联动"),        QStringLiteral("1:报警合"),          QStringLiteral("2:报警合,布防断开"),
    QStringLiteral("3:报警合,撤防断开"), QStringLiteral("4:布防合,撤防断开"), QStringLiteral("5:触发合"),
    QStringLiteral("6:触发断开"),        QStringLiteral("7:触发取反"),
};
// A device as a linkage's target cell names it: "TerID:TerName".
QString DeviceKey(const DeviceRecord& device)
{
    return QStringLiteral("%1:%2").arg(device.TerID).arg(device.TerName);
}

// Each enum follows its field list entry by entry, and AddRows writes its cells in the same order;
// DeviceName is 3, as "设备名称" is in DeviceFields. A new field has to be put in all three places.
enum DeviceField { DeviceComm, DeviceNumber, DeviceType, DeviceName, DevicePassword, DeviceOutputs, DeviceCheckTime };
enum ZoneField { ZoneComm, ZoneDevice, ZoneNumber, ZoneName, ZoneType, ZoneSound };
enum LinkField {
    LinkComm,
    LinkDevice,
    LinkZone,
    LinkNumber,
    LinkTargetComm,
    LinkTarget,
    LinkOutputPos,
    LinkType,
    LinkResetTime
};
enum BuzzerField { BuzzerComm, BuzzerDevice, BuzzerTargetComm, BuzzerTarget, BuzzerBeepTime, BuzzerCanShow };

// Communicators are shown and written as 1 to 3.
constexpr EditLimits::Range Communicators{1, CConfigStore::CommunicatorCount};

CResult CheckPath(const QString& path)
{
    if (ExchangeFile::FormatOf(path))
        return {};
    return CResult::Failure(QStringLiteral("文件必须以 .xls、.xlsx 或 .csv 结尾：") + path);
}

QString CountsText(const QString& what, const std::array<qsizetype, 4>& counts)
{
    return QStringLiteral("%1：设备 %2 个，防区 %3 个，防区联动 %4 个，蜂鸣器联动 %5 个")
        .arg(what)
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(counts[3]);
}

// ---- Export ----

WorkbookCell TextCell(const QString& text)
{
    WorkbookCell cell;
    cell.kind = WorkbookCell::Kind::Text;
    cell.text = text;
    return cell;
}

WorkbookCell NumberCell(int number)
{
    return WorkbookCell::fromNumber(number);
}

// CommID counts from 0 and the sheet from 1, so communicator 0 is written as 1. Without a target
// this cell and the next stay empty, which the import reads as no target.
WorkbookCell TargetCommCell(const DeviceRecord* target)
{
    return target ? NumberCell(target->CommID() + 1) : WorkbookCell();
}

WorkbookCell TargetCell(const DeviceRecord* target)
{
    return target ? TextCell(DeviceKey(*target)) : WorkbookCell();
}

// The header is always row 0; Export subtracts it when counting, and the import finds its columns
// by it.
kalvo::Worksheet SheetWithHeader(const QString& name, const QStringList& fields)
{
    kalvo::Worksheet sheet{name, {}};
    QList<WorkbookCell> header;
    for (const QString& field : fields)
        header << TextCell(field);
    sheet.rows << header;
    return sheet;
}

void AddRows(kalvo::Workbook& book, const DeviceRecord& d)
{
    // Repeated on every zone and linkage row, since a sheet has no nesting and the import finds
    // the owner again by these two numbers.
    const QList<WorkbookCell> owner{NumberCell(d.CommID() + 1), NumberCell(d.TerID)};
    // A type outside the key list gives an empty cell, as value() returns an empty string there.
    book.sheets[0].rows << owner
                               + QList<WorkbookCell>{TextCell(DeviceTypeKeys.value(d.TerType)), TextCell(d.TerName),
                                                     TextCell(d.TerPsw), NumberCell(d.OutputNum),
                                                     NumberCell(d.CheckTime)};
    for (const auto& z : d.zones) {
        book.sheets[1].rows << owner
                                   + QList<WorkbookCell>{NumberCell(z->ZoneID), TextCell(z->ZoneName),
                                                         TextCell(ZoneTypeKeys.value(z->ZoneType)),
                                                         TextCell(VoiceModeKeys.value(z->Sound))};
        for (const auto& l : z->linkages)
            book.sheets[2].rows << owner
                                       + QList<WorkbookCell>{
                                           NumberCell(z->ZoneID),     NumberCell(l->LinkID),
                                           TargetCommCell(l->target), TargetCell(l->target),
                                           NumberCell(l->OutputPos),  TextCell(LinkTypeKeys.value(l->LinkType)),
                                           NumberCell(l->ResetTime)};
    }
    for (const auto& b : d.buzzerLinks)
        book.sheets[3].rows << owner
                                   + QList<WorkbookCell>{TargetCommCell(b->target), TargetCell(b->target),
                                                         NumberCell(b->ResetTime),
                                                         TextCell(CSheetRow::FlagText(b->CanShow != 0))};
}

kalvo::Workbook BookOf(const CConfigStore& store)
{
    kalvo::Workbook book;
    // AddRows and Export address these sheets by index 0 to 3, so their order must not change.
    book.sheets << SheetWithHeader(DeviceTable, DeviceFields) << SheetWithHeader(ZoneTable, ZoneFields)
                << SheetWithHeader(LinkTable, LinkFields) << SheetWithHeader(BuzzerTable, BuzzerFields);
    store.ForEachDevice([&](const DeviceRecord& d) { AddRows(book, d); });
    return book;
}

// ---- Import ----

// One sheet as read: the column of each of its fields (found by caption in its first row).
struct SheetColumns
{
    const kalvo::Worksheet* sheet = nullptr;
    QString name;
    QStringList fields;
    QList<int> columns;
};

// A row without cells counts as blank too, as all_of is true for an empty range.
bool IsBlankRow(const QList<WorkbookCell>& cells)
{
    return std::all_of(cells.begin(), cells.end(),
                       [](const WorkbookCell& c) { return c.toText().trimmed().isEmpty(); });
}

// The columns of the fields, or nothing (every missing field named) when a field has none.
bool FindColumns(SheetColumns& read, QStringList& errors)
{
    QStringList captions;
    if (!read.sheet->rows.isEmpty())
        for (const WorkbookCell& cell : read.sheet->rows.first())
            captions << cell.toText().trimmed();
    for (const QString& field : read.fields) {
        // Columns may stand in any order and extra ones are ignored: with captions "设备编号", "通讯机"
        // the first two device fields get columns 1 and 0. Of two equal captions the first is
        // used.
        read.columns << int(captions.indexOf(field));
        if (read.columns.back() < 0)
            errors << QStringLiteral("%1 缺少字段：%2").arg(read.name, field);
    }
    return !read.columns.contains(-1);
}

// The linkage editor takes its target as a place in the communicator's device list, not as a
// device number, so the third device there gives 2.
int PositionOf(const CConfigStore& store, const DeviceRecord* device)
{
    if (!device)
        return -1;
    const auto& devices = store.Communicator(device->CommID()).devices;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].get() == device)
            return int(i);
    return -1;
}

// Rows that fail only because a row they name was refused: one line for each refused row they name.
class CDependentRows
{
public:
    // Notes that the row of sheet names the refused row of another table; a new refused row takes its
    // place in errors now, so the lines stay in the order they were found.
    void Note(QStringList& errors, const QString& sheet, int row, const QString& refusedTable, int refusedRow)
    {
        // errors.size() is taken before the empty line is added, so it is that line's index: with
        // four errors so far, the line gets index 4. From then on errors may only grow, or Write
        // would fill the wrong line.
        auto [entry, added] = m_lines.try_emplace({sheet, refusedTable, refusedRow}, Line{errors.size(), {}});
        if (added)
            errors << QString();
        entry->second.rows << row;
    }

    void Write(QStringList& errors) const
    {
        // Fills the reserved lines, whose row lists are complete only after the last sheet has
        // run.
        for (const auto& [key, line] : m_lines) {
            const auto& [sheet, refusedTable, refusedRow] = key;
            errors[line.at] = QStringLiteral("%1 %2引用的%3有误，见%4第%5行")
                                  .arg(sheet, RowsText(line.rows),
                                       refusedTable == DeviceTable ? QStringLiteral("设备") : QStringLiteral("防区"),
                                       refusedTable)
                                  .arg(refusedRow);
        }
    }

private:
    struct Line
    {
        qsizetype at;
        QList<int> rows;
    };

    // Rows 3 to 9 give "第3、4、5、6、7行等 7 行": five are listed and the total covers all of them. Up to
    // five rows get no total.
    static QString RowsText(const QList<int>& rows)
    {
        constexpr int Listed = 5;
        QStringList numbers;
        for (const int row : rows.mid(0, Listed))
            numbers << QString::number(row);
        const QString listed = QStringLiteral("第%1行").arg(numbers.join(u'、'));
        return rows.size() > Listed ? listed + QStringLiteral("等 %1 行").arg(rows.size()) : listed;
    }

    // One line per sheet, refused table and refused row, so a thousand zones of one bad device
    // make a single line.
    std::map<std::tuple<QString, QString, int>, Line> m_lines;
};

// Holds every row of the sheets to the editors' rules against the installation in the store and adds
// the rows that pass, remembering which records are new.
class CImportRun
{
public:
    explicit CImportRun(CConfigStore& store) : m_store(store) {}

    // These four have to be called in this order: a zone looks up its device, a linkage its zone
    // and target, a buzzer linkage both its devices, among the records added so far.
    void Devices(const SheetColumns& sheet) { Run(sheet, &CImportRun::AddDevice); }
    void Zones(const SheetColumns& sheet) { Run(sheet, &CImportRun::AddZone); }
    void Links(const SheetColumns& sheet) { Run(sheet, &CImportRun::AddLink); }
    void Buzzers(const SheetColumns& sheet) { Run(sheet, &CImportRun::AddBuzzer); }

    QStringList& Errors() { return m_errors; }
    QStringList Finish()
    {
        m_dependents.Write(m_errors);
        return m_errors;
    }
    // Only what this import added is counted, not the records the store already held.
    std::array<qsizetype, 4> Counts() const
    {
        return {qsizetype(m_devices.size()), qsizetype(m_zones.size()), qsizetype(m_links.size()),
                qsizetype(m_buzzers.size())};
    }

    // The rows of the records this import added, on the caller's transaction.
    bool WriteNewRows(CInstallationRows& rows) const
    {
        // Owners are written before the rows that refer to them, the reverse of the order in which
        // DeleteAll empties the tables.
        for (const DeviceRecord* device : m_devices)
            if (!rows.InsertDevice(*device))
                return false;
        for (const ZoneRecord* zone : m_zones)
            if (!rows.InsertZone(*zone))
                return false;
        for (const LinkRecord* link : m_links)
            if (!rows.InsertLink(*link))
                return false;
        for (const auto& [source, link] : m_buzzers)
            if (!rows.InsertBuzzer(*source, *link))
                return false;
        return true;
    }

private:
    // A row step returns the message of the editor's first failing check; a row refused for a cell
    // holds its problem instead, and a row that names a refused row is noted as such.
    using RowStep = QString (CImportRun::*)(CSheetRow&);

    void Run(const SheetColumns& sheet, RowStep step)
    {
        const auto& rows = sheet.sheet->rows;
        // Row 0 is the header. Index 1 is reported as row 2, the number a spreadsheet shows.
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (IsBlankRow(rows[i]))
                continue;
            m_sheet = sheet.name;
            m_rowNumber = int(i) + 1;
            CSheetRow row(sheet.name, m_rowNumber, rows[i], sheet.columns, sheet.fields);
            // A problem in a cell goes before the editor's message. When both are empty the row
            // was either added or noted as dependent on a refused one.
            const QString problem = (this->*step)(row);
            if (row.HasProblem())
                m_errors << row.Problem();
            else if (!problem.isEmpty())
                m_errors << QStringLiteral("%1 第%2行：%3").arg(sheet.name).arg(m_rowNumber).arg(problem);
        }
    }

    // The device a row names by a communicator cell and a device cell. Null when there is none: the row
    // then holds its problem, or it names a refused device row (noted). For a linkage's target (not
    // required) empty cells give null with neither, for the editor to name.
    DeviceRecord* NamedDevice(CSheetRow& row, int commField, int deviceField, bool required)
    {
        const int comm = row.Choice(commField, Communicators);
        // An owner cell holds a bare number; a target cell holds the "TerID:TerName" text that
        // DeviceKey writes.
        const int number = required ? row.Choice(deviceField, EditLimits::DeviceNumber) : row.DeviceNumber(deviceField);
        // Choice gives a negative number for an empty cell without a problem, so a required field
        // has to be refused here.
        if (required && !row.HasProblem() && comm < 0)
            row.Refuse(commField, QStringLiteral("不能为空"));
        if (required && !row.HasProblem() && number < 0)
            row.Refuse(deviceField, QStringLiteral("不能为空"));
        if (row.HasProblem() || comm < 0 || number < 0)
            return nullptr;
        if (DeviceRecord* device = m_store.FindDevice(comm, number))
            return device;
        // A device missing because its own row was refused is a consequence, not a fresh error,
        // and goes to the dependents' shared line.
        if (const auto refused = m_refusedDevices.find({comm, number}); refused != m_refusedDevices.end())
            m_dependents.Note(m_errors, m_sheet, m_rowNumber, DeviceTable, refused->second);
        else
            row.Refuse(deviceField, QStringLiteral("找不到对应设备"));
        // Tells the caller this null from the one for empty target cells, which leaves the row to
        // the editor's check.
        m_namedRefused = true;
        return nullptr;
    }

    QString AddDevice(CSheetRow& row)
    {
        // Choice over a range gives the place in it, so the cell 1 becomes communicator 0.
        const int comm = row.Choice(DeviceComm, Communicators);
        const DeviceInput input{row.Choice(DeviceNumber, EditLimits::DeviceNumber),
                                row.Choice(DeviceType, DeviceTypeKeys),
                                row.Name(DeviceName, EditLimits::NameBytes),
                                row.Digits(DevicePassword, EditLimits::PasswordDigits),
                                row.BoxNumber(DeviceOutputs, EditLimits::OutputCount),
                                row.BoxNumber(DeviceCheckTime, EditLimits::CheckTime)};
        const CDeviceEdit edit(m_store, EditMode::Add, comm, nullptr);
        // The editor's check is run only on values that were read without a problem and with a
        // communicator chosen.
        QString problem = row.HasProblem() ? QString()
                          : comm < 0       ? QStringLiteral("请选择一个通讯机")
                                           : edit.Check(input);
        if (row.HasProblem() || !problem.isEmpty()) {
            // Only a number no device holds is remembered: when a duplicate is refused, later rows
            // still find the device that came first. For two refused rows with one number,
            // try_emplace keeps the earlier row.
            if (comm >= 0 && input.number >= 0 && !m_store.FindDevice(comm, input.number))
                m_refusedDevices.try_emplace({comm, input.number}, m_rowNumber);
            return problem;
        }
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = input.number;
        device->TerType = input.type;
        device->TerName = input.name;
        device->TerPsw = input.password;
        device->OutputNum = NumberOf(input.outputCount);
        // When the edit has no use for a check time, the cell's number is dropped and 0 stored.
        device->CheckTime = edit.UsesCheckTime() ? NumberOf(input.checkTime) : 0;
        m_devices.push_back(device.get());
        m_store.InsertDevice(comm, std::move(device));
        return {};
    }

    QString AddZone(CSheetRow& row)
    {
        m_namedRefused = false;
        const ZoneInput input{row.Choice(ZoneNumber, EditLimits::ZoneNumber), row.Choice(ZoneType, ZoneTypeKeys),
                              row.Choice(ZoneSound, VoiceModeKeys), row.Name(ZoneName, EditLimits::NameBytes)};
        // Null needs no message from here: the row holds its problem or the dependents have its
        // line.
        DeviceRecord* device = NamedDevice(row, ZoneComm, ZoneDevice, true);
        if (!device)
            return {};
        QString problem = CheckZoneRoom(*device);
        if (problem.isEmpty())
            problem = CZoneEdit(m_store, EditMode::Add, device, nullptr).Check(input);
        if (row.HasProblem() || !problem.isEmpty()) {
            // The sheet's zone 5 is read as 4 and kept as ZoneID 5, hence the + 1 wherever zones
            // are looked up, stored or remembered.
            if (input.number >= 0 && !CConfigStore::FindZone(*device, input.number + 1))
                m_refusedZones.try_emplace({device, input.number + 1}, m_rowNumber);
            return problem;
        }
        auto zone = std::make_unique<ZoneRecord>();
        zone->ZoneID = input.number + 1;
        zone->ZoneType = input.type;
        zone->Sound = input.sound;
        zone->ZoneName = input.name;
        m_zones.push_back(zone.get());
        CConfigStore::InsertZone(*device, std::move(zone));
        return {};
    }

    // The zone a linkage row names in its device, or null (the row refused, or the zone's row noted).
    ZoneRecord* NamedZone(CSheetRow& row, DeviceRecord& device, int zoneNumber)
    {
        // The row has no cell problem by now, as NamedDevice would have returned null, so a
        // negative number means an empty cell.
        if (zoneNumber < 0) {
            row.Refuse(LinkZone, QStringLiteral("不能为空"));
            return nullptr;
        }
        if (ZoneRecord* zone = CConfigStore::FindZone(device, zoneNumber + 1))
            return zone;
        if (const auto refused = m_refusedZones.find({&device, zoneNumber + 1}); refused != m_refusedZones.end())
            m_dependents.Note(m_errors, m_sheet, m_rowNumber, ZoneTable, refused->second);
        else
            row.Refuse(LinkZone, QStringLiteral("找不到对应防区"));
        return nullptr;
    }

    QString AddLink(CSheetRow& row)
    {
        // Reset for each row; left set by an earlier one, it would make this row return without
        // being added or reported.
        m_namedRefused = false;
        // All the plain cells are read before the lookups, so that a bad cell stops NamedDevice
        // and the row is not also noted as dependent.
        const int zoneNumber = row.Choice(LinkZone, EditLimits::ZoneNumber);
        const int number = row.Choice(LinkNumber, EditLimits::LinkNumber);
        const int type = row.Choice(LinkType, LinkTypeKeys);
        const QString outputPos = row.BoxNumber(LinkOutputPos, EditLimits::OutputPos);
        const QString resetTime = row.BoxNumber(LinkResetTime, EditLimits::ResetTime);
        DeviceRecord* device = NamedDevice(row, LinkComm, LinkDevice, true);
        ZoneRecord* zone = device ? NamedZone(row, *device, zoneNumber) : nullptr;
        if (!zone)
            return {};
        if (QString full = CheckLinkRoom(zone); !full.isEmpty())
            return full;
        // An empty target is let through here and left to the editor's check; a named one that is
        // not there ends the row.
        DeviceRecord* target = NamedDevice(row, LinkTargetComm, LinkTarget, false);
        if (row.HasProblem() || m_namedRefused)
            return {};
        // Read again because a null target no longer tells which communicator the row gave.
        const LinkInput input{
            row.Choice(LinkTargetComm, Communicators), PositionOf(m_store, target), number, type, outputPos, resetTime};
        if (QString problem = CLinkEdit(m_store, EditMode::Add, zone, nullptr).Check(input); !problem.isEmpty())
            return problem;
        auto link = std::make_unique<LinkRecord>();
        link->LinkID = input.number + 1;
        link->LinkType = input.type;
        link->OutputPos = NumberOf(input.outputPos);
        link->ResetTime = NumberOf(input.resetTime);
        link->target = target;
        m_links.push_back(link.get());
        CConfigStore::InsertLink(*zone, std::move(link));
        return {};
    }

    QString AddBuzzer(CSheetRow& row)
    {
        m_namedRefused = false;
        const QString beepTime = row.Number(BuzzerBeepTime, EditLimits::BeepTime);
        const bool canShow = row.Flag(BuzzerCanShow);
        DeviceRecord* source = NamedDevice(row, BuzzerComm, BuzzerDevice, true);
        if (!source)
            return {};
        DeviceRecord* target = NamedDevice(row, BuzzerTargetComm, BuzzerTarget, false);
        if (row.HasProblem() || m_namedRefused)
            return {};
        const int comm = row.Choice(BuzzerTargetComm, Communicators);
        // The editor identifies the target by its label, so an absent target becomes an empty one.
        const BuzzerLinkInput input{comm, target ? DeviceLabel(*target) : QString(), beepTime, canShow};
        if (QString problem = CheckBuzzerLink(m_store, *source, input); !problem.isEmpty())
            return problem;
        // The editor offers only the devices that can show an alarm.
        if (!DisplayDeviceLabels(m_store, comm).contains(input.deviceLabel)) {
            row.Refuse(
                BuzzerTarget,
                QStringLiteral("不是可被联动的设备（设备类型须为 %1）").arg(DeviceTypeKeys.value(DisplayDeviceType)));
            return {};
        }
        auto link = std::make_unique<BuzzerLinkRecord>();
        link->target = target;
        link->ResetTime = NumberOf(input.beepTime);
        link->CanShow = canShow ? 1 : 0;
        m_buzzers.emplace_back(source, link.get());
        CConfigStore::AppendBuzzerLink(*source, std::move(link));
        return {};
    }

    CConfigStore& m_store;
    QStringList m_errors;
    CDependentRows m_dependents;
    QString m_sheet;
    int m_rowNumber = 0;
    // Set when the row named a device (or zone) that is not there.
    bool m_namedRefused = false;
    std::map<std::pair<int, int>, int> m_refusedDevices;
    // Keyed by the device itself and the ZoneID; a zone whose device was not found is never
    // entered, and its linkages then fail on the device.
    std::map<std::pair<const DeviceRecord*, int>, int> m_refusedZones;
    // Borrowed pointers in row order; the store owns the records, so none may be removed before
    // WriteNewRows.
    std::vector<const DeviceRecord*> m_devices;
    std::vector<const ZoneRecord*> m_zones;
    std::vector<const LinkRecord*> m_links;
    std::vector<std::pair<const DeviceRecord*, const BuzzerLinkRecord*>> m_buzzers;
};

// The installation the import adds to: the working database's, unless it is replaced. A database whose
// rows could not all be read is no sound base to check new rows against.
CResult LoadBase(CConfigStore& base, bool replace)
{
    // With replace the base stays empty, so the rows are checked only against each other and an
    // unreadable database does not stand in the way.
    if (replace)
        return {};
    CResult loaded = CConfigDatabase(base).LoadAll();
    if (loaded && loaded.Messages().isEmpty())
        return loaded;
    return loaded.Fail(QStringLiteral("数据库中有无法读取的记录，请先修复数据库或使用替换方式导入"));
}

// What of the four tables the book lacks: with replace every one must be there, otherwise one at least.
CResult CheckSheetsPresent(const QString& setPath, const kalvo::Workbook& book, bool replace)
{
    QStringList missing;
    for (const QString& table : TableNames())
        if (book.indexOf(table) < 0)
            missing << (ExchangeFile::FormatOf(setPath) == ExchangeFile::Format::Csv
                            ? QFileInfo(TableFile(setPath, table)).fileName()
                            : table);
    // Adding with one table present and three missing goes on; replacing stops at any gap, since
    // the old rows would be deleted with nothing to take their place.
    if (missing.isEmpty() || (!replace && missing.size() < TableNames().size()))
        return {};
    if (!replace)
        return CResult::Failure(QStringLiteral("%1 中没有可导入的表（%2）").arg(setPath, TableNames().join(u'、')));
    return CResult::Failure(
        QStringLiteral("替换导入需要全部四张表，%1 缺少：%2，没有导入").arg(setPath, missing.join(u'、')));
}

QStringList CheckRows(const kalvo::Workbook& book, CImportRun& run)
{
    const std::array<std::pair<const QString&, const QStringList&>, 4> tables{
        {{DeviceTable, DeviceFields}, {ZoneTable, ZoneFields}, {LinkTable, LinkFields}, {BuzzerTable, BuzzerFields}}};
    std::array<SheetColumns, 4> sheets;
    for (size_t i = 0; i < tables.size(); ++i) {
        const qsizetype at = book.indexOf(tables[i].first);
        // The columns stay empty here and are filled by FindColumns; a table the book lacks keeps
        // a null sheet and is passed over below.
        sheets[i] = {at < 0 ? nullptr : &book.sheets[at], tables[i].first, tables[i].second, {}};
        if (sheets[i].sheet && !FindColumns(sheets[i], run.Errors()))
            sheets[i].sheet = nullptr;
    }
    // A missing column ends the check before any row is read; otherwise every row that depends on
    // that sheet would fail too.
    if (!run.Errors().isEmpty())
        return run.Finish();
    const std::array<void (CImportRun::*)(const SheetColumns&), 4> steps{&CImportRun::Devices, &CImportRun::Zones,
                                                                         &CImportRun::Links, &CImportRun::Buzzers};
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].sheet)
            (run.*steps[i])(sheets[i]);
    return run.Finish();
}

CResult WriteDatabase(const CImportRun& run, bool replace)
{
    CResult result;
    QString copyPath;
    // The copy comes before the transaction, and without one nothing is deleted.
    if (replace && !result.Add(DatabaseBackup::Make(copyPath)))
        return result;
    CDbConnection connection;
    // Emptying and filling share one transaction, so a row refused late does not leave the tables
    // empty.
    const bool written = CConfigDatabase::Connect(connection) && CConfigDatabase::RunInTransaction(connection, [&] {
                             CInstallationRows rows(connection);
                             return (!replace || rows.DeleteAll()) && run.WriteNewRows(rows);
                         });
    // Taken on success and on failure alike; on failure they carry the engine's reason.
    result.Add(connection.TakeMessages());
    return written ? result : result.Fail();
}

// The store's devices leave (its views told), and the imported installation's devices take their place.
void HandOver(CConfigStore& installation, CConfigStore& store)
{
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c) {
        auto& devices = store.Communicator(c).devices;
        // The loop relies on RemoveDevice taking the device out of this list. All communicators
        // are emptied before any is filled, so old and new devices never stand together.
        while (!devices.empty())
            store.RemoveDevice(devices.back().get());
    }
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c) {
        // Only ownership moves, not the records, so the target pointers in zone linkages and
        // buzzer linkages stay valid.
        auto devices = std::move(installation.Communicator(c).devices);
        installation.Communicator(c).devices.clear();
        for (auto& device : devices)
            store.InsertDevice(c, std::move(device));
    }
}

CResult Refusal(const QStringList& errors)
{
    CResult refused;
    for (const QString& error : errors)
        refused.Warn(error);
    return refused.Fail();
}

} // namespace

QStringList TableNames()
{
    return {DeviceTable, ZoneTable, LinkTable, BuzzerTable};
}

QString TableFile(const QString& path, const QString& table)
{
    // Given "site_防区表.csv" and the table "设备表", this yields "site_设备表.csv"; a workbook path comes
    // back as it is.
    return ExchangeFile::SheetFile(ExchangeFile::SetPath(path, TableNames()), table);
}

CResult Export(const CConfigStore& store, const QString& chosenPath)
{
    CResult result = CheckPath(chosenPath);
    if (!result)
        return result;
    const kalvo::Workbook book = BookOf(store);
    if (!result.Add(ExchangeFile::Write(ExchangeFile::SetPath(chosenPath, TableNames()), book)))
        return result;
    std::array<qsizetype, 4> counts{};
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = book.sheets[qsizetype(i)].rows.size() - 1;
    return result.Inform(CountsText(QStringLiteral("已导出"), counts));
}

CResult Import(CConfigStore& store, const QString& chosenPath, bool replace)
{
    CResult result = CheckPath(chosenPath);
    if (!result)
        return result;
    const QString path = ExchangeFile::SetPath(chosenPath, TableNames());
    kalvo::Workbook book;
    if (!result.Add(ExchangeFile::Read(path, TableNames(), book))
        || !result.Add(CheckSheetsPresent(path, book, replace)))
        return result;
    CConfigStore installation;
    if (!result.Add(LoadBase(installation, replace)))
        return result;
    CImportRun run(installation);
    // One refused row refuses the whole import, before a copy is made or the database opened for
    // writing.
    if (const QStringList errors = CheckRows(book, run); !errors.isEmpty())
        return Refusal(errors);
    if (!result.Add(WriteDatabase(run, replace)))
        return result;
    // Comes last, once the database holds the rows. When adding, the base already contains the
    // database's records, so they are handed over with the new ones.
    HandOver(installation, store);
    return result.Inform(CountsText(QStringLiteral("已导入"), run.Counts()));
}

} // namespace InstallationSheets
