#pragma once

#include "editors/record_edit.h"

#include <QString>

class CConfigStore;
struct DeviceRecord;
struct ZoneRecord;

// What the zone editor's controls hold when 确定 is pressed; -1 is a drop-down list without a choice,
// and number is the position in "编号" (zone number - 1).
struct ZoneInput
{
    int number = -1;
    int type = -1;
    int sound = -1;
    QString name;
};

// The zone editor's checks and its store and database steps, apart from its window.
class CZoneEdit : public CRecordEdit<ZoneInput>
{
public:
    // device owns the zone; zone is the one to change (Modify) and may be null.
    CZoneEdit(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone);

    QString Check(const ZoneInput& input) const override;

private:
    bool CanEdit() const override { return m_device != nullptr; }
    CResult Add(const ZoneInput& input) override;
    CResult Modify(const ZoneInput& input) override;
    // A zone to change that is gone closes the editor as cancelled.
    EditConfirmation Save(const ZoneInput& input) override;

    DeviceRecord* m_device;
    ZoneRecord* m_zone;
};

// The zone list refuses a ninth zone before any editor opens; empty when another zone fits.
QString CheckZoneRoom(const DeviceRecord& device);

// Deletes a zone once the user has agreed: its rows and its linkages' rows leave the database in one
// step, then the store. Fails when the database refused; then nothing has changed.
CResult DeleteZone(CConfigStore& store, ZoneRecord& zone);
