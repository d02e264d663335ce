/*
 * Inline helpers that build device, zone, link and buzzer records and hand each one to the store's
 * insert or append function. Each helper fills a unique_ptr; those that return a reference take it
 * before the move, because the pointer is null afterwards. A device must exist before its zones,
 * and a zone before its links, since each is added to the record passed in.
 */
#pragma once

#include "store/config_store.h"

#include <memory>

// Builds small installations in a store for the tests of the main window and the simulation.
namespace StoreFixture {

inline DeviceRecord& AddDevice(CConfigStore& store, int commId, int terId, const QString& name = {})
{
    auto device = std::make_unique<DeviceRecord>();
    device->TerID = terId;
    device->TerName = name;
    DeviceRecord& ref = *device;
    store.InsertDevice(commId, std::move(device));
    return ref;
}

inline ZoneRecord& AddZone(DeviceRecord& device, int zoneId, const QString& name = {})
{
    auto zone = std::make_unique<ZoneRecord>();
    zone->ZoneID = zoneId;
    zone->ZoneName = name;
    ZoneRecord& ref = *zone;
    CConfigStore::InsertZone(device, std::move(zone));
    return ref;
}

inline LinkRecord& AddLink(ZoneRecord& zone, int linkType, DeviceRecord* target, int outputPos, int resetTime = 0)
{
    auto link = std::make_unique<LinkRecord>();
    // Ids follow the length of the list, starting at 1: a zone that has two links gives the next
    // one id 3.
    link->LinkID = int(zone.linkages.size()) + 1;
    link->LinkType = linkType;
    link->target = target;
    link->OutputPos = outputPos;
    link->ResetTime = resetTime;
    LinkRecord& ref = *link;
    CConfigStore::InsertLink(zone, std::move(link));
    return ref;
}

inline void AddBuzzer(DeviceRecord& source, DeviceRecord& target, int resetTime, int canShow)
{
    auto link = std::make_unique<BuzzerLinkRecord>();
    link->target = &target;
    link->ResetTime = resetTime;
    link->CanShow = canShow;
    CConfigStore::AppendBuzzerLink(source, std::move(link));
}

} // namespace StoreFixture
