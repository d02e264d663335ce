#pragma once

#include <QString>

class CConfigStore;
struct DeviceRecord;

// What the display linkage editor's controls hold when "添加" is pressed: the communicator position (-1
// for none) and the chosen "设备" entry (empty for none).
struct DisplayLinkInput
{
    int comm = -1;
    QString deviceLabel;
};

// The message of the first failing check of a new display linkage of source, or an empty text.
QString CheckDisplayLink(const CConfigStore& store, const DeviceRecord& source, const DisplayLinkInput& input);
// Without a communicator or a device chosen nothing happens; otherwise runs the checks (showing the
// first failing one), appends the target to the source device's list and writes its row. True when added;
// a row the database refused leaves the store unchanged.
bool AddDisplayLink(CConfigStore& store, DeviceRecord* source, const DisplayLinkInput& input);
// Deletes the entry at position of the source device's list after asking. True when it was removed;
// when the database refused to delete its row, it stays.
bool DeleteDisplayLink(CConfigStore& store, DeviceRecord* source, int position);
