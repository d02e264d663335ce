/*
 * Changes outputs, display texts and buzzers in the device records as zones are armed, disarmed,
 * alarmed, faulted or restored. ZoneEvent first updates the zone, then lets its linkages act on
 * their outputs; an alarm also sets display texts, and alarms and faults start buzzers. Tick
 * advances the timed states by one step per call, so its caller sets the pace. The remaining
 * public methods read this state or end part of it by hand. The state lives in the records, and
 * the class itself holds only the store reference.
 */
#include "app/linkage_simulation.h"

#include "store/config_store.h"

namespace {

// The link types, as positions of LinkTypeNames.
enum LinkTypeCode {
    LinkNone = 0,
    LinkAlarmClose = 1,
    LinkAlarmCloseArmOpen = 2,
    LinkAlarmCloseDisarmOpen = 3,
    LinkArmCloseDisarmOpen = 4,
    LinkTriggerClose = 5,
    LinkTriggerOpen = 6,
    LinkTriggerToggle = 7,
};

// The reset time that keeps an output closed until the zone is restored.
constexpr int ResetUntilRestore = 5000;

void Open(OutputState& output)
{
    // The cause stays as it was; readers go by the null driver and the open state instead.
    output.state = OutputOpen;
    output.driver = nullptr;
}

void CloseBy(OutputState& output, quint8 state, ZoneRecord& zone, qint32 cause)
{
    output.state = state;
    output.driver = &zone;
    output.cause = cause;
}

void CloseTimed(OutputState& output, const LinkRecord& link, ZoneRecord& zone, qint32 cause)
{
    // ResetTime decides how the closing ends: 0 holds until a disconnect, 5000 until a restore,
    // and another value counts down in Tick. remaining is set in each case, but CountDown looks at
    // it only in state OutputClosedTimed.
    quint8 state = OutputClosedTimed;
    if (link.ResetTime == 0)
        state = OutputClosedUntilDisconnect;
    else if (link.ResetTime == ResetUntilRestore)
        state = OutputClosedUntilRestore;
    CloseBy(output, state, zone, cause);
    output.remaining = link.ResetTime;
}

void Toggle(OutputState& output, ZoneRecord& zone, qint32 cause)
{
    // Alarm and Fault have already returned for outputs held by arming, so neither held state gets
    // here. Two alarms in a row close an open output and open it again.
    if (output.state != OutputOpen)
        Open(output);
    else
        CloseBy(output, OutputClosedHeld, zone, cause);
}

// Outputs held by an arming linkage ignore alarms and faults until the zone is disarmed.
bool HeldByArming(const OutputState& output)
{
    return output.state == OutputClosedByArm || output.state == OutputOpenedByDisarm;
}

void Arm(OutputState& output, const LinkRecord& link, ZoneRecord& zone)
{
    if (link.LinkType == LinkArmCloseDisarmOpen)
        CloseBy(output, OutputClosedByArm, zone, CauseArm);
    else if (link.LinkType == LinkAlarmCloseArmOpen)
        Open(output);
}

void Disarm(OutputState& output, const LinkRecord& link)
{
    if (link.LinkType == LinkArmCloseDisarmOpen) {
        // This state shows as open but still counts as held in HeldByArming, so unlike Open it
        // makes later alarms and faults pass the output by.
        output.state = OutputOpenedByDisarm;
        output.driver = nullptr;
    } else if (link.LinkType == LinkAlarmCloseDisarmOpen) {
        Open(output);
    }
}

void Alarm(OutputState& output, const LinkRecord& link, ZoneRecord& zone)
{
    if (HeldByArming(output))
        return;
    switch (link.LinkType) {
    case LinkAlarmClose:
    case LinkTriggerClose:
        CloseTimed(output, link, zone, CauseAlarm);
        break;
    case LinkAlarmCloseArmOpen:
    case LinkAlarmCloseDisarmOpen:
        CloseBy(output, OutputClosedHeld, zone, CauseAlarm);
        break;
    case LinkTriggerOpen:
        Open(output);
        break;
    case LinkTriggerToggle:
        Toggle(output, zone, CauseAlarm);
        break;
    default:
        break;
    }
}

void Fault(OutputState& output, const LinkRecord& link, ZoneRecord& zone)
{
    output.cause = CauseFault;
    if (HeldByArming(output))
        return;
    // The alarm types have no case here: a fault moves only outputs linked by a trigger type.
    switch (link.LinkType) {
    case LinkTriggerClose:
        CloseTimed(output, link, zone, CauseFault);
        break;
    case LinkTriggerOpen:
        Open(output);
        break;
    case LinkTriggerToggle:
        Toggle(output, zone, CauseFault);
        break;
    default:
        break;
    }
}

void Restore(OutputState& output)
{
    if (output.state == OutputClosedUntilRestore)
        Open(output);
}

OutputState* LinkedOutput(const LinkRecord& link)
{
    // OutputPos counts from 1, so 1 to 64 map to outputs[0] to outputs[63]; a linkage outside that
    // range or without a target drives nothing.
    if (!link.target || link.OutputPos < 1 || link.OutputPos > 64)
        return nullptr;
    return &link.target->outputs[link.OutputPos - 1];
}

QString CauseText(qint32 cause)
{
    switch (cause) {
    case CauseArm:
        return QStringLiteral("布防联动");
    case CauseDisarm:
        return QStringLiteral("撤防联动");
    case CauseAlarm:
        return QStringLiteral("报警联动");
    case CauseFault:
        return QStringLiteral("异常联动");
    default:
        return QStringLiteral("正常联动");
    }
}

bool CountDown(OutputState& output)
{
    if (output.state != OutputClosedTimed)
        return false;
    // With ResetTime 3 the first two ticks leave 2 and 1, and the third opens the output.
    if (--output.remaining > 0)
        return false;
    output.remaining = 0;
    output.state = OutputOpen;
    output.cause = CauseNone;
    output.driver = nullptr;
    return true;
}

} // namespace

