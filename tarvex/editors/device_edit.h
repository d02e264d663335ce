#pragma once

#include "editors/record_edit.h"

#include <QString>

class CConfigStore;
struct DeviceRecord;

// What the device editor's controls hold when 确定 is pressed; -1 is a drop-down list without a choice.
struct DeviceInput
{
    int number = -1;
    int type = -1;
    QString name;
    QString password;
    QString outputCount;
    QString checkTime;
};

// The device editor's checks and its store and database steps, apart from its window.
class CDeviceEdit : public CRecordEdit<DeviceInput>
{
public:
    // commId is the device's communicator; device is the one to change (Modify) and may be null.
    CDeviceEdit(CConfigStore& store, EditMode mode, int commId, DeviceRecord* device);

    QString Check(const DeviceInput& input) const override;
    // The online check time only means something on the third communicator.
    bool UsesCheckTime() const { return m_commId == 2; }

private:
    bool CanEdit() const override;
    CResult Add(const DeviceInput& input) override;
    CResult Modify(const DeviceInput& input) override;
    void Apply(DeviceRecord& device, const DeviceInput& input) const;

    int m_commId;
    DeviceRecord* m_device;
};

// After a confirmed add: the device at position of its communicator's list, or null when position lies
// outside the list.
DeviceRecord* DeviceAtPosition(const CConfigStore& store, int commId, int position);

// What the device list and the main window ask before they delete a device.
QString DeleteDeviceQuestion();
// Deletes a device once the user has agreed: its rows (with everything that names it) leave the database
// in one step, then its store record (the store's observers are told while it is still there). Fails when
// the database refused; then nothing has changed.
CResult DeleteDevice(CConfigStore& store, DeviceRecord& device);
