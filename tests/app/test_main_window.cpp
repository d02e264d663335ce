#include "window_fixture.h"

#include <QPushButton>

using namespace StoreFixture;

namespace {

QStringList ChildTexts(const QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// The items of a menu in order, separators as "-".
QStringList MenuLayout(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

QStringList DisabledItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && !action->isEnabled())
            items << action->text();
    return items;
}

const QString ConnectFailed = QStringLiteral("连接数据库失败") + CConfigDatabase::DisplayPath(CConfigDatabase::DatabasePath());

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startsWithThreeEmptyCommunicatorsWhenTheDatabaseFails_data()
    {
        QTest::addColumn<QByteArray>("databaseFile");
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("missing") << QByteArray() << QByteArray();
        QTest::newRow("unreadable") << QByteArray("not a database at all") << QByteArray();
        QTest::newRow("wrong password") << QByteArray("create") << QByteArray("[Database]\nPassword=418\n");
    }

    void startsWithThreeEmptyCommunicatorsWhenTheDatabaseFails()
    {
        QFETCH(QByteArray, databaseFile);
        QFETCH(QByteArray, settings);
        CWorkFolder folder;
        CRecordingSink sink;
        if (databaseFile == "create") {
            QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        } else if (!databaseFile.isEmpty()) {
            QFile file(QStringLiteral("DB/VeVovoro.rev"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(databaseFile);
        }
        if (!settings.isEmpty()) {
            QFile ini(QStringLiteral("Tarvex.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(settings);
        }

        CTestWindow window;
        window.Initialise();

        QCOMPARE(sink.warnings.count(ConnectFailed), 1);
        QTreeWidgetItem* root = window.Tree()->topLevelItem(0);
        QCOMPARE(window.Tree()->topLevelItemCount(), 1);
        QCOMPARE(root->text(0), QStringLiteral("s所有设备"));
        QVERIFY(root->isExpanded());
        QCOMPARE(ChildTexts(root),
                 (QStringList{QStringLiteral("c通讯机 1"), QStringLiteral("c通讯机 2"), QStringLiteral("c通讯机 3")}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(root->child(i)->childCount(), 0);
        QVERIFY(QFile::exists(QStringLiteral("PanelCfgV30.pel")));
    }

    void startUpLoadsTheDatabaseIntoTheTree()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        {
            CConfigStore source;
            CConfigDatabase database(source);
            QVERIFY(database.SaveDevice(AddDevice(source, 1, 9, QStringLiteral("乙")), false));
            QVERIFY(database.SaveDevice(AddDevice(source, 1, 3, QStringLiteral("甲")), false));
        }
        CTestWindow window;
        window.Initialise();
        QCOMPARE(sink.warnings.filter(QStringLiteral("数据库")), QStringList{});
        QCOMPARE(ChildTexts(window.Tree()->topLevelItem(0)->child(1)),
                 (QStringList{QStringLiteral("3:甲"), QStringLiteral("9:乙")}));
    }

    void treeShowsTheStoreInOrder()
    {
        WindowFixture f;
        DeviceRecord& b = AddDevice(f.Store(), 0, 5, QStringLiteral("B"));
        DeviceRecord& a = AddDevice(f.Store(), 0, 2, QStringLiteral("门禁"));
        DeviceRecord& c = AddDevice(f.Store(), 2, 2, QStringLiteral("C"));
        f.window.BuildDeviceTree();

        QTreeWidgetItem* root = f.window.Tree()->topLevelItem(0);
        QCOMPARE(ChildTexts(root->child(0)), (QStringList{QStringLiteral("2:门禁"), QStringLiteral("5:B")}));
        QCOMPARE(ChildTexts(root->child(1)), QStringList{});
        QCOMPARE(ChildTexts(root->child(2)), QStringList{QStringLiteral("2:C")});
        QCOMPARE(a.treeNode, root->child(0)->child(0));
        QCOMPARE(b.treeNode, root->child(0)->child(1));
        QCOMPARE(c.treeNode, root->child(2)->child(0));
        QCOMPARE(f.Store().Communicator(1).treeNode, root->child(1));
        QVERIFY(root->isExpanded());
        QVERIFY(!root->child(0)->isExpanded());
    }

    void selectingADeviceShowsItAndACommunicatorBlanksIt()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 1, 4);
        AddZone(device, 2);
        device.outputs[9].state = OutputClosedHeld;
        device.displayText = QStringLiteral("前门—报警");
        f.window.BuildDeviceTree();

        f.window.Select(device);
        QCOMPARE(f.window.SelectedDevice(), &device);
        QCOMPARE(f.window.ZoneButton(2)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        QCOMPARE(f.window.Lamp(10)->PictureName(), QStringLiteral("lamp_closed"));
        QCOMPARE(f.window.AlarmText()->text(), QStringLiteral("前门—报警"));

        f.window.SelectCommunicator(0);
        QCOMPARE(f.window.SelectedDevice(), nullptr);
        QCOMPARE(f.window.ZoneButton(2)->PictureName(), QStringLiteral("zone_empty"));
        QCOMPARE(f.window.ZoneButton(2)->Menu(), nullptr);
        QCOMPARE(f.window.Lamp(10)->PictureName(), QStringLiteral("lamp_open"));
        QCOMPARE(f.window.AlarmText()->text(), QStringLiteral("前门—报警"));
    }

    void zonesAppearOnTheirOwnButtonsOnly()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        for (int zoneId : {1, 3, 8})
            AddZone(device, zoneId);
        AddZone(device, 9);
        f.window.BuildDeviceTree();
        f.window.Select(device);

        for (int k = 1; k <= 8; ++k) {
            const bool shown = k == 1 || k == 3 || k == 8;
            CZoneButton* button = f.window.ZoneButton(k);
            QCOMPARE(button->PictureName(), shown ? QStringLiteral("zone_normal_disarmed") : QStringLiteral("zone_empty"));
            f.window.openedMenus.clear();
            button->click();
            QCOMPARE(f.window.openedMenus, shown ? QStringList{QStringLiteral("zoneMenu")} : QStringList{});
            QCOMPARE(f.window.SelectedZone(), shown ? CConfigStore::FindZone(device, k) : nullptr);
        }
    }

    void zonePictureFollowsArmAndCondition_data()
    {
        QTest::addColumn<int>("armed");
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("picture");
        QTest::newRow("armed normal") << 1 << 0 << QStringLiteral("zone_normal_armed");
        QTest::newRow("disarmed normal") << 0 << 0 << QStringLiteral("zone_normal_disarmed");
        QTest::newRow("armed alarm") << 1 << 1 << QStringLiteral("zone_alarm_armed");
        QTest::newRow("disarmed alarm") << 0 << 1 << QStringLiteral("zone_alarm_disarmed");
        QTest::newRow("armed fault") << 1 << 2 << QStringLiteral("zone_fault_armed");
        QTest::newRow("disarmed fault") << 0 << 2 << QStringLiteral("zone_fault_disarmed");
    }

    void zonePictureFollowsArmAndCondition()
    {
        QFETCH(int, armed);
        QFETCH(int, condition);
        QFETCH(QString, picture);
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        ZoneRecord& zone = AddZone(device, 5);
        zone.armed = quint8(armed);
        zone.condition = quint8(condition);
        f.window.BuildDeviceTree();
        f.window.Select(device);
        QCOMPARE(f.window.ZoneButton(5)->PictureName(), picture);
    }

    void lampsFollowTheOutputStates()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        for (int state = 0; state <= 6; ++state)
            device.outputs[state].state = quint8(state);
        f.window.BuildDeviceTree();
        f.window.Select(device);
        const QStringList expected{QStringLiteral("lamp_open"),   QStringLiteral("lamp_closed"), QStringLiteral("lamp_closed"),
                                   QStringLiteral("lamp_closed"), QStringLiteral("lamp_closed"), QStringLiteral("lamp_closed"),
                                   QStringLiteral("lamp_open")};
        for (int state = 0; state <= 6; ++state)
            QCOMPARE(f.window.Lamp(state + 1)->PictureName(), expected[state]);
        QCOMPARE(f.window.Lamp(64)->PictureName(), QStringLiteral("lamp_open"));
    }

    void rightClicksOpenTheNodeMenus()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 2, 7);
        f.window.BuildDeviceTree();
        f.window.Tree()->expandAll();
        QTreeWidgetItem* root = f.window.Tree()->topLevelItem(0);

        f.window.RightClick(root->child(1));
        QCOMPARE(f.window.openedMenus, QStringList{QStringLiteral("communicatorMenu")});
        QCOMPARE(f.window.SelectedCommunicator(), 1);
        QCOMPARE(f.window.Tree()->currentItem(), root->child(1));

        f.window.RightClick(device.treeNode);
        QCOMPARE(f.window.openedMenus.last(), QStringLiteral("deviceMenu"));
        QCOMPARE(f.window.SelectedDevice(), &device);
        QCOMPARE(f.window.Tree()->currentItem(), device.treeNode);

        f.window.openedMenus.clear();
        f.window.RightClick(root);
        QCOMPARE(f.window.openedMenus, QStringList{});
        QCOMPARE(f.window.Tree()->currentItem(), root);
    }

