#include "transfer/panel_changes.h"

#include "image/config_image.h"
#include "image/memory_map.h"
#include "transfer/send_groups.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

QString Device(int d)
{
    return QStringLiteral("通讯机%1 设备%2").arg(d / 128 + 1).arg(d % 128);
}

QString Zone(int z)
{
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
    return n < 3 ? QStringLiteral("中心号码%1").arg(n + 1) : QStringLiteral("用户号码%1").arg(n - 2);
}

// The words of element [i][j] of a region, or of one field of it.
using Words = std::function<QString(int i, int j)>;

// One field of a region's elements: its first byte within the element and its words.
struct Field
{
    int offset;
    Words words;
};

Words Fixed(const QString& text)
{
    return [text](int, int) -> QString { return text; };
}

Words Keyed(QString (*record)(int), const QString& field)
{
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

// The fields of every region a write sends, named with the captions of the dialogs that set them.
const QHash<QString, std::vector<Field>>& RegionFields()
{
    static const QHash<QString, std::vector<Field>> table = {
        {QStringLiteral("P-PWS"), {{0, Fixed(QStringLiteral("管理员密码"))}}},
        {QStringLiteral("P-PWP"), {{0, Keyed(Keyboard, QStringLiteral("编程密码"))}}},
        {QStringLiteral("P-PWU"), {{0, [](int k, int u) -> QString { return Keyboard(k) + QStringLiteral(" 操作密码%1").arg(u + 1); }}}},
        {QStringLiteral("P-AL8X"), {{0, Indexed(Device, QStringLiteral("设备密码"))}}},
        {QStringLiteral("PWU-DISARM-EN"), {{0, Keyed(Keyboard, QStringLiteral("操作密码撤防允许"))}}},
        {QStringLiteral("PRN-ENABLE"), {{0, Fixed(QStringLiteral("打印机允许"))}}},
        {QStringLiteral("PRN-ALARM-EN"), {{0, Fixed(QStringLiteral("警情打印允许"))}}},
        {QStringLiteral("PRN-TRL-EN"), {{0, Fixed(QStringLiteral("故障打印允许"))}}},
        {QStringLiteral("PRN-OPT-EN"), {{0, Fixed(QStringLiteral("操作打印允许"))}}},
        {QStringLiteral("PRN-TEST-TIME"), {{0, Fixed(QStringLiteral("打印机在线检测"))}}},
        {QStringLiteral("COMM-ADDR"), {{0, [](int, int n) -> QString { return QStringLiteral("中心%1通讯机地址").arg(n + 1); }}}},
        {QStringLiteral("RS232-SPEC"), {{0, Fixed(QStringLiteral("RS232协议"))}}},
        {QStringLiteral("IC-GROUP"),
         {{0, [](int, int g) -> QString { return QStringLiteral("IC卡 组%1 起始编号").arg(g + 1); }},
          {2, [](int, int g) -> QString { return QStringLiteral("IC卡 组%1 终止编号").arg(g + 1); }}}},
        {QStringLiteral("BAT-TRL-EN"), {{0, Fixed(QStringLiteral("电池故障提醒"))}}},
        {QStringLiteral("ZDSB-ATTR"), {{0, Indexed(Device, QStringLiteral("设备类型"))}}},
        {QStringLiteral("ZDSB-NAME"), {{0, Indexed(Device, QStringLiteral("设备名称"))}}},
        {QStringLiteral("ZONE-SORT"), {{0, Indexed(Zone, QStringLiteral("类型"))}}},
        {QStringLiteral("ZONE-NAME"), {{0, Indexed(Zone, QStringLiteral("名称"))}}},
        {QStringLiteral("ZONE-LD"),
         {{0, Paired(Link, QStringLiteral("联动设备"))}, {2, Paired(Link, QStringLiteral("输出点"))}}},
        {QStringLiteral("LD-ATTR"), {{0, Paired(Link, QStringLiteral("联动类型"))}}},
        {QStringLiteral("LD-TIME"), {{0, Paired(Link, QStringLiteral("恢复时间"))}}},
        {QStringLiteral("AUDIO-ZONE"), {{0, Indexed(Zone, QStringLiteral("语音"))}}},
        {QStringLiteral("LD-BEEP-TIME"), {{0, Paired(Buzzer, QStringLiteral("蜂鸣器响时间"))}}},
        {QStringLiteral("LD-DISP"), {{0, Paired(Buzzer, QStringLiteral("被联动设备"))}}},
        {QStringLiteral("LD-DISP-ATTR"), {{0, Paired(Buzzer, QStringLiteral("是否可显示"))}}},
        {QStringLiteral("ALARM-TIME"), {{0, Keyed(Keyboard, QStringLiteral("报警时间"))}}},
        {QStringLiteral("EXIT-TIME"), {{0, Keyed(Keyboard, QStringLiteral("退出时间"))}}},
        {QStringLiteral("ENTER-TIME"), {{0, Keyed(Keyboard, QStringLiteral("进入时间"))}}},
        {QStringLiteral("FOLLOW-ALARM"), {{0, Keyed(Keyboard, QStringLiteral("允许键盘跟随报警"))}}},
        {QStringLiteral("ZDSB-KEYPAD"), {{0, [](int k, int d) -> QString { return Keyboard(k) + QStringLiteral(" 键盘含有设备 ") + Device(d); }}}},
        {QStringLiteral("IP-ADDR"), {{0, Fixed(QStringLiteral("主机IP地址"))}}},
        {QStringLiteral("GATE-ADDR"), {{0, Fixed(QStringLiteral("网关"))}}},
        {QStringLiteral("UDP-S-PORT"), {{0, Indexed(Center, QStringLiteral("源端口"))}}},
        {QStringLiteral("UDP-D-PORT"), {{0, Indexed(Center, QStringLiteral("目的端口"))}}},
        {QStringLiteral("CENTER-IP-ADDR"), {{0, [](int, int n) -> QString { return Center(n); }}}},
        {QStringLiteral("IP-MASK"), {{0, Fixed(QStringLiteral("子网掩码"))}}},
        // The check times of communicator 3's devices, by device number.
        {QStringLiteral("IP-EQU-TIME"), {{0, [](int, int t) -> QString { return Device(256 + t) + QStringLiteral(" 在线检测时间"); }}}},
        {QStringLiteral("IP-CEN-SPEC"), {{0, Indexed(Center, QStringLiteral("协议"))}}},
        {QStringLiteral("TEL-NUM"), {{0, [](int, int n) -> QString { return TelephoneNumber(n); }}}},
        {QStringLiteral("MOB-NUM"), {{0, [](int, int n) -> QString { return QStringLiteral("短信号码%1").arg(n + 1); }}}},
        {QStringLiteral("TEL-ARM-REPORT"), {{0, Fixed(QStringLiteral("电话设置 允许撤布防上报"))}}},
        {QStringLiteral("TEL-TEST-TIME"), {{0, Fixed(QStringLiteral("在线上报中心时间间隔"))}}},
        {QStringLiteral("TEL-ALARM-ID"), {{0, Fixed(QStringLiteral("中心ID号"))}}},
        {QStringLiteral("TEL-ALARM-ATTR"), {{0, Fixed(QStringLiteral("报警－上报中心选择"))}}},
        {QStringLiteral("TEL-ARM-ATTR"), {{0, Fixed(QStringLiteral("撤布防－上报中心选择"))}}},
        {QStringLiteral("TEL-RING-NUM"), {{0, Fixed(QStringLiteral("远程操作振铃次数"))}}},
        {QStringLiteral("TEL-RES-EN"), {{0, Fixed(QStringLiteral("电话设置 恢复上报允许"))}}},
        {QStringLiteral("MOB-RES-EN"), {{0, Fixed(QStringLiteral("短信设置 恢复上报允许"))}}},
        {QStringLiteral("MOB-ARM-REPORT"), {{0, Fixed(QStringLiteral("短信设置 允许撤布防上报"))}}},
        {QStringLiteral("MOB-TEST-TIME"), {{0, Fixed(QStringLiteral("在线短信上报时间"))}}},
    };
    return table;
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

void DescribeRegion(const MemoryRegion& region, const QByteArray& image, const CPanelCopy& copy, ItemChanges& item)
{
    const std::vector<Field>& fields = RegionFields().value(region.name);
    item.sentAny = item.sentAny || copy.KnowsAnyOf(region.address, region.Span());
    for (int i = 0; i < region.count1; ++i)
        for (int j = 0; j < int(region.count2); ++j) {
            const quint32 address = region.address + (quint32(i) * region.count2 + quint32(j)) * region.size;
            const QByteArray element = image.mid(address, region.size);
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

QString NeverSentText()
{
    return QStringLiteral("从未写入主机");
}

QStringList Describe(const QByteArray& image, const CPanelCopy& copy)
{
    std::vector<ItemChanges> items;
    for (int g = 0; g < SendGroups::RegionGroupCount; ++g) {
        const QString caption = ItemCaption(g);
        if (items.empty() || items.back().caption != caption)
            items.push_back(ItemChanges{caption, {}, {}, false});
        for (const QString& name : SendGroups::Regions(g)) {
            MemoryRegion region;
            if (CMemoryMap::Find(name, region))
                DescribeRegion(region, image, copy, items.back());
        }
    }
    QStringList lines;
    for (const ItemChanges& item : items) {
        if (item.lines.isEmpty())
            continue;
        lines << item.caption;
        for (const QString& line : item.sentAny ? item.lines : QStringList{NeverSentText()})
            lines << QStringLiteral("  ") + line;
    }
    return lines;
}

} // namespace PanelChanges
