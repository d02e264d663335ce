/*
 * Holds the fixed tables that tell a write which image regions go out together and which items
 * select them. The name lists and the search from a region back to its group are both derived from
 * the region table, so they follow it without further edits. The item table, the name set and
 * typed item lists refer to groups by their position in that table, so moving a row there changes
 * what an item sends.
 */
#include "transfer/send_groups.h"

#include <algorithm>
#include <array>

namespace SendGroups {

QString VoiceFileName()
{
    return QStringLiteral("PanelAlarmAudio.wav");
}

const std::vector<Region>& GroupRegions(int group)
{
    using R = Region;
    // A row's position is its group number. Numbers outside 0..15, such as 16 for the boot text,
    // yield a shared empty list, so a caller can loop over the result unchecked.
    static const std::array<std::vector<Region>, RegionGroupCount> table = {{
        {R::PPws, R::PPwp, R::PPwu, R::PAl8x, R::PwuDisarmEn},
        {R::PrnEnable, R::PrnAlarmEn, R::PrnTrlEn, R::PrnOptEn, R::PrnTestTime},
        {R::CommAddr, R::Rs232Spec, R::IcGroup, R::BatTrlEn},
        {R::ZdsbAttr},
        {R::ZdsbName},
        {R::ZoneSort},
        {R::ZoneName},
        {R::ZoneLd, R::LdAttr, R::LdTime, R::AudioZone},
        {R::LdBeepTime, R::LdDisp, R::LdDispAttr},
        {R::AlarmTime, R::ExitTime, R::EnterTime, R::FollowAlarm},
        {R::ZdsbKeypad},
        {R::IpAddr, R::GateAddr, R::UdpSPort, R::UdpDPort},
        {R::CenterIpAddr, R::IpMask, R::IpEquTime, R::IpCenSpec},
        {R::TelNum, R::MobNum},
        {R::TelArmReport, R::TelTestTime, R::TelAlarmId, R::TelAlarmAttr, R::TelArmAttr},
        {R::TelRingNum, R::TelResEn, R::MobResEn, R::MobArmReport, R::MobTestTime},
    }};
    static const std::vector<Region> none;
    return group >= 0 && group < RegionGroupCount ? table[size_t(group)] : none;
}

const QStringList& Regions(int group)
{
    static const std::array<QStringList, RegionGroupCount> names = [] {
        std::array<QStringList, RegionGroupCount> table;
        for (int g = 0; g < RegionGroupCount; ++g)
            for (const Region region : GroupRegions(g))
                table[size_t(g)] << ::Regions::Name(region);
        return table;
    }();
    static const QStringList none;
    return group >= 0 && group < RegionGroupCount ? names[size_t(group)] : none;
}

int GroupOf(Region region)
{
    for (int g = 0; g < RegionGroupCount; ++g) {
        const std::vector<Region>& regions = GroupRegions(g);
        if (std::find(regions.begin(), regions.end(), region) != regions.end())
            return g;
    }
    return -1;
}

// Together the items name every group from 0 to 15 exactly once, so a group number leads to a
// single item. A new region group needs an item here to be selectable.
const std::vector<WriteItem>& WriteItems()
{
    // The key of an item is what `tarvex-cli write --items` and stored item lists name it by; it stays as it
    // is when the caption the dialog shows changes.
    static const std::vector<WriteItem> items = {
        {QStringLiteral("密码"), QStringLiteral("密码"), 0, 0, {0}},
        {QStringLiteral("设备属性"), QStringLiteral("设备属性"), 0, 1, {3}},
        {QStringLiteral("防区类型"), QStringLiteral("防区类型"), 0, 2, {5}},
        {QStringLiteral("设备联动显示/提醒"), QStringLiteral("设备联动显示/提醒"), 0, 3, {8}},
        {QStringLiteral("电话/短信号码"), QStringLiteral("电话/短信号码"), 0, 4, {13}},
        {QStringLiteral("打印机参数"), QStringLiteral("打印机参数"), 1, 0, {1}},
        {QStringLiteral("设备名称"), QStringLiteral("设备名称"), 1, 1, {4}},
        {QStringLiteral("防区名称"), QStringLiteral("防区名称"), 1, 2, {6}},
        {QStringLiteral("键盘时间参数"), QStringLiteral("键盘时间参数"), 1, 3, {9}},
        {QStringLiteral("电话中心参数"), QStringLiteral("电话中心参数"), 1, 4, {14}},
        {QStringLiteral("中心参数/IC卡"), QStringLiteral("中心参数/IC卡"), 2, 0, {2}},
        {QStringLiteral("IP参数配置"), QStringLiteral("IP参数配置"), 2, 1, {11, 12}},
        {QStringLiteral("防区联动/语音"), QStringLiteral("防区联动/语音"), 2, 2, {7}},
        {QStringLiteral("键盘设备分配"), QStringLiteral("键盘设备分配"), 2, 3, {10}},
        {QStringLiteral("电话振铃/恢复上报"), QStringLiteral("电话振铃/恢复上报"), 2, 4, {15}},
    };
    return items;
}

GroupSet AllRegionGroups()
{
    // The set has one bit per region group, so the boot text and the voice file can't be part of
    // it.
    return GroupSet().set();
}

GroupSet NameGroups()
{
    return GroupSet().set(4).set(6);
}

namespace {

// An entry that parses as an integer is matched against group numbers only, never against keys, so
// a key must not be a plain number. 12 finds the item holding 11 and 12; 16 finds nothing.
const WriteItem* FindItem(const QString& entry)
{
    bool isNumber = false;
    const int group = entry.toInt(&isNumber);
    for (const WriteItem& item : WriteItems()) {
        if (!isNumber && item.key == entry)
            return &item;
        if (isNumber && std::find(item.groups.begin(), item.groups.end(), group) != item.groups.end())
            return &item;
    }
    return nullptr;
}

} // namespace

// Adds to the groups already set instead of clearing them: "6,11" sets 6, 11 and 12. Empty parts
// are skipped, so an empty list succeeds and adds nothing. Entries ahead of an unknown one have
// already been added when false comes back.
bool ParseItems(const QString& list, GroupSet& groups)
{
    for (const QString& entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const WriteItem* item = FindItem(entry.trimmed());
        if (!item)
            return false;
        for (int group : item->groups)
            groups.set(size_t(group));
    }
    return true;
}

} // namespace SendGroups
