/*
 * Drives the main window through its zone, lamp, buzzer and alarm text menus and checks the
 * results in picture names, drawn pixels and device records. Each test builds its own
 * WindowFixture, adds records to the store, calls BuildDeviceTree and then selects a device,
 * because the buttons and lamps show the selected one. A chosen menu text goes into the window's
 * choice, which the overridden PopupMenu matches against the menu's actions and triggers. Ticks,
 * buzzer frames and the buzzer's end are called directly, so nothing here waits for real time to
 * pass.
 */
#include "window_fixture.h"

using namespace StoreBuilder;

class TestWindowSimulation : public QObject
{
    Q_OBJECT

private slots:
    // With a resetTime of 2 the output outlasts the first tick and opens on the second.
    void alarmThroughTheZoneMenuClosesTheOutputUntilTheTicksRunOut()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        ZoneRecord& zone = AddZone(device, 4, {.name = QStringLiteral("后门")});
        // Output positions count from 1, while the device's outputs array counts from 0, so
        // position 12 is outputs[11] below.
        AddLink(zone, NextLinkId(zone), &device, {.type = 1, .outputPos = 12, .resetTime = 2});
        f.window.BuildDeviceTree();
        f.window.Select(device);

        // The text must equal the menu item's exactly. With no match the popup triggers nothing,
        // and the comparisons that follow fail.
        f.window.ZoneCommand(4, QStringLiteral("模拟报警"));
        QCOMPARE(zone.condition, quint8(1));
        // The picture name joins condition and arm state, so an alarm on a zone that was never
        // armed gives alarm with disarmed.
        QCOMPARE(f.window.ZoneButton(4)->PictureName(), QStringLiteral("zone_alarm_disarmed"));
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_closed"));
        // What is drawn: the condition bulb on the left is red, the arm bulb on the right blue, the lamp lit.
        CZoneButton& button = *f.window.ZoneButton(4);
        QVERIFY(PixelsOfHue(button, PictureColour::Red, 0.0, 0.5) > 50);
        // Zero red in the right half shows that the alarm colours only the condition bulb and
        // leaves the arm bulb alone.
        QCOMPARE(PixelsOfHue(button, PictureColour::Red, 0.5, 1.0), 0);
        QVERIFY(PixelsOfHue(button, PictureColour::Blue, 0.5, 1.0) > 50);
        QVERIFY(PixelsOfHue(*f.window.Lamp(12), PictureColour::Red) > 50);

