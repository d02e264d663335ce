/*
 * Checks the input of a zone form, saves it as a new zone of a device or as a change of an
 * existing one, and deletes zones. A save writes to the store first and undoes that when the
 * database refuses; a delete removes the database rows first. After a success the store is told
 * that the device changed, and RecordEdit gets the states before and after, with nullopt where the
 * zone did not exist.
 */
#include "editors/zone_edit.h"

#include "base/gbk_text.h"
#include "editors/edit_history.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <tuple>

namespace {

constexpr int MaxZonesPerDevice = 8;

} // namespace

CZoneEdit::CZoneEdit(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone)
    : CRecordEdit(store, mode), m_device(device), m_zone(zone)
{
}

QString CZoneEdit::Check(const ZoneInput& input) const
{
    if (input.number < 0)
        return QStringLiteral("请选择一个防区编号");
    if (input.type < 0)
        return QStringLiteral("请选择一种防区类型");
    if (input.sound < 0)
        return QStringLiteral("请选择一种声音");
    if (input.name.isEmpty())
        return QStringLiteral("防区名称不能为空");
    // Position 4 stands for zone number 5. A change skips this check because Modify never writes
    // ZoneID.
    if (m_mode == EditMode::Add && m_device && CConfigStore::FindZone(*m_device, input.number + 1))
        return QStringLiteral("该防区编号已经存在，请重新选择");
    if (!Gbk::CanEncode(input.name))
        return UnencodableNameMessage(QStringLiteral("防区名称"));
    return {};
}

EditConfirmation CZoneEdit::Save(const ZoneInput& input)
{
    // Modify dereferences m_zone, so a missing zone has to end here; the editor then closes as
    // cancelled.
    if (m_mode == EditMode::Modify && !m_zone)
        return {EditConfirmation::Cancelled, CResult().Fail()};
    return CRecordEdit::Save(input);
}

CResult CZoneEdit::Modify(const ZoneInput& input)
{
    ZoneRecord& zone = *m_zone;
    // Taken before the fields change, since a later snapshot would already hold the new values.
    ZoneSnapshot snapshot = SnapshotOf(zone);
    // Holds just the three fields written below; another field set here must also join this tuple
    // and the one that restores it.
    const auto before = std::make_tuple(zone.ZoneType, zone.Sound, zone.ZoneName);
    zone.ZoneType = input.type;
    zone.Sound = input.sound;
    zone.ZoneName = input.name;
    const CResult saved = CConfigDatabase(m_store).SaveZone(zone, true);
    if (!saved) {
        std::tie(zone.ZoneType, zone.Sound, zone.ZoneName) = before;
        return saved;
    }
    if (zone.device)
        m_store.NotifyDeviceChanged(*zone.device);
    RecordEdit(m_store, std::move(snapshot), SnapshotOf(zone));
    return saved;
}

CResult CZoneEdit::Add(const ZoneInput& input)
{
    auto zone = std::make_unique<ZoneRecord>();
    zone->ZoneID = input.number + 1;
    zone->ZoneType = input.type;
    zone->Sound = input.sound;
    zone->ZoneName = input.name;
    // Taken while zone still owns the record; the move below leaves zone null.
    ZoneRecord& added = *zone;
    const int position = CConfigStore::InsertZone(*m_device, std::move(zone));
    // A zone the database refused leaves the store again: store and database must agree.
    const CResult saved = CConfigDatabase(m_store).SaveZone(added, false);
    if (!saved) {
        m_store.RemoveZone(&added);
        return saved;
    }
    // Set only once the save has succeeded, so a refused add reports no position.
    m_insertedPosition = position;
    m_store.NotifyDeviceChanged(*m_device);
    RecordEdit(m_store, std::nullopt, SnapshotOf(added));
    return saved;
}

QString CheckZoneRoom(const DeviceRecord& device)
{
    // A device with seven zones takes one more, one with eight does not.
    if (device.zones.size() >= MaxZonesPerDevice)
        return QStringLiteral("防区数量已经达到最大值，不能再添加");
    return {};
}

CResult DeleteZone(CConfigStore& store, ZoneRecord& zone)
{
    // Device and snapshot are read up front, because zone must not be used after RemoveZone while
    // both are still needed.
    DeviceRecord* device = zone.device;
    ZoneSnapshot snapshot = SnapshotOf(zone);
    CResult deleted = DeleteRecord(
        [&](CDbConnection& connection) { return CConfigDatabase(store).DeleteZoneRows(zone, connection); },
        [&] { store.RemoveZone(&zone); });
    if (deleted) {
        if (device)
            store.NotifyDeviceChanged(*device);
        RecordEdit(store, std::move(snapshot), std::nullopt);
    }
    return deleted;
}