CLinkageSimulation::CLinkageSimulation(CConfigStore& store) : m_store(store) {}

bool CLinkageSimulation::ZoneEvent(ZoneRecord& zone, SimulationEvent event)
{
    switch (event) {
    case EventArm:
        // Arming an armed zone or disarming a disarmed one returns before any linkage runs, while
        // a repeated alarm, fault or restore drives them again.
        if (zone.armed)
            return false;
        zone.armed = 1;
        break;
    case EventDisarm:
        if (!zone.armed)
            return false;
        zone.armed = 0;
        break;
    case EventAlarm:
        zone.condition = 1;
        break;
    case EventFault:
        zone.condition = 2;
        break;
    case EventRestore:
        zone.condition = 0;
        break;
    }
    DriveLinkages(zone, event);
    if (event == EventAlarm)
        SetDisplayTexts(zone);
    if (event == EventAlarm || event == EventFault)
        SoundBuzzers(zone);
    return true;
}

void CLinkageSimulation::DriveLinkages(ZoneRecord& zone, SimulationEvent event)
{
    // Linkages run in list order, so of two that lead to the same output the second acts on the
    // state the first left.
    for (const auto& link : zone.linkages) {
        OutputState* output = LinkedOutput(*link);
        if (!output)
            continue;
        switch (event) {
        case EventArm:
            Arm(*output, *link, zone);
            break;
        case EventDisarm:
            Disarm(*output, *link);
            break;
        case EventAlarm:
            Alarm(*output, *link, zone);
            break;
        case EventFault:
            Fault(*output, *link, zone);
            break;
        case EventRestore:
            Restore(*output);
            break;
        }
    }
}

void CLinkageSimulation::SetDisplayTexts(const ZoneRecord& zone)
{
    for (const auto& link : zone.device->buzzerLinks) {
        if (link->CanShow == 0 || !link->target)
            continue;
        link->target->displayText = QStringLiteral("%1—报警").arg(zone.ZoneName);
        link->target->displaySource = zone.device;
    }
}

void CLinkageSimulation::SoundBuzzers(const ZoneRecord& zone)
{
    for (const auto& link : zone.device->buzzerLinks) {
        // Each alarm or fault starts the countdown afresh from ResetTime. CanShow is not asked
        // here, as it governs only the text.
        if (link->target)
            link->target->buzzerCountdown = link->ResetTime;
    }
}

bool CLinkageSimulation::Tick(const DeviceRecord* shown)
{
    bool shownOpened = false;
    m_store.ForEachDevice([&](DeviceRecord& device) {
        for (OutputState& output : device.outputs) {
            // CountDown stands first so that the outputs of every device are counted, not just
            // those of the shown one. With shown null the result is false.
            if (CountDown(output) && &device == shown)
                shownOpened = true;
        }
        if (device.buzzerCountdown > 0)
            --device.buzzerCountdown;
    });
    return shownOpened;
}

bool CLinkageSimulation::ShowsClosed(const OutputState& output)
{
    return output.state != OutputOpen && output.state != OutputOpenedByDisarm;
}

QString CLinkageSimulation::CurrentLinkageText(const DeviceRecord& device, int outputIndex)
{
    const OutputState& output = device.outputs[outputIndex];
    const ZoneRecord* zone = output.driver;
    if (!zone)
        return {};
    // Each arg() fills the lowest-numbered marker left, so the calls must keep this order.
    return QStringLiteral("通讯机:%1 \n设备:%2 \n防区:%3 \n\n联动到--> \n\n通讯机:%4 \n设备:%5 \n输出点:%6 \n联动类型:%7")
        .arg(zone->device->CommID() + 1)
        .arg(zone->device->TerID)
        .arg(zone->ZoneID)
        .arg(device.CommID() + 1)
        .arg(device.TerID)
        .arg(outputIndex + 1)
        .arg(CauseText(output.cause));
}

CLinkageSimulation::DisconnectResult CLinkageSimulation::ManualDisconnect(DeviceRecord& device, int outputIndex)
{
    OutputState& output = device.outputs[outputIndex];
    if (!ShowsClosed(output))
        return DisconnectNothing;
    if (output.cause == CauseArm)
        return DisconnectRefused;
    output.driver = nullptr;
    // An output closed by arming gets past the refusal above once a later fault has replaced its
    // cause. It then becomes OutputOpenedByDisarm rather than OutputOpen, so alarms and faults
    // still pass it by.
    output.state = output.state == OutputClosedByArm ? OutputOpenedByDisarm : OutputOpen;
    return DisconnectDone;
}

bool CLinkageSimulation::ClearDisplayText(DeviceRecord& device)
{
    // displaySource, not the text, tells whether something is shown; SetDisplayTexts sets both
    // together.
    if (!device.displaySource)
        return false;
    device.displaySource = nullptr;
    device.displayText.clear();
    return true;
}

bool CLinkageSimulation::StopBuzzer(DeviceRecord& device)
{
    if (device.buzzerCountdown <= 0)
        return false;
    device.buzzerCountdown = 0;
    return true;
}
