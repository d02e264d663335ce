#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

struct CommunicatorRecord;
struct DeviceRecord;
struct ZoneRecord;

// Output state codes of the simulation.
enum OutputStateCode : quint8 {
    OutputOpen = 0,
    OutputClosedTimed = 1,
    OutputClosedUntilDisconnect = 2,
    OutputClosedUntilRestore = 3,
    OutputClosedHeld = 4,
    OutputClosedByArm = 5,
    OutputOpenedByDisarm = 6,
};

// The cause of the event that last drove an output.
enum OutputCause : qint32 { CauseArm = 0, CauseDisarm = 1, CauseAlarm = 2, CauseFault = 3, CauseNone = 4 };

// The simulated state of one output of a device.
struct OutputState
{
    quint8 state = OutputOpen;
    qint32 cause = CauseNone;
    qint32 remaining = 0;
    ZoneRecord* driver = nullptr;
};

// One zone linkage: the zone's events switch output OutputPos of the target device as LinkType says.
struct LinkRecord
{
    qint32 LinkID = 0;
    qint32 LinkType = 0;
    qint32 OutputPos = 0;
    qint32 ResetTime = 0;
    DeviceRecord* target = nullptr;
    ZoneRecord* zone = nullptr;
};

// One zone of a device, with its simulated arm state and condition.
struct ZoneRecord
{
    quint8 armed = 0;
    quint8 condition = 0;
    qint32 ZoneID = 0;
    qint32 ZoneType = 0;
    qint32 Sound = 0;
    QString ZoneName;
    DeviceRecord* device = nullptr;
    std::vector<std::unique_ptr<LinkRecord>> linkages;
};

// A buzzer linkage: an alarm (or fault) of the source device sounds the target's buzzer.
struct BuzzerLinkRecord
{
    DeviceRecord* target = nullptr;
    qint32 ResetTime = 0;
    qint32 CanShow = 0;
};

// A display linkage: the source device's alarms are shown on the target device.
struct DisplayLinkRecord
{
    DeviceRecord* target = nullptr;
};

// One device of a communicator, its configuration and its simulated outputs, texts and buzzer.
struct DeviceRecord
{
    qint32 TerID = 0;
    qint32 TerType = 0;
    qint32 OutputNum = 0;
    qint32 CheckTime = 0;
    QString TerPsw;
    QString TerName;
    std::array<OutputState, 64> outputs{};
    std::vector<DisplayLinkRecord> displayLinks;
    DeviceRecord* displaySource = nullptr;
    QString displayText;
    std::vector<std::unique_ptr<BuzzerLinkRecord>> buzzerLinks;
    qint32 buzzerCountdown = 0;
    std::vector<std::unique_ptr<ZoneRecord>> zones;
    CommunicatorRecord* communicator = nullptr;

    // The owning communicator's number, or -1 for a device not in the store.
    inline qint32 CommID() const;
};

// One of the panel's three communicators and its devices, ordered by TerID.
struct CommunicatorRecord
{
    qint32 CommID = 0;
    std::vector<std::unique_ptr<DeviceRecord>> devices;
};

inline qint32 DeviceRecord::CommID() const
{
    return communicator ? communicator->CommID : -1;
}

// Device index (0..383) and zone index (0..3071) of the panel memory.
inline int DeviceIndex(const DeviceRecord& device)
{
    return device.CommID() * 128 + device.TerID;
}

inline int ZoneIndex(const ZoneRecord& zone)
{
    return DeviceIndex(*zone.device) * 8 + zone.ZoneID - 1;
}

// Code tables: a stored type is the position of its text.
const QStringList& DeviceTypeNames();
const QStringList& ZoneTypeNames();
const QStringList& LinkTypeNames();
const QStringList& VoiceModeNames();

// The installation in memory: three communicators owning their devices, zones and linkages. It tells of
// the changes to its devices as they happen, so that a view (the main window's tree) can follow them
// without the code that makes them knowing of it.
class CConfigStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int CommunicatorCount = 3;

    CConfigStore();
    CConfigStore(const CConfigStore&) = delete;
    CConfigStore& operator=(const CConfigStore&) = delete;

    // The table entry; callers pass 0..2.
    CommunicatorRecord& Communicator(int commId);
    const CommunicatorRecord& Communicator(int commId) const;

    DeviceRecord* FindDevice(int commId, int terId) const;
    static ZoneRecord* FindZone(const DeviceRecord& device, int zoneId);
    // The first linkage with that number; its position in the zone's list goes to *position.
    static LinkRecord* FindLink(const ZoneRecord& zone, int linkId, int* position = nullptr);

    // Tells that the device's fields were changed in place.
    void NotifyDeviceChanged(DeviceRecord& device);

    // Inserts before the first entry with a greater number (after any equal one); returns the position.
    // DeviceAdded tells of the new device.
    int InsertDevice(int commId, std::unique_ptr<DeviceRecord> device);
    static int InsertZone(DeviceRecord& device, std::unique_ptr<ZoneRecord> zone);
    static int InsertLink(ZoneRecord& zone, std::unique_ptr<LinkRecord> link);

    static void AppendBuzzerLink(DeviceRecord& device, std::unique_ptr<BuzzerLinkRecord> link);
    static void AppendDisplayLink(DeviceRecord& device, DisplayLinkRecord link);
    static void RemoveBuzzerLink(DeviceRecord& device, int position);
    static void RemoveDisplayLink(DeviceRecord& device, int position);

    static void RemoveLink(LinkRecord* link);
    void RemoveZone(ZoneRecord* zone);
    // Tells of it first (DeviceRemoving), then drops the device with everything it owns and every reference
    // to it.
    void RemoveDevice(DeviceRecord* device);
    void Clear();

    // Set when the start-up load failed: the store then is not the installation, and an image assembled
    // from it would clear every device and zone of the panel.
    void MarkLoadFailed() { m_loadFailed = true; }
    bool LoadFailed() const { return m_loadFailed; }

    // Visits every device of every communicator, in store order.
    template <typename F>
    void ForEachDevice(F&& visit) const
    {
        for (const CommunicatorRecord& comm : m_communicators)
            for (const auto& device : comm.devices)
                visit(*device);
    }

signals:
    // The device now stands at position of its communicator's list.
    void DeviceAdded(DeviceRecord* device, int position);
    // The device's fields (its name among them) or its zones have changed.
    void DeviceChanged(DeviceRecord* device);
    // The device is about to leave the store; it is still there and can be read.
    void DeviceRemoving(DeviceRecord* device);

private:
    void ForgetZoneAsDriver(const ZoneRecord& zone);
    void DropReferencesTo(const DeviceRecord& gone);

    std::array<CommunicatorRecord, CommunicatorCount> m_communicators;
    bool m_loadFailed = false;
};