    void rightClickOnEmptyTreeSpaceDoesNothing()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 7);
        f.window.BuildDeviceTree();
        f.window.Select(device);

        const QRect lastRow = f.window.Tree()->visualItemRect(f.window.Store().Communicator(2).treeNode);
        f.window.RightClickAt(QPoint(lastRow.left() + 4, lastRow.bottom() + 40));
        const QRect rootRow = f.window.Tree()->visualItemRect(f.window.Tree()->topLevelItem(0));
        f.window.RightClickAt(QPoint(f.window.Tree()->viewport()->width() - 3, rootRow.center().y()));
        QCOMPARE(f.window.openedMenus, QStringList{});
        QCOMPARE(f.window.Tree()->currentItem(), device.treeNode);
        QCOMPARE(f.window.SelectedDevice(), &device);
    }

    void menusHoldTheirItemsInOrder()
    {
        WindowFixture f;
        const QString sep = QStringLiteral("-");
        QCOMPARE(MenuLayout(f.window.Menu(QStringLiteral("communicatorMenu"))), QStringList{QStringLiteral("添加设备")});
        QCOMPARE(MenuLayout(f.window.Menu(QStringLiteral("deviceMenu"))),
                 (QStringList{QStringLiteral("修改设备"), sep, QStringLiteral("删除设备"), sep, QStringLiteral("预留"), sep,
                              QStringLiteral("联动显示/蜂鸣器信息"), sep, QStringLiteral("防区信息")}));
        QCOMPARE(MenuLayout(f.window.Menu(QStringLiteral("outputMenu"))),
                 (QStringList{QStringLiteral("显示当前联动"), sep, QStringLiteral("手动断开")}));
        QCOMPARE(MenuLayout(f.window.Menu(QStringLiteral("textPanelMenu"))), QStringList{QStringLiteral("清除信息")});
        QCOMPARE(MenuLayout(f.window.Menu(QStringLiteral("buzzerMenu"))), QStringList{QStringLiteral("停止")});
        QCOMPARE(MenuLayout(f.window.Menu(QStringLiteral("zoneMenu"))),
                 (QStringList{QStringLiteral("布防"), sep, QStringLiteral("撤防"), sep, QStringLiteral("模拟报警"), sep,
                              QStringLiteral("模拟异常"), sep, QStringLiteral("恢复正常"), sep, QStringLiteral("联动信息"), sep,
                              QStringLiteral("修改防区")}));
    }

    void commandsWithoutTheirDialogsAreDisabled()
    {
        WindowFixture f;
        QCOMPARE(DisabledItems(f.window.Menu(QStringLiteral("communicatorMenu"))), QStringList{QStringLiteral("添加设备")});
        QCOMPARE(DisabledItems(f.window.Menu(QStringLiteral("deviceMenu"))),
                 (QStringList{QStringLiteral("修改设备"), QStringLiteral("预留"), QStringLiteral("联动显示/蜂鸣器信息"),
                              QStringLiteral("防区信息")}));
        QCOMPARE(DisabledItems(f.window.Menu(QStringLiteral("zoneMenu"))),
                 (QStringList{QStringLiteral("联动信息"), QStringLiteral("修改防区")}));
        QStringList disabledButtons;
        for (const QPushButton* button : f.window.findChildren<QPushButton*>())
            if (!button->isEnabled())
                disabledButtons << button->text();
        disabledButtons.sort();
        QStringList expected{QStringLiteral("键盘配置"), QStringLiteral("电话配置"), QStringLiteral("设备配置"),
                             QStringLiteral("系统配置"), QStringLiteral("IC卡/录音"), QStringLiteral("写入")};
        expected.sort();
        QCOMPARE(disabledButtons, expected);
    }

    void controlsAreNamedForAssistiveTechnology()
    {
        WindowFixture f;
        for (int k = 1; k <= 8; ++k)
            QCOMPARE(f.window.ZoneButton(k)->accessibleName(), QStringLiteral("防区%1").arg(k));
        for (int i = 1; i <= 64; ++i)
            QCOMPARE(f.window.Lamp(i)->accessibleName(), QStringLiteral("输出%1").arg(i));
        for (const QPushButton* button : f.window.findChildren<QPushButton*>())
            QCOMPARE(button->accessibleName(), button->text());
        QVERIFY(!f.window.Tree()->accessibleName().isEmpty());
        QVERIFY(!f.window.AlarmText()->accessibleName().isEmpty());
        QVERIFY(!f.window.Buzzer()->accessibleName().isEmpty());
        QCOMPARE(f.window.LinkageText()->accessibleName(), QStringLiteral("单输出联动关系信息"));
    }

    void lampsPanelAndBuzzerOpenTheirMenusOnlyWhenTheyHaveSomething()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        f.window.BuildDeviceTree();

        f.window.ClickLamp(3);
        QTest::mouseClick(f.window.AlarmText(), Qt::LeftButton);
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QCOMPARE(f.window.openedMenus, QStringList{});

        f.window.Select(device);
        f.window.ClickLamp(3);
        QTest::mouseClick(f.window.AlarmText(), Qt::LeftButton);
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QCOMPARE(f.window.openedMenus, QStringList{});
        QCOMPARE(f.window.SelectedOutput(), -1);

        ZoneRecord& zone = AddZone(device, 1);
        device.outputs[2].driver = &zone;
        device.displayText = QStringLiteral("文字");
        device.buzzerCountdown = 3;
        f.window.ClickLamp(3);
        QCOMPARE(f.window.SelectedOutput(), 2);
        QTest::mouseClick(f.window.AlarmText(), Qt::LeftButton);
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QCOMPARE(f.window.openedMenus, (QStringList{QStringLiteral("outputMenu"), QStringLiteral("textPanelMenu"),
                                                    QStringLiteral("buzzerMenu")}));
    }

    void alarmThroughTheZoneMenuClosesTheOutputUntilTheTicksRunOut()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        ZoneRecord& zone = AddZone(device, 4, QStringLiteral("后门"));
        AddLink(zone, 1, &device, 12, 2);
        f.window.BuildDeviceTree();
        f.window.Select(device);

        f.window.ZoneCommand(4, QStringLiteral("模拟报警"));
        QCOMPARE(zone.condition, quint8(1));
        QCOMPARE(f.window.ZoneButton(4)->PictureName(), QStringLiteral("zone_alarm_disarmed"));
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_closed"));

        f.window.OnSimulationTick();
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_closed"));
        f.window.OnSimulationTick();
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_open"));
        QCOMPARE(device.outputs[11].cause, int(CauseNone));
    }

    void armAndDisarmThroughTheZoneMenu()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        DeviceRecord& other = AddDevice(f.Store(), 1, 1);
        ZoneRecord& zone = AddZone(device, 1);
        AddLink(zone, 4, &device, 1);
        AddLink(zone, 4, &other, 2);
        f.window.BuildDeviceTree();
        f.window.Select(device);

        f.window.ZoneCommand(1, QStringLiteral("布防"));
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_normal_armed"));
        QCOMPARE(f.window.Lamp(1)->PictureName(), QStringLiteral("lamp_closed"));
        QCOMPARE(f.window.Lamp(2)->PictureName(), QStringLiteral("lamp_open"));
        QCOMPARE(other.outputs[1].state, quint8(OutputClosedByArm));

        f.window.Select(other);
        QCOMPARE(f.window.Lamp(2)->PictureName(), QStringLiteral("lamp_closed"));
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
        AddLink(zone, 5, &device, 7, 5000);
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
        AddLink(zone, 2, &target, 12);
        f.window.BuildDeviceTree();
        f.window.Select(source);
        f.window.ZoneCommand(2, QStringLiteral("模拟报警"));

        f.window.Select(target);
        f.window.ClickLamp(12, QStringLiteral("显示当前联动"));
        QCOMPARE(f.window.LinkageText()->toPlainText(),
                 QStringLiteral("通讯机:1 \n设备:3 \n防区:2 \n\n联动到--> \n\n通讯机:2 \n设备:6 \n输出点:12 \n联动类型:报警联动"));

        f.window.ClickLamp(12, QStringLiteral("手动断开"));
        QCOMPARE(f.window.Lamp(12)->PictureName(), QStringLiteral("lamp_open"));
        QCOMPARE(target.outputs[11].driver, nullptr);

        f.window.ClickButton(QStringLiteral("清除"));
        QVERIFY(f.window.LinkageText()->toPlainText().isEmpty());
    }

    void disconnectingAnArmedOutputIsRefused()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        ZoneRecord& zone = AddZone(device, 1);
        AddLink(zone, 4, &device, 5);
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("布防"));

        f.window.ClickLamp(5, QStringLiteral("手动断开"));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("布防联动不能手动断开")});
        QCOMPARE(f.window.Lamp(5)->PictureName(), QStringLiteral("lamp_closed"));
    }

    void alarmTextAndBuzzerFollowTheAlarm()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        AddZone(device, 1, QStringLiteral("仓库"));
        AddBuzzer(device, device, 3, 1);
        f.window.BuildDeviceTree();
        f.window.Select(device);

        f.window.ZoneCommand(1, QStringLiteral("模拟报警"));
        QCOMPARE(f.window.AlarmText()->text(), QStringLiteral("仓库—报警"));
        QCOMPARE(f.window.Buzzer()->PictureName(), QStringLiteral("buzzer_silent"));
        f.window.OnBuzzerFrame();
        const QString first = f.window.Buzzer()->PictureName();
        f.window.OnBuzzerFrame();
        const QString second = f.window.Buzzer()->PictureName();
        QVERIFY(first != second);
        QVERIFY(first == QStringLiteral("buzzer_sounding") || first == QStringLiteral("buzzer_waves"));
        f.window.OnBuzzerFrame();
        QCOMPARE(f.window.Buzzer()->PictureName(), first);
        f.window.OnBuzzerStop();
        QCOMPARE(f.window.Buzzer()->PictureName(), QStringLiteral("buzzer_silent"));
    }

    void clearTextAndStopBuzzerThroughTheirMenus()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        AddZone(device, 1, QStringLiteral("仓库"));
        AddBuzzer(device, device, 30, 1);
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("模拟报警"));
        f.window.OnBuzzerFrame();

        f.window.choice = QStringLiteral("停止");
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QCOMPARE(device.buzzerCountdown, 0);
        QCOMPARE(f.window.Buzzer()->PictureName(), QStringLiteral("buzzer_silent"));

        f.window.choice = QStringLiteral("清除信息");
        QTest::mouseClick(f.window.AlarmText(), Qt::LeftButton);
        QVERIFY(f.window.AlarmText()->text().isEmpty());
        QVERIFY(device.displayText.isEmpty());
        QCOMPARE(device.displaySource, nullptr);
    }

    void zoneCommandWithoutChangeLeavesTheWindow()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        AddZone(device, 1);
        AddBuzzer(device, device, 30, 1);
        device.buzzerCountdown = 0;
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("撤防"));
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        QCOMPARE(device.buzzerCountdown, 0);
    }

    void deviceNodeWhoseTextDoesNotParseFindsNoDevice()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 0);
        AddZone(device, 1);
        f.window.BuildDeviceTree();
        auto* odd = new QTreeWidgetItem(f.Store().Communicator(0).treeNode, QStringList{QStringLiteral("x:坏")});
        f.window.Tree()->expandAll();

        f.window.choice = QStringLiteral("删除设备");
        f.window.RightClick(odd);
        QCOMPARE(f.window.openedMenus, QStringList{QStringLiteral("deviceMenu")});
        QCOMPARE(f.window.SelectedDevice(), nullptr);
        QVERIFY(f.sink.questions.isEmpty());
        QCOMPARE(f.Store().Communicator(0).devices.size(), size_t(1));
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_empty"));
    }

    void deleteDeviceRemovesItsRowsNodeAndRecord()
    {
        WindowFixture f;
        CConfigDatabase database(f.Store());
        DeviceRecord& first = AddDevice(f.Store(), 0, 1);
        DeviceRecord& second = AddDevice(f.Store(), 0, 2);
        QVERIFY(database.SaveDevice(first, false));
        QVERIFY(database.SaveDevice(second, false));
        f.window.BuildDeviceTree();
        f.window.Tree()->expandAll();

        f.window.choice = QStringLiteral("删除设备");
        f.window.RightClick(first.treeNode);
        QCOMPARE(f.sink.questions,
                 QStringList{QStringLiteral("删除该设备将同时删除该设备下的防区、联动等所有相关信息，确定要删除吗？")});
        QCOMPARE(ChildTexts(f.Store().Communicator(0).treeNode), QStringList{QStringLiteral("2:")});
        QCOMPARE(f.Store().FindDevice(0, 1), nullptr);
        QCOMPARE(f.window.SelectedDevice(), f.Store().FindDevice(0, 2));

        CConfigStore reloaded;
        CConfigDatabase(reloaded).LoadAll();
        QCOMPARE(reloaded.Communicator(0).devices.size(), size_t(1));
        QCOMPARE(reloaded.Communicator(0).devices.front()->TerID, 2);
    }

    void deleteDeviceChangesNothingOnCancelOrFailedConnection_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("removeDatabase");
        QTest::newRow("cancel") << false << false;
        QTest::newRow("no database") << true << true;
    }

    void deleteDeviceChangesNothingOnCancelOrFailedConnection()
    {
        QFETCH(bool, answer);
        QFETCH(bool, removeDatabase);
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        QVERIFY(CConfigDatabase(f.Store()).SaveDevice(device, false));
        f.window.BuildDeviceTree();
        f.window.Tree()->expandAll();
        if (removeDatabase)
            QVERIFY(QFile::rename(QStringLiteral("DB/VeVovoro.rev"), QStringLiteral("DB/elsewhere")));

        f.sink.answers.push_back(answer);
        f.window.choice = QStringLiteral("删除设备");
        f.window.RightClick(device.treeNode);
        QCOMPARE(f.Store().FindDevice(0, 1), &device);
        QCOMPARE(ChildTexts(f.Store().Communicator(0).treeNode), QStringList{QStringLiteral("1:")});
        QCOMPARE(f.sink.warnings, removeDatabase ? QStringList{ConnectFailed} : QStringList{});
    }

    void editorsKeepTheTreeThroughTheWindow()
    {
        WindowFixture f;
        QCOMPARE(DeviceTree(), static_cast<IDeviceTree*>(&f.window));
        AddDevice(f.Store(), 1, 5, QStringLiteral("五"));
        f.window.BuildDeviceTree();

        auto added = std::make_unique<DeviceRecord>();
        added->TerID = 2;
        added->TerName = QStringLiteral("二");
        DeviceRecord& first = *added;
        DeviceTree()->InsertDeviceNode(first, f.Store().InsertDevice(1, std::move(added)));
        auto later = std::make_unique<DeviceRecord>();
        later->TerID = 9;
        DeviceRecord& last = *later;
        DeviceTree()->InsertDeviceNode(last, f.Store().InsertDevice(1, std::move(later)));

        QTreeWidgetItem* node = f.Store().Communicator(1).treeNode;
        QCOMPARE(ChildTexts(node), (QStringList{QStringLiteral("2:二"), QStringLiteral("5:五"), QStringLiteral("9:")}));
        QVERIFY(node->isExpanded());
        QCOMPARE(f.window.Tree()->currentItem(), last.treeNode);
        QCOMPARE(f.window.SelectedDevice(), &last);

        first.TerName = QStringLiteral("改");
        DeviceTree()->RenameDeviceNode(first);
        QCOMPARE(first.treeNode->text(0), QStringLiteral("2:改"));

        DeviceTree()->DeleteDeviceNode(last);
        f.Store().RemoveDevice(&last);
        QCOMPARE(ChildTexts(node), (QStringList{QStringLiteral("2:改"), QStringLiteral("5:五")}));
        QVERIFY(f.window.SelectedDevice() != nullptr);
    }

    void treeIsReleasedWithTheWindow()
    {
        CWorkFolder folder;
        {
            CTestWindow window;
            QCOMPARE(DeviceTree(), static_cast<IDeviceTree*>(&window));
        }
        QCOMPARE(DeviceTree(), nullptr);
    }

    void enterKeepsTheWindowOpen()
    {
        WindowFixture f;
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTest::keyClick(&f.window, Qt::Key_Enter);
        QVERIFY(f.window.isVisible());
        QVERIFY(f.sink.questions.isEmpty());
    }

    void exitQuestionCancelKeepsEverything()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        ZoneRecord& zone = AddZone(device, 1);
        AddLink(zone, 1, &device, 1, 10);
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("模拟报警"));

        f.sink.answers = {false, false};
        QTest::keyClick(&f.window, Qt::Key_Escape);
        f.window.close();
        QCOMPARE(f.sink.questions,
                 (QStringList{QStringLiteral("确定要退出配置系统吗？"), QStringLiteral("确定要退出配置系统吗？")}));
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.Store().FindDevice(0, 1), &device);
        QCOMPARE(device.outputs[0].state, quint8(OutputClosedTimed));
        QCOMPARE(f.window.Lamp(1)->PictureName(), QStringLiteral("lamp_closed"));
        f.window.OnSimulationTick();
        QCOMPARE(device.outputs[0].remaining, 9);
    }

    void exitQuestionOkClearsTheStoreAndCloses()
    {
        WindowFixture f;
        AddDevice(f.Store(), 0, 1);
        f.window.BuildDeviceTree();
        f.sink.answers = {true};
        QTest::keyClick(&f.window, Qt::Key_Escape);
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("确定要退出配置系统吗？")});
        QVERIFY(!f.window.isVisible());
        QCOMPARE(f.window.result(), int(QDialog::Accepted));
        QVERIFY(f.Store().Communicator(0).devices.empty());
        QCOMPARE(f.window.newInstances, 0);
    }

    void restoreRestartsWithoutTheExitQuestion()
    {
        WindowFixture f;
        AddDevice(f.Store(), 0, 1);
        f.window.BuildDeviceTree();
        QVERIFY(QFile::copy(QStringLiteral("DB/VeVovoro.rev"), QStringLiteral("DB/Default.mdb")));

        f.window.ClickButton(QStringLiteral("恢复默认数据"));
        QCOMPARE(f.sink.questions,
                 QStringList{QStringLiteral("如果恢复默认数据则当前数据将丢失，且软件自动重启，确定要恢复默认数据吗？")});
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("恢复成功")});
        QCOMPARE(f.window.newInstances, 1);
        QVERIFY(!f.window.isVisible());
        QVERIFY(f.Store().Communicator(0).devices.empty());
    }

    void failedRestoreKeepsTheProgramRunning()
    {
        WindowFixture f;
        f.window.ClickButton(QStringLiteral("恢复默认数据"));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("恢复失败，没有找到默认数据")});
        QCOMPARE(f.window.newInstances, 0);
        QVERIFY(f.window.isVisible());
    }

    void backupButtonCopiesTheDatabase()
    {
        WindowFixture f;
        f.window.ClickButton(QStringLiteral("将信息备份做默认数据"));
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("确定要备份作默认数据吗？")});
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("备份成功")});
        QVERIFY(QFile::exists(QStringLiteral("DB/Default.mdb")));
        QVERIFY(f.window.isVisible());
    }

    void zoneButtonLightensWhileHovered()
    {
        CZoneButton button(1);
        const QColor plain = button.BackgroundColour();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(button.BackgroundColour(), CZoneButton::Lightened(plain, 30));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(button.BackgroundColour(), plain);
        QCOMPARE(CZoneButton::Lightened(QColor(240, 10, 226), 30), QColor(255, 40, 255));
    }

    void zoneButtonDrawsTheBeigeTransparent()
    {
        const QColor beige(236, 233, 216);
        QPixmap picture(20, 20);
        picture.fill(beige);
        CZoneButton button(1);
        button.SetPicture(QStringLiteral("test"), picture, beige);
        button.resize(button.sizeHint());
        const QImage shot = button.grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), button.BackgroundColour());
    }

    void zoneButtonOpensItsMenuBelowItself()
    {
        QWidget parent;
        CZoneButton button(3, &parent);
        button.setGeometry(10, 20, 60, 40);
        QMenu menu;
        QPoint opened;
        int chosenBeforeOpening = 0;
        int chosen = 0;
        connect(&button, &CZoneButton::Chosen, this, [&](int number) { chosen = number; });
        button.SetMenuOpener([&](QMenu& m, const QPoint& position) {
            QCOMPARE(&m, &menu);
            chosenBeforeOpening = chosen;
            opened = position;
        });
        button.click();
        QCOMPARE(chosen, 3);
        QCOMPARE(opened, QPoint());
        button.SetMenu(&menu);
        chosen = 0;
        button.click();
        QCOMPARE(chosenBeforeOpening, 3);
        QCOMPARE(opened, button.mapToGlobal(QPoint(0, 40)));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
