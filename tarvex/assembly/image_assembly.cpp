#include "assembly/image_assembly.h"

#include "image/config_image.h"
#include "image/memory_map.h"
#include "store/config_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

namespace {

// Buzzer linkage positions the panel has room for; a database may hold more than the editor allows.
constexpr int BuzzerPositions = 8;

// The editors keep numbers in these ranges, but a database written by another tool may not. A record
// outside them has no element of its own in the panel memory: its index would land on another device's,
// zone's or region's bytes, so it is left out.
bool HasPanelNumber(const DeviceRecord& device)
{
    return device.CommID() >= 0 && device.TerID >= 0 && device.TerID < 128;
}

bool HasPanelNumber(const ZoneRecord& zone)
{
    return zone.ZoneID >= 1 && zone.ZoneID <= 8 && zone.device && HasPanelNumber(*zone.device);
}

bool HasPanelNumber(const LinkRecord& link)
{
    return link.LinkID >= 1 && link.LinkID <= 8 && link.target && HasPanelNumber(*link.target);
}

void FillRegionFrom(CConfigImage& image, Region name, quint32 firstElement)
{
    const MemoryRegion* region = Regions::Layout(name);
    if (!region)
        return;
    const quint32 skipped = firstElement * region->size;
    if (skipped < region->Span())
        image.Fill(region->address + skipped, int(region->Span() - skipped));
}

// The first P-AL8X element that lies wholly behind the keyboard passwords of P-PWU: the elements before
// it share bytes with those passwords, and only a device's own password may overwrite them.
quint32 FirstUnsharedDevicePassword()
{
    const MemoryRegion* passwords = Regions::Layout(Region::PPwu);
    const MemoryRegion* devicePasswords = Regions::Layout(Region::PAl8x);
    if (!passwords || !devicePasswords || devicePasswords->size == 0)
        return 0;
    const quint32 passwordsEnd = passwords->address + passwords->Span();
    if (passwordsEnd <= devicePasswords->address)
        return 0;
    return (passwordsEnd - devicePasswords->address + devicePasswords->size - 1) / devicePasswords->size;
}

// Every element of the store's regions goes back to the fill of a new image before the records are
// written, so elements of deleted devices, zones and linkages no longer reach the panel.
void ClearStoreRegions(CConfigImage& image)
{
    static constexpr std::array regions{
        Region::ZdsbAttr,   Region::ZdsbName,  Region::LdDisp,   Region::LdBeepTime,
        Region::LdDispAttr, Region::IpEquTime, Region::ZoneName, Region::ZoneSort,
        Region::AudioZone,  Region::ZoneLd,    Region::LdAttr,   Region::LdTime,
    };
    for (const Region name : regions)
        FillRegionFrom(image, name, 0);
    FillRegionFrom(image, Region::PAl8x, FirstUnsharedDevicePassword());
}

void AssembleBuzzerLinks(const DeviceRecord& device, int deviceIndex, CConfigImage& image)
{
    const int count = std::min(int(device.buzzerLinks.size()), BuzzerPositions);
    for (int position = 0; position < count; ++position) {
        const BuzzerLinkRecord& link = *device.buzzerLinks[std::size_t(position)];
        if (!link.target || !HasPanelNumber(*link.target))
            continue;
        image.Write(Region::LdDisp, {position, deviceIndex}, DeviceIndex(*link.target));
        image.Write(Region::LdBeepTime, {position, deviceIndex}, link.ResetTime);
        image.Write(Region::LdDispAttr, {position, deviceIndex}, int(link.CanShow));
    }
}

} // namespace

CResult AssembleImage(const CConfigStore& store, CConfigImage& image)
{
    if (store.LoadFailed())
        return CResult::Failure(QStringLiteral("配置数据库没有正确载入，为避免清除主机中已有的设备和防区，不能写入，"
                                               "请检查数据库后重新启动程序"));
    if (!image.OpenForWrite())
        return image.TakeMessages().Fail();
    ClearStoreRegions(image);
    store.ForEachDevice([&image](const DeviceRecord& device) { AssembleDevice(&device, image); });
    const bool stored = image.Close();
    CResult result = image.TakeMessages();
    return stored ? result : result.Fail();
}

void AssembleDevice(const DeviceRecord* device, CConfigImage& image)
{
    if (!device || !HasPanelNumber(*device))
        return;
    const int deviceIndex = DeviceIndex(*device);
    image.Write(Region::PAl8x, {0, deviceIndex}, device->TerPsw);
    image.Write(Region::ZdsbAttr, {0, deviceIndex}, device->TerType);
    image.Write(Region::ZdsbName, {0, deviceIndex}, device->TerName);
    AssembleBuzzerLinks(*device, deviceIndex, image);
    // Only the devices of the third communicator have an online check time in the panel; the index is
    // cut to 8 bits by the write, which leaves the device number.
    if (device->CommID() == 2)
        image.Write(Region::IpEquTime, {0, deviceIndex}, device->CheckTime);
    for (const auto& zone : device->zones)
        AssembleZone(zone.get(), image);
}

void AssembleZone(const ZoneRecord* zone, CConfigImage& image)
{
    if (!zone || !HasPanelNumber(*zone))
        return;
    const int zoneIndex = ZoneIndex(*zone);
    image.Write(Region::ZoneName, {0, zoneIndex}, zone->ZoneName);
    image.Write(Region::ZoneSort, {0, zoneIndex}, zone->ZoneType);
    image.Write(Region::AudioZone, {0, zoneIndex}, zone->Sound);
    for (const auto& link : zone->linkages) {
        if (!HasPanelNumber(*link))
            continue;
        const int slot = link->LinkID - 1;
        image.WriteLinkTarget(Region::ZoneLd, {slot, zoneIndex}, DeviceIndex(*link->target), link->OutputPos);
        image.Write(Region::LdAttr, {slot, zoneIndex}, link->LinkType);
        image.Write(Region::LdTime, {slot, zoneIndex}, link->ResetTime);
    }
}

CResult AssembleBeforeWrite(bool sendsStore, const CConfigStore& store, CConfigImage& image)
{
    return sendsStore ? AssembleImage(store, image) : CResult();
}

CResult AssembledImage(const CConfigStore& store, const QString& imagePath, QByteArray& content)
{
    QTemporaryDir folder;
    const QString scratchPath = folder.filePath(QStringLiteral("image.pel"));
    CConfigImage scratch(scratchPath);
    const bool copied = QFile::exists(imagePath)
                            ? QFile::copy(imagePath, scratchPath)
                                  && QFile::setPermissions(scratchPath, QFile::ReadOwner | QFile::WriteOwner)
                            : scratch.EnsureExists();
    if (!folder.isValid() || !copied)
        return CResult::Failure(QStringLiteral("打开文件失败!"));
    CResult assembled = AssembleImage(store, scratch);
    if (!assembled)
        return assembled;
    if (!scratch.OpenForRead() || !scratch.Read(0, CConfigImage::ImageSize, content))
        assembled.Add(scratch.TakeMessages()).Fail();
    scratch.Close();
    return assembled;
}
