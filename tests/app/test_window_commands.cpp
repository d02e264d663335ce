/*
 * Runs the main window's tree, menus, exit question and default-data buttons against a real store
 * and database file. A test typically adds records to the fixture's store, calls BuildDeviceTree,
 * then acts through clicks, keys or store notifications. It then compares the tree, the zone
 * buttons and the store with what is expected. Menu choices and answers must be set before the
 * click that needs them, since the click runs the whole command before it returns. The fixture's
 * sink stands in for message boxes and keeps the questions, warnings and information texts for
 * checking.
 */
#include "window_fixture.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using namespace StoreBuilder;

class TestWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void nodesFindTheirRecordsByTheirDataNotTheirText()
    {
        WindowFixture f;
        // Node texts are number, colon, name, so this node reads "1:2:乙" and contains the full
        // text "2:乙" of the second device's node. A search by text could take one for the other.
        DeviceRecord& first = AddDevice(f.Store(), 0, 1, {.name = QStringLiteral("2:乙")});
        DeviceRecord& second = AddDevice(f.Store(), 0, 2, {.name = QStringLiteral("乙")});
        DeviceRecord& third = AddDevice(f.Store(), 2, 2, {.name = QStringLiteral("通讯机 1")});
        // Each device gets a zone at a different position, so the zone buttons reveal which device
        // the window really shows.
        AddZone(first, 1);
        AddZone(second, 2);
        AddZone(third, 3);
        f.window.BuildDeviceTree();
        f.window.Tree()->expandAll();
        for (DeviceRecord* device : {&first, &second, &third}) {
            f.window.Select(*device);
            QCOMPARE(f.window.SelectedDevice(), device);
        }

        // Texts are only shown: a node showing another node's text still stands for its own record.
        f.window.DeviceNode(first)->setText(0, DeviceNodeText::DeviceText(second));
        // Communicator indexes start at 0, so index 2 is the third communicator, now carrying a
        // text with the number of another one.
        f.window.CommunicatorNode(2)->setText(0, QStringLiteral("通讯机 1"));
        f.window.Select(first);
        QCOMPARE(f.window.SelectedDevice(), &first);
        // Button 1 is filled and button 2 empty only if the first device's zones are shown,
        // although its node now reads like the second's.
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        QCOMPARE(f.window.ZoneButton(2)->PictureName(), QStringLiteral("zone_empty"));
        f.window.RightClick(f.window.CommunicatorNode(2));
        QCOMPARE(f.window.SelectedCommunicator(), 2);
    }

    void renamedAndRenumberedDevicesKeepTheirNodes()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 1, 3, {.name = QStringLiteral("甲")});
        AddDevice(f.Store(), 1, 8, {.name = QStringLiteral("辛")});
        f.window.BuildDeviceTree();
        QTreeWidgetItem* node = f.window.DeviceNode(device);

        // The new name imitates the whole text of the other device's node, "8:辛"; with its own
        // number in front the node becomes "3:8:辛".
        device.TerName = QStringLiteral("8:辛");
        f.Store().NotifyDeviceChanged(device);
        QCOMPARE(node->text(0), QStringLiteral("3:8:辛"));
        // The record is changed first and the notification sent afterwards, because the node's
        // text is made from the record as it then stands.
        device.TerID = 5;
        f.Store().NotifyDeviceChanged(device);
        QCOMPARE(node->text(0), QStringLiteral("5:8:辛"));
        // The same node object must survive both changes; a node removed and created again would
        // leave the pointer taken above dangling.
        QCOMPARE(f.window.DeviceNode(device), node);
        f.window.Tree()->setCurrentItem(node);
        QCOMPARE(f.window.SelectedDevice(), &device);
    }

    void nodesAfterDeletesFindTheirOwnRecords()
    {
        WindowFixture f;
        DeviceRecord& first = AddDevice(f.Store(), 1, 1);
        DeviceRecord& middle = AddDevice(f.Store(), 1, 2);
        DeviceRecord& last = AddDevice(f.Store(), 1, 3);
        AddZone(first, 1);
        AddZone(last, 3);
        f.window.BuildDeviceTree();
        QTreeWidgetItem* communicator = f.window.CommunicatorNode(1);

        // After this the child index and device number no longer go together: child 1 is device 3.
        f.Store().RemoveDevice(&middle);
        QCOMPARE(ChildTexts(communicator), (QStringList{QStringLiteral("1:"), QStringLiteral("3:")}));
        f.window.Tree()->setCurrentItem(communicator->child(1));
        QCOMPARE(f.window.SelectedDevice(), &last);
        QCOMPARE(f.window.ZoneButton(3)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        f.window.Tree()->setCurrentItem(communicator->child(0));
        QCOMPARE(f.window.SelectedDevice(), &first);

        // Number 2 is used again, and its node has to go between 1 and 3 rather than to the end.
        DeviceRecord& again = AddDevice(f.Store(), 1, 2, {.name = QStringLiteral("新")});
        QCOMPARE(ChildTexts(communicator),
                 (QStringList{QStringLiteral("1:"), QStringLiteral("2:新"), QStringLiteral("3:")}));
        f.window.Tree()->setCurrentItem(communicator->child(1));
        QCOMPARE(f.window.SelectedDevice(), &again);
        // The device selected just before has zone 1 and the new one has no zones, so a display
        // that was not refreshed would still show zone 1 here.
        QCOMPARE(f.window.ZoneButton(1)->PictureName(), QStringLiteral("zone_empty"));
    }

    void deviceNodeWhoseTextDoesNotParseFindsNoDevice()
    {
        WindowFixture f;
        // Number 0 is chosen because QString::toInt gives 0 for a text that is no number: "x"
        // taken at face value would find this device.
        DeviceRecord& device = AddDevice(f.Store(), 0, 0);
        AddZone(device, 1);
        f.window.BuildDeviceTree();
        auto* odd = AddStrayDeviceNode(f.window.CommunicatorNode(0), QStringLiteral("x:坏"));
        f.window.Tree()->expandAll();

        f.window.choice = QStringLiteral("删除设备");
        f.window.RightClick(odd);
        // The device menu still opens, since the node stands at device level; it is the command
        // chosen from it that finds no record.
        QCOMPARE(f.window.openedMenus, QStringList{QStringLiteral("deviceMenu")});
        QCOMPARE(f.window.SelectedDevice(), nullptr);
        // No question was asked, so the command ended before it reached the confirmation.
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
        // Both devices are written to the database first, so that the reload at the end can tell a
        // deleted row from one that was never there.
        QVERIFY(database.SaveDevice(first, false));
        QVERIFY(database.SaveDevice(second, false));
        f.window.BuildDeviceTree();
        f.window.Tree()->expandAll();

        f.window.choice = QStringLiteral("删除设备");
        // No answer is queued, so the sink's default answer confirms the deletion.
        f.window.RightClick(f.window.DeviceNode(first));
        QCOMPARE(f.sink.questions,
                 QStringList{QStringLiteral("删除该设备将同时删除该设备下的防区、联动等所有相关信息，确定要删除吗？")});
        QCOMPARE(ChildTexts(f.window.CommunicatorNode(0)), QStringList{QStringLiteral("2:")});
        // The first device is looked up by its number from here on, because the reference to it is
        // not valid once the record is removed.
        QCOMPARE(f.Store().FindDevice(0, 1), nullptr);
        QCOMPARE(f.window.SelectedDevice(), f.Store().FindDevice(0, 2));

        // A second store filled from the file shows what the database holds, independent of the
        // records in memory.
        CConfigStore reloaded;
        CConfigDatabase(reloaded).LoadAll();
        QCOMPARE(reloaded.Communicator(0).devices.size(), size_t(1));
        QCOMPARE(reloaded.Communicator(0).devices.front()->TerID, 2);
    }

    void deleteDeviceChangesNothingOnCancelOrFailedConnection_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("removeDatabase");
        // The first row stops at the question with a working database; the second confirms it, but
        // the database file is gone.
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
        // Moved away only after the device was saved and the tree built, so that the deletion is
        // the step that fails to connect.
        if (removeDatabase)
            QVERIFY(QFile::rename(QStringLiteral("DB/VeVovoro.rev"), QStringLiteral("DB/elsewhere")));

        f.sink.answers.push_back(answer);
        f.window.choice = QStringLiteral("删除设备");
        f.window.RightClick(f.window.DeviceNode(device));
        // Comparing addresses shows that the original record stayed, not that an equal one was put
        // back.
        QCOMPARE(f.Store().FindDevice(0, 1), &device);
        QCOMPARE(ChildTexts(f.window.CommunicatorNode(0)), QStringList{QStringLiteral("1:")});
        QCOMPARE(f.sink.warnings, removeDatabase ? QStringList{ConnectFailedText()} : QStringList{});
    }

    void treeFollowsTheStore()
    {
        WindowFixture f;
        AddDevice(f.Store(), 1, 5, {.name = QStringLiteral("五")});
        f.window.BuildDeviceTree();

        // Added after the tree was built and without building it again, so the nodes can only come
        // from the store's notifications. Number 2 belongs before 5, and 9 after it.
        DeviceRecord& first = AddDevice(f.Store(), 1, 2, {.name = QStringLiteral("二")});
        DeviceRecord& last = AddDevice(f.Store(), 1, 9);

        QTreeWidgetItem* node = f.window.CommunicatorNode(1);
        QCOMPARE(ChildTexts(node), (QStringList{QStringLiteral("2:二"), QStringLiteral("5:五"), QStringLiteral("9:")}));
        QVERIFY(node->isExpanded());
        QCOMPARE(f.window.Tree()->currentItem(), f.window.DeviceNode(last));
        QCOMPARE(f.window.SelectedDevice(), &last);

        first.TerName = QStringLiteral("改");
        f.Store().NotifyDeviceChanged(first);
        QCOMPARE(f.window.DeviceNode(first)->text(0), QStringLiteral("2:改"));

        f.Store().RemoveDevice(&last);
        QCOMPARE(ChildTexts(node), (QStringList{QStringLiteral("2:改"), QStringLiteral("5:五")}));
        // Which record is selected after the removal is left open; it only has to exist and differ
        // from the removed one. The address of last is compared here, its contents are not read.
        QVERIFY(f.window.SelectedDevice() != nullptr);
        QVERIFY(f.window.SelectedDevice() != &last);
    }

    void enterKeepsTheWindowOpen()
    {
        WindowFixture f;
        // A QDialog normally answers Return and Enter by pressing its default button, which could
        // close the window.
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
        AddLink(zone, NextLinkId(zone), &device, {.type = 1, .outputPos = 1, .resetTime = 10});
        f.window.BuildDeviceTree();
        f.window.Select(device);
        f.window.ZoneCommand(1, QStringLiteral("模拟报警"));

        // Two answers are needed because Escape and close() each ask the question.
        f.sink.answers = {false, false};
        QTest::keyClick(&f.window, Qt::Key_Escape);
        f.window.close();
        QCOMPARE(f.sink.questions,
                 (QStringList{QStringLiteral("确定要退出配置系统吗？"), QStringLiteral("确定要退出配置系统吗？")}));
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.Store().FindDevice(0, 1), &device);
        // Output positions count from 1 and the array from 0, so the linkage's outputPos 1 is
        // outputs[0].
        QCOMPARE(device.outputs[0].state, quint8(OutputClosedTimed));
        QCOMPARE(f.window.Lamp(1)->PictureName(), QStringLiteral("lamp_closed"));
        // One tick takes the reset time from 10 to 9, which shows that the simulation still runs
        // after the two cancelled exits.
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
        // Leaving with Escape ends in Accepted here, where a plain QDialog would report Rejected.
        QCOMPARE(f.window.result(), int(QDialog::Accepted));
        QVERIFY(f.Store().Communicator(0).devices.empty());
        QCOMPARE(f.window.newInstances, 0);
    }

    void restoreRestartsWithoutTheExitQuestion()
    {
        WindowFixture f;
        AddDevice(f.Store(), 0, 1);
        f.window.BuildDeviceTree();
        // QFile::copy does not overwrite, so this also establishes that no default data existed
        // before.
        QVERIFY(QFile::copy(QStringLiteral("DB/VeVovoro.rev"), QStringLiteral("DB/Default.mdb")));

        f.window.ClickButton(QStringLiteral("恢复默认数据"));
        // The exact list proves that the restart did not add the exit question to the restore
        // question.
        QCOMPARE(f.sink.questions,
                 QStringList{QStringLiteral("如果恢复默认数据则当前数据将丢失，且软件自动重启，确定要恢复默认数据吗？")});
        QCOMPARE(f.sink.information, QStringList{QStringLiteral("恢复成功")});
        QCOMPARE(f.window.newInstances, 1);
        QVERIFY(!f.window.isVisible());
        QVERIFY(f.Store().Communicator(0).devices.empty());
    }

    void failedRestoreKeepsTheProgramRunning()
    {
        WindowFixture f;
        // No DB/Default.mdb was created in this test, and that missing file is what the warning
        // reports.
        f.window.ClickButton(QStringLiteral("恢复默认数据"));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("恢复失败，没有找到默认数据")});
        QCOMPARE(f.window.newInstances, 0);
        QVERIFY(f.window.isVisible());
    }

    void cancelledDefaultDataChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("backup") << QStringLiteral("将信息备份做默认数据");
        QTest::newRow("restore") << QStringLiteral("恢复默认数据");
    }
    void cancelledDefaultDataChangesNothing()
    {
        QFETCH(QString, button);
        WindowFixture f;
        QVERIFY(QFile::copy(QStringLiteral("DB/VeVovoro.rev"), QStringLiteral("DB/Default.mdb")));
        const QByteArray working = ReadFile(QStringLiteral("DB/VeVovoro.rev"));
        // Cutting the default file to 10 bytes makes the two files differ. A backup despite the
        // cancel would change this size, and a restore would change the bytes read into working.
        QVERIFY(QFile::resize(QStringLiteral("DB/Default.mdb"), 10));
        f.sink.Clear();
        f.sink.defaultAnswer = false;

        f.window.ClickButton(button);

        QCOMPARE(f.sink.questions.size(), 1);
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(ReadFile(QStringLiteral("DB/VeVovoro.rev")), working);
        QCOMPARE(QFileInfo(QStringLiteral("DB/Default.mdb")).size(), 10);
        QCOMPARE(f.window.newInstances, 0);
        QVERIFY(f.window.isVisible());
    }

    void backupButtonCopiesTheDatabase()
    {
        WindowFixture f;
        f.window.ClickButton(QStringLiteral("将信息备份做默认数据"));
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("确定要备份作默认数据吗？")});
        QCOMPARE(f.sink.information, QStringList{QStringLiteral("备份成功")});
        QVERIFY(QFile::exists(QStringLiteral("DB/Default.mdb")));
        QVERIFY(f.window.isVisible());
    }
};

QTEST_MAIN(TestWindowCommands)
#include "test_window_commands.moc"
