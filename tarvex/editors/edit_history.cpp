/*
 * Turns edits of devices, zones and linkages into steps that can be undone and redone. SnapshotOf
 * copies a record into plain values, RecordEdit wraps the states before and after an edit into a
 * CRecordStep, and CEditHistory keeps the steps on two stacks. Undoing or redoing runs Change,
 * which picks Restore, Remove or Modify depending on which of the two states exists. Each of these
 * finds its records again by number and changes both database and store. A snapshot of a device
 * must be taken while the device and its linkages are still in the store.
 */
#include "editors/edit_history.h"

#include "editors/device_edit.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <QScopedValueRollback>

#include <functional>

namespace {

DeviceKey KeyOf(const DeviceRecord& device)
{
    return {device.CommID(), device.TerID};
}

DeviceRecord* FindDevice(const CConfigStore& store, const DeviceKey& key)
{
    // The range check comes first because a linkage without a target is stored with the key {-1,
    // -1}, which must end in null and not reach the store.
    if (key.commId < 0 || key.commId >= CConfigStore::CommunicatorCount)
        return nullptr;
    return store.FindDevice(key.commId, key.terId);
}

ZoneRecord* FindZone(const CConfigStore& store, const DeviceKey& key, int zoneId)
{
    const DeviceRecord* device = FindDevice(store, key);
    return device ? CConfigStore::FindZone(*device, zoneId) : nullptr;
}

LinkRecord* FindLink(const CConfigStore& store, const LinkSnapshot& link)
{
    const ZoneRecord* zone = FindZone(store, link.device, link.zoneId);
    return zone ? CConfigStore::FindLink(*zone, link.linkId) : nullptr;
}

CResult MissingRecord()
{
    return CResult::Failure(QStringLiteral("该记录已不存在"));
}

CResult ResultOf(EditConfirmation confirmation)
{
    // CEditHistory::Move looks only at the CResult, so any outcome other than Accepted has to
    // become a failure here; otherwise the step would change lists although nothing was saved.
    if (confirmation.outcome != EditConfirmation::Accepted)
        confirmation.result.Fail();
    return confirmation.result;
}

// Runs the statements in one transaction on a fresh connection, so the rows of a restored record
// are written together or not at all. A statement reports failure by returning false. If
// connecting fails, the transaction is never started.
CResult RunOnOwnTransaction(const std::function<bool(CDbConnection&)>& statements)
{
    CDbConnection connection;
    const bool done = CConfigDatabase::Connect(connection)
                      && CConfigDatabase::RunInTransaction(connection, [&] { return statements(connection); });
    // Messages are taken in either case, so a failure still carries what the connection reported.
    CResult result = connection.TakeMessages();
    return done ? result : result.Fail();
}

QString Place(const DeviceKey& key)
{
    // Communicators count from 0 inside and from 1 on screen, while device numbers are shown as
    // they are: commId 0 with terId 3 reads "通讯机1 设备3".
    return QStringLiteral("通讯机%1 设备%2").arg(key.commId + 1).arg(key.terId);
}

QString Place(const DeviceSnapshot& device)
{
    return Place(device.key);
}

QString Place(const ZoneSnapshot& zone)
{
    return Place(zone.device) + QStringLiteral(" 防区%1").arg(zone.zoneId);
}

QString Place(const LinkSnapshot& link)
{
    // Builds on the device's text: zone 5, linkage 2 of that device gives "通讯机1 设备3 防区5 联动2".
    return Place(link.device) + QStringLiteral(" 防区%1 联动%2").arg(link.zoneId).arg(link.linkId);
}

QString RecordWord(const DeviceSnapshot&)
{
    return QStringLiteral("设备");
}

QString RecordWord(const ZoneSnapshot&)
{
    return QStringLiteral("防区");
}

QString RecordWord(const LinkSnapshot&)
{
    return QStringLiteral("联动");
}

// A restored device's own records may name the device itself, which is not in the store yet.
DeviceRecord* Resolve(const CConfigStore& store, const DeviceKey& key, DeviceRecord& restored)
{
    // Without this comparison a linkage from the device to itself would find no target and be
    // dropped from the restored record.
    return key == KeyOf(restored) ? &restored : FindDevice(store, key);
}

std::unique_ptr<BuzzerLinkRecord> BuiltBuzzer(const DeviceLinkSnapshot& snapshot, DeviceRecord* target)
{
    auto link = std::make_unique<BuzzerLinkRecord>();
    link->target = target;
    link->ResetTime = snapshot.resetTime;
    link->CanShow = snapshot.canShow;
    return link;
}

std::unique_ptr<LinkRecord> BuiltLink(const LinkSnapshot& snapshot, DeviceRecord* target)
{
    auto link = std::make_unique<LinkRecord>();
    link->LinkID = snapshot.linkId;
    link->LinkType = snapshot.type;
    link->OutputPos = snapshot.outputPos;
    link->ResetTime = snapshot.resetTime;
    link->target = target;
    return link;
}

// The zone with its linkages, attached to device for its keys but not yet in its list.
std::unique_ptr<ZoneRecord> BuiltZone(const CConfigStore& store, const ZoneSnapshot& snapshot, DeviceRecord& device)
{
    auto zone = std::make_unique<ZoneRecord>();
    zone->ZoneID = snapshot.zoneId;
    zone->ZoneType = snapshot.type;
    zone->Sound = snapshot.sound;
    zone->ZoneName = snapshot.name;
    // Set before the linkages are built, so the zone already leads to its device when they are
    // added.
    zone->device = &device;
    for (const LinkSnapshot& link : snapshot.links)
        if (DeviceRecord* target = Resolve(store, link.target, device))
            CConfigStore::InsertLink(*zone, BuiltLink(link, target));
    return zone;
}

// Builds the whole device in memory, owned by the caller and not yet in the store. Expects a
// snapshot reduced by OwnPart, because every buzzer and display entry in it is added to this
// device, whatever its source says.
std::unique_ptr<DeviceRecord> BuiltDevice(CConfigStore& store, const DeviceSnapshot& snapshot)
{
    auto device = std::make_unique<DeviceRecord>();
    device->TerID = snapshot.key.terId;
    device->TerType = snapshot.type;
    device->OutputNum = snapshot.outputCount;
    device->CheckTime = snapshot.checkTime;
    device->TerName = snapshot.name;
    device->TerPsw = snapshot.password;
    // Has to be set before the zones and linkages: Resolve compares their targets with the key of
    // this device, and that key includes the communicator's number.
    device->communicator = &store.Communicator(snapshot.key.commId);
    for (const ZoneSnapshot& zone : snapshot.zones)
        CConfigStore::InsertZone(*device, BuiltZone(store, zone, *device));
    for (const DeviceLinkSnapshot& buzzer : snapshot.buzzerLinks)
        if (DeviceRecord* target = Resolve(store, buzzer.target, *device))
            CConfigStore::AppendBuzzerLink(*device, BuiltBuzzer(buzzer, target));
    for (const DeviceLinkSnapshot& display : snapshot.displayLinks)
        if (DeviceRecord* target = Resolve(store, display.target, *device))
            CConfigStore::AppendDisplayLink(*device, {target});
    return device;
}

// What other devices held that named the deleted device, rebuilt to point at its restored record.
struct IncomingRecords
{
    std::vector<std::unique_ptr<LinkRecord>> links;
    std::vector<std::pair<DeviceRecord*, std::unique_ptr<BuzzerLinkRecord>>> buzzers;
    std::vector<DeviceRecord*> displaySources;

