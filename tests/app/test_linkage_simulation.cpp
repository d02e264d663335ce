/*
 * Checks how zone events, passing seconds and manual disconnects change the outputs, buzzers and
 * display texts of linked devices. A test builds an Installation, usually adds links or buzzers,
 * sends events through ZoneEvent() or lets time pass with Tick(), and then reads the fields of the
 * records, where the simulation leaves its results. Output numbers need care: links and Output()
 * count from 1, while ManualDisconnect() and CurrentLinkageText() take an index from 0. The large
 * table covers single steps from prepared states; the tests after it follow sequences of events.
 */
#include "app/linkage_simulation.h"
#include "recording_sink.h"
#include "store_builder.h"

#include <QtTest>

using namespace StoreBuilder;

namespace {

// What happens to the output in one row of the transition table.
enum Action { ActArm, ActDisarm, ActAlarm, ActFault, ActRestore, ActTick, ActManual };

// One source device with zone 1 linked to output 1 of a target device on another communicator.
struct Installation
{
    // Members are initialised in the order of declaration: the store must come before the records
    // and the simulation that refer to it, and the source before its zone.
    CConfigStore store;
    DeviceRecord& source = AddDevice(store, 0, 1, {.name = QStringLiteral("源")});
    DeviceRecord& target = AddDevice(store, 1, 5, {.name = QStringLiteral("目标")});
    ZoneRecord& zone = AddZone(source, 1, {.name = QStringLiteral("大门")});
    CLinkageSimulation simulation{store};

    // Counts from 1, as the links do: Output(12) is outputs[11]. The range is not checked here, so
    // a caller must pass a valid point; the tests stay within 1 to 64.
    OutputState& Output(int point = 1) { return target.outputs[point - 1]; }
};

// Puts the output in a state as the simulation would have left it: driven by the zone, closed by an alarm
// (or by arming for state 5), a timed closure with one second left.
void Prepare(Installation& in, int state, int cause)
{
    OutputState& output = in.Output();
    // Written straight into the record and not reached through events, so that each old state can
    // be combined with each link type.
    output.state = quint8(state);
    output.cause = cause;
    // With one second left, a single Tick() ends the closure, so the "tick" column can expect
    // state 1 to become 0.
    output.remaining = state == OutputClosedTimed ? 1 : 0;
    // The two open states have no driver, and transitionTable() checks the same rule after the
    // action.
    output.driver = (state == OutputOpen || state == OutputOpenedByDisarm) ? nullptr : &in.zone;
}

// True when the action was a manual disconnect that the simulation refused.
bool Run(Installation& in, Action action)
{
    switch (action) {
    case ActArm:
        // ZoneEvent() ignores arming an armed zone and disarming a disarmed one, so the flag is
        // first set to the opposite value. Without this the disarm columns would see no change.
        in.zone.armed = 0;
        CLinkageSimulation::ZoneEvent(in.zone, EventArm);
        break;
    case ActDisarm:
        in.zone.armed = 1;
        CLinkageSimulation::ZoneEvent(in.zone, EventDisarm);
        break;
    case ActAlarm:
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        break;
    case ActFault:
        CLinkageSimulation::ZoneEvent(in.zone, EventFault);
        break;
    case ActRestore:
        CLinkageSimulation::ZoneEvent(in.zone, EventRestore);
        break;
    case ActTick:
        // No device is given as the shown one, as only the state of the output matters here and
        // not the return value.
        in.simulation.Tick(nullptr);
        break;
    case ActManual:
        // Index 0 is output 1, the one the link under test drives.
        return CLinkageSimulation::ManualDisconnect(in.target, 0) == CLinkageSimulation::DisconnectRefused;
    }
    return false;
}

void AddRow(const char* column, int from, int cause, int linkType, int resetTime, Action action, int expected)
{
    // Start state, cause and type are part of the row's name, so the seven rows of one column stay
    // distinct in the test output.
    QTest::addRow("%s from %d cause %d type %d", column, from, cause, linkType) << from << cause << linkType << resetTime
                                                               << int(action) << expected;
}

// A column of the transition table: the new state for each old state 0..6.
void AddColumn(const char* column, int linkType, int resetTime, Action action, const std::array<int, 7>& to)
{
    // The position in the list is the old state and the value the new one: {0, 0, 2, 3, 4, 5, 6}
    // says that only state 1 changes, to 0. State 5 starts with the cause it gets from arming,
    // because a manual disconnect depends on it; the others start with an alarm as the cause.
    for (int from = 0; from < 7; ++from)
        AddRow(column, from, from == OutputClosedByArm ? CauseArm : CauseAlarm, linkType, resetTime, action, to[from]);
}

} // namespace