        f.window.OnSimulationTick();
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_closed"));
        f.window.OnSimulationTick();
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_open"));
        QCOMPARE(PixelsOfHue(*f.window.Lamp(12), PictureColour::Red), 0);
        // Running out also clears the cause in the record, not only the lamp's picture.
        QCOMPARE(device.outputs[11].cause, int(CauseNone));
    }

    // One zone closes outputs on two devices at once, of which the window can show only the
    // selected one.
    void armAndDisarmThroughTheZoneMenu()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        DeviceRecord& other = AddDevice(f.Store(), 1, 1);
        ZoneRecord& zone = AddZone(device, 1);
        AddLink(zone, NextLinkId(zone), &device, {.type = 4, .outputPos = 1});
        AddLink(zone, NextLinkId(zone), &other, {.type = 4, .outputPos = 2});
        f.window.BuildDeviceTree();
        f.window.Select(device);

        f.window.ZoneCommand(1, QStringLiteral("布防"));
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_normal_armed"));
        QVERIFY(PixelsOfHue(*f.window.ZoneButton(1), PictureColour::Green, 0.0, 0.5) > 50);
        QVERIFY(PixelsOfHue(*f.window.ZoneButton(1), PictureColour::Orange, 0.5, 1.0) > 50);
        QCOMPARE(PixelsOfHue(*f.window.ZoneButton(1), PictureColour::Blue), 0);
        QCOMPARE(f.window.Lamp(1)->PictureName(), QStringLiteral("lamp_closed"));
        // Lamp 2 stands for output 2 of the selected device, which has no link to it. The other
        // device's output is already closed, as its record shows next.
        QCOMPARE(f.window.Lamp(2)->PictureName(), QStringLiteral("lamp_open"));
        QCOMPARE(other.outputs[1].state, quint8(OutputClosedByArm));

        f.window.Select(other);
        QCOMPARE(f.window.Lamp(2)->PictureName(), QStringLiteral("lamp_closed"));
        // The zone belongs to the first device, so that one must be selected again before zone
        // button 1 can disarm it.
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("撤防"));
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        QCOMPARE(f.window.Lamp(1)->PictureName(), QStringLiteral("lamp_open"));
    }

    void faultAndRestoreThroughTheZoneMenu()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        ZoneRecord& zone = AddZone(device, 2);
        // The long resetTime keeps the countdown far from its end, so it is the restore command
        // that opens the output again.
        AddLink(zone, NextLinkId(zone), &device, {.type = 5, .outputPos = 7, .resetTime = 5000});
        f.window.BuildDeviceTree();
        f.window.Select(device);

        f.window.ZoneCommand(2, QStringLiteral("模拟异常"));
        QCOMPARE(f.window.ZoneButton(2)->PictureName(), QStringLiteral("zone_fault_disarmed"));
        QCOMPARE(f.window.Lamp(7)->PictureName(), QStringLiteral("lamp_closed"));
        f.window.ZoneCommand(2, QStringLiteral("恢复正常"));
        QCOMPARE(f.window.ZoneButton(2)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        QCOMPARE(f.window.Lamp(7)->PictureName(), QStringLiteral("lamp_open"));
    }

    void outputMenuShowsAndDisconnectsTheLinkage()
    {
        WindowFixture f;
        DeviceRecord& source = AddDevice(f.Store(), 0, 3);
        DeviceRecord& target = AddDevice(f.Store(), 1, 6);
        ZoneRecord& zone = AddZone(source, 2);
        AddLink(zone, NextLinkId(zone), &target, {.type = 2, .outputPos = 12});
        f.window.BuildDeviceTree();
        f.window.Select(source);
        f.window.ZoneCommand(2, QStringLiteral("模拟报警"));

        // The alarm was raised on the source, but the closed output is the target's, so its lamp
        // can be clicked only with the target selected.
        f.window.Select(target);
        f.window.ClickLamp(12, QStringLiteral("显示当前联动"));
        // The communicator is shown one higher than its stored id, 0 as 1 and 1 as 2, while device
        // ids 3 and 6 appear unchanged. The comparison is exact, including the space before each
        // line break.
        QCOMPARE(f.window.LinkageText()->toPlainText(),
                 QStringLiteral("通讯机:1 \n设备:3 \n防区:2 \n\n联动到--> \n\n通讯机:2 \n设备:6 \n输出点:12 \n联动类型:报警联动"));

        f.window.ClickLamp(12, QStringLiteral("手动断开"));
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_open"));
        // Disconnecting also makes the output forget what drove it.
        QCOMPARE(target.outputs[11].driver, nullptr);

        // ClickButton does nothing if no button has this caption, in which case the text stays and
        // the next check fails.
        f.window.ClickButton(QStringLiteral("清除"));
        QVERIFY(f.window.LinkageText()->toPlainText().isEmpty());
    }

    void disconnectingAnArmedOutputIsRefused()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        ZoneRecord& zone = AddZone(device, 1);
        AddLink(zone, NextLinkId(zone), &device, {.type = 4, .outputPos = 5});
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("布防"));

        f.window.ClickLamp(5, QStringLiteral("手动断开"));
        // The fixture empties the sink after start-up, so the list holds just this one refusal.
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("布防联动不能手动断开")});
        QCOMPARE(f.window.Lamp(5)->PictureName(), QStringLiteral("lamp_closed"));
    }

    void alarmTextAndBuzzerFollowTheAlarm()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        AddZone(device, 1, {.name = QStringLiteral("仓库")});
        AddBuzzer(device, &device, 3, 1);
        f.window.BuildDeviceTree();
        f.window.Select(device);

        f.window.ZoneCommand(1, QStringLiteral("模拟报警"));
        QCOMPARE(f.window.AlarmText()->text(), QStringLiteral("仓库—报警"));
        // The alarm alone leaves the silent picture in place; the first frame changes it.
        QCOMPARE(f.window.Buzzer()->PictureName(), QStringLiteral("buzzer_silent"));
        QCOMPARE(PixelsOfHue(*f.window.Buzzer(), PictureColour::Blue), 0);
        f.window.OnBuzzerFrame();
        // Name and pixel counts are kept now because the next frame redraws the same widget. Which
        // of the two pictures comes first is left open.
        const QString first = f.window.Buzzer()->PictureName();
        const int firstBlue = PixelsOfHue(*f.window.Buzzer(), PictureColour::Blue);
        const int firstWaves = PixelsOfHue(*f.window.Buzzer(), PictureColour::Red);
        f.window.OnBuzzerFrame();
        const QString second = f.window.Buzzer()->PictureName();
        const int secondBlue = PixelsOfHue(*f.window.Buzzer(), PictureColour::Blue);
        const int secondWaves = PixelsOfHue(*f.window.Buzzer(), PictureColour::Red);
        QVERIFY(first != second);
        // Both frames draw the sounding speaker in blue, one of them with its red waves.
        QVERIFY(firstBlue > 50 && secondBlue > 50);
        QVERIFY((firstWaves > 0) != (secondWaves > 0));
        QVERIFY(first == QStringLiteral("buzzer_sounding") || first == QStringLiteral("buzzer_waves"));
        // A third frame brings back the first picture, so the animation is a cycle of two.
        f.window.OnBuzzerFrame();
        QCOMPARE(f.window.Buzzer()->PictureName(), first);
        f.window.OnBuzzerStop();
        QCOMPARE(f.window.Buzzer()->PictureName(), QStringLiteral("buzzer_silent"));
        QCOMPARE(PixelsOfHue(*f.window.Buzzer(), PictureColour::Blue), 0);
    }

    void buzzerAnimatesForTheCountdownOfTheShownDevice()
    {
        WindowFixture f;
        DeviceRecord& quiet = AddDevice(f.Store(), 0, 1);
        DeviceRecord& sounding = AddDevice(f.Store(), 0, 2);
        // Set before the device is selected, since selecting it is what starts the timers: a
        // countdown of 7 gives a stop interval of 7000 ms, with a frame every 1000 ms.
        sounding.buzzerCountdown = 7;
        f.window.BuildDeviceTree();
        const QTimer* frame = f.window.findChild<QTimer*>(QStringLiteral("buzzerFrame"));
        const QTimer* stop = f.window.findChild<QTimer*>(QStringLiteral("buzzerStop"));
        // Both timers are found by object name, so a renamed one gives null and must end the test
        // before it is dereferenced.
        QVERIFY(frame && stop);

        f.window.Select(sounding);
        QVERIFY(frame->isActive());
        QCOMPARE(frame->interval(), 1000);
        QVERIFY(stop->isActive());
        QVERIFY(stop->isSingleShot());
        QCOMPARE(stop->interval(), 7000);

        // This device has no countdown, so showing it must halt both timers although the other
        // device was sounding.
        f.window.Select(quiet);
        QVERIFY(!frame->isActive());
        QVERIFY(!stop->isActive());
        QCOMPARE(f.window.Buzzer()->PictureName(), QStringLiteral("buzzer_silent"));

        f.window.Select(sounding);
        f.window.choice = QStringLiteral("停止");
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QVERIFY(!frame->isActive());
        QVERIFY(!stop->isActive());
    }

    void clearTextAndStopBuzzerThroughTheirMenus()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        AddZone(device, 1, {.name = QStringLiteral("仓库")});
        AddBuzzer(device, &device, 30, 1);
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("模拟报警"));
        // One frame moves the picture away from silent; without it the silent check after stopping
        // would hold anyway.
        f.window.OnBuzzerFrame();

        f.window.choice = QStringLiteral("停止");
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QCOMPARE(device.buzzerCountdown, 0);
        QCOMPARE(f.window.Buzzer()->PictureName(), QStringLiteral("buzzer_silent"));

        // Unlike ZoneCommand, a direct assignment leaves choice set after the click, so it must be
        // replaced before the next menu opens.
        f.window.choice = QStringLiteral("清除信息");
        QTest::mouseClick(f.window.AlarmText(), Qt::LeftButton);
        QVERIFY(f.window.AlarmText()->text().isEmpty());
        // The text is held in the device record as well as in the label, so both must be emptied,
        // along with the record's source.
        QVERIFY(device.displayText.isEmpty());
        QCOMPARE(device.displaySource, nullptr);
    }

    // Disarming a zone that is already disarmed must not count as an event. The buzzer link is
    // there so that a wrongly handled command could start a countdown, which has to stay at 0.
    void zoneCommandWithoutChangeLeavesTheWindow()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        AddZone(device, 1);
        AddBuzzer(device, &device, 30, 1);
        device.buzzerCountdown = 0;
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("撤防"));
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        QCOMPARE(device.buzzerCountdown, 0);
    }
};

// QTEST_MAIN supplies main and the application object that widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TestWindowSimulation)
#include "test_window_simulation.moc"