    // Only collects and builds; no other device is changed yet. Holders that no longer exist are
    // left out. The restored device must not be in the store at this point: its linkages to itself
    // also have the snapshot's key as target, and they are kept out because FindDevice does not
    // find their source.
    IncomingRecords(const CConfigStore& store, const DeviceSnapshot& snapshot, DeviceRecord& restored)
    {
        for (const LinkSnapshot& link : snapshot.incomingLinks)
            if (ZoneRecord* zone = FindZone(store, link.device, link.zoneId)) {
                links.push_back(BuiltLink(link, &restored));
                // The linkage is in no zone's list yet, so its zone is noted here for Attach to
                // read.
                links.back()->zone = zone;
            }
        for (const DeviceLinkSnapshot& buzzer : snapshot.buzzerLinks)
            if (DeviceRecord* source = FindDevice(store, buzzer.source); source && buzzer.target == snapshot.key)
                buzzers.emplace_back(source, BuiltBuzzer(buzzer, &restored));
        for (const DeviceLinkSnapshot& display : snapshot.displayLinks)
            if (DeviceRecord* source = FindDevice(store, display.source); source && display.target == snapshot.key)
                displaySources.push_back(source);
    }

    // Writes the rows without touching the store and stops at the first failure, so the
    // surrounding transaction can be given up. The device's own rows go in before these, which
    // refer to it.
    bool InsertRows(CDbConnection& connection, const DeviceRecord& restored) const
    {
        for (const auto& link : links)
            if (!CConfigDatabase::InsertLinkRow(connection, *link))
                return false;
        for (const auto& [source, link] : buzzers)
            if (!CConfigDatabase::InsertBuzzerRow(connection, *source, *link))
                return false;
        for (DeviceRecord* source : displaySources)
            if (!CConfigDatabase::InsertDisplayRow(connection, *source, restored))
                return false;
        return true;
    }

