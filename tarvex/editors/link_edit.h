#pragma once

#include "editors/editor_common.h"

#include <QString>

class CConfigStore;
struct DeviceRecord;
struct LinkRecord;
struct ZoneRecord;

// What the linkage editor's controls hold when 确定 is pressed; -1 is a drop-down list without a choice.
// device is the position in the chosen communicator's device list, number the position in "联动编号"
// (linkage number - 1).
struct LinkInput
{
    int comm = -1;
    int device = -1;
    int number = -1;
    int type = -1;
    QString outputPos;
    QString resetTime;
};

// The linkage editor's checks and its store and database steps, apart from its window.
class CLinkEdit
{
public:
    // zone owns the linkage; link is the one to change (Modify) and may be null.
    CLinkEdit(CConfigStore& store, EditMode mode, ZoneRecord* zone, LinkRecord* link);

    QString Check(const LinkInput& input) const;
    // Runs the checks (staying open with the first failing one), then adds or changes the linkage in the
    // store and the database.
    EditConfirmation Confirm(const LinkInput& input);

    int InsertedPosition() const { return m_insertedPosition; }

private:
    DeviceRecord* Target(const LinkInput& input) const;
    void Apply(LinkRecord& link, const LinkInput& input) const;
    CResult Add(const LinkInput& input);
    CResult Modify(const LinkInput& input);

    CConfigStore& m_store;
    EditMode m_mode;
    ZoneRecord* m_zone;
    LinkRecord* m_link;
    int m_insertedPosition = -1;
};

// The linkage list refuses a ninth linkage (or any without a zone) before the editor opens; empty when
// another linkage fits.
QString CheckLinkRoom(const ZoneRecord* zone);

// Deletes a linkage once the user has agreed: its row first, then its store record. Fails when the
// database refused; then nothing has changed.
CResult DeleteLink(CConfigStore& store, LinkRecord& link);
