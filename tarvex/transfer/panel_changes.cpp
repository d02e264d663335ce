/*
 * Tells in words where a configuration image differs from the copy of what the panel holds.
 * Describe() walks the send groups and gathers their regions under the caption of the write item
 * they belong to. DescribeRegion() compares element by element and takes the words for what
 * differs from RegionFields(), whose functions turn an element's two indexes into a device, zone,
 * keyboard or the like. An item of which the copy knows nothing gets a single line instead of a
 * list.
 */
#include "transfer/panel_changes.h"

#include "image/config_image.h"
#include "image/memory_map.h"
#include "transfer/send_groups.h"

#include <QSet>

#include <functional>
#include <vector>

namespace {

QString Device(int d)
{
    // The index is communicator * 128 + device number. Communicators are shown from 1, device
    // numbers as stored: 261 reads 通讯机3 设备5.
    return QStringLiteral("通讯机%1 设备%2").arg(d / 128 + 1).arg(d % 128);
}

QString Zone(int z)
{
    // Eight zones to a device, shown from 1: 2091 is 261 * 8 + 3, so device index 261, zone 4.
    return Device(z / 8) + QStringLiteral(" 防区%1").arg(z % 8 + 1);
}

QString Link(int slot, int z)
{
    return Zone(z) + QStringLiteral(" 联动%1").arg(slot + 1);
}

QString Buzzer(int position, int d)
{
    return Device(d) + QStringLiteral(" 蜂鸣器联动%1").arg(position + 1);
}

// The keyboards as the keyboard settings list them.
QString Keyboard(int k)
{
    return k == 0 ? QStringLiteral("主键盘") : QStringLiteral("从键盘%1").arg(k);
}

QString Center(int n)
{
    return QStringLiteral("IP中心%1").arg(n + 1);
}

QString TelephoneNumber(int n)
{
    // The three center numbers come first: n = 2 is 中心号码3, n = 3 is 用户号码1.
    return n < 3 ? QStringLiteral("中心号码%1").arg(n + 1) : QStringLiteral("用户号码%1").arg(n - 2);
}

// The words of element [i][j] of a region, or of one field of it.
using Words = std::function<QString(int i, int j)>;

// One field of a region's elements: its first byte within the element and its words.
struct Field
{
    // A field ends where the next begins, or with the element, so a region's fields must be listed
    // by ascending offset, starting at 0.
    int offset;
    Words words;
};

Words Fixed(const QString& text)
{
    // Both indexes are ignored, so a region of several elements gives the same line each time and
    // ItemChanges::Add() keeps one.
    return [text](int, int) -> QString { return text; };
}

Words Keyed(QString (*record)(int), const QString& field)
{
    // The text is captured by value because the returned function outlives this call. The second
    // index is dropped, so changes in several elements of one keyboard make a single line.
    return [record, field](int i, int) -> QString { return record(i) + u' ' + field; };
}

Words Indexed(QString (*record)(int), const QString& field)
{
    return [record, field](int, int j) -> QString { return record(j) + u' ' + field; };
}

Words Paired(QString (*record)(int, int), const QString& field)
{
    return [record, field](int i, int j) -> QString { return record(i, j) + u' ' + field; };
}

// The fields of each region a write sends, named with the region's words, which the dialogs that set
// them caption them with; FOLLOW-OPT is never sent, yet named, so that every region a setting writes has
// its words.
std::vector<Field> RegionFields(Region region)
{
    const QString words = Regions::Words(region);
    switch (region) {
    case Region::PPws:
    case Region::PrnEnable:
    case Region::PrnAlarmEn:
    case Region::PrnTrlEn:
    case Region::PrnOptEn:
    case Region::PrnTestTime:
    case Region::Rs232Spec:
    case Region::BatTrlEn:
    case Region::IpAddr:
    case Region::GateAddr:
    case Region::IpMask:
    case Region::TelArmReport:
    case Region::TelTestTime:
    case Region::TelAlarmId:
    case Region::TelAlarmAttr:
    case Region::TelArmAttr:
    case Region::TelRingNum:
    case Region::TelResEn:
    case Region::MobResEn:
    case Region::MobArmReport:
    case Region::MobTestTime:
        return {{0, Fixed(words)}};
    case Region::PPwp:
    case Region::PwuDisarmEn:
    case Region::AlarmTime:
    case Region::ExitTime:
    case Region::EnterTime:
    case Region::FollowAlarm:
    case Region::FollowOpt:
        return {{0, Keyed(Keyboard, words)}};
    case Region::PPwu:
        return {{0, [region](int k, int u) -> QString { return Keyboard(k) + u' ' + Regions::Words(region, u); }}};
    case Region::CommAddr:
    case Region::MobNum:
        return {{0, [region](int, int n) -> QString { return Regions::Words(region, n); }}};
    case Region::PAl8x:
    case Region::ZdsbAttr:
    case Region::ZdsbName:
        return {{0, Indexed(Device, words)}};
    case Region::ZoneSort:
    case Region::ZoneName:
    case Region::AudioZone:
        return {{0, Indexed(Zone, words)}};
    case Region::UdpSPort:
    case Region::UdpDPort:
    case Region::IpCenSpec:
        return {{0, Indexed(Center, words)}};
    case Region::IcGroup:
        // Bytes 0 and 2 begin two separately named fields, so a change in the second alone is
        // reported only as 终止编号.
        return {{0, [words](int, int g) -> QString { return QStringLiteral("IC卡 组%1 ").arg(g + 1) + words; }},
                {2, [](int, int g) -> QString { return QStringLiteral("IC卡 组%1 终止编号").arg(g + 1); }}};
    case Region::ZoneLd:
        return {{0, Paired(Link, words)}, {2, Paired(Link, QStringLiteral("输出点"))}};
    case Region::LdAttr:
    case Region::LdTime:
        return {{0, Paired(Link, words)}};
    case Region::LdBeepTime:
    case Region::LdDisp:
    case Region::LdDispAttr:
        return {{0, Paired(Buzzer, words)}};
    case Region::ZdsbKeypad:
        return {{0, [words](int k, int d) -> QString { return Keyboard(k) + u' ' + words + u' ' + Device(d); }}};
    case Region::CenterIpAddr:
        return {{0, [](int, int n) -> QString { return Center(n); }}};
    // The check times of communicator 3's devices, by device number.
    case Region::IpEquTime:
        // 256 is 2 * 128, the index of device 0 of the third communicator.
        return {{0, [words](int, int t) -> QString { return Device(256 + t) + u' ' + words; }}};
    case Region::TelNum:
        return {{0, [](int, int n) -> QString { return TelephoneNumber(n); }}};
    case Region::AlarmRecord:
    case Region::OptRecord:
        break;
    }
    return {};
}

// The differences found under one write item.
struct ItemChanges
{
    QString caption;
    QStringList lines;
    QSet<QString> seen;
    bool sentAny = false;