class TestLinkageSimulation : public QObject
{
    Q_OBJECT

private slots:
    // The states by number, as the later tests bear out: 0 open, 1 closed for a time, 2 closed
    // until disconnected, 3 closed until restore, 4 held closed, 5 closed by arming, 6 opened by
    // disarming.
    void transitionTable_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("linkType");
        QTest::addColumn<int>("resetTime");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("expected");

        // Arming and disarming override every old state, 5 and 6 included. Type 4 follows the
        // zone, closing to 5 and opening to 6, while type 2 opens on arming and type 3 on
        // disarming, both to the plain state 0.
        AddColumn("arm type 4", 4, 0, ActArm, {5, 5, 5, 5, 5, 5, 5});
        AddColumn("arm type 2", 2, 0, ActArm, {0, 0, 0, 0, 0, 0, 0});
        AddColumn("disarm type 4", 4, 0, ActDisarm, {6, 6, 6, 6, 6, 6, 6});
        AddColumn("disarm type 3", 3, 0, ActDisarm, {0, 0, 0, 0, 0, 0, 0});
        // From here on states 5 and 6 stay as they are, since alarms and faults do not move an
        // output that arming or disarming has set. For types 1 and 5 the reset time picks the
        // closed state: 10 gives 1, 0 gives 2 and 5000 gives 3.
        AddColumn("alarm type 1 reset 10", 1, 10, ActAlarm, {1, 1, 1, 1, 1, 5, 6});
        AddColumn("alarm type 1 reset 0", 1, 0, ActAlarm, {2, 2, 2, 2, 2, 5, 6});
        AddColumn("alarm type 5 reset 5000", 5, 5000, ActAlarm, {3, 3, 3, 3, 3, 5, 6});
        // Types 2 and 3 close on an alarm and are held in state 4, where neither a tick nor a
        // restore opens them.
        AddColumn("alarm type 2", 2, 0, ActAlarm, {4, 4, 4, 4, 4, 5, 6});
        AddColumn("alarm type 3", 3, 0, ActAlarm, {4, 4, 4, 4, 4, 5, 6});
        AddColumn("fault type 5 reset 10", 5, 10, ActFault, {1, 1, 1, 1, 1, 5, 6});
        AddColumn("alarm type 6", 6, 0, ActAlarm, {0, 0, 0, 0, 0, 5, 6});
        AddColumn("fault type 6", 6, 0, ActFault, {0, 0, 0, 0, 0, 5, 6});
        // A restore opens state 3 and nothing else. The old state decides and not the link, so the
        // columns for types 1 and 6 are the same.
        AddColumn("restore type 1", 1, 10, ActRestore, {0, 1, 2, 0, 4, 5, 6});
        AddColumn("restore type 6", 6, 0, ActRestore, {0, 1, 2, 0, 4, 5, 6});
        AddColumn("tick", 1, 10, ActTick, {0, 0, 2, 3, 4, 5, 6});
        // State 5 stays closed because its cause is arming, and the disconnect is refused.
        AddColumn("manual", 1, 10, ActManual, {0, 0, 0, 0, 0, 5, 6});
        // Once a fault has replaced the cause, the same disconnect succeeds, but it leads to state
        // 6 and not to 0.
        AddRow("manual after a fault", 5, CauseFault, 4, 0, ActManual, 6);
        // Type 7 closes an open output and opens a closed one.
        AddRow("alarm type 7", 0, CauseNone, 7, 0, ActAlarm, 4);
        AddRow("fault type 7", 0, CauseNone, 7, 0, ActFault, 4);
        // Covers the closed states a toggle can open; the two rows after the loop show that 5 and
        // 6 do not toggle.
        for (int from = 1; from <= 4; ++from) {
            AddRow("alarm type 7", from, CauseAlarm, 7, 0, ActAlarm, 0);
            AddRow("fault type 7", from, CauseAlarm, 7, 0, ActFault, 0);
        }
        AddRow("alarm type 7", 5, CauseArm, 7, 0, ActAlarm, 5);
        AddRow("fault type 7", 6, CauseArm, 7, 0, ActFault, 6);
        // Types 0 and 4 leave the output alone on alarms; types 0 to 4 on faults.
        for (int type : {0, 4})
            AddRow("alarm without effect", 2, CauseAlarm, type, 0, ActAlarm, 2);
        for (int type : {0, 1, 2, 3, 4})
            AddRow("fault without effect", 4, CauseAlarm, type, 0, ActFault, 4);
    }

    void transitionTable()
    {
        QFETCH(int, from);
        QFETCH(int, cause);
        QFETCH(int, linkType);
        QFETCH(int, resetTime);
        QFETCH(int, action);
        QFETCH(int, expected);

        CRecordingSink sink;
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = linkType, .outputPos = 1, .resetTime = resetTime});
        Prepare(in, from, cause);
        const bool refused = Run(in, Action(action));

        const OutputState& output = in.Output();
        QCOMPARE(int(output.state), expected);
        const bool open = output.state == OutputOpen || output.state == OutputOpenedByDisarm;
        // An open output must not name a zone as its driver, because CurrentLinkageText()
        // describes an output as long as it has one.
        if (open)
            QCOMPARE(output.driver, nullptr);
        // A refusal needs all three: closed by arming, arming still the cause, and a manual
        // disconnect. Every other row must give false.
        QCOMPARE(refused, from == OutputClosedByArm && cause == CauseArm && action == ActManual);
        // The window says why a disconnect is refused; the simulation itself shows nothing.
        QVERIFY(sink.warnings.isEmpty());
    }

    void closingSetsDriverCauseAndRemaining_data()
    {
        QTest::addColumn<int>("linkType");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("remaining");

        // Every link here has a reset time of 30, but only types 1 and 5 count it down; for types
        // 2, 4 and 7 the remaining time stays 0.
        QTest::newRow("alarm type 1") << 1 << int(EventAlarm) << int(CauseAlarm) << 30;
        QTest::newRow("alarm type 2") << 2 << int(EventAlarm) << int(CauseAlarm) << 0;
        QTest::newRow("alarm type 7") << 7 << int(EventAlarm) << int(CauseAlarm) << 0;
        QTest::newRow("fault type 5") << 5 << int(EventFault) << int(CauseFault) << 30;
        QTest::newRow("fault type 7") << 7 << int(EventFault) << int(CauseFault) << 0;
        QTest::newRow("arm type 4") << 4 << int(EventArm) << int(CauseArm) << 0;
    }

    void closingSetsDriverCauseAndRemaining()
    {
        QFETCH(int, linkType);
        QFETCH(int, event);
        QFETCH(int, cause);
        QFETCH(int, remaining);

        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = linkType, .outputPos = 1, .resetTime = 30});
        // Works for EventArm too, because a new zone starts disarmed.
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, SimulationEvent(event)));
        QCOMPARE(in.Output().driver, &in.zone);
        QCOMPARE(in.Output().cause, cause);
        QCOMPARE(in.Output().remaining, remaining);
    }

    void zoneFieldsFollowTheCommands()
    {
        // The zone has no links, yet each command returns true: the result says that the zone took
        // the command, not that an output moved. The condition is 1 after an alarm, 2 after a
        // fault and 0 after a restore, and none of these touches the armed flag.
        Installation in;
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventArm));
        QCOMPARE(in.zone.armed, quint8(1));
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventAlarm));
        QCOMPARE(in.zone.condition, quint8(1));
        // A repeated alarm is taken again, unlike a repeated arming.
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventAlarm));
        QCOMPARE(in.zone.condition, quint8(1));
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventFault));
        QCOMPARE(in.zone.condition, quint8(2));
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventRestore));
        QCOMPARE(in.zone.condition, quint8(0));
        QCOMPARE(in.zone.armed, quint8(1));
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventDisarm));
        QCOMPARE(in.zone.armed, quint8(0));
    }

    void armingArmedOrDisarmingDisarmedDoesNothing()
    {
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 4, .outputPos = 1});
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 3, .outputPos = 2});
        // Output 2 is closed by hand, so that the type 3 link would have something to open if
        // disarming a disarmed zone had any effect. Output 1 would likewise leave its open state
        // through the type 4 link.
        in.Output(2).state = OutputClosedHeld;
        in.Output(2).driver = &in.zone;

        QVERIFY(!CLinkageSimulation::ZoneEvent(in.zone, EventDisarm));
        QCOMPARE(in.Output(1).state, quint8(OutputOpen));
        QCOMPARE(in.Output(2).state, quint8(OutputClosedHeld));

        in.zone.armed = 1;
        QVERIFY(!CLinkageSimulation::ZoneEvent(in.zone, EventArm));
        QCOMPARE(in.Output(1).state, quint8(OutputOpen));
        QCOMPARE(in.zone.armed, quint8(1));
    }

    void timedOutputOpensAfterItsResetTime()
    {
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 1, .outputPos = 1, .resetTime = 10});
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        // Nine ticks take the countdown from 10 to 1. The state does not change, so each tick
        // returns false.
        for (int second = 1; second < 10; ++second)
            QVERIFY(!in.simulation.Tick(&in.target));
        QCOMPARE(in.Output().state, quint8(OutputClosedTimed));
        QCOMPARE(in.Output().remaining, 1);

        // The tenth tick opens the output and reports it. It also clears cause and driver, whereas
        // a manual disconnect keeps the cause.
        QVERIFY(in.simulation.Tick(&in.target));
        QCOMPARE(in.Output().state, quint8(OutputOpen));
        QCOMPARE(in.Output().cause, int(CauseNone));
        QCOMPARE(in.Output().remaining, 0);
        QCOMPARE(in.Output().driver, nullptr);
    }

    void tickReportsOnlyTheShownDevice()
    {
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 1, .outputPos = 1, .resetTime = 1});
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        // The output of the target opens in this tick although the source was passed: the argument
        // limits what is reported, not which devices run on.
        QVERIFY(!in.simulation.Tick(&in.source));
        QCOMPARE(in.Output().state, quint8(OutputOpen));
    }

    void resetTimeZeroStaysClosedUntilDisconnected()
    {
        CRecordingSink sink;
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 1, .outputPos = 1});
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        // Neither 20 seconds nor the restore after them may open an output whose link has reset
        // time 0.
        for (int second = 0; second < 20; ++second)
            in.simulation.Tick(&in.target);
        CLinkageSimulation::ZoneEvent(in.zone, EventRestore);
        QCOMPARE(in.Output().state, quint8(OutputClosedUntilDisconnect));

        QCOMPARE(CLinkageSimulation::ManualDisconnect(in.target, 0), CLinkageSimulation::DisconnectDone);
        QCOMPARE(in.Output().state, quint8(OutputOpen));
        QCOMPARE(in.Output().driver, nullptr);
        // The disconnect removes the driver but leaves the cause as it was.
        QCOMPARE(in.Output().cause, int(CauseAlarm));
        QVERIFY(sink.warnings.isEmpty());
    }

    void resetTime5000OpensOnRestore()
    {
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 5, .outputPos = 1, .resetTime = 5000});
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        // Reset time 5000 is not counted down: the tick leaves the output closed, and the restore
        // opens it.
        in.simulation.Tick(&in.target);
        QCOMPARE(in.Output().state, quint8(OutputClosedUntilRestore));
        CLinkageSimulation::ZoneEvent(in.zone, EventRestore);
        QCOMPARE(in.Output().state, quint8(OutputOpen));
    }

    void armedOutputIgnoresTriggersUntilDisarmed()
    {
        CRecordingSink sink;
        Installation in;
        // Three links drive the same output. On the alarm, type 6 would open it and type 7 would
        // toggle it if the state from arming did not hold against both.
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 4, .outputPos = 1});
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 6, .outputPos = 1});
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 7, .outputPos = 1});
        CLinkageSimulation::ZoneEvent(in.zone, EventArm);
        QCOMPARE(in.Output().state, quint8(OutputClosedByArm));

        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        QCOMPARE(in.Output().state, quint8(OutputClosedByArm));
        QCOMPARE(CLinkageSimulation::ManualDisconnect(in.target, 0), CLinkageSimulation::DisconnectRefused);
        QVERIFY(sink.warnings.isEmpty());
        QCOMPARE(in.Output().state, quint8(OutputClosedByArm));

        // Disarming does get through, by the type 4 link. The state it leaves ignores alarms in
        // the same way, as the last check shows.
        CLinkageSimulation::ZoneEvent(in.zone, EventDisarm);
        QCOMPARE(in.Output().state, quint8(OutputOpenedByDisarm));
        QCOMPARE(in.Output().driver, nullptr);
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        QCOMPARE(in.Output().state, quint8(OutputOpenedByDisarm));
    }

    void faultAfterArmingAllowsManualDisconnect()
    {
        CRecordingSink sink;
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 4, .outputPos = 1});
        CLinkageSimulation::ZoneEvent(in.zone, EventArm);
        // A type 4 link does not move its output on a fault, but the fault still replaces the
        // cause. That cause, and not the state, decides whether a disconnect is refused.
        CLinkageSimulation::ZoneEvent(in.zone, EventFault);
        QCOMPARE(in.Output().state, quint8(OutputClosedByArm));
        QCOMPARE(in.Output().cause, int(CauseFault));
        QCOMPARE(CLinkageSimulation::ManualDisconnect(in.target, 0), CLinkageSimulation::DisconnectDone);
        QCOMPARE(in.Output().state, quint8(OutputOpenedByDisarm));
        QVERIFY(sink.warnings.isEmpty());
    }

    void faultAfterAlarmRenamesTheCause()
    {
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 1, .outputPos = 12, .resetTime = 30});
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        // Type 1 does not act on a fault, so the timed closure goes on and only the cause changes.
        // The last line of the text therefore says 异常联动 and not 报警联动.
        CLinkageSimulation::ZoneEvent(in.zone, EventFault);
        QCOMPARE(in.Output(12).state, quint8(OutputClosedTimed));
        // Index 11 is output point 12. The communicators have the indexes 0 and 1 in the store and
        // read 1 and 2 in the text.
        QCOMPARE(CLinkageSimulation::CurrentLinkageText(in.target, 11),
                 QStringLiteral("通讯机:1 \n设备:1 \n防区:1 \n\n联动到--> \n\n通讯机:2 \n设备:5 \n输出点:12 \n联动类型:异常联动"));
    }

    void currentLinkageNamesTheCause_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("text");
        QTest::newRow("arm") << 0 << QStringLiteral("布防联动");
        QTest::newRow("disarm") << 1 << QStringLiteral("撤防联动");
        QTest::newRow("alarm") << 2 << QStringLiteral("报警联动");
        QTest::newRow("fault") << 3 << QStringLiteral("异常联动");
        QTest::newRow("none") << 4 << QStringLiteral("正常联动");
    }

    void currentLinkageNamesTheCause()
    {
        QFETCH(int, cause);
        QFETCH(QString, text);
        Installation in;
        // Prepare() also sets the zone as the driver, without which the text would be empty.
        Prepare(in, OutputClosedHeld, cause);
        QVERIFY(CLinkageSimulation::CurrentLinkageText(in.target, 0).endsWith(QStringLiteral("联动类型:") + text));
    }

    void currentLinkageIsEmptyWithoutDriver()
    {
        Installation in;
        // The output is closed but has no driver, so the driver and not the state decides whether
        // there is a text.
        in.Output().state = OutputClosedUntilDisconnect;
        QVERIFY(CLinkageSimulation::CurrentLinkageText(in.target, 0).isEmpty());
    }

    void toggleTwiceClosesThenOpens()
    {
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 7, .outputPos = 1});
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        QCOMPARE(in.Output().state, quint8(OutputClosedHeld));
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        QCOMPARE(in.Output().state, quint8(OutputOpen));
        QCOMPARE(in.Output().driver, nullptr);
    }

    void lastLinkageOnAnOutputWins()
    {
        Installation in;
        // The links of a zone act in the order they were added: type 1 closes output 3, then type
        // 6 opens it again. In the reverse order it would end closed for 10 seconds.
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 1, .outputPos = 3, .resetTime = 10});
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 6, .outputPos = 3});
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);
        QCOMPARE(in.Output(3).state, quint8(OutputOpen));
    }

    void linkagesWithoutTargetOrValidPointAreSkipped_data()
    {
        QTest::addColumn<bool>("hasTarget");
        QTest::addColumn<int>("outputPos");
        QTest::newRow("no target") << false << 1;
        QTest::newRow("point 0") << true << 0;
        // 64 is the highest valid point, so 65 is the first beyond the end, as 0 is the first
        // before the start.
        QTest::newRow("point 65") << true << 65;
        QTest::newRow("point -1") << true << -1;
    }

    void linkagesWithoutTargetOrValidPointAreSkipped()
    {
        QFETCH(bool, hasTarget);
        QFETCH(int, outputPos);
        Installation in;
        AddLink(in.zone, NextLinkId(in.zone), hasTarget ? &in.target : nullptr,
                {.type = 1, .outputPos = outputPos, .resetTime = 10});
        // A valid link after the skipped one shows that skipping goes on to the next link and does
        // not end the event.
        AddLink(in.zone, NextLinkId(in.zone), &in.target, {.type = 2, .outputPos = 64});
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventAlarm));
        QVERIFY(CLinkageSimulation::ZoneEvent(in.zone, EventFault));
        for (int point = 1; point < 64; ++point)
            QCOMPARE(in.Output(point).state, quint8(OutputOpen));
        QCOMPARE(in.Output(64).state, quint8(OutputClosedHeld));
    }

    void alarmShowsTextAndSoundsBuzzers()
    {
        Installation in;
        DeviceRecord& silent = AddDevice(in.store, 2, 9);
        // The numbers are the seconds the buzzer sounds and whether the alarm text is shown: the
        // target gets 15 seconds with text, the other device 7 seconds without.
        AddBuzzer(in.source, &in.target, 15, 1);
        AddBuzzer(in.source, &silent, 7, 0);
        CLinkageSimulation::ZoneEvent(in.zone, EventAlarm);

        // The text is the name of the zone followed by "—报警", and the device that caused it is
        // kept as its source.
        QCOMPARE(in.target.displayText, QStringLiteral("大门—报警"));
        QCOMPARE(in.target.displaySource, &in.source);
        QCOMPARE(in.target.buzzerCountdown, 15);
        QVERIFY(silent.displayText.isEmpty());
        QCOMPARE(silent.displaySource, nullptr);
        QCOMPARE(silent.buzzerCountdown, 7);
    }

    void faultSoundsBuzzersWithoutText()
    {
        Installation in;
        // This link may show a text, so an empty text after the fault is due to the event and not
        // to the link.
        AddBuzzer(in.source, &in.target, 15, 1);
        CLinkageSimulation::ZoneEvent(in.zone, EventFault);
        QCOMPARE(in.target.buzzerCountdown, 15);
        QVERIFY(in.target.displayText.isEmpty());
        QCOMPARE(in.target.displaySource, nullptr);
    }

    void otherEventsLeaveTextAndBuzzer_data()
    {
        QTest::addColumn<int>("event");
        QTest::newRow("arm") << int(EventArm);
        QTest::newRow("restore") << int(EventRestore);
    }

    void otherEventsLeaveTextAndBuzzer()
    {
        QFETCH(int, event);
        Installation in;
        AddBuzzer(in.source, &in.target, 15, 1);
        CLinkageSimulation::ZoneEvent(in.zone, SimulationEvent(event));
        QCOMPARE(in.target.buzzerCountdown, 0);
        QVERIFY(in.target.displayText.isEmpty());
    }

    void tickRunsDownBuzzers()
    {
        Installation in;
        in.target.buzzerCountdown = 2;
        in.simulation.Tick(nullptr);
        QCOMPARE(in.target.buzzerCountdown, 1);
        in.simulation.Tick(nullptr);
        // The third tick meets a countdown that is already 0 and must not take it below.
        in.simulation.Tick(nullptr);
        QCOMPARE(in.target.buzzerCountdown, 0);
    }

    void clearDisplayTextNeedsASource()
    {
        Installation in;
        // A text without a source does not count as shown: the call returns false and leaves it in
        // place. With a source set, both are cleared.
        in.target.displayText = QStringLiteral("文字");
        QVERIFY(!CLinkageSimulation::ClearDisplayText(in.target));
        QCOMPARE(in.target.displayText, QStringLiteral("文字"));

        in.target.displaySource = &in.source;
        QVERIFY(CLinkageSimulation::ClearDisplayText(in.target));
        QVERIFY(in.target.displayText.isEmpty());
        QCOMPARE(in.target.displaySource, nullptr);
    }

    void stopBuzzerSilencesASoundingBuzzer()
    {
        Installation in;
        // The countdown is 0 on a new device, so there is nothing to stop and the call returns
        // false.
        QVERIFY(!CLinkageSimulation::StopBuzzer(in.target));
        in.target.buzzerCountdown = 5;
        QVERIFY(CLinkageSimulation::StopBuzzer(in.target));
        QCOMPARE(in.target.buzzerCountdown, 0);
    }
};

// The simulation works on records alone, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestLinkageSimulation)
#include "test_linkage_simulation.moc"
