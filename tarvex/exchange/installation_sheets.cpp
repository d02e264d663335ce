#include "exchange/installation_sheets.h"

#include "editors/buzzer_link_edit.h"
#include "editors/device_edit.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include "kalvo.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <memory>

namespace InstallationSheets {

namespace {

const QString DeviceTable = QStringLiteral("设备表");
const QString ZoneTable = QStringLiteral("防区表");
const QString LinkTable = QStringLiteral("防区联动表");
const QString BuzzerTable = QStringLiteral("蜂鸣器联动表");

// The field names: where a row belongs first, then the captions of its editor.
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

const QString TextSeparator = QStringLiteral(",");
constexpr int lastDeviceNumber = 127;
constexpr int lastZoneNumber = 8;
constexpr int lastLinkNumber = 8;

bool IsWorkbook(const QString& path)
{
    return path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
}

bool IsTextFile(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

CResult CheckPath(const QString& path)
{
    if (IsWorkbook(path) || IsTextFile(path))
        return {};
    return CResult::Failure(QStringLiteral("文件必须以 .xls 或 .csv 结尾：") + path);
}

// A table file chosen in place of the name of the set ("site_设备表.csv" for "site.csv").
QString SetPath(const QString& path)
{
    if (!IsTextFile(path))
        return path;
    for (const QString& table : TableNames())
        if (path.chopped(4).endsWith(u'_' + table))
            return path.chopped(5 + table.size()) + path.right(4);
    return path;
}

std::unique_ptr<CSheetTable> OpenTable(const QString& path, const QString& table)
{
    return std::make_unique<CSheetTable>(TableFile(path, table), IsWorkbook(path) ? table : TextSeparator, false);
}

// ---- Export ----

using Rows = QList<QStringList>;

QString CommText(int commId)
{
    return QString::number(commId + 1);
}

QString TargetLabel(const DeviceRecord* target)
{
    return target ? DeviceLabel(*target) : QString();
}

QString TargetComm(const DeviceRecord* target)
{
    return target ? CommText(target->CommID()) : QString();
}

struct ExportRows
{
    Rows devices, zones, links, buzzers;
};

struct TableOut
{
    const QString& name;
    const QStringList& fields;
    const Rows& rows;
};

void AddZoneRows(ExportRows& rows, const DeviceRecord& d)
{
    const QStringList owner{CommText(d.CommID()), QString::number(d.TerID)};
    for (const auto& z : d.zones) {
        rows.zones << owner + QStringList{QString::number(z->ZoneID), z->ZoneName, ZoneTypeNames().value(z->ZoneType),
                                          VoiceModeNames().value(z->Sound)};
        for (const auto& l : z->linkages)
            rows.links << owner + QStringList{QString::number(z->ZoneID), QString::number(l->LinkID),
                                              TargetComm(l->target), TargetLabel(l->target),
                                              QString::number(l->OutputPos), LinkTypeNames().value(l->LinkType),
                                              QString::number(l->ResetTime)};
    }
    for (const auto& b : d.buzzerLinks)
        rows.buzzers << owner + QStringList{TargetComm(b->target), TargetLabel(b->target),
                                            QString::number(b->ResetTime),
                                            b->CanShow ? QStringLiteral("是") : QStringLiteral("否")};
}

ExportRows RowsOf(const CConfigStore& store)
{
    ExportRows rows;
    store.ForEachDevice([&](const DeviceRecord& d) {
        rows.devices << QStringList{CommText(d.CommID()),      QString::number(d.TerID),
                                    DeviceTypeNames().value(d.TerType), d.TerName,
                                    d.TerPsw,                  QString::number(d.OutputNum),
                                    QString::number(d.CheckTime)};
        AddZoneRows(rows, d);
    });
    return rows;
}

// The sheet table keeps a row as its values in quotes joined by the separator, unescaped: a value holding
// quote, separator, quote would read back as two. Such a row is refused rather than written wrong.
CResult CheckValues(const QString& path, const QString& table, const Rows& rows)
{
    const QString separator = IsWorkbook(path) ? QStringLiteral(",;.?") : TextSeparator;
    const QString breaking = u'"' + separator + u'"';
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (const QString& value : rows[i])
            if (value.contains(breaking))
                return CResult::Failure(QStringLiteral("%1 第%2行：“%3”含有 %4，无法导出").arg(table).arg(i + 2).arg(value, breaking));
    return {};
}

CResult WriteTable(const QString& path, const QString& table, const QStringList& fields, const Rows& rows)
{
    const auto sheet = OpenTable(path, table);
    sheet->BeginTransaction();
    bool written = sheet->DeleteSheet() && sheet->AddHeaders(fields, false);
    for (const QStringList& row : rows)
        written = written && sheet->AddRow(row);
    if (written && sheet->Commit())
        return {};
    return CResult::Failure(QStringLiteral("%1写入失败：%2").arg(table, sheet->GetLastError()));
}

QString CountsText(const QString& what, qsizetype devices, qsizetype zones, qsizetype links, qsizetype buzzers)
{
    return QStringLiteral("%1：设备 %2 个，防区 %3 个，防区联动 %4 个，蜂鸣器联动 %5 个")
        .arg(what)
        .arg(devices)
        .arg(zones)
        .arg(links)
        .arg(buzzers);
}

// ---- Import ----

// One table as read: its rows' values in the order of its field names, and each row's number in the sheet.
struct TableRows
{
    QString table;
    QList<QStringList> rows;
    QList<int> numbers;
};

// An empty workbook cell reads as one blank.
QString CellText(const QStringList& values, qsizetype column)
{
    const QString text = column < 0 ? QString() : values.value(column);
    return text == QStringLiteral(" ") ? QString() : text;
}

bool IsBlankRow(const QStringList& values)
{
    return std::all_of(values.begin(), values.end(), [](const QString& v) { return v.isEmpty(); });
}

TableRows ReadTable(const QString& path, const QString& table, const QStringList& fields, QStringList& errors)
{
    TableRows read{table, {}, {}};
    const auto sheet = OpenTable(path, table);
    if (sheet->GetTotalRows() == 0)
        return read;
    QStringList names;
    sheet->GetFieldNames(names);
    QList<qsizetype> columns;
    for (const QString& field : fields) {
        columns << names.indexOf(field);
        if (columns.back() < 0)
            errors << QStringLiteral("%1 缺少字段：%2").arg(table, field);
    }
    if (columns.contains(-1))
        return read;
    for (qint32 row = 2; row <= sheet->GetTotalRows(); ++row) {
        QStringList values;
        sheet->ReadRow(values, row);
        QStringList ordered;
        for (qsizetype column : columns)
            ordered << CellText(values, column);
        if (IsBlankRow(ordered))
            continue;
        read.rows << ordered;
        read.numbers << row;
    }
    return read;
}

// A whole number from first to last, counted from first (as a drop-down list's position); -1 otherwise.
int PositionIn(const QString& text, int first, int last)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number >= first && number <= last ? number - first : -1;
}

int CommOf(const QString& text)
{
    return PositionIn(text, 1, CConfigStore::CommunicatorCount);
}

// A code table entry by its text, or by its code; -1 for neither.
int ChoiceOf(const QString& text, const QStringList& names)
{
    const qsizetype position = names.indexOf(text);
    return position >= 0 ? int(position) : PositionIn(text, 0, int(names.size()) - 1);
}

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

// Checks every row of the tables against the installation in the store and adds the rows that pass.
class CImportRun
{
public:
    explicit CImportRun(CConfigStore& store) : m_store(store) {}

