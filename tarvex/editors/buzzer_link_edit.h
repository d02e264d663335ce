#pragma once

#include "base/result.h"

#include <QString>

class CConfigStore;
struct DeviceRecord;

// What the buzzer linkage editor's controls hold when "添加" is pressed: the communicator position (-1
// for none) and the chosen "设备" entry (empty for none).
struct BuzzerLinkInput
{
    int comm = -1;
    QString deviceLabel;
    QString beepTime;
    bool canShow = false;
};

// The message of the first failing check of a new buzzer linkage of source, or an empty text.
QString CheckBuzzerLink(const CConfigStore& store, const DeviceRecord& source, const BuzzerLinkInput& input);
// Runs the checks (failing with the first failing one), then appends the linkage to the source device and
// writes its row. Succeeds when it was added; a row the database refused leaves the store unchanged.
CResult AddBuzzerLink(CConfigStore& store, DeviceRecord* source, const BuzzerLinkInput& input);
// The message when position names no linkage of the source device ("请选择一个联动"), or empty.
QString CheckBuzzerLinkChoice(const DeviceRecord& source, int position);
// Deletes the linkage at position of the source device's list once the user has agreed. Succeeds when it
// was removed; when the database refused to delete its row, it stays.
CResult DeleteBuzzerLink(CConfigStore& store, DeviceRecord* source, int position);
