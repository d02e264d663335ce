// tarvex-cli init-db [--demo]: makes the working database, the default data and the image where missing.
#include "cli_command.h"

#include "image/config_image.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <QFileInfo>

#include <cstdio>

namespace {

struct DemoDevice
{
    int commId, terId, type, outputs;
    const char16_t* name;
};

struct DemoZone
{
    int commId, terId, zoneId, type, sound;
    const char16_t* name;
};

struct DemoLink
{
    int commId, terId, zoneId, linkId, targetComm, targetTer, type, output, resetTime;
};

constexpr DemoDevice DemoDevices[] = {
    {0, 1, 2, 8, u"主机"},       {0, 2, 3, 8, u"值班室液晶"}, {0, 3, 4, 8, u"继电器板"},
    {1, 1, 6, 64, u"指示灯板"}, {1, 5, 1, 8, u"仓库模块"},
};

constexpr DemoZone DemoZones[] = {
    {0, 1, 1, 1, 1, u"大门"}, {0, 1, 2, 1, 0, u"窗户"}, {0, 1, 3, 3, 3, u"烟感"},
    {0, 1, 8, 4, 0, u"求助按钮"}, {1, 5, 1, 6, 2, u"仓库"},
};

constexpr DemoLink DemoLinks[] = {
    {0, 1, 1, 1, 0, 3, 1, 1, 10},  {0, 1, 1, 2, 1, 1, 2, 5, 0}, {0, 1, 2, 1, 1, 1, 4, 6, 0},
    {0, 1, 3, 1, 0, 3, 5, 2, 5000}, {1, 5, 1, 1, 0, 3, 7, 3, 0}, {1, 5, 1, 2, 1, 1, 3, 7, 0},
};

// The sample installation in a store of its own, targets and all.
void BuildDemo(CConfigStore& store)
{
    for (const DemoDevice& d : DemoDevices) {
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = d.terId;
        device->TerType = d.type;
        device->OutputNum = d.outputs;
        device->TerName = QString::fromUtf16(d.name);
        device->TerPsw = QStringLiteral("1234");
        store.InsertDevice(d.commId, std::move(device));
    }
    for (const DemoZone& z : DemoZones) {
        auto zone = std::make_unique<ZoneRecord>();
        zone->ZoneID = z.zoneId;
        zone->ZoneType = z.type;
        zone->Sound = z.sound;
        zone->ZoneName = QString::fromUtf16(z.name);
        CConfigStore::InsertZone(*store.FindDevice(z.commId, z.terId), std::move(zone));
    }
    for (const DemoLink& l : DemoLinks) {
        auto link = std::make_unique<LinkRecord>();
        link->LinkID = l.linkId;
        link->LinkType = l.type;
        link->OutputPos = l.output;
        link->ResetTime = l.resetTime;
        link->target = store.FindDevice(l.targetComm, l.targetTer);
        CConfigStore::InsertLink(*CConfigStore::FindZone(*store.FindDevice(l.commId, l.terId), l.zoneId), std::move(link));
    }
    auto buzzer = std::make_unique<BuzzerLinkRecord>(BuzzerLinkRecord{store.FindDevice(0, 2), 10, 1});
    CConfigStore::AppendBuzzerLink(*store.FindDevice(0, 1), std::move(buzzer));
}

void Report(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// A database that is there is kept, but only when it is one: a file without the configuration's tables
// would otherwise stand in for the installation and load as an empty one.
bool CheckExisting(const QString& path)
{
    const QStringList missing = CConfigDatabase::MissingParts(path);
    if (!missing.isEmpty()) {
        CliFail(CConfigDatabase::DisplayPath(path) + QStringLiteral(" 已损坏，缺少：") + missing.join(QStringLiteral("、")));
        return false;
    }
    Report(CConfigDatabase::DisplayPath(path) + QStringLiteral(": exists, left as it is"));
    return true;
}

bool PrepareDatabase(const QString& path, bool demo)
{
    if (QFileInfo::exists(path))
        return CheckExisting(path);
    CConfigStore store;
    if (demo)
        BuildDemo(store);
    const bool made = CliPrint(CConfigDatabase::CreateEmpty(path, [&store](CDbConnection& connection) {
        return CConfigDatabase(store).InsertAllRows(connection);
    }));
    if (!made) {
        CliFail(QStringLiteral("创建数据库失败") + CConfigDatabase::DisplayPath(path));
        return false;
    }
    Report(CConfigDatabase::DisplayPath(path) + (demo ? QStringLiteral(": made, with the sample installation")
                                                      : QStringLiteral(": made, empty")));
    return true;
}

// The first start then finds an image to open.
bool PrepareImage()
{
    CConfigImage image;
    const bool existed = QFileInfo::exists(image.Path());
    const bool exists = image.EnsureExists();
    const CResult noted = image.TakeMessages();
    if (!exists) {
        CliPrint(noted);
        return false;
    }
    Report(image.Path() + (existed ? QStringLiteral(": exists, left as it is") : QStringLiteral(": made, every byte 0xFF")));
    return true;
}

int RunInitDb(const QStringList& arguments)
{
    const bool demo = arguments.contains(QStringLiteral("--demo"));
    if (arguments.size() > (demo ? 1 : 0))
        return CliFail(QStringLiteral("usage: tarvex-cli init-db [--demo]"));
    const bool prepared = PrepareDatabase(CConfigDatabase::DatabasePath(), demo)
                          && PrepareDatabase(CConfigDatabase::DefaultDataPath(), demo) && PrepareImage();
    return prepared ? 0 : 1;
}

const CliRegistrar registrar{CliCommand{
    "init-db", "init-db [--demo]   make DB/VeVovoro.rev, DB/Default.mdb and PanelCfgV30.pel where missing", &RunInitDb}};

} // namespace
