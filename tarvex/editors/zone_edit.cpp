#include "editors/zone_edit.h"

#include "app/message_sink.h"
#include "store/config_database.h"
#include "store/config_store.h"
#include "store/gbk_text.h"

namespace {

constexpr int maxZonesPerDevice = 8;

} // namespace

CZoneEdit::CZoneEdit(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone)
    : m_store(store), m_mode(mode), m_device(device), m_zone(zone)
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
    if (m_mode == EditMode::Add && m_device && CConfigStore::FindZone(*m_device, input.number + 1))
        return QStringLiteral("该防区编号已经存在，请重新选择");
    if (!Gbk::CanEncode(input.name))
        return UnencodableNameMessage(QStringLiteral("防区名称"));
    return {};
}

CZoneEdit::Outcome CZoneEdit::Confirm(const ZoneInput& input)
{
    if (!m_device)
        return StayOpen;
    const QString problem = Check(input);
    if (!problem.isEmpty()) {
        ShowWarning(problem);
        return StayOpen;
    }
    if (m_mode == EditMode::Add) {
        Add(input);
        return Accepted;
    }
    if (!m_zone)
        return Cancelled;
    m_zone->ZoneType = input.type;
    m_zone->Sound = input.sound;
    m_zone->ZoneName = input.name;
    CConfigDatabase(m_store).SaveZone(*m_zone, true);
    return Accepted;
}

void CZoneEdit::Add(const ZoneInput& input)
{
    auto zone = std::make_unique<ZoneRecord>();
    zone->ZoneID = input.number + 1;
    zone->ZoneType = input.type;
    zone->Sound = input.sound;
    zone->ZoneName = input.name;
    const ZoneRecord& added = *zone;
    m_insertedPosition = CConfigStore::InsertZone(*m_device, std::move(zone));
    // The store keeps the new zone even when the database refuses it; the database reports that itself.
    CConfigDatabase(m_store).SaveZone(added, false);
}

QString CheckZoneRoom(const DeviceRecord& device)
{
    if (device.zones.size() >= maxZonesPerDevice)
        return QStringLiteral("防区数量已经达到最大值，不能再添加");
    return {};
}

bool DeleteZone(CConfigStore& store, ZoneRecord& zone)
{
    const QString question = QStringLiteral("删除该防区将同时删除该防区下的所有联动信息，确定要删除吗？");
    const bool deleted = DeleteRowsAfterQuestion(question, [&](CDbConnection& connection) {
        return CConfigDatabase(store).DeleteZoneRows(zone, connection);
    });
    if (!deleted)
        return false;
    store.RemoveZone(&zone);
    return true;
}