    // Moves the collected linkages into their holders, so it can run only once, and only after the
    // rows are saved.
    void Attach(DeviceRecord& restored)
    {
        for (auto& link : links) {
            // The zone is fetched in a statement of its own, since in a single call the move could
            // empty link before link->zone is read.
            ZoneRecord& zone = *link->zone;
            CConfigStore::InsertLink(zone, std::move(link));
        }
        for (auto& [source, link] : buzzers)
            CConfigStore::AppendBuzzerLink(*source, std::move(link));
        for (DeviceRecord* source : displaySources)
            CConfigStore::AppendDisplayLink(*source, {&restored});
    }
};

// The own linkages of a restored device stand in its snapshot beside those other devices held; only the
// first kind goes into its record.
DeviceSnapshot OwnPart(const DeviceSnapshot& snapshot)
{
    DeviceSnapshot own = snapshot;
    // For device A, a buzzer entry A to B stays and B to A goes. An entry A to A stays too, as its
    // source is A.
    std::erase_if(own.buzzerLinks, [&](const DeviceLinkSnapshot& l) { return !(l.source == snapshot.key); });
    std::erase_if(own.displayLinks, [&](const DeviceLinkSnapshot& l) { return !(l.source == snapshot.key); });
    return own;
}

// Works in three stages: build everything in memory, write all rows in one transaction, then
// change the store. A failed save returns before the third stage, and the records built so far are
// freed with their owners.
CResult Restore(CConfigStore& store, const DeviceSnapshot& snapshot)
{
    if (FindDevice(store, snapshot.key))
        return CResult::Failure(QStringLiteral("该设备编号已经被引用"));
    std::unique_ptr<DeviceRecord> device = BuiltDevice(store, OwnPart(snapshot));
    IncomingRecords incoming(store, snapshot, *device);
    const CResult saved = RunOnOwnTransaction([&](CDbConnection& connection) {
        return CConfigDatabase::InsertDeviceRows(connection, *device) && incoming.InsertRows(connection, *device);
    });
    if (!saved)
        return saved;
    // The reference outlives the move below, because moving a unique_ptr changes the owner and not
    // the address. The pointers kept in incoming rely on the same fact.
    DeviceRecord& restored = *device;
    store.InsertDevice(snapshot.key.commId, std::move(device));
    // Comes after InsertDevice, so other devices never point at a record the store does not hold.
    incoming.Attach(restored);
    return saved;
}

CResult Remove(CConfigStore& store, const DeviceSnapshot& snapshot)
{
    DeviceRecord* device = FindDevice(store, snapshot.key);
    return device ? DeleteDevice(store, *device) : MissingRecord();
}

CResult Modify(CConfigStore& store, const DeviceSnapshot& snapshot)
{
    DeviceRecord* device = FindDevice(store, snapshot.key);
    if (!device)
        return MissingRecord();
    // The output count and check time go in as text, the form in which the device editor takes
    // them.
    const DeviceInput input{snapshot.key.terId,
                            snapshot.type,
                            snapshot.name,
                            snapshot.password,
                            QString::number(snapshot.outputCount),
                            QString::number(snapshot.checkTime)};
    return ResultOf(CDeviceEdit(store, EditMode::Modify, snapshot.key.commId, device).Confirm(input));
}

CResult Restore(CConfigStore& store, const ZoneSnapshot& snapshot)
{
    DeviceRecord* device = FindDevice(store, snapshot.device);
    if (!device)
        return MissingRecord();
    if (CConfigStore::FindZone(*device, snapshot.zoneId))
        return CResult::Failure(QStringLiteral("该防区编号已经存在，请重新选择"));
    std::unique_ptr<ZoneRecord> zone = BuiltZone(store, snapshot, *device);
    const CResult saved = RunOnOwnTransaction([&](CDbConnection& connection) {
        // The zone's row is written first, then those of its linkages. The zone joins the device's
        // list only after all of them are saved.
        if (!CConfigDatabase::InsertZoneRow(connection, *zone))
            return false;
        for (const auto& link : zone->linkages)
            if (!CConfigDatabase::InsertLinkRow(connection, *link))
                return false;
        return true;
    });
    if (saved)
        CConfigStore::InsertZone(*device, std::move(zone));
    return saved;
}

CResult Remove(CConfigStore& store, const ZoneSnapshot& snapshot)
{
    ZoneRecord* zone = FindZone(store, snapshot.device, snapshot.zoneId);
    return zone ? DeleteZone(store, *zone) : MissingRecord();
}

CResult Modify(CConfigStore& store, const ZoneSnapshot& snapshot)
{
    DeviceRecord* device = FindDevice(store, snapshot.device);
    ZoneRecord* zone = device ? CConfigStore::FindZone(*device, snapshot.zoneId) : nullptr;
    if (!zone)
        return MissingRecord();
    // The zone editor takes a position counted from 0, so zone 5 is passed as 4.
    const ZoneInput input{snapshot.zoneId - 1, snapshot.type, snapshot.sound, snapshot.name};
    return ResultOf(CZoneEdit(store, EditMode::Modify, device, zone).Confirm(input));
}

// The linkage editor names its target by the position in the communicator's device list.
LinkInput InputOf(const CConfigStore& store, const LinkSnapshot& snapshot)
{
    // linkId becomes a position from 0 as well, so linkage 2 is passed as 1. The device position
    // starts at -1, meaning no device found.
    LinkInput input{snapshot.target.commId,
                    -1,
                    snapshot.linkId - 1,
                    snapshot.type,
                    QString::number(snapshot.outputPos),
                    QString::number(snapshot.resetTime)};
    if (const DeviceRecord* target = FindDevice(store, snapshot.target)) {
        // The position is worked out anew on each run, since devices added or deleted in the
        // meantime may have shifted it. A target that is third in the list gives 2; one that is
        // gone leaves -1.
        const auto& devices = store.Communicator(snapshot.target.commId).devices;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].get() == target)
                input.device = int(i);
    }
    return input;
}

