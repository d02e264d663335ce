/*
 * Owns the installation as a tree of heap-allocated records: communicators hold devices, devices
 * hold zones, zones hold linkages. Raw pointers run across that tree, such as from a linkage to
 * its target device or from an output to the zone driving it, so removing a zone or device first
 * clears the pointers to it and only then frees it. The ordered inserts set a record's pointer to
 * its owner, which the removals need to find the list to erase from. InsertDevice() and
 * RemoveDevice() emit signals; the zone and linkage methods emit none.
 */
#include "store/config_store.h"

#include <algorithm>

namespace {

// Position before the first entry whose number is greater than the new one's.
template <typename List, typename Number>
int UpperPosition(const List& list, Number numberOf, int number)
{
    // The list must already be sorted by that number. With 1, 3, 3, 7 and a new 3 the result is 3,
    // behind the equal entries; an empty list gives 0.
    const auto it = std::upper_bound(list.begin(), list.end(), number,
                                     [&](int n, const auto& entry) { return n < numberOf(*entry); });
    return int(it - list.begin());
}

template <typename List, typename Entry>
int InsertOrdered(List& list, Entry entry, int number, int (*numberOf)(const typename Entry::element_type&))
{
    const int position = UpperPosition(list, numberOf, number);
    list.insert(list.begin() + position, std::move(entry));
    return position;
}

int TerIdOf(const DeviceRecord& d) { return d.TerID; }
int ZoneIdOf(const ZoneRecord& z) { return z.ZoneID; }
int LinkIdOf(const LinkRecord& l) { return l.LinkID; }

} // namespace

const QStringList& DeviceTypeNames()
{
    static const QStringList names{
        QStringLiteral("0:禁止"),       QStringLiteral("1:模块"),      QStringLiteral("2:主机"),
        QStringLiteral("3:液晶主机"),   QStringLiteral("4:继电器-8"),  QStringLiteral("5:继电器-32"),
        QStringLiteral("6:指示灯－64"), QStringLiteral("7:语音设备"),
    };
    return names;
}

const QStringList& ZoneTypeNames()
{
    // These texts carry no number, so their order alone ties them to the stored code: ZoneType 3
    // is 火警. Moving an entry would change the meaning of stored zones.
    static const QStringList names{
        QStringLiteral("屏蔽"),     QStringLiteral("立即"), QStringLiteral("24小时"), QStringLiteral("火警"),
        QStringLiteral("求助"),     QStringLiteral("发布警情"), QStringLiteral("延时"),
    };
    return names;
}

const QStringList& LinkTypeNames()
{
    static const QStringList names{
        QStringLiteral("0:禁止联动"),        QStringLiteral("1:报警合"),
        QStringLiteral("2:报警合,布防断开"), QStringLiteral("3:报警合,撤防断开"),
        QStringLiteral("4:布防合,撤防断开"), QStringLiteral("5:触发合"),
        QStringLiteral("6:触发断开"),        QStringLiteral("7:触发取反"),
    };
    return names;
}

const QStringList& VoiceModeNames()
{
    static const QStringList names{
        QStringLiteral("0:禁止"),     QStringLiteral("1:播放一次"), QStringLiteral("2:组合播放"),
        QStringLiteral("3:循环播放"), QStringLiteral("4组合循环播放"),
    };
    return names;
}

CConfigStore::CConfigStore()
{
    // DeviceRecord::CommID() and through it DeviceIndex() read this number, so it must equal the
    // array position: device 5 of communicator 2 has index 2 * 128 + 5 = 261.
    for (int i = 0; i < CommunicatorCount; ++i)
        m_communicators[i].CommID = i;
}

CommunicatorRecord& CConfigStore::Communicator(int commId)
{
    return m_communicators.at(commId);
}

const CommunicatorRecord& CConfigStore::Communicator(int commId) const
{
    return m_communicators.at(commId);
}

DeviceRecord* CConfigStore::FindDevice(int commId, int terId) const
{
    if (commId < 0 || commId >= CommunicatorCount)
        return nullptr;
    for (const auto& device : m_communicators[commId].devices)
        if (device->TerID == terId)
            return device.get();
    return nullptr;
}

ZoneRecord* CConfigStore::FindZone(const DeviceRecord& device, int zoneId)
{
    for (const auto& zone : device.zones)
        if (zone->ZoneID == zoneId)
            return zone.get();
    return nullptr;
}

LinkRecord* CConfigStore::FindLink(const ZoneRecord& zone, int linkId, int* position)
{
    for (size_t i = 0; i < zone.linkages.size(); ++i) {
        if (zone.linkages[i]->LinkID == linkId) {
            // *position is left untouched when no linkage has the number.
            if (position)
                *position = int(i);
            return zone.linkages[i].get();
        }
    }
    return nullptr;
}

void CConfigStore::NotifyDeviceChanged(DeviceRecord& device)
{
    // Nothing is re-sorted here, so a TerID changed in place could leave the list out of the order
    // UpperPosition() needs.
    emit DeviceChanged(&device);
}