    int Devices(const TableRows& table) { return Run(table, &CImportRun::AddDevice); }
    int Zones(const TableRows& table) { return Run(table, &CImportRun::AddZone); }
    int Links(const TableRows& table) { return Run(table, &CImportRun::AddLink); }
    int Buzzers(const TableRows& table) { return Run(table, &CImportRun::AddBuzzer); }
    QStringList& Errors() { return m_errors; }

private:
    using RowStep = QString (CImportRun::*)(const QStringList&);

    // The rows added.
    int Run(const TableRows& table, RowStep step)
    {
        int added = 0;
        for (qsizetype i = 0; i < table.rows.size(); ++i) {
            const QString problem = (this->*step)(table.rows[i]);
            if (problem.isEmpty())
                ++added;
            else
                m_errors << QStringLiteral("%1 第%2行：%3").arg(table.table).arg(table.numbers[i]).arg(problem);
        }
        return added;
    }

    DeviceRecord* Owner(const QStringList& v) const
    {
        const int comm = CommOf(v[0]);
        bool ok = false;
        const int terId = v[1].toInt(&ok);
        return comm >= 0 && ok ? m_store.FindDevice(comm, terId) : nullptr;
    }

    DeviceRecord* Target(const QString& comm, const QString& label) const
    {
        const int commId = CommOf(comm);
        return commId >= 0 && !label.isEmpty() ? DeviceOfLabel(m_store, commId, label) : nullptr;
    }

