#include "image/regions.h"

#include "image/memory_map.h"

namespace {

struct RegionKind
{
    const char* name;
    Encoding encoding;
    SecondIndex second;
};

constexpr SecondIndex Cut = SecondIndex::EightBit;
constexpr SecondIndex Full = SecondIndex::Full;

// One row per region, in the order of the enumeration.
// clang-format off
constexpr std::array<RegionKind, Regions::Count> Kinds{{
    {"P-PWS", Encoding::Text, Cut},
    {"P-PWP", Encoding::Text, Cut},
    {"P-PWU", Encoding::Text, Cut},
    {"P-AL8X", Encoding::Text, Full},
    {"ALARM-TIME", Encoding::Word, Cut},
    {"EXIT-TIME", Encoding::Word, Cut},
    {"ENTER-TIME", Encoding::Word, Cut},
    {"FOLLOW-ALARM", Encoding::Byte, Cut},
    {"FOLLOW-OPT", Encoding::Byte, Cut},
    {"ZDSB-KEYPAD", Encoding::Byte, Full},
    {"ZDSB-ATTR", Encoding::Byte, Full},
    {"TEL-NUM", Encoding::Text, Cut},
    {"TEL-RING-NUM", Encoding::Byte, Cut},
    {"TEL-ARM-REPORT", Encoding::Byte, Cut},
    {"TEL-TEST-TIME", Encoding::Word, Cut},
    {"TEL-ALARM-ID", Encoding::Word, Cut},
    {"TEL-ALARM-ATTR", Encoding::Byte, Cut},
    {"TEL-ARM-ATTR", Encoding::Byte, Cut},
    {"TEL-RES-EN", Encoding::Byte, Cut},
    {"MOB-NUM", Encoding::Text, Cut},
    {"MOB-TEST-TIME", Encoding::Word, Cut},
    {"MOB-RES-EN", Encoding::Byte, Cut},
    {"MOB-ARM-REPORT", Encoding::Byte, Cut},
    {"IP-ADDR", Encoding::Ipv4, Cut},
    {"GATE-ADDR", Encoding::Ipv4, Cut},
    {"UDP-S-PORT", Encoding::Word, Cut},
    {"UDP-D-PORT", Encoding::Word, Cut},
    {"CENTER-IP-ADDR", Encoding::Ipv4, Cut},
    {"IP-MASK", Encoding::Ipv4, Cut},
    {"COMM-ADDR", Encoding::Byte, Cut},
    {"IP-CEN-SPEC", Encoding::Byte, Cut},
    {"RS232-SPEC", Encoding::Byte, Cut},
    {"PRN-ENABLE", Encoding::Byte, Cut},
    {"PRN-ALARM-EN", Encoding::Byte, Cut},
    {"PRN-TRL-EN", Encoding::Byte, Cut},
    {"PRN-OPT-EN", Encoding::Byte, Cut},
    {"PRN-TEST-TIME", Encoding::Word, Cut},
    {"PWU-DISARM-EN", Encoding::BitMask, Cut},
    {"BAT-TRL-EN", Encoding::Byte, Cut},
    {"ALARM-RECORD", Encoding::Record, Cut},
    {"OPT-RECORD", Encoding::Record, Cut},
    {"ZONE-NAME", Encoding::Text, Full},
    {"ZDSB-NAME", Encoding::Text, Full},
    {"ZONE-SORT", Encoding::Byte, Full},
    {"ZONE-LD", Encoding::LinkTarget, Full},
    {"LD-ATTR", Encoding::Byte, Full},
    {"LD-TIME", Encoding::Word, Full},
    {"LD-DISP", Encoding::SplitWord, Full},
    {"LD-DISP-ATTR", Encoding::Byte, Full},
    {"LD-BEEP-TIME", Encoding::SplitWord, Full},
    {"AUDIO-ZONE", Encoding::Byte, Full},
    {"IP-EQU-TIME", Encoding::Word, Cut},
    {"IC-GROUP", Encoding::CardRange, Cut},
}};
// clang-format on

const RegionKind& KindOf(Region region)
{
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

SecondIndex SecondIndexOf(Region region)
{
    return KindOf(region).second;
}

const MemoryRegion* Layout(Region region)
{
    static const Layouts layouts;
    const std::size_t r = std::size_t(region);
    return layouts.found[r] ? &layouts.regions[r] : nullptr;
}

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
