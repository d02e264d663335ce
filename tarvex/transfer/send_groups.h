#pragma once

#include "image/regions.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <vector>

// The send groups of a write: groups 0 to 15 are lists of image regions sent whole, group 16 the boot
// text, group 17 the voice file. The write dialog's item check boxes tick groups of this table.
namespace SendGroups {

constexpr int RegionGroupCount = 16;
constexpr int BootTextGroup = 16;
constexpr int VoiceFileGroup = 17;
constexpr int GroupCount = 18;
constexpr int EntriesPerGroup = 5;
constexpr quint32 VoiceFileAddress = 480000;
constexpr qint64 MaxVoiceFileBytes = 65535;

// The voice file in the working directory, recorded by the voice dialog.
QString VoiceFileName();

using GroupSet = std::bitset<RegionGroupCount>;

// The regions of a group 0..15, in sending order, and their names.
const std::vector<Region>& GroupRegions(int group);
const QStringList& Regions(int group);
// The group that sends the region, or -1 for the regions no write sends (FOLLOW-OPT, the panel's records).
int GroupOf(Region region);

// One check box of the write dialog: the key that lists of items name it by, its caption, its place
// (row 0..2, column 0..4) and the groups it selects.
struct WriteItem
{
    QString key;
    QString caption;
    int row;
    int column;
    std::vector<int> groups;
};
const std::vector<WriteItem>& WriteItems();

GroupSet AllRegionGroups();
// Device names and zone names, as the "写入汉字名称" button sends them.
GroupSet NameGroups();

// Parses a list of item keys or group numbers separated by commas; a number selects the whole item
// that contains its group. False when an entry names no item.
bool ParseItems(const QString& list, GroupSet& groups);

} // namespace SendGroups