    QString AddDevice(const QStringList& v)
    {
        const int comm = CommOf(v[0]);
        if (comm < 0)
            return QStringLiteral("请选择一个通讯机");
        const DeviceInput input{PositionIn(v[1], 0, lastDeviceNumber), ChoiceOf(v[2], DeviceTypeNames()), v[3], v[4],
                                v[5], v[6]};
        const CDeviceEdit edit(m_store, EditMode::Add, comm, nullptr);
        if (QString problem = edit.Check(input); !problem.isEmpty())
            return problem;
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = input.number;
        device->TerType = input.type;
        device->TerName = input.name;
        device->TerPsw = input.password;
        device->OutputNum = NumberOf(input.outputCount);
        device->CheckTime = edit.UsesCheckTime() ? NumberOf(input.checkTime) : 0;
        m_store.InsertDevice(comm, std::move(device));
        return {};
    }

    QString AddZone(const QStringList& v)
    {
        DeviceRecord* device = Owner(v);
        if (!device)
            return QStringLiteral("找不到对应设备");
        if (QString full = CheckZoneRoom(*device); !full.isEmpty())
            return full;
        const ZoneInput input{PositionIn(v[2], 1, lastZoneNumber), ChoiceOf(v[4], ZoneTypeNames()),
                              ChoiceOf(v[5], VoiceModeNames()), v[3]};
        if (QString problem = CZoneEdit(m_store, EditMode::Add, device, nullptr).Check(input); !problem.isEmpty())
            return problem;
        auto zone = std::make_unique<ZoneRecord>();
        zone->ZoneID = input.number + 1;
        zone->ZoneType = input.type;
        zone->Sound = input.sound;
        zone->ZoneName = input.name;
        CConfigStore::InsertZone(*device, std::move(zone));
        return {};
    }

    QString AddLink(const QStringList& v)
    {
        const DeviceRecord* device = Owner(v);
        ZoneRecord* zone = device ? CConfigStore::FindZone(*device, v[2].toInt()) : nullptr;
        if (!zone)
            return QStringLiteral("找不到对应防区");
        if (QString full = CheckLinkRoom(zone); !full.isEmpty())
            return full;
        DeviceRecord* target = Target(v[4], v[5]);
        const LinkInput input{CommOf(v[4]), PositionOf(m_store, target), PositionIn(v[3], 1, lastLinkNumber),
                              ChoiceOf(v[7], LinkTypeNames()), v[6], v[8]};
        if (QString problem = CLinkEdit(m_store, EditMode::Add, zone, nullptr).Check(input); !problem.isEmpty())
            return problem;
        auto link = std::make_unique<LinkRecord>();
        link->LinkID = input.number + 1;
        link->LinkType = input.type;
        link->OutputPos = NumberOf(input.outputPos);
        link->ResetTime = NumberOf(input.resetTime);
        link->target = target;
        CConfigStore::InsertLink(*zone, std::move(link));
        return {};
    }

    QString AddBuzzer(const QStringList& v)
    {
        DeviceRecord* source = Owner(v);
        if (!source)
            return QStringLiteral("找不到对应设备");
        const bool canShow = v[5] == QStringLiteral("是") || v[5] == QStringLiteral("1");
        const BuzzerLinkInput input{CommOf(v[2]), v[3], v[4], canShow};
        if (QString problem = CheckBuzzerLink(m_store, *source, input); !problem.isEmpty())
            return problem;
        auto link = std::make_unique<BuzzerLinkRecord>();
        link->target = DeviceOfLabel(m_store, input.comm, input.deviceLabel);
        link->ResetTime = NumberOf(input.beepTime);
        link->CanShow = canShow ? 1 : 0;
        CConfigStore::AppendBuzzerLink(*source, std::move(link));
        return {};
    }

