#pragma once

#include <QString>

#include <array>

struct MemoryRegion;

// Every region of the panel memory, in the order of the memory map.
enum class Region {
    PPws,
    PPwp,
    PPwu,
    PAl8x,
    AlarmTime,
    ExitTime,
    EnterTime,
    FollowAlarm,
    FollowOpt,
    ZdsbKeypad,
    ZdsbAttr,
    TelNum,
    TelRingNum,
    TelArmReport,
    TelTestTime,
    TelAlarmId,
    TelAlarmAttr,
    TelArmAttr,
    TelResEn,
    MobNum,
    MobTestTime,
    MobResEn,
    MobArmReport,
    IpAddr,
    GateAddr,
    UdpSPort,
    UdpDPort,
    CenterIpAddr,
    IpMask,
    CommAddr,
    IpCenSpec,
    Rs232Spec,
    PrnEnable,
    PrnAlarmEn,
    PrnTrlEn,
    PrnOptEn,
    PrnTestTime,
    PwuDisarmEn,
    BatTrlEn,
    AlarmRecord,
    OptRecord,
    ZoneName,
    ZdsbName,
    ZoneSort,
    ZoneLd,
    LdAttr,
    LdTime,
    LdDisp,
    LdDispAttr,
    LdBeepTime,
    AudioZone,
    IpEquTime,
    IcGroup,
};

// How the value of one element becomes its bytes.
enum class Encoding {
    // The text in GBK, cut at the element size, a shorter one ended by zero bytes.
    Text,
    // The low 8 bits.
    Byte,
    // The low 16 bits, high byte first.
    Word,
    // value >> 7, then value & 0x7F: a device index comes out as its communicator and device number.
    SplitWord,
    // The target's device index as a split word, then the output number as a byte.
    LinkTarget,
    // The four fields of an address in the order they are typed.
    Ipv4,
    // The start card number as a word, then the end card number as a word.
    CardRange,
    // One byte, bit u set when operator password u + 1 may disarm.
    BitMask,
    // The panel's own records, which the tool neither writes nor sends.
    Record,
};

// Whether the second index of an element is cut to 8 bits, as for numbered settings, or used in full, as
// for device and zone indices. The first index (keyboard, slot, position) is always cut to 8 bits.
enum class SecondIndex { EightBit, Full };

namespace Regions {

constexpr int Count = 53;

const std::array<Region, Count>& All();
// The name as the map text has it.
QString Name(Region region);
Encoding EncodingOf(Region region);
// The words of the setting the region holds, as its dialog captions it and the changes list and the
// report name it; empty for a region whose records each have their own words, and for the panel's records.
QString Words(Region region);
// The words of one record's setting where each record is numbered ("操作密码3"), else Words(region).
QString Words(Region region, int record);
SecondIndex SecondIndexOf(Region region);
// The region's place in the map, looked up once; nullptr only if the map lacks the name.
const MemoryRegion* Layout(Region region);
// The region of a complete map name; false for any other text, a partial name included.
bool FromName(const QString& name, Region& region);

} // namespace Regions
