#pragma once

#include "editors/record_edit.h"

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
class CLinkEdit : public CRecordEdit<LinkInput>
{
public:
    // zone owns the linkage; link is the one to change (Modify) and may be null.
    CLinkEdit(CConfigStore& store, EditMode mode, ZoneRecord* zone, LinkRecord* link);

    QString Check(const LinkInput& input) const override;

private:
    bool CanEdit() const override { return m_zone != nullptr; }
    CResult Add(const LinkInput& input) override;
    CResult Modify(const LinkInput& input) override;
    DeviceRecord* Target(const LinkInput& input) const;
    void Apply(LinkRecord& link, const LinkInput& input) const;

    ZoneRecord* m_zone;
    LinkRecord* m_link;
};

// The linkage list refuses a ninth linkage (or any without a zone) before the editor opens; empty when
// another linkage fits.
QString CheckLinkRoom(const ZoneRecord* zone);

// Deletes a linkage once the user has agreed: its row first, then its store record. Fails when the
// database refused; then nothing has changed.
CResult DeleteLink(CConfigStore& store, LinkRecord& link);