    CConfigStore& m_store;
    QStringList m_errors;
};

bool SheetsExist(const QString& path)
{
    const QStringList tables = TableNames();
    return std::any_of(tables.begin(), tables.end(),
                       [&](const QString& table) { return QFileInfo::exists(TableFile(path, table)); });
}

// The installation the import adds to: the working database's, unless it is replaced. Rows the load
// left out would be lost by the rewrite, so a load with warnings refuses the import.
CResult LoadBase(CConfigStore& base, bool replace)
{
    if (replace)
        return {};
    CResult loaded = CConfigDatabase(base).LoadAll();
    if (loaded && loaded.Messages().isEmpty())
        return loaded;
    return loaded.Fail(QStringLiteral("数据库中有无法读取的记录，请先修复数据库或使用替换方式导入"));
}

bool ReplaceRows(CConfigStore& installation, CDbConnection& connection)
{
    for (const char* table : {"tb_LinkShow", "tb_LinkFeng", "tb_Link", "tb_Zone", "tb_Ter"})
        if (!CConfigDatabase::Execute(connection, QStringLiteral("DELETE FROM ") + QLatin1String(table)))
            return false;
    return CConfigDatabase(installation).InsertAllRows(connection);
}

CResult WriteDatabase(CConfigStore& installation)
{
    CDbConnection connection;
    const bool written = CConfigDatabase::Connect(connection) &&
                         CConfigDatabase::RunInTransaction(connection, [&] { return ReplaceRows(installation, connection); });
    CResult result = connection.TakeMessages();
    return written ? result : result.Fail();
}

// The store's devices leave (its views told), and the imported installation's devices take their place.
void HandOver(CConfigStore& installation, CConfigStore& store)
{
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c) {
        auto& devices = store.Communicator(c).devices;
        while (!devices.empty())
            store.RemoveDevice(devices.back().get());
    }
    for (int c = 0; c < CConfigStore::CommunicatorCount; ++c) {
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
    if (IsWorkbook(path))
        return path;
    return path.chopped(4) + u'_' + table + path.right(4);
}

CResult Export(const CConfigStore& store, const QString& chosenPath)
{
    const QString path = SetPath(chosenPath);
    CResult result = CheckPath(path);
    if (!result)
        return result;
    const ExportRows rows = RowsOf(store);
    const std::array<TableOut, 4> tables{{{DeviceTable, DeviceFields, rows.devices},
                                          {ZoneTable, ZoneFields, rows.zones},
                                          {LinkTable, LinkFields, rows.links},
                                          {BuzzerTable, BuzzerFields, rows.buzzers}}};
    // Every table is checked before the first is written, so a refused export leaves the files as they were.
    for (const TableOut& table : tables)
        if (!result.Add(CheckValues(path, table.name, table.rows)))
            return result;
    for (const TableOut& table : tables)
        if (!result.Add(WriteTable(path, table.name, table.fields, table.rows)))
            return result;
    return result.Inform(CountsText(QStringLiteral("已导出"), rows.devices.size(), rows.zones.size(), rows.links.size(),
                                    rows.buzzers.size()));
}

CResult Import(CConfigStore& store, const QString& chosenPath, bool replace)
{
    const QString path = SetPath(chosenPath);
    CResult result = CheckPath(path);
    if (!result)
        return result;
    if (!SheetsExist(path))
        return CResult::Failure(QStringLiteral("找不到导入文件：") + path);
    CConfigStore installation;
    if (!result.Add(LoadBase(installation, replace)))
        return result;
    CImportRun run(installation);
    const TableRows devices = ReadTable(path, DeviceTable, DeviceFields, run.Errors());
    const TableRows zones = ReadTable(path, ZoneTable, ZoneFields, run.Errors());
    const TableRows links = ReadTable(path, LinkTable, LinkFields, run.Errors());
    const TableRows buzzers = ReadTable(path, BuzzerTable, BuzzerFields, run.Errors());
    const int deviceCount = run.Devices(devices);
    const int zoneCount = run.Zones(zones);
    const int linkCount = run.Links(links);
    const int buzzerCount = run.Buzzers(buzzers);
    if (!run.Errors().isEmpty())
        return Refusal(run.Errors());
    if (!result.Add(WriteDatabase(installation)))
        return result;
    HandOver(installation, store);
    return result.Inform(CountsText(QStringLiteral("已导入"), deviceCount, zoneCount, linkCount, buzzerCount));
}

} // namespace InstallationSheets
