/*
 * Exercises the main window, the loading and about dialogs and the zone button with Qt Test. Most
 * cases put device and zone records straight into the store of a WindowFixture, call
 * BuildDeviceTree so the tree takes them up, select a node, and then compare picture names, texts
 * and opened menus. Records therefore go in before the tree is built, and the tree is built before
 * a selection. The two start-up cases instead prepare files in a work folder and call Initialise
 * on a window of their own. Opened menus gather in openedMenus until cleared, so the order of
 * clicks within a case matters.
 */
#include "app/about_dialog.h"
#include "app/loading_window.h"
#include "editors/zone_edit.h"
#include "window_fixture.h"

#include "dialog_driver.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

using namespace StoreBuilder;

namespace {

// The items of a menu in order, separators as "-".
QStringList MenuLayout(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

// Texts come back in menu order, so comparing the result with a full list shows both that the
// expected items are disabled and that no others are. Separators are skipped, as they have no text
// worth reporting.
QStringList DisabledItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && !action->isEnabled())
            items << action->text();
    return items;
}

} // namespace

// Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Each case builds its own fixture or widgets, so none
// depends on what another left behind.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // The word "create" in the first column is a marker, not file content: the test body then
    // makes a real, empty database. Any other non-empty value is written to the file byte for
    // byte. The second row leaves the file good and makes the connection fail through the settings
    // alone.
    void startsWithThreeEmptyCommunicatorsWhenTheDatabaseFails_data()
    {
        QTest::addColumn<QByteArray>("databaseFile");
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("unreadable") << QByteArray("not a database at all") << QByteArray();
        QTest::newRow("wrong password") << QByteArray("create") << QByteArray("[Database]\nPassword=418\n");
    }

    void startsWithThreeEmptyCommunicatorsWhenTheDatabaseFails()
    {
        QFETCH(QByteArray, databaseFile);
        QFETCH(QByteArray, settings);
        // The paths below are relative, so the work folder has to be in place before the first
        // file is made.
        CWorkFolder folder;
        CRecordingSink sink;
        if (databaseFile == "create") {
            QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        } else if (!databaseFile.isEmpty()) {
            // The QFile lives only inside this branch. Its destructor closes it and flushes the
            // bytes, so the window started further down finds the complete file. The same holds
            // for the settings file.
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

        // The count is by exact text, so the failure must be reported once, neither silently nor
        // twice, while other warnings are allowed.
        QCOMPARE(sink.warnings.count(ConnectFailedText()), 1);
        QTreeWidgetItem* root = window.Tree()->topLevelItem(0);
        QCOMPARE(window.Tree()->topLevelItemCount(), 1);
        QCOMPARE(root->text(0), QStringLiteral("所有设备"));
        QVERIFY(root->isExpanded());
        // Nothing could be loaded, yet the tree still offers its three communicators, numbered
        // from 1 in their text and from 0 in the tree.
        QCOMPARE(ChildTexts(root),
                 (QStringList{QStringLiteral("通讯机 1"), QStringLiteral("通讯机 2"), QStringLiteral("通讯机 3")}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(root->child(i)->childCount(), 0);
        // The first start makes the image without telling that there was none to open.
        QVERIFY(QFile::exists(QStringLiteral("PanelCfgV30.pel")));
        QCOMPARE(sink.warnings.count(QStringLiteral("打开文件失败!")), 0);
    }

    void startUpLoadsTheDatabaseIntoTheTree()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        QVERIFY(CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")));
        {
            // The inner scope destroys the database object and its store before the window opens
            // the same file, so what the tree shows later can only have come from disk.
            CConfigStore source;
            CConfigDatabase database(source);
            // Device 9 is saved before device 3, so the order expected below, 3 and then 9, shows
            // that the tree does not simply follow the order of saving. Communicator 1 is the
            // second child of the root.
            QVERIFY(database.SaveDevice(AddDevice(source, 1, 9, {.name = QStringLiteral("乙")}), false));
            QVERIFY(database.SaveDevice(AddDevice(source, 1, 3, {.name = QStringLiteral("甲")}), false));
        }
        // The image is made beforehand and the sink cleared after it, so that the later check for
        // no warnings at all covers the start of the window alone.
        QVERIFY(CConfigImage().EnsureExists());
        sink.Clear();
        CTestWindow window;
        window.Initialise();
        QCOMPARE(sink.warnings, QStringList{});
        QCOMPARE(ChildTexts(window.Tree()->topLevelItem(0)->child(1)),
                 (QStringList{QStringLiteral("3:甲"), QStringLiteral("9:乙")}));
    }

    void treeShowsTheStoreInOrder()
    {
        WindowFixture f;
        // Device 5 goes in before device 2 to show the sorting, and number 2 is used under two
        // communicators to show that a device is told apart by both numbers. The references are
        // kept while further devices are added, so the store must not move its records when it
        // grows.
        DeviceRecord& b = AddDevice(f.Store(), 0, 5, {.name = QStringLiteral("B")});
        DeviceRecord& a = AddDevice(f.Store(), 0, 2, {.name = QStringLiteral("门禁")});
        DeviceRecord& c = AddDevice(f.Store(), 2, 2, {.name = QStringLiteral("C")});
        f.window.BuildDeviceTree();

        QTreeWidgetItem* root = f.window.Tree()->topLevelItem(0);
        QCOMPARE(ChildTexts(root->child(0)), (QStringList{QStringLiteral("2:门禁"), QStringLiteral("5:B")}));
        QCOMPARE(ChildTexts(root->child(1)), QStringList{});
        QCOMPARE(ChildTexts(root->child(2)), QStringList{QStringLiteral("2:C")});
        // DeviceNode leads from a record to its tree item, so these lines check that the lookup
        // still fits after sorting has changed the order.
        QCOMPARE(f.window.DeviceNode(a), root->child(0)->child(0));
        QCOMPARE(f.window.DeviceNode(b), root->child(0)->child(1));
        QCOMPARE(f.window.DeviceNode(c), root->child(2)->child(0));
        QCOMPARE(f.window.CommunicatorNode(1), root->child(1));
        QVERIFY(root->isExpanded());
        QVERIFY(!root->child(0)->isExpanded());
    }

    void selectingADeviceShowsItAndACommunicatorBlanksIt()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 1, 4);
        AddZone(device, 2);
        // Outputs are indexed from 0 and lamps numbered from 1, so outputs[9] is seen at Lamp(10).
        device.outputs[9].state = OutputClosedHeld;
        device.displayText = QStringLiteral("前门—报警");
        f.window.BuildDeviceTree();

        f.window.Select(device);
        QCOMPARE(f.window.SelectedDevice(), &device);
        QCOMPARE(f.window.ZoneButton(2)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        QCOMPARE(f.window.Lamp(10)->PictureName(), QStringLiteral("lamp_closed"));
        QCOMPARE(f.window.AlarmText()->text(), QStringLiteral("前门—报警"));

        f.window.SelectCommunicator(0);
        // Choosing a communicator leaves no device selected: the zone button turns empty and loses
        // its menu, and the lamp goes back to open although the record still holds the closed
        // state. The alarm text is the exception and stays as it was.
        QCOMPARE(f.window.SelectedDevice(), nullptr);
        QCOMPARE(f.window.ZoneButton(2)->PictureName(), QStringLiteral("zone_empty"));
        QCOMPARE(f.window.ZoneButton(2)->Menu(), nullptr);
        QCOMPARE(f.window.Lamp(10)->PictureName(), QStringLiteral("lamp_open"));
        QCOMPARE(f.window.AlarmText()->text(), QStringLiteral("前门—报警"));
    }

    void startsWithTitleTickAndTheAlarmPanelsLook()
    {
        WindowFixture f;
        QCOMPARE(f.window.windowTitle(), QStringLiteral("3072防区大型通讯主机－配置工具"));
        const QTimer* tick = f.window.findChild<QTimer*>(QStringLiteral("simulationTick"));
        QVERIFY(tick && tick->isActive());
        QCOMPARE(tick->interval(), 1000);

        QLabel* panel = f.window.AlarmText();
        QCOMPARE(panel->alignment(), Qt::AlignCenter);
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(255, 255, 150));
        QCOMPARE(panel->palette().color(QPalette::WindowText), QColor(Qt::red));
        panel->resize(400, 90);
        QCOMPARE(panel->font().family(), QStringLiteral("宋体"));
        // The font size is three tenths of the height inside the panel's frame. Both sides are in
        // tenths of a point: a contents height of 80 gives 240, which is 24.0 points. Rounding
        // keeps floating point noise out of the comparison.
        QCOMPARE(qRound(panel->font().pointSizeF() * 10), 3 * panel->contentsRect().height());
    }

    // A text too wide for the panel is shown smaller, the panel keeping its place and size.
    void longAlarmTextShrinksItsFontNotTheLayout()
    {
        WindowFixture f;
        DeviceRecord& shortText = AddDevice(f.Store(), 0, 1);
        DeviceRecord& longText = AddDevice(f.Store(), 0, 2);
        shortText.displayText = QStringLiteral("门—报警");
        longText.displayText = QStringLiteral("一号楼东侧地下停车场入口处的红外对射探测器—报警").repeated(2);
        f.window.BuildDeviceTree();
        // A changed label text only posts a layout request. Sending the posted requests at once
        // makes the layout react before the geometry is read; without this the positions could
        // look unchanged merely because the layout had not run yet.
        const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };

        QLabel* panel = f.window.AlarmText();
        f.window.Select(shortText);
        settle();
        const QRect panelPlace = panel->geometry();
        const QRect treePlace = f.window.Tree()->geometry();
        const QSize windowSize = f.window.size();
        const int height = panel->contentsRect().height();
        // The short text fits at the full size, which gives the reference for the shrunken size
        // below.
        QCOMPARE(qRound(panel->font().pointSizeF() * 10), 3 * height);

        f.window.Select(longText);
        settle();
        QCOMPARE(panel->geometry(), panelPlace);
        QCOMPARE(f.window.Tree()->geometry(), treePlace);
        QCOMPARE(f.window.size(), windowSize);
        QCOMPARE(panel->text(), longText.displayText);
        const int shrunk = qRound(panel->font().pointSizeF() * 10);
        QVERIFY(shrunk < 3 * height);
        // Measures the panel's current text in its own font at a given size in tenths of a point,
        // so neighbouring sizes can be tried without touching the panel.
        const auto width = [panel](int tenths) {
            QFont font = panel->font();
            font.setPointSizeF(tenths / 10.0);
            return QFontMetrics(font).horizontalAdvance(panel->text());
        };
        // Together these two lines show that the chosen size is the largest that fits in steps of
        // a tenth: if 182 was chosen, the text fits at 18.2 points and is too wide at 18.3.
        QVERIFY(width(shrunk) <= panel->contentsRect().width());
        QVERIFY(width(shrunk + 1) > panel->contentsRect().width());

        // Going back to the short text must bring back the full size, so the shrinking may not
        // start from the size last used.
        f.window.Select(shortText);
        settle();
        QCOMPARE(panel->geometry(), panelPlace);
        QCOMPARE(qRound(panel->font().pointSizeF() * 10), 3 * height);
    }

    // The tree is drawn with its lines: the communicators' column carries the dotted line joining them.
    void treeDrawsItsLines()
    {
        WindowFixture f;
        AddDevice(f.Store(), 0, 1);
        f.window.BuildDeviceTree();
        QTreeWidget* tree = f.window.Tree();
        tree->expandAll();
        // A selected row is painted with a highlight, whose pixels would differ from the base
        // colour and be counted as part of the line.
        tree->clearSelection();
        QVERIFY(tree->rootIsDecorated());

        const QImage drawn = tree->viewport()->grab().toImage();
        const QColor base = tree->palette().color(QPalette::Base);
        // This is the middle of the second indentation step, where the branches of the root's
        // children are drawn. With an indentation of 20 it is 20 + 10 = 30.
        const int column = tree->indentation() + tree->indentation() / 2;
        const QRect first = tree->visualItemRect(f.window.CommunicatorNode(0));
        const QRect last = tree->visualItemRect(f.window.CommunicatorNode(2));
        // Counts the pixels that differ from the base colour in a band three pixels wide, which
        // allows for the line lying one pixel to either side. The band runs from the bottom of the
        // first communicator's row to the top of the last one's.
        int linePixels = 0;
        for (int y = first.bottom() - 2; y <= last.top() + 2; ++y)
            for (int x = column - 1; x <= column + 1; ++x)
                linePixels += drawn.pixelColor(x, y) != base;
        // A dotted line leaves gaps, so a third of the height is enough: over 60 pixels at least
        // 20 must be coloured. On failure the message gives the number found.
        QVERIFY2(linePixels >= (last.top() - first.bottom()) / 3, qPrintable(QString::number(linePixels)));
    }

    void alarmPanelShowsZoneNamesAsTyped()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        device.displayText = QStringLiteral("<b>门</b>—报警");
        f.window.BuildDeviceTree();
        f.window.Select(device);
        // The label's text() returns the same string whether or not it is shown as markup, so the
        // width the panel asks for is measured instead.
        QLabel* panel = f.window.AlarmText();
        // Markup taken as such would leave only "门—报警" to lay out.
        QVERIFY(panel->sizeHint().width() >= panel->fontMetrics().horizontalAdvance(device.displayText));
    }

    // A zone added, changed or deleted through the zone list's editor shows on its button at once, with
    // the device still chosen.
    void zoneButtonsFollowTheZoneList()
    {
        WindowFixture f;
        DeviceRecord& device = AddSavedDevice(f.Store(), 0, 1, {.name = QStringLiteral("甲"), .type = 1});
        AddSavedDevice(f.Store(), 0, 2, {.name = QStringLiteral("乙"), .type = 1});
        f.window.BuildDeviceTree();
        f.window.Select(device);
        QCOMPARE(f.window.ZoneButton(4)->PictureName(), QStringLiteral("zone_empty"));

        // The first value counts from 0: 3 makes zone 4, which is looked up as 4 and shown on
        // button 4.
        const ZoneInput added{3, 0, 0, QStringLiteral("后门")};
        QCOMPARE(CZoneEdit(f.Store(), EditMode::Add, &device, nullptr).Confirm(added).outcome,
                 EditConfirmation::Accepted);
        // The tree is not rebuilt and the device not selected again between the edit and this
        // check, so the window has to follow the store by itself. The same goes for the deletion
        // below.
        QCOMPARE(f.window.ZoneButton(4)->PictureName(), QStringLiteral("zone_normal_disarmed"));
        ZoneRecord* zone = CConfigStore::FindZone(device, 4);
        QVERIFY(zone);
        QVERIFY(DeleteZone(f.Store(), *zone));
        QCOMPARE(f.window.ZoneButton(4)->PictureName(), QStringLiteral("zone_empty"));

        // Another device's zones are not this device's buttons.
        QCOMPARE(CZoneEdit(f.Store(), EditMode::Add, f.Store().FindDevice(0, 2), nullptr).Confirm(added).outcome,
                 EditConfirmation::Accepted);
        QCOMPARE(f.window.ZoneButton(4)->PictureName(), QStringLiteral("zone_empty"));
    }

    void zonesAppearOnTheirOwnButtonsOnly()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        for (int zoneId : {1, 3, 8})
            AddZone(device, zoneId);
        // Zone 9 is beyond the eight buttons. It must neither appear on one of them nor upset the
        // zones that do have a button.
        AddZone(device, 9);
        f.window.BuildDeviceTree();
        f.window.Select(device);

        for (int k = 1; k <= 8; ++k) {
            const bool shown = k == 1 || k == 3 || k == 8;
            CZoneButton* button = f.window.ZoneButton(k);
            QCOMPARE(button->PictureName(), shown ? QStringLiteral("zone_normal_disarmed") : QStringLiteral("zone_empty"));
            // Cleared before each click, so the list holds what this one button opened and nothing
            // from the earlier ones.
            f.window.openedMenus.clear();
            button->click();
            QCOMPARE(f.window.openedMenus, shown ? QStringList{QStringLiteral("zoneMenu")} : QStringList{});
            // A click on an empty button also drops the zone chosen before: after button 1 selects
            // zone 1, button 2 must leave no zone selected.
            QCOMPARE(f.window.SelectedZone(), shown ? CConfigStore::FindZone(device, k) : nullptr);
        }
    }

    // Covers both arm states with each of the three conditions: 0 is normal, 1 alarm and 2 fault.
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
        // The fields are written straight into the record, so this comes before the device is
        // selected and its pictures are set.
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
        // Output k gets state k, so each lamp from 1 to 7 shows one state. States 1 to 5 light the
        // lamp as closed, while 0 and 6 leave it open.
        for (int state = 0; state <= 6; ++state)
            device.outputs[state].state = quint8(state);
        f.window.BuildDeviceTree();
        f.window.Select(device);
        const QStringList expected{QStringLiteral("lamp_open"),   QStringLiteral("lamp_closed"), QStringLiteral("lamp_closed"),
                                   QStringLiteral("lamp_closed"), QStringLiteral("lamp_closed"), QStringLiteral("lamp_closed"),
                                   QStringLiteral("lamp_open")};
        for (int state = 0; state <= 6; ++state)
            QCOMPARE(f.window.Lamp(state + 1)->PictureName(), expected[state]);
        // The last lamp belongs to an output the test never touched and shows the default, open.
        QCOMPARE(f.window.Lamp(64)->PictureName(), QStringLiteral("lamp_open"));
    }

    void rightClicksOpenTheNodeMenus()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 2, 7);
        f.window.BuildDeviceTree();
        // A device under a collapsed communicator has no visible row to click on.
        f.window.Tree()->expandAll();
        QTreeWidgetItem* root = f.window.Tree()->topLevelItem(0);

        // The right click must also move the selection, since the menu's commands work on the node
        // that is current when they run.
        f.window.RightClick(root->child(1));
        QCOMPARE(f.window.openedMenus, QStringList{QStringLiteral("communicatorMenu")});
        QCOMPARE(f.window.SelectedCommunicator(), 1);
        QCOMPARE(f.window.Tree()->currentItem(), root->child(1));

        f.window.RightClick(f.window.DeviceNode(device));
        QCOMPARE(f.window.openedMenus.last(), QStringLiteral("deviceMenu"));
        QCOMPARE(f.window.SelectedDevice(), &device);
        QCOMPARE(f.window.Tree()->currentItem(), f.window.DeviceNode(device));

        f.window.openedMenus.clear();
        // The root has no menu, but it still becomes the current item.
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

        const QRect lastRow = f.window.Tree()->visualItemRect(f.window.CommunicatorNode(2));
        // The first click falls below the last row. The second is level with the root but close to
        // the right edge of the view. Neither may change the current item, whereas a right click
        // on the root itself would make it current.
        f.window.RightClickAt(QPoint(lastRow.left() + 4, lastRow.bottom() + 40));
        const QRect rootRow = f.window.Tree()->visualItemRect(f.window.Tree()->topLevelItem(0));
        f.window.RightClickAt(QPoint(f.window.Tree()->viewport()->width() - 3, rootRow.center().y()));
        QCOMPARE(f.window.openedMenus, QStringList{});
        QCOMPARE(f.window.Tree()->currentItem(), f.window.DeviceNode(device));
        QCOMPARE(f.window.SelectedDevice(), &device);
    }

    // Whole layouts are compared, separators included, so an item that is added, renamed or moved
    // makes the case fail.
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

    void onlyTheReservedItemIsDisabled()
    {
        WindowFixture f;
        QCOMPARE(DisabledItems(f.window.Menu(QStringLiteral("communicatorMenu"))), QStringList{});
        QCOMPARE(DisabledItems(f.window.Menu(QStringLiteral("deviceMenu"))), QStringList{QStringLiteral("预留")});
        QCOMPARE(DisabledItems(f.window.Menu(QStringLiteral("zoneMenu"))), QStringList{});
        // The texts are gathered first and compared once, so a failure names the disabled buttons
        // instead of stopping at the first.
        QStringList disabledButtons;
        for (const QPushButton* button : f.window.findChildren<QPushButton*>())
            if (!button->isEnabled())
                disabledButtons << button->text();
        QCOMPARE(disabledButtons, QStringList{});
    }

    void controlsAreNamedForAssistiveTechnology()
    {
        WindowFixture f;
        for (int k = 1; k <= 8; ++k)
            QCOMPARE(f.window.ZoneButton(k)->accessibleName(), QStringLiteral("防区%1").arg(k));
        for (int i = 1; i <= 64; ++i)
            QCOMPARE(f.window.Lamp(i)->accessibleName(), QStringLiteral("输出%1").arg(i));
        // The ampersand marks the shortcut letter and must not be part of the accessible name.
        // text() returns a copy, so removing it here leaves the button as it is.
        for (const QPushButton* button : f.window.findChildren<QPushButton*>())
            QCOMPARE(button->accessibleName(), button->text().remove(QLatin1Char('&')));
        QVERIFY(!f.window.Tree()->accessibleName().isEmpty());
        QVERIFY(!f.window.AlarmText()->accessibleName().isEmpty());
        QVERIFY(!f.window.Buzzer()->accessibleName().isEmpty());
        QCOMPARE(f.window.LinkageText()->accessibleName(), QStringLiteral("单输出联动关系信息"));
    }

    void tabGoesDownTheTreeColumnThroughTheCommandsThenAlongTheZones()
    {
        WindowFixture f;
        QStringList order;
        QWidget* widget = f.window.Tree();
        // The focus chain is a ring that starts and ends at the tree, so the end can only be
        // tested after the first step. The chain also holds widgets that Tab skips, which the
        // focus policy filters out.
        do {
            if (widget->focusPolicy() & Qt::TabFocus) {
                const auto* checkBox = qobject_cast<const QAbstractButton*>(widget);
                // A button without an accessible name, such as a check box, is listed by its text.
                // Any other widget without one adds an empty string and so fails the comparison.
                order << (widget->accessibleName().isEmpty() && checkBox ? checkBox->text() : widget->accessibleName());
            }
            widget = widget->nextInFocusChain();
        } while (widget != f.window.Tree());
        QStringList expected{
            QStringLiteral("设备树"),       QStringLiteral("单输出联动关系信息"),
            QStringLiteral("清除"),         QStringLiteral("将信息备份做默认数据"),
            QStringLiteral("恢复默认数据"), QStringLiteral("键盘配置"),
            QStringLiteral("电话配置"),     QStringLiteral("设备配置"),
            QStringLiteral("系统配置"),     QStringLiteral("IC卡/录音"),
            QStringLiteral("写入"),         QStringLiteral("打印报告"),
            QStringLiteral("显示密码"),     QStringLiteral("关于 Tarvex(A)..."),
        };
        for (int k = 1; k <= 8; ++k)
            expected << QStringLiteral("防区%1").arg(k);
        // The find field stands above the tree: Tab reaches it last, coming round to the tree.
        expected << QStringLiteral("查找");
        QCOMPARE(order, expected);
    }

    void lampsPanelAndBuzzerOpenTheirMenusOnlyWhenTheyHaveSomething()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1);
        f.window.BuildDeviceTree();

        // First round: no device is selected, so no click may open a menu.
        f.window.ClickLamp(3);
        QTest::mouseClick(f.window.AlarmText(), Qt::LeftButton);
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QCOMPARE(f.window.openedMenus, QStringList{});

        // Second round: a device is selected, but it has no driven output, no text and no running
        // buzzer, so the result is the same and no output counts as selected, which is -1.
        f.window.Select(device);
        f.window.ClickLamp(3);
        QTest::mouseClick(f.window.AlarmText(), Qt::LeftButton);
        QTest::mouseClick(f.window.Buzzer(), Qt::LeftButton);
        QCOMPARE(f.window.openedMenus, QStringList{});
        QCOMPARE(f.window.SelectedOutput(), -1);

        ZoneRecord& zone = AddZone(device, 1);
        // A driver on the output, a text and a countdown above 0 are what the three menus need.
        // They are set after the selection and without a rebuild, so the clicks have to look at
        // the record as it is at that moment. Lamp 3 is output 2.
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

    void loadingWindowRunsTheLoadOnceAndClosesItself()
    {
        int loads = 0;
        CLoadingWindow loading([&loads] { ++loads; });
        QCOMPARE(loading.windowTitle(), QStringLiteral("Loading..."));
        QCOMPARE(loading.findChild<QLabel*>()->text(), QStringLiteral("正在载入数据，请稍后..."));
        QVERIFY(loading.findChildren<QPushButton*>().isEmpty());
        // Escape in a dialog ends in reject(). Queued here before exec, such a call must not end
        // the loading early: the result is still Accepted and the load has run exactly once.
        QTimer::singleShot(0, &loading, [&loading] { loading.reject(); });
        QCOMPARE(loading.exec(), int(QDialog::Accepted));
        QCOMPARE(loads, 1);
    }

    // Only the window's background opens the window's menu; a control without a menu of its own opens
    // none on a right click.
    void aboutBoxIsReachedFromTheBackgroundMenuAndItsButton()
    {
        WindowFixture f;
        QCOMPARE(MenuLayout(f.window.Menu(QStringLiteral("windowMenu"))), QStringList{QStringLiteral("关于 Tarvex(&A)...")});
        // Qt passes a context menu event that a widget ignores on to its parent. A control that
        // merely ignored it would let it reach the window and open the window's menu, which is
        // what the loop over the controls would notice.
        const auto rightClick = [](QWidget* widget, const QPoint& position) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
            QApplication::sendEvent(widget, &event);
        };
        const auto middleOf = [](QWidget* widget) { return widget->rect().center(); };
        QPushButton* writeButton = nullptr;
        for (QPushButton* button : f.window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("写入"))
                writeButton = button;
        // Other labels may carry the same text, so the search is limited to the group that holds
        // the zone buttons.
        QLabel* caption = nullptr;
        for (QLabel* label : f.window.ZoneButton(1)->parentWidget()->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("1"))
                caption = label;
        QWidget* controls[] = {f.window.ZoneButton(1), f.window.Lamp(5), f.window.AlarmText(), f.window.Buzzer(),
                               f.window.findChild<CPictureLabel*>(QStringLiteral("bulb_red")), writeButton, caption};
        for (QWidget* control : controls) {
            // The button and the caption were found by searching and the bulb by name, so each
            // pointer is checked before it is used.
            QVERIFY(control);
            rightClick(control, middleOf(control));
        }
        QCOMPARE(f.window.openedMenus, QStringList{});

        auto* zoneGroup = qobject_cast<QGroupBox*>(f.window.ZoneButton(1)->parentWidget());
        QVERIFY(zoneGroup);
        // The point lies 2 pixels from the left and bottom edges of the group box, where no
        // control covers it, so it counts as background.
        rightClick(zoneGroup, QPoint(2, zoneGroup->height() - 2));
        QCOMPARE(f.window.openedMenus, QStringList{QStringLiteral("windowMenu")});

        int opened = 0;
        const auto answerAbout = [&opened](CAboutDialog& about) {
            ++opened;
            about.accept();
        };
        // The answer is arranged before the click that opens the dialog, and it serves one dialog
        // only, so it is arranged anew for the second opening. The handler accepts the dialog so
        // that it closes again.
        auto watch = AnswerNextDialog<CAboutDialog>(answerAbout);
        // Names the item to be picked in the next menu that opens. It is cleared afterwards so
        // that later menus pick nothing.
        f.window.choice = QStringLiteral("关于 Tarvex(&A)...");
        // The menu bar takes the window's top row; the background begins below it.
        rightClick(&f.window, QPoint(1, f.window.findChild<QMenuBar*>()->geometry().bottom() + 2));
        f.window.choice.clear();
        // One menu came from the group box and one from the window itself.
        QCOMPARE(f.window.openedMenus.size(), 2);
        QCOMPARE(opened, 1);

        watch = AnswerNextDialog<CAboutDialog>(answerAbout);
        f.window.ClickButton(QStringLiteral("关于 Tarvex(&A)..."));
        QCOMPARE(opened, 2);
    }

    void aboutBoxShowsTheVersion()
    {
        CAboutDialog about;
        QCOMPARE(about.windowTitle(), QStringLiteral("关于 Tarvex"));
        QStringList texts;
        for (const QLabel* label : about.findChildren<QLabel*>())
            texts << label->text();
        // The literals are joined with the version macro at compile time, so the macro has to be a
        // string literal.
        QVERIFY(texts.contains(QStringLiteral("Tarvex " TARVEX_PROJECT_VERSION " 版")));
        QCOMPARE(about.findChild<QPushButton*>()->text(), QStringLiteral("确定"));
    }

    void zoneButtonLightensWhileHovered()
    {
        CZoneButton button(1);
        const QColor plain = button.BackgroundColour();
        // The events are sent directly, so the case does not depend on where the mouse pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(button.BackgroundColour(), CZoneButton::Lightened(plain, 30));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(button.BackgroundColour(), plain);
        // Each channel is raised by the amount and capped at 255: 240 + 30 and 226 + 30 both end
        // at 255, while 10 + 30 gives 40.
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
        // The picture is beige all over, so the middle of the button can show the background
        // colour only if beige was left undrawn.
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
        // The opener stands in for showing the menu, so no popup waits for input. It notes which
        // number had been announced by then, which reveals the order of the two steps.
        button.SetMenuOpener([&](QMenu& m, const QPoint& position) {
            QCOMPARE(&m, &menu);
            chosenBeforeOpening = chosen;
            opened = position;
        });
        // Without a menu the button still announces its number, but the opener is not called and
        // the position keeps its default.
        button.click();
        QCOMPARE(chosen, 3);
        QCOMPARE(opened, QPoint());
        button.SetMenu(&menu);
        // Reset so that the number seen by the opener must come from the second click. A 0 there
        // would mean that the menu opened before the button had announced itself.
        chosen = 0;
        button.click();
        QCOMPARE(chosenBeforeOpening, 3);
        // The button is 40 high, so (0, 40) in its own coordinates is the point just below its
        // left edge, given to the opener in screen coordinates.
        QCOMPARE(opened, button.mapToGlobal(QPoint(0, 40)));
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included after it, as the next line does.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