int CConfigStore::InsertDevice(int commId, std::unique_ptr<DeviceRecord> device)
{
    CommunicatorRecord& comm = Communicator(commId);
    device->communicator = &comm;
    // Read before the move: the evaluation order of arguments is unspecified, so device->TerID
    // written in the call itself might go through an emptied pointer. The reference below stays
    // valid because moving the unique_ptr leaves the record where it is.
    const int number = device->TerID;
    DeviceRecord& inserted = *device;
    const int position = InsertOrdered(comm.devices, std::move(device), number, &TerIdOf);
    emit DeviceAdded(&inserted, position);
    return position;
}

int CConfigStore::InsertZone(DeviceRecord& device, std::unique_ptr<ZoneRecord> zone)
{
    // RemoveZone() and ZoneIndex() depend on this pointer. No signal follows, so views learn of
    // the zone through NotifyDeviceChanged().
    zone->device = &device;
    const int number = zone->ZoneID;
    return InsertOrdered(device.zones, std::move(zone), number, &ZoneIdOf);
}

int CConfigStore::InsertLink(ZoneRecord& zone, std::unique_ptr<LinkRecord> link)
{
    link->zone = &zone;
    const int number = link->LinkID;
    return InsertOrdered(zone.linkages, std::move(link), number, &LinkIdOf);
}

void CConfigStore::AppendBuzzerLink(DeviceRecord& device, std::unique_ptr<BuzzerLinkRecord> link)
{
    device.buzzerLinks.push_back(std::move(link));
}

void CConfigStore::AppendDisplayLink(DeviceRecord& device, DisplayLinkRecord link)
{
    device.displayLinks.push_back(link);
}

void CConfigStore::RemoveBuzzerLink(DeviceRecord& device, int position)
{
    // A position outside the list is ignored. Later entries move down by one, so several removals
    // must go from the highest position to the lowest.
    if (position >= 0 && position < int(device.buzzerLinks.size()))
        device.buzzerLinks.erase(device.buzzerLinks.begin() + position);
}

void CConfigStore::RemoveDisplayLink(DeviceRecord& device, int position)
{
    if (position >= 0 && position < int(device.displayLinks.size()))
        device.displayLinks.erase(device.displayLinks.begin() + position);
}

void CConfigStore::RemoveLink(LinkRecord* link)
{
    if (!link || !link->zone)
        return;
    auto& list = link->zone->linkages;
    std::erase_if(list, [link](const auto& entry) { return entry.get() == link; });
}

// A linkage can switch an output of another device, so the outputs of all devices are searched.
// Only the pointer is cleared; the output keeps its state, cause and remaining time.
void CConfigStore::ForgetZoneAsDriver(const ZoneRecord& zone)
{
    ForEachDevice([&zone](DeviceRecord& device) {
        for (OutputState& output : device.outputs)
            if (output.driver == &zone)
                output.driver = nullptr;
    });
}

void CConfigStore::RemoveZone(ZoneRecord* zone)
{
    if (!zone || !zone->device)
        return;
    zone->linkages.clear();
    // Must precede the erase, which frees the zone; outputs would otherwise keep pointers to
    // released memory.
    ForgetZoneAsDriver(*zone);
    std::erase_if(zone->device->zones, [zone](const auto& entry) { return entry.get() == zone; });
}

void CConfigStore::DropReferencesTo(const DeviceRecord& gone)
{
    ForEachDevice([&gone](DeviceRecord& device) {
        if (&device == &gone)
            return;
        std::erase_if(device.buzzerLinks, [&gone](const auto& b) { return b->target == &gone; });
        std::erase_if(device.displayLinks, [&gone](const DisplayLinkRecord& d) { return d.target == &gone; });
        for (const auto& zone : device.zones)
            std::erase_if(zone->linkages, [&gone](const auto& l) { return l->target == &gone; });
        if (device.displaySource == &gone) {
            device.displaySource = nullptr;
            device.displayText.clear();
        }
    });
}

void CConfigStore::RemoveDevice(DeviceRecord* device)
{
    if (!device || !device->communicator)
        return;
    emit DeviceRemoving(device);
    // Zones go one at a time through RemoveZone() so that outputs they drive on other devices are
    // released too. The loop relies on InsertZone() having set the zone's device, because
    // RemoveZone() removes nothing without it.
    while (!device->zones.empty())
        RemoveZone(device->zones.back().get());
    device->buzzerLinks.clear();
    device->displayLinks.clear();
    DropReferencesTo(*device);
    auto& list = device->communicator->devices;
    std::erase_if(list, [device](const auto& entry) { return entry.get() == device; });
}

// Emits no signals and leaves the load-failed mark as it is. The pointers between records need no
// clearing here, since every device goes and the records' destructors do not follow them.
void CConfigStore::Clear()
{
    for (CommunicatorRecord& comm : m_communicators)
        while (!comm.devices.empty())
            comm.devices.pop_back();
}