CResult Restore(CConfigStore& store, const LinkSnapshot& snapshot)
{
    ZoneRecord* zone = FindZone(store, snapshot.device, snapshot.zoneId);
    if (!zone)
        return MissingRecord();
    // The new linkage goes through the linkage editor in Add mode, with no existing record to
    // pass, so row and store are handled there and not by a transaction here.
    return ResultOf(CLinkEdit(store, EditMode::Add, zone, nullptr).Confirm(InputOf(store, snapshot)));
}

CResult Remove(CConfigStore& store, const LinkSnapshot& snapshot)
{
    LinkRecord* link = FindLink(store, snapshot);
    return link ? DeleteLink(store, *link) : MissingRecord();
}

CResult Modify(CConfigStore& store, const LinkSnapshot& snapshot)
{
    LinkRecord* link = FindLink(store, snapshot);
    if (!link)
        return MissingRecord();
    return ResultOf(CLinkEdit(store, EditMode::Modify, link->zone, link).Confirm(InputOf(store, snapshot)));
}

// Leads from one state to the other: no from means the record must come back, no to means it must
// go, and both mean its values are replaced. At least one of the two must be set, because Restore
// reads to whenever from is empty.
template <typename Snapshot>
CResult Change(CConfigStore& store, const std::optional<Snapshot>& from, const std::optional<Snapshot>& to)
{
    if (!from)
        return Restore(store, *to);
    if (!to)
        return Remove(store, *from);
    return Modify(store, *to);
}

