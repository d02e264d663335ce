#pragma once

#include <QString>

class CConfigStore;
struct DeviceRecord;
struct OutputState;
struct ZoneRecord;

// The events a zone goes through in the simulation, in the numbering the panel uses.
enum SimulationEvent { EventArm = 0, EventDisarm = 1, EventAlarm = 2, EventFault = 3, EventRestore = 4 };

// Plays zone events through the store as the panel would: zone linkages switch outputs, buzzer linkages
// sound buzzers and show alarm texts, timed outputs open again on the tick. Only the run-time fields of
// the store change; the database and the image are never touched.
class CLinkageSimulation
{
public:
    explicit CLinkageSimulation(CConfigStore& store);

    // Changes the zone for the event and drives its linkages, display texts and buzzers. False (and no
    // change at all) for arming an armed zone or disarming a disarmed one.
    static bool ZoneEvent(ZoneRecord& zone, SimulationEvent event);

    // One second passes: timed outputs count down and open, buzzer countdowns run down. True when an
    // output of the shown device opened.
    bool Tick(const DeviceRecord* shown);

    // Lamps show closed for every state but open (0) and opened by disarming (6).
    static bool ShowsClosed(const OutputState& output);

    // The text naming the zone that drives the output and how; empty when nothing drives it.
    static QString CurrentLinkageText(const DeviceRecord& device, int outputIndex);

    enum DisconnectResult { DisconnectNothing, DisconnectRefused, DisconnectDone };
    // Opens an output by hand; an output closed by arming is refused (the window says so).
    static DisconnectResult ManualDisconnect(DeviceRecord& device, int outputIndex);

    // True when the device had an alarm text (now cleared).
    static bool ClearDisplayText(DeviceRecord& device);
    // True when the device's buzzer was sounding (now silent).
    static bool StopBuzzer(DeviceRecord& device);

private:
    static void DriveLinkages(ZoneRecord& zone, SimulationEvent event);
    static void SetDisplayTexts(const ZoneRecord& zone);
    static void SoundBuzzers(const ZoneRecord& zone);

    CConfigStore& m_store;
};
