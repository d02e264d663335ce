#pragma once

#include "base/result.h"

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
// Without a communicator or a device chosen nothing happens; otherwise runs the checks (failing with the
// first failing one), appends the target to the source device's list and writes its row. Succeeds when
// added; a row the database refused leaves the store unchanged.
CResult AddDisplayLink(CConfigStore& store, DeviceRecord* source, const DisplayLinkInput& input);
// The message when position names no entry of the source device's list ("请选择一个设备"), or empty.
QString CheckDisplayLinkChoice(const DeviceRecord& source, int position);
// Deletes the entry at position of the source device's list once the user has agreed. Succeeds when it
// was removed; when the database refused to delete its row, it stays.
CResult DeleteDisplayLink(CConfigStore& store, DeviceRecord* source, int position);
