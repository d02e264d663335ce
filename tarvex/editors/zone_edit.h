#pragma once

#include "editors/editor_common.h"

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
class CZoneEdit
{
public:
    // device owns the zone; zone is the one to change (Modify) and may be null.
    CZoneEdit(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone);

    QString Check(const ZoneInput& input) const;
    // Runs the checks (staying open with the first failing one), then adds or changes the zone in the store
    // and the database. A zone to change that is gone closes the editor as cancelled.
    EditConfirmation Confirm(const ZoneInput& input);

    int InsertedPosition() const { return m_insertedPosition; }

private:
    CResult Add(const ZoneInput& input);
    CResult Modify(ZoneRecord& zone, const ZoneInput& input);

    CConfigStore& m_store;
    EditMode m_mode;
    DeviceRecord* m_device;
    ZoneRecord* m_zone;
    int m_insertedPosition = -1;
};

// The zone list refuses a ninth zone before any editor opens; empty when another zone fits.
QString CheckZoneRoom(const DeviceRecord& device);

// Deletes a zone once the user has agreed: its rows and its linkages' rows leave the database in one
// step, then the store. Fails when the database refused; then nothing has changed.
CResult DeleteZone(CConfigStore& store, ZoneRecord& zone);
