#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <initializer_list>

// The numbers the panel and the tool agree on, worked out here from the memory map's own figures (each
// region's count1 x count2 x size, the map text's length) rather than taken from the program, so that a
// test comparing the program against them catches the program drifting from the panel.
namespace PanelContract {

// Data bytes one write frame carries.
constexpr int FrameBytes = 128;

constexpr int FramesFor(int bytes)
{
    return (bytes + FrameBytes - 1) / FrameBytes;
}

// The map's entries: 53 regions from P-PWS to IC-GROUP.
constexpr int RegionCount = 53;

// Each region is sent whole from its own address, so each starts its own frames. The regions of the sixteen
// region groups, in sending order, with the map's address, count1, count2 and size of each; a group of fewer
// regions ends in empty entries, which send nothing.
struct SentRegion
{
    const char* name = nullptr;
    quint32 address = 0;
    int count1 = 0;
    int count2 = 0;
    int size = 0;

    constexpr int Span() const { return count1 * count2 * size; }
};

constexpr int GroupCount = 16;
constexpr int MostRegionsInAGroup = 5;
using GroupOfRegions = std::array<SentRegion, MostRegionsInAGroup>;
constexpr std::array<GroupOfRegions, GroupCount> GroupRegions{{
    // passwords
    {{{"P-PWS", 4000, 1, 1, 6},
      {"P-PWP", 4010, 16, 1, 6},
      {"P-PWU", 4100, 16, 8, 6},
      {"P-AL8X", 4800, 1, 384, 6},
      {"PWU-DISARM-EN", 14587, 16, 8, 1}}},
    // printer
    {{{"PRN-ENABLE", 14580, 1, 1, 1},
      {"PRN-ALARM-EN", 14582, 1, 1, 1},
      {"PRN-TRL-EN", 14583, 1, 1, 1},
      {"PRN-OPT-EN", 14584, 1, 1, 1},
      {"PRN-TEST-TIME", 14585, 1, 1, 2}}},
    // centres and IC cards
    {{{"COMM-ADDR", 14560, 1, 3, 1},
      {"RS232-SPEC", 14569, 1, 1, 1},
      {"IC-GROUP", 306200, 1, 32, 4},
      {"BAT-TRL-EN", 14800, 1, 1, 1}}},
    // device types
    {{{"ZDSB-ATTR", 13600, 1, 384, 1}}},
    // device names
    {{{"ZDSB-NAME", 75000, 1, 384, 16}}},
    // zone types
    {{{"ZONE-SORT", 81200, 1, 3072, 1}}},
    // zone names
    {{{"ZONE-NAME", 25000, 1, 3072, 16}}},
    // zone linkages, voice
    {{{"ZONE-LD", 84500, 8, 3072, 3},
      {"LD-ATTR", 159000, 8, 3072, 1},
      {"LD-TIME", 234000, 8, 3072, 2},
      {"AUDIO-ZONE", 302800, 1, 3072, 1}}},
    // buzzer linkages
    {{{"LD-BEEP-TIME", 296600, 8, 384, 2}, {"LD-DISP", 284000, 8, 384, 2}, {"LD-DISP-ATTR", 293500, 8, 384, 1}}},
    // keyboard times
    {{{"ALARM-TIME", 7200, 16, 1, 2},
      {"EXIT-TIME", 7232, 16, 1, 2},
      {"ENTER-TIME", 7264, 16, 1, 2},
      {"FOLLOW-ALARM", 7296, 16, 1, 1}}},
    // keyboard devices
    {{{"ZDSB-KEYPAD", 7400, 16, 384, 1}}},
    // IP addresses, ports
    {{{"IP-ADDR", 14500, 1, 1, 4},
      {"GATE-ADDR", 14504, 1, 1, 4},
      {"UDP-S-PORT", 14508, 1, 6, 2},
      {"UDP-D-PORT", 14520, 1, 6, 2}}},
    // IP centres
    {{{"CENTER-IP-ADDR", 14532, 1, 6, 4},
      {"IP-MASK", 14556, 1, 1, 4},
      {"IP-EQU-TIME", 305900, 1, 128, 2},
      {"IP-CEN-SPEC", 14563, 1, 6, 1}}},
    // telephone numbers
    {{{"TEL-NUM", 14000, 1, 11, 15}, {"MOB-NUM", 14300, 1, 8, 15}}},
    // telephone centre
    {{{"TEL-ARM-REPORT", 14201, 1, 1, 1},
      {"TEL-TEST-TIME", 14202, 1, 1, 2},
      {"TEL-ALARM-ID", 14204, 1, 1, 2},
      {"TEL-ALARM-ATTR", 14206, 1, 1, 1},
      {"TEL-ARM-ATTR", 14207, 1, 1, 1}}},
    // ringing and restore
    {{{"TEL-RING-NUM", 14200, 1, 1, 1},
      {"TEL-RES-EN", 14208, 1, 1, 1},
      {"MOB-RES-EN", 14422, 1, 1, 1},
      {"MOB-ARM-REPORT", 14423, 1, 1, 1},
      {"MOB-TEST-TIME", 14420, 1, 1, 2}}},
}};

// The map's first two entries, P-PWS and P-PWP, and its last, IC-GROUP, which also holds the map's highest
// address.
constexpr std::array<SentRegion, 2> FirstMapEntries{GroupRegions[0][0], GroupRegions[0][1]};
constexpr SentRegion LastMapEntry = GroupRegions[2][2];
constexpr quint32 HighestMapAddress = LastMapEntry.address + quint32(LastMapEntry.Span()) - 1;
static_assert(HighestMapAddress == 306327);

// An entry as the map text writes it: "NAME:address,count1,count2,size.".
inline QByteArray MapEntryText(const SentRegion& region)
{
    return QByteArray(region.name) + ':' + QByteArray::number(region.address) + ',' + QByteArray::number(region.count1)
           + ',' + QByteArray::number(region.count2) + ',' + QByteArray::number(region.size) + '.';
}

constexpr int FramesOfGroup(int group)
{
    int frames = 0;
    for (const SentRegion& region : GroupRegions[std::size_t(group)])
        frames += FramesFor(region.Span());
    return frames;
}

constexpr int BytesOfGroup(int group)
{
    int bytes = 0;
    for (const SentRegion& region : GroupRegions[std::size_t(group)])
        bytes += region.Span();
    return bytes;
}

constexpr int RegionsOfGroup(int group)
{
    int regions = 0;
    for (const SentRegion& region : GroupRegions[std::size_t(group)])
        regions += region.Span() > 0 ? 1 : 0;
    return regions;
}

constexpr int FramesOfGroups(std::initializer_list<int> groups)
{
    int frames = 0;
    for (const int group : groups)
        frames += FramesOfGroup(group);
    return frames;
}

constexpr int BytesOfGroups(std::initializer_list<int> groups)
{
    int bytes = 0;
    for (const int group : groups)
        bytes += BytesOfGroup(group);
    return bytes;
}

constexpr std::array<int, GroupCount> EachGroup(int (*of)(int))
{
    std::array<int, GroupCount> values{};
    for (int g = 0; g < GroupCount; ++g)
        values[std::size_t(g)] = of(g);
    return values;
}

constexpr std::array<int, GroupCount> GroupFrames = EachGroup(FramesOfGroup);
constexpr std::array<int, GroupCount> GroupBytes = EachGroup(BytesOfGroup);

constexpr int SumOf(const std::array<int, GroupCount>& values)
{
    int sum = 0;
    for (const int v : values)
        sum += v;
    return sum;
}

// Every region group: a full write of the image.
constexpr int FullWriteFrames = SumOf(GroupFrames);
static_assert(FullWriteFrames == 1865);
constexpr int FullWriteBytes = SumOf(GroupBytes);

// The map text: 53 entries "NAME:address,count1,count2,size." of 1265 characters in all.
constexpr int MapTextCharacters = 1265;
// The boot text is the map text and its terminating zero byte, sent from address 0.
constexpr int BootTextBytes = MapTextCharacters + 1;
constexpr int BootTextFrames = FramesFor(BootTextBytes);
static_assert(BootTextFrames == 10);

// A write of the changes with no copy of the panel's memory sends everything, the boot text included.
constexpr int FullWriteWithBootTextFrames = FullWriteFrames + BootTextFrames;

// Silences in a row after which a write gives up on the panel.
constexpr int SilencesBeforeGivingUp = 10;

// On the serial line a frame carries 15 bytes besides its data (start, length, command, guard code,
// address, checksum) and the panel answers it with 5 bytes; each byte takes 10 bits at 9600 baud.
constexpr int LineBaud = 9600;
constexpr int LineBitsPerByte = 10;
constexpr int FrameBytesBesidesData = 15;
constexpr int AnswerBytes = 5;

// Milliseconds on the line for frames carrying dataBytes in all, a started millisecond counting whole.
constexpr qint64 LineMs(qint64 dataBytes, int frames)
{
    const qint64 lineBytes = dataBytes + qint64(frames) * (FrameBytesBesidesData + AnswerBytes);
    return (lineBytes * LineBitsPerByte * 1000 + LineBaud - 1) / LineBaud;
}

// The "M:SS" a write's plan shows for that time on the line, a started second counting whole.
inline QString LineTimeText(qint64 dataBytes, int frames)
{
    const qint64 seconds = (LineMs(dataBytes, frames) + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace PanelContract
