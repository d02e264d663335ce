#pragma once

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

// Each region is sent whole from its own address, so each starts its own frames. The spans of the sixteen
// region groups, in sending order, as count1 x count2 x size of the map; a group of fewer regions ends in
// zero spans, which send nothing.
constexpr int GroupCount = 16;
constexpr int MostRegionsInAGroup = 5;
using Spans = std::array<int, MostRegionsInAGroup>;
constexpr std::array<Spans, GroupCount> GroupSpans{{
    {1 * 1 * 6, 16 * 1 * 6, 16 * 8 * 6, 1 * 384 * 6, 16 * 8 * 1}, // passwords
    {1, 1, 1, 1, 2}, // printer
    {1 * 3 * 1, 1, 1 * 32 * 4, 1}, // centres and IC cards
    {384}, // device types
    {384 * 16}, // device names
    {3072}, // zone types
    {3072 * 16}, // zone names
    {8 * 3072 * 3, 8 * 3072 * 1, 8 * 3072 * 2, 3072}, // zone linkages, voice
    {8 * 384 * 2, 8 * 384 * 2, 8 * 384 * 1}, // buzzer linkages
    {16 * 2, 16 * 2, 16 * 2, 16 * 1}, // keyboard times
    {16 * 384}, // keyboard devices
    {4, 4, 6 * 2, 6 * 2}, // IP addresses, ports
    {6 * 4, 4, 128 * 2, 6}, // IP centres
    {11 * 15, 8 * 15}, // telephone numbers
    {1, 2, 2, 1, 1}, // telephone centre
    {1, 1, 1, 1, 2}, // ringing and restore
}};

constexpr int FramesOfGroup(int group)
{
    int frames = 0;
    for (const int span : GroupSpans[std::size_t(group)])
        frames += FramesFor(span);
    return frames;
}

constexpr int BytesOfGroup(int group)
{
    int bytes = 0;
    for (const int span : GroupSpans[std::size_t(group)])
        bytes += span;
    return bytes;
}

constexpr int RegionsOfGroup(int group)
{
    int regions = 0;
    for (const int span : GroupSpans[std::size_t(group)])
        regions += span > 0 ? 1 : 0;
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