template <typename Snapshot> class CRecordStep : public CEditStep
{
public:
    CRecordStep(std::optional<Snapshot> before, std::optional<Snapshot> after)
        : m_before(std::move(before)), m_after(std::move(after))
    {}

    QString Name() const override
    {
        // A deleted record has no state after the edit, so its name comes from the one before.
        const Snapshot& record = m_after ? *m_after : *m_before;
        return Verb() + RecordWord(record) + QLatin1Char(' ') + Place(record);
    }
    // Undo and Redo differ only in direction. For an add, m_before is empty: Undo goes from the
    // record to nothing and removes it, and Redo goes from nothing to the record and restores it.
    CResult Undo(CConfigStore& store) const override { return Change(store, m_after, m_before); }
    CResult Redo(CConfigStore& store) const override { return Change(store, m_before, m_after); }

private:
    QString Verb() const
    {
        if (!m_before)
            return QStringLiteral("添加");
        return m_after ? QStringLiteral("修改") : QStringLiteral("删除");
    }

    std::optional<Snapshot> m_before;
    std::optional<Snapshot> m_after;
};

template <typename Snapshot>
void RecordSnapshots(CConfigStore& store, std::optional<Snapshot> before, std::optional<Snapshot> after)
{
    // When the store has no history, the snapshots are simply dropped and the edit stands without
    // a step.
    if (CEditHistory* history = CEditHistory::Of(store))
        history->Record(std::make_unique<CRecordStep<Snapshot>>(std::move(before), std::move(after)));
}

} // namespace

LinkSnapshot SnapshotOf(const LinkRecord& link)
{
    // A missing target becomes {-1, -1}, a key that FindDevice always answers with null.
    const DeviceKey target = link.target ? KeyOf(*link.target) : DeviceKey{-1, -1};
    return {KeyOf(*link.zone->device),
            link.zone->ZoneID,
            link.LinkID,
            link.LinkType,
            link.OutputPos,
            link.ResetTime,
            target};
}

ZoneSnapshot SnapshotOf(const ZoneRecord& zone)
{
    ZoneSnapshot snapshot{KeyOf(*zone.device), zone.ZoneID, zone.ZoneType, zone.Sound, zone.ZoneName, {}};
    for (const auto& link : zone.linkages)
        snapshot.links.push_back(SnapshotOf(*link));
    return snapshot;
}