    void Add(const QString& line)
    {
        if (!seen.contains(line)) {
            seen.insert(line);
            lines << line;
        }
    }
};

QString ItemCaption(int group)
{
    for (const SendGroups::WriteItem& item : SendGroups::WriteItems())
        for (int g : item.groups)
            if (g == group)
                return item.caption;
    return {};
}

void DescribeRegion(Region name, const QByteArray& image, const CPanelCopy& copy, ItemChanges& item)
{
    const MemoryRegion* layout = Regions::Layout(name);
    if (!layout)
        return;
    const MemoryRegion& region = *layout;
    const std::vector<Field> fields = RegionFields(name);
    // Gathered over all regions of the item: one region the copy knows something of is enough for
    // the item to get its full list.
    item.sentAny = item.sentAny || copy.KnowsAnyOf(region.address, region.Span());
    for (int i = 0; i < region.count1; ++i)
        for (int j = 0; j < int(region.count2); ++j) {
            // Elements lie row after row: with count2 = 8 and size = 2, element [1][3] begins 22
            // bytes into the region.
            const quint32 address = region.address + (quint32(i) * region.count2 + quint32(j)) * region.size;
            const QByteArray element = image.mid(address, region.size);
            // mid() returns fewer bytes when the image ends early, and such an element counts as
            // changed. Comparing the whole element first spares the field loop for unchanged ones.
            if (element.size() == region.size && copy.Holds(address, element))
                continue;
            for (size_t f = 0; f < fields.size(); ++f) {
                const int end = f + 1 < fields.size() ? fields[f + 1].offset : region.size;
                const int offset = fields[f].offset;
                if (element.size() < end || !copy.Holds(address + quint32(offset), element.mid(offset, end - offset)))
                    item.Add(fields[f].words(i, j));
            }
        }
}

} // namespace

namespace PanelChanges {

QStringList ElementWords(Region region, int i, int j)
{
    // The indexes are those of the comparison loop, so the words match the lines of Describe(). A
    // region without fields, such as AlarmRecord, gives an empty list.
    QStringList words;
    for (const Field& field : RegionFields(region))
        words << field.words(i, j);
    return words;
}

QString NeverSentText()
{
    return QStringLiteral("从未写入主机");
}

QStringList Describe(const QByteArray& image, const CPanelCopy& copy)
{
    std::vector<ItemChanges> items;
    for (int g = 0; g < SendGroups::RegionGroupCount; ++g) {
        const QString caption = ItemCaption(g);
        // Neighbouring groups with one caption share an item. Only the last item is compared, so a
        // caption that returned after a different one would open a second section.
        if (items.empty() || items.back().caption != caption)
            items.push_back(ItemChanges{caption, {}, {}, false});
        for (const Region region : SendGroups::GroupRegions(g))
            DescribeRegion(region, image, copy, items.back());
    }
    QStringList lines;
    for (const ItemChanges& item : items) {
        // An unchanged item leaves no caption, so an empty result means that no difference was
        // found in the groups' regions.
        if (item.lines.isEmpty())
            continue;
        lines << item.caption;
        // When the copy knows nothing of the item, one line takes the place of all the differences
        // collected for it.
        for (const QString& line : item.sentAny ? item.lines : QStringList{NeverSentText()})
            lines << QStringLiteral("  ") + line;
    }
    return lines;
}

} // namespace PanelChanges
