#include "transfer/send_groups.h"

#include <array>

namespace SendGroups {

QString VoiceFileName()
{
    return QStringLiteral("PanelAlarmAudio.wav");
}

const QStringList& Regions(int group)
{
    static const std::array<QStringList, RegionGroupCount> table = {
        QStringList{QStringLiteral("P-PWS"), QStringLiteral("P-PWP"), QStringLiteral("P-PWU"), QStringLiteral("P-AL8X"),
                    QStringLiteral("PWU-DISARM-EN")},
        QStringList{QStringLiteral("PRN-ENABLE"), QStringLiteral("PRN-ALARM-EN"), QStringLiteral("PRN-TRL-EN"),
                    QStringLiteral("PRN-OPT-EN"), QStringLiteral("PRN-TEST-TIME")},
        QStringList{QStringLiteral("COMM-ADDR"), QStringLiteral("RS232-SPEC"), QStringLiteral("IC-GROUP"),
                    QStringLiteral("BAT-TRL-EN")},
        QStringList{QStringLiteral("ZDSB-ATTR")},
        QStringList{QStringLiteral("ZDSB-NAME")},
        QStringList{QStringLiteral("ZONE-SORT")},
        QStringList{QStringLiteral("ZONE-NAME")},
        QStringList{QStringLiteral("ZONE-LD"), QStringLiteral("LD-ATTR"), QStringLiteral("LD-TIME"), QStringLiteral("AUDIO-ZONE")},
        QStringList{QStringLiteral("LD-BEEP-TIME"), QStringLiteral("LD-DISP"), QStringLiteral("LD-DISP-ATTR")},
        QStringList{QStringLiteral("ALARM-TIME"), QStringLiteral("EXIT-TIME"), QStringLiteral("ENTER-TIME"),
                    QStringLiteral("FOLLOW-ALARM")},
        QStringList{QStringLiteral("ZDSB-KEYPAD")},
        QStringList{QStringLiteral("IP-ADDR"), QStringLiteral("GATE-ADDR"), QStringLiteral("UDP-S-PORT"), QStringLiteral("UDP-D-PORT")},
        QStringList{QStringLiteral("CENTER-IP-ADDR"), QStringLiteral("IP-MASK"), QStringLiteral("IP-EQU-TIME"),
                    QStringLiteral("IP-CEN-SPEC")},
        QStringList{QStringLiteral("TEL-NUM"), QStringLiteral("MOB-NUM")},
        QStringList{QStringLiteral("TEL-ARM-REPORT"), QStringLiteral("TEL-TEST-TIME"), QStringLiteral("TEL-ALARM-ID"),
                    QStringLiteral("TEL-ALARM-ATTR"), QStringLiteral("TEL-ARM-ATTR")},
        QStringList{QStringLiteral("TEL-RING-NUM"), QStringLiteral("TEL-RES-EN"), QStringLiteral("MOB-RES-EN"),
                    QStringLiteral("MOB-ARM-REPORT"), QStringLiteral("MOB-TEST-TIME")},
    };
    static const QStringList none;
    return group >= 0 && group < RegionGroupCount ? table[size_t(group)] : none;
}

const std::vector<WriteItem>& WriteItems()
{
    static const std::vector<WriteItem> items = {
        {QStringLiteral("密码"), 0, 0, {0}},
        {QStringLiteral("设备属性"), 0, 1, {3}},
        {QStringLiteral("防区类型"), 0, 2, {5}},
        {QStringLiteral("设备联动显示/提醒"), 0, 3, {8}},
        {QStringLiteral("电话/短信号码"), 0, 4, {13}},
        {QStringLiteral("打印机参数"), 1, 0, {1}},
        {QStringLiteral("设备名称"), 1, 1, {4}},
        {QStringLiteral("防区名称"), 1, 2, {6}},
        {QStringLiteral("键盘时间参数"), 1, 3, {9}},
        {QStringLiteral("电话中心参数"), 1, 4, {14}},
        {QStringLiteral("中心参数/IC卡"), 2, 0, {2}},
        {QStringLiteral("IP参数配置"), 2, 1, {11, 12}},
        {QStringLiteral("防区联动/语音"), 2, 2, {7}},
        {QStringLiteral("键盘设备分配"), 2, 3, {10}},
        {QStringLiteral("电话振铃/恢复上报"), 2, 4, {15}},
    };
    return items;
}

GroupSet AllRegionGroups()
{
    return GroupSet().set();
}

GroupSet NameGroups()
{
    return GroupSet().set(4).set(6);
}

namespace {

const WriteItem* FindItem(const QString& entry)
{
    bool isNumber = false;
    const int group = entry.toInt(&isNumber);
    for (const WriteItem& item : WriteItems()) {
        if (!isNumber && item.caption == entry)
            return &item;
        if (isNumber && std::find(item.groups.begin(), item.groups.end(), group) != item.groups.end())
            return &item;
    }
    return nullptr;
}

} // namespace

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