// Besides the device's own records, this walks all other devices for linkages that name it.
// Linkages from their zones go to incomingLinks, while buzzer and display linkages of both
// directions share one list each and are told apart by source and target.
DeviceSnapshot SnapshotOf(const CConfigStore& store, const DeviceRecord& device)
{
    DeviceSnapshot snapshot{KeyOf(device),
                            device.TerType,
                            device.OutputNum,
                            device.CheckTime,
                            device.TerName,
                            device.TerPsw,
                            {},
                            {},
                            {},
                            {}};
    for (const auto& zone : device.zones)
        snapshot.zones.push_back(SnapshotOf(*zone));
    for (const auto& buzzer : device.buzzerLinks)
        snapshot.buzzerLinks.push_back({snapshot.key, KeyOf(*buzzer->target), buzzer->ResetTime, buzzer->CanShow});
    for (const DisplayLinkRecord& display : device.displayLinks)
        snapshot.displayLinks.push_back({snapshot.key, KeyOf(*display.target), 0, 0});
    store.ForEachDevice([&](const DeviceRecord& other) {
        // The device's own linkages were copied above; without this skip, one that targets the
        // device itself would be recorded twice.
        if (&other == &device)
            return;
        for (const auto& zone : other.zones)
            for (const auto& link : zone->linkages)
                if (link->target == &device)
                    snapshot.incomingLinks.push_back(SnapshotOf(*link));
        for (const auto& buzzer : other.buzzerLinks)
            if (buzzer->target == &device)
                snapshot.buzzerLinks.push_back({KeyOf(other), snapshot.key, buzzer->ResetTime, buzzer->CanShow});
        for (const DisplayLinkRecord& display : other.displayLinks)
            if (display.target == &device)
                snapshot.displayLinks.push_back({KeyOf(other), snapshot.key, 0, 0});
    });
    return snapshot;
}

// Being a child of the store, the history is destroyed with it, so m_store stays valid for as long
// as the history exists.
CEditHistory::CEditHistory(CConfigStore& store) : QObject(&store), m_store(store) {}

CEditHistory* CEditHistory::Of(const CConfigStore& store)
{
    // Searches direct children only, because the constructor places the history right under the
    // store.
    return store.findChild<CEditHistory*>(QString(), Qt::FindDirectChildrenOnly);
}

void CEditHistory::Record(std::unique_ptr<CEditStep> step)
{
    // The edits an undo runs through are the undo itself, not new steps.
    if (m_applying)
        return;
    m_undo.push_back(std::move(step));
    // The undone steps started from a state that this new edit has replaced, so they can no longer
    // be redone.
    m_redo.clear();
    emit Changed();
}

void CEditHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    emit Changed();
}

QStringList CEditHistory::UndoNames() const
{
    QStringList names;
    // Steps are pushed at the back, so walking backwards puts the one that Undo would take first.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        names << (*it)->Name();
    return names;
}

QString CEditHistory::RedoName() const
{
    return m_redo.empty() ? QString() : m_redo.back()->Name();
}

CResult CEditHistory::Undo()
{
    return Move(m_undo, m_redo, &CEditStep::Undo);
}

CResult CEditHistory::Redo()
{
    return Move(m_redo, m_undo, &CEditStep::Redo);
}

// Serves both directions: Undo passes m_undo as from, Redo passes m_redo. The step object itself
// travels between the lists, so it can go back and forth any number of times.
CResult CEditHistory::Move(Steps& from, Steps& to, CResult (CEditStep::*run)(CConfigStore&) const)
{
    if (from.empty())
        return {};
    CResult done;
    {
        // Makes Record ignore the edits that the step itself causes. Otherwise they would add
        // steps to m_undo and empty m_redo while a step is running. The guard resets the flag at
        // the end of the block, also on an exception, and before Changed is emitted.
        const QScopedValueRollback applying(m_applying, true);
        done = (from.back().get()->*run)(m_store);
    }
    // A refused step stays where it was, so the user may try it again.
    if (!done)
        return done;
    // The move leaves a null pointer at the back of from, which pop_back removes before Changed
    // lets listeners ask for names.
    to.push_back(std::move(from.back()));
    from.pop_back();
    emit Changed();
    return done;
}

void RecordEdit(CConfigStore& store, std::optional<DeviceSnapshot> before, std::optional<DeviceSnapshot> after)
{
    RecordSnapshots(store, std::move(before), std::move(after));
}

void RecordEdit(CConfigStore& store, std::optional<ZoneSnapshot> before, std::optional<ZoneSnapshot> after)
{
    RecordSnapshots(store, std::move(before), std::move(after));
}

void RecordEdit(CConfigStore& store, std::optional<LinkSnapshot> before, std::optional<LinkSnapshot> after)
{
    RecordSnapshots(store, std::move(before), std::move(after));
}
