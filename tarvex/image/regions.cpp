/*
 * Ties each region of the panel memory to its map name, value encoding, second-index rule and
 * display words. The enumeration value is the row number in one constant table, and the small
 * accessors read their answer from that row. Addresses and counts are not in the table: the first
 * layout request looks up every table name in the map text and keeps the results for the rest of
 * the run. A lookup by name goes the other way, comparing complete names from the table.
 */
#include "image/regions.h"

#include "image/memory_map.h"

namespace {

struct RegionKind
{
    // Must be the complete map name in plain ASCII, since it is both searched for in the map text
    // and compared whole in FromName.
    const char* name;
    Encoding encoding;
    SecondIndex second;
    // The words the changes list and the settings pages name the region's setting with; %1 stands for
    // the record number where each record has its own.
    const char* words;
};

constexpr SecondIndex Cut = SecondIndex::EightBit;
// ZONE-NAME has 3072 records, so its second index must stay whole: cut to 8 bits, 300 would become
// 44.
constexpr SecondIndex Full = SecondIndex::Full;

// One row per region, in the order of the enumeration: its map name, encoding, second index and words.
// clang-format off
constexpr std::array<RegionKind, Regions::Count> Kinds{{
    {"P-PWS", Encoding::Text, Cut, "管理员密码"},
    {"P-PWP", Encoding::Text, Cut, "编程密码"},
    {"P-PWU", Encoding::Text, Cut, "操作密码%1"},
    {"P-AL8X", Encoding::Text, Full, "设备密码"},
    {"ALARM-TIME", Encoding::Word, Cut, "报警时间"},
    {"EXIT-TIME", Encoding::Word, Cut, "退出时间"},
    {"ENTER-TIME", Encoding::Word, Cut, "进入时间"},
    {"FOLLOW-ALARM", Encoding::Byte, Cut, "允许键盘跟随报警"},
    {"FOLLOW-OPT", Encoding::Byte, Cut, "允许键盘跟随主键盘操作"},
    {"ZDSB-KEYPAD", Encoding::Byte, Full, "键盘含有设备"},
    {"ZDSB-ATTR", Encoding::Byte, Full, "设备类型"},
    {"TEL-NUM", Encoding::Text, Cut, ""},
    {"TEL-RING-NUM", Encoding::Byte, Cut, "远程操作振铃次数"},
    {"TEL-ARM-REPORT", Encoding::Byte, Cut, "电话设置 允许撤布防上报"},
    {"TEL-TEST-TIME", Encoding::Word, Cut, "在线上报中心时间间隔"},
    {"TEL-ALARM-ID", Encoding::Word, Cut, "中心ID号"},
    {"TEL-ALARM-ATTR", Encoding::Byte, Cut, "报警－上报中心选择"},
    {"TEL-ARM-ATTR", Encoding::Byte, Cut, "撤布防－上报中心选择"},
    {"TEL-RES-EN", Encoding::Byte, Cut, "电话设置 恢复上报允许"},
    {"MOB-NUM", Encoding::Text, Cut, "短信号码%1"},
    {"MOB-TEST-TIME", Encoding::Word, Cut, "在线短信上报时间"},
    {"MOB-RES-EN", Encoding::Byte, Cut, "短信设置 恢复上报允许"},
    {"MOB-ARM-REPORT", Encoding::Byte, Cut, "短信设置 允许撤布防上报"},
    {"IP-ADDR", Encoding::Ipv4, Cut, "主机IP地址"},
    {"GATE-ADDR", Encoding::Ipv4, Cut, "网关"},
    {"UDP-S-PORT", Encoding::Word, Cut, "源端口"},
    {"UDP-D-PORT", Encoding::Word, Cut, "目的端口"},
    {"CENTER-IP-ADDR", Encoding::Ipv4, Cut, ""},
    {"IP-MASK", Encoding::Ipv4, Cut, "子网掩码"},
    {"COMM-ADDR", Encoding::Byte, Cut, "中心%1通讯机地址"},
    {"IP-CEN-SPEC", Encoding::Byte, Cut, "协议"},
    {"RS232-SPEC", Encoding::Byte, Cut, "RS232协议"},
    {"PRN-ENABLE", Encoding::Byte, Cut, "打印机允许"},
    {"PRN-ALARM-EN", Encoding::Byte, Cut, "警情打印允许"},
    {"PRN-TRL-EN", Encoding::Byte, Cut, "故障打印允许"},
    {"PRN-OPT-EN", Encoding::Byte, Cut, "操作打印允许"},
    {"PRN-TEST-TIME", Encoding::Word, Cut, "打印机在线检测"},
    {"PWU-DISARM-EN", Encoding::BitMask, Cut, "操作密码撤防允许"},
    {"BAT-TRL-EN", Encoding::Byte, Cut, "电池故障提醒"},
    {"ALARM-RECORD", Encoding::Record, Cut, ""},
    {"OPT-RECORD", Encoding::Record, Cut, ""},
    {"ZONE-NAME", Encoding::Text, Full, "名称"},
    {"ZDSB-NAME", Encoding::Text, Full, "设备名称"},
    {"ZONE-SORT", Encoding::Byte, Full, "类型"},
    {"ZONE-LD", Encoding::LinkTarget, Full, "联动设备"},
    {"LD-ATTR", Encoding::Byte, Full, "联动类型"},
    {"LD-TIME", Encoding::Word, Full, "恢复时间"},
    {"LD-DISP", Encoding::SplitWord, Full, "被联动设备"},
    {"LD-DISP-ATTR", Encoding::Byte, Full, "是否可显示"},
    {"LD-BEEP-TIME", Encoding::SplitWord, Full, "蜂鸣器响时间"},
    {"AUDIO-ZONE", Encoding::Byte, Full, "语音"},
    {"IP-EQU-TIME", Encoding::Word, Cut, "在线检测时间"},
    {"IC-GROUP", Encoding::CardRange, Cut, "起始编号"},
}};
// clang-format on

const RegionKind& KindOf(Region region)
{
    // The row position is the only link to the enumeration, so a new region needs its row at the
    // same place in both. The index is not range-checked.
    return Kinds[std::size_t(region)];
}

// The map never changes, and the assembly writes tens of thousands of elements, so each region is looked
// up in the map text once.
struct Layouts
{
    std::array<MemoryRegion, Regions::Count> regions;
    std::array<bool, Regions::Count> found{};

