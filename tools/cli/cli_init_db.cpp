// tarvex-cli init-db [--demo]: makes the empty working database and the default data where missing.
#include "cli_command.h"

#include "store/config_database.h"
#include "store/config_store.h"

#include <QFile>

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

bool FillDemo()
{
    CConfigStore store;
    CConfigDatabase db(store);
    for (const DemoDevice& d : DemoDevices) {
        auto device = std::make_unique<DeviceRecord>();
        device->TerID = d.terId;
        device->TerType = d.type;
        device->OutputNum = d.outputs;
        device->TerName = QString::fromUtf16(d.name);
        device->TerPsw = QStringLiteral("1234");
        DeviceRecord& ref = *device;
        store.InsertDevice(d.commId, std::move(device));
        if (!db.SaveDevice(ref, false))
            return false;
    }
    for (const DemoZone& z : DemoZones) {
        auto zone = std::make_unique<ZoneRecord>();
        zone->ZoneID = z.zoneId;
        zone->ZoneType = z.type;
        zone->Sound = z.sound;
        zone->ZoneName = QString::fromUtf16(z.name);
        ZoneRecord& ref = *zone;
        CConfigStore::InsertZone(*store.FindDevice(z.commId, z.terId), std::move(zone));
        if (!db.SaveZone(ref, false))
            return false;
    }
    for (const DemoLink& l : DemoLinks) {
        auto link = std::make_unique<LinkRecord>();
        link->LinkID = l.linkId;
        link->LinkType = l.type;
        link->OutputPos = l.output;
        link->ResetTime = l.resetTime;
        link->target = store.FindDevice(l.targetComm, l.targetTer);
        LinkRecord& ref = *link;
        ZoneRecord* zone = CConfigStore::FindZone(*store.FindDevice(l.commId, l.terId), l.zoneId);
        CConfigStore::InsertLink(*zone, std::move(link));
        if (!db.SaveLink(ref, false))
            return false;
    }
    DeviceRecord* source = store.FindDevice(0, 1);
    BuzzerLinkRecord buzzer{store.FindDevice(0, 2), 10, 1};
    return db.InsertBuzzerLinkRow(source, &buzzer);
}

int RunInitDb(const QStringList& arguments)
{
    const bool demo = arguments.contains(QStringLiteral("--demo"));
    if (arguments.size() > (demo ? 1 : 0))
        return CliFail(QStringLiteral("usage: tarvex-cli init-db [--demo]"));
    const QString working = CConfigDatabase::DatabasePath();
    const QString defaults = CConfigDatabase::DefaultDataPath();
    const bool newWorking = !QFile::exists(working);
    if (newWorking && !CConfigDatabase::CreateEmpty(working))
        return CliFail(QStringLiteral("创建数据库失败") + CConfigDatabase::DisplayPath(working));
    if (newWorking && demo && !FillDemo())
        return CliFail(QStringLiteral("写入示例数据失败"));
    if (!QFile::exists(defaults) && !CConfigDatabase::CreateEmpty(defaults))
        return CliFail(QStringLiteral("创建数据库失败") + CConfigDatabase::DisplayPath(defaults));
    if (!newWorking)
        std::fprintf(stderr, "%s\n",
                     qPrintable(CConfigDatabase::DisplayPath(working) + QStringLiteral(" exists, left as it is")));
    return 0;
}

const CliRegistrar registrar{CliCommand{"init-db", "init-db [--demo]   make DB/VeVovoro.rev and DB/Default.mdb where missing",
                                        &RunInitDb}};

} // namespace
