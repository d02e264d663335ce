#pragma once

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

constexpr int FramesOfRegions(std::initializer_list<int> spans)
{
    int frames = 0;
    for (const int span : spans)
        frames += FramesFor(span);
    return frames;
}

// The map's entries: 53 regions from P-PWS to IC-GROUP.
constexpr int RegionCount = 53;

// Each region is sent whole from its own address, so each starts its own frames. The spans of the sixteen
// region groups, in sending order, as count1 x count2 x size of the map.
constexpr std::array<int, 16> GroupFrames{
    FramesOfRegions({1 * 1 * 6, 16 * 1 * 6, 16 * 8 * 6, 1 * 384 * 6, 16 * 8 * 1}), // passwords
    FramesOfRegions({1, 1, 1, 1, 2}), // printer
    FramesOfRegions({1 * 3 * 1, 1, 1 * 32 * 4, 1}), // centres and IC cards
    FramesOfRegions({384}), // device types
    FramesOfRegions({384 * 16}), // device names
    FramesOfRegions({3072}), // zone types
    FramesOfRegions({3072 * 16}), // zone names
    FramesOfRegions({8 * 3072 * 3, 8 * 3072 * 1, 8 * 3072 * 2, 3072}), // zone linkages, voice
    FramesOfRegions({8 * 384 * 2, 8 * 384 * 2, 8 * 384 * 1}), // buzzer linkages
    FramesOfRegions({16 * 2, 16 * 2, 16 * 2, 16 * 1}), // keyboard times
    FramesOfRegions({16 * 384}), // keyboard devices
    FramesOfRegions({4, 4, 6 * 2, 6 * 2}), // IP addresses, ports
    FramesOfRegions({6 * 4, 4, 128 * 2, 6}), // IP centres
    FramesOfRegions({11 * 15, 8 * 15}), // telephone numbers
    FramesOfRegions({1, 2, 2, 1, 1}), // telephone centre
    FramesOfRegions({1, 1, 1, 1, 2}), // ringing and restore
};

constexpr int SumOf(const std::array<int, 16>& frames)
{
    int sum = 0;
    for (const int f : frames)
        sum += f;
    return sum;
}

// Every region group: a full write of the image.
constexpr int FullWriteFrames = SumOf(GroupFrames);
static_assert(FullWriteFrames == 1865);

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

} // namespace PanelContract
