#pragma once

#include "base/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CConfigStore;
struct DeviceRecord;
struct LinkRecord;
struct ZoneRecord;

// Records are named by their numbers, never by pointers: an undone delete brings back new records, and
// the steps before it must still find them.
struct DeviceKey
{
    int commId = 0;
    int terId = 0;

    bool operator==(const DeviceKey&) const = default;
};

struct LinkSnapshot
{
    DeviceKey device;
    int zoneId = 0;
    int linkId = 0;
    int type = 0;
    int outputPos = 0;
    int resetTime = 0;
    DeviceKey target;
};

struct ZoneSnapshot
{
    DeviceKey device;
    int zoneId = 0;
    int type = 0;
    int sound = 0;
    QString name;
    std::vector<LinkSnapshot> links;
};

// A buzzer or display linkage between two devices; resetTime and canShow mean something for buzzers only.
struct DeviceLinkSnapshot
{
    DeviceKey source;
    DeviceKey target;
    int resetTime = 0;
    int canShow = 0;
};

// A device with everything its delete takes away: its zones and linkages, and whatever other devices
// held that named it.
struct DeviceSnapshot
{
    DeviceKey key;
    int type = 0;
    int outputCount = 0;
    int checkTime = 0;
    QString name;
    QString password;
    std::vector<ZoneSnapshot> zones;
    std::vector<LinkSnapshot> incomingLinks;
    std::vector<DeviceLinkSnapshot> buzzerLinks;
    std::vector<DeviceLinkSnapshot> displayLinks;
};

DeviceSnapshot SnapshotOf(const CConfigStore& store, const DeviceRecord& device);
ZoneSnapshot SnapshotOf(const ZoneRecord& zone);
LinkSnapshot SnapshotOf(const LinkRecord& link);

// One edit that can be taken back: the record before it and after it (none for an add or a delete).
class CEditStep
{
public:
    virtual ~CEditStep() = default;
    // How the 编辑 menu names it: "修改设备 通讯机1 设备3".
    virtual QString Name() const = 0;
    virtual CResult Undo(CConfigStore& store) const = 0;
    virtual CResult Redo(CConfigStore& store) const = 0;
};

// The adds, changes and deletes of devices, zones and linkages since the start, to undo and redo. It
// belongs to its store (a child of it), so the edits find it from the store they change and record
// every save that succeeded; an undo is a save of its own, and one the database refuses leaves store,
// database and both lists as they were.
class CEditHistory : public QObject
{
    Q_OBJECT

public:
    explicit CEditHistory(CConfigStore& store);

    // The history of the store's edits, or null when nobody keeps one.
    static CEditHistory* Of(const CConfigStore& store);

    void Record(std::unique_ptr<CEditStep> step);
    // Forgets every step, for when the store was filled afresh.
    void Clear();

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Latest first.
    QStringList UndoNames() const;
    QString RedoName() const;

    CResult Undo();
    CResult Redo();

signals:
    void Changed();

private:
    using Steps = std::vector<std::unique_ptr<CEditStep>>;
    // Runs the latest step of from and, when it succeeded, hands it to the other list.
    CResult Move(Steps& from, Steps& to, CResult (CEditStep::*run)(CConfigStore&) const);

    CConfigStore& m_store;
    Steps m_undo;
    Steps m_redo;
    bool m_applying = false;
};

// What the edits call once their save succeeded; before is empty for an add, after for a delete.
void RecordEdit(CConfigStore& store, std::optional<DeviceSnapshot> before, std::optional<DeviceSnapshot> after);
void RecordEdit(CConfigStore& store, std::optional<ZoneSnapshot> before, std::optional<ZoneSnapshot> after);
void RecordEdit(CConfigStore& store, std::optional<LinkSnapshot> before, std::optional<LinkSnapshot> after);
