/*
 * Makes records from a few plain fields and hands them to the store or to their parent record,
 * returning a reference so that a test can build on: a device first, then its zones, then their
 * links. The AddSaved functions do the same through their plain counterparts and then write the
 * row of that very record, so store and database agree.
 */
#pragma once

#include "store/config_database.h"
#include "store/config_store.h"

#include <memory>

// Builds small installations for the tests: records straight into a store, and the same with their rows
// written to the working database, as a loaded installation has them. Fields left out stay as a new
// record has them.
namespace StoreBuilder {

// The fields are copied one by one into the new record, so one left out is written as 0 or an
// empty string.
struct DeviceFields
{
    QString name{};
    int type = 0;
    QString password{};
    int outputs = 0;
    int checkTime = 0;
};

struct ZoneFields
{
    QString name;
    int type = 0;
    int sound = 0;
};

struct LinkFields
{
    int type = 0;
    int outputPos = 0;
    int resetTime = 0;
};

inline DeviceRecord& AddDevice(CConfigStore& store, int commId, int terId, const DeviceFields& fields = {})
{
    auto device = std::make_unique<DeviceRecord>();
    device->TerID = terId;
    device->TerName = fields.name;
    device->TerType = fields.type;
    device->TerPsw = fields.password;
    device->OutputNum = fields.outputs;
    device->CheckTime = fields.checkTime;
    // The reference is taken while device still owns the record; after the move the pointer may no
    // longer be used to reach it.
    DeviceRecord& added = *device;
    store.InsertDevice(commId, std::move(device));
    return added;
}

inline ZoneRecord& AddZone(DeviceRecord& device, int zoneId, const ZoneFields& fields = {})
{
    auto zone = std::make_unique<ZoneRecord>();
    zone->ZoneID = zoneId;
    zone->ZoneName = fields.name;
    zone->ZoneType = fields.type;
    zone->Sound = fields.sound;
    ZoneRecord& added = *zone;
    CConfigStore::InsertZone(device, std::move(zone));
    return added;
}

// The number a linkage appended to zone takes when its number does not matter.
inline int NextLinkId(const ZoneRecord& zone)
{
    // This counts and does not search: two linkages give 3, which is free only while the numbers
    // run from 1 without gaps.
    return int(zone.linkages.size()) + 1;
}

// The target is passed as a record, not as a number, so the target device has to be added before
// the link.
inline LinkRecord& AddLink(ZoneRecord& zone, int linkId, DeviceRecord* target, const LinkFields& fields = {})
{
    auto link = std::make_unique<LinkRecord>();
    link->LinkID = linkId;
    link->target = target;
    link->LinkType = fields.type;
    link->OutputPos = fields.outputPos;
    link->ResetTime = fields.resetTime;
    LinkRecord& added = *link;
    CConfigStore::InsertLink(zone, std::move(link));
    return added;
}

// A buzzer link hangs on the source device itself, not on a zone, and is appended without a number
// of its own.
inline BuzzerLinkRecord& AddBuzzer(DeviceRecord& source, DeviceRecord* target, int resetTime = 0, int canShow = 0)
{
    auto link = std::make_unique<BuzzerLinkRecord>();
    link->target = target;
    link->ResetTime = resetTime;
    link->CanShow = canShow;
    BuzzerLinkRecord& added = *link;
    CConfigStore::AppendBuzzerLink(source, std::move(link));
    return added;
}

inline DeviceRecord& AddSavedDevice(CConfigStore& store, int commId, int terId, const DeviceFields& fields = {})
{
    DeviceRecord& added = AddDevice(store, commId, terId, fields);
    // The row is saved from the record already in the store, after its fields are set; a field
    // changed later through the returned reference is not in this row.
    CConfigDatabase(store).SaveDevice(added, false);
    return added;
}

inline ZoneRecord& AddSavedZone(CConfigStore& store, DeviceRecord& device, int zoneId, const ZoneFields& fields = {})
{
    ZoneRecord& added = AddZone(device, zoneId, fields);
    CConfigDatabase(store).SaveZone(added, false);
    return added;
}

inline LinkRecord& AddSavedLink(CConfigStore& store, ZoneRecord& zone, int linkId, DeviceRecord* target,
                                const LinkFields& fields = {})
{
    LinkRecord& added = AddLink(zone, linkId, target, fields);
    CConfigDatabase(store).SaveLink(added, false);
    return added;
}

inline BuzzerLinkRecord& AddSavedBuzzer(CConfigStore& store, DeviceRecord& source, DeviceRecord* target,
                                        int resetTime = 0, int canShow = 0)
{
    BuzzerLinkRecord& added = AddBuzzer(source, target, resetTime, canShow);
    // The link is saved together with its source device, which this call takes as an argument of
    // its own.
    CConfigDatabase(store).InsertBuzzerLinkRow(&source, &added);
    return added;
}

} // namespace StoreBuilder