    Layouts()
    {
        // Find matches by prefix and takes the first hit. "LD-DISP" gets its own entry at 284000
        // only because the map lists it before "LD-DISP-ATTR". A name that is not found leaves its
        // flag false.
        for (std::size_t r = 0; r < Kinds.size(); ++r)
            found[r] = CMemoryMap::Find(QString::fromLatin1(Kinds[r].name), regions[r]);
    }
};

} // namespace

namespace Regions {

const std::array<Region, Count>& All()
{
    static const std::array<Region, Count> all = [] {
        std::array<Region, Count> regions{};
        // The cast relies on the enumerators running from 0 without gaps.
        for (int r = 0; r < Count; ++r)
            regions[std::size_t(r)] = Region(r);
        return regions;
    }();
    return all;
}

QString Name(Region region)
{
    return QString::fromLatin1(KindOf(region).name);
}

Encoding EncodingOf(Region region)
{
    return KindOf(region).encoding;
}

QString Words(Region region)
{
    // The words are Chinese, so they are decoded as UTF-8, unlike the Latin-1 map names.
    return QString::fromUtf8(KindOf(region).words);
}

QString Words(Region region, int record)
{
    const QString words = Words(region);
    // Records count from 0 but are shown from 1: record 2 of P-PWU gives "操作密码3". Words without
    // the marker skip arg(), which would warn about the missing place.
    return words.contains(QLatin1String("%1")) ? words.arg(record + 1) : words;
}

SecondIndex SecondIndexOf(Region region)
{
    return KindOf(region).second;
}

const MemoryRegion* Layout(Region region)
{
    // Built on the first call and kept until the program ends, so the returned pointers stay valid
    // and callers share them.
    static const Layouts layouts;
    const std::size_t r = std::size_t(region);
    return layouts.found[r] ? &layouts.regions[r] : nullptr;
}

// Compares whole names, where CMemoryMap::Find would accept a beginning such as "LD-DIS". On
// failure region keeps its old value.
bool FromName(const QString& name, Region& region)
{
    for (const Region candidate : All())
        if (Name(candidate) == name) {
            region = candidate;
            return true;
        }
    return false;
}

} // namespace Regions
