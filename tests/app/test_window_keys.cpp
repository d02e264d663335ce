/*
 * Tries the window's keys, edit history, search and context menus on the real window with the tree
 * focused where keys need it. The key table pairs a key with an effect, a function that presses it
 * and returns whether the promised result came about. A separate test compares the keys found in
 * the menus with a fixed list, so the table, that list and the menus have to be changed together.
 * The later tests work on undo steps, on hiding tree nodes by a search text and on the window's
 * choice of zone or output.
 */
#include "app/tour_dialog.h"
#include "editors/device_edit.h"
#include "editors/device_editor_dialog.h"
#include "editors/edit_history.h"
#include "editors/zone_list_dialog.h"
#include "window_fixture.h"

#include "dialog_driver.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QTextBrowser>

#include <algorithm>
#include <functional>
#include <set>

using namespace StoreBuilder;

namespace {

using Effect = std::function<bool(WindowFixture&)>;

// Requires device 1 on the first communicator to exist, as the result is dereferenced unchecked.
// It is looked up anew on each call, so a record that returned by undo is found too.
DeviceRecord& First(WindowFixture& f)
{
    return *f.Store().FindDevice(0, 1);
}

// The position is relative to the control, while the event also carries it in screen coordinates
// for placing the menu. sendEvent delivers it directly, so the menu has been handled on return.
void RightClick(QWidget* control, const QPoint& position)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, control->mapToGlobal(position));
    QApplication::sendEvent(control, &event);
}

// Whether the key, pressed on the tree, ran into a modal dialog of that type (which it then closes).
template <typename Dialog> bool OpensDialog(WindowFixture& f, const QKeySequence& key)
{
    // Registered before the key is pressed, because a modal dialog keeps keySequence from
    // returning until it is closed.
    auto watch = AnswerNextDialog<Dialog>([](Dialog& dialog) { dialog.reject(); });
    QTest::keySequence(f.window.Tree(), key);
    return watch->seen;
}

// The key is captured by value: the effect is stored in the table and runs long after this call
// has ended.
template <typename Dialog> Effect Opens(const QKeySequence& key)
{
    return [key](WindowFixture& f) { return OpensDialog<Dialog>(f, key); };
}

// Every key the menus show, as text; the window's menus and the tree's device menu.
std::set<QString> KeysInMenus(const CTestWindow& window)
{
    // A set, so neither the order of the menus nor a key shown twice matters.
    std::set<QString> keys;
    QList<QMenu*> menus = window.findChild<QMenuBar*>()->findChildren<QMenu*>();
    // The device menu is not among the menu bar's children and has to be added by hand.
    menus << window.Menu(QStringLiteral("deviceMenu"));
    for (const QMenu* menu : menus)
        for (const QAction* action : menu->actions())
            if (!action->shortcut().isEmpty())
                keys.insert(action->shortcut().toString());
    return keys;
}

} // namespace

// The window's keys, as the menus show them: each does what its item names, on the control it belongs to.
class TestWindowKeys : public QObject
{
    Q_OBJECT

private slots:
    void keyDoesWhatItsItemNames_data()
    {
        // The key is also checked against the menus, so a row fails if its key works but no menu
        // shows it.
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<Effect>("effect");
        const QKeySequence undo(Qt::CTRL | Qt::Key_Z);
        const QKeySequence redo(Qt::CTRL | Qt::Key_Y);
        QTest::newRow("Ctrl+P report") << QKeySequence(Qt::CTRL | Qt::Key_P)
                                       << Opens<QPrintPreviewDialog>(QKeySequence(Qt::CTRL | Qt::Key_P));
        QTest::newRow("F1 tour") << QKeySequence(Qt::Key_F1) << Effect([](WindowFixture& f) {
            QString text;
            // Capturing text by reference is fine here, because the handler runs during the
            // keySequence call below, while text still exists.
            auto watch = AnswerNextDialog<CTourDialog>([&text](CTourDialog& tour) {
                text = tour.findChild<QTextBrowser*>()->toPlainText();
                tour.reject();
            });
            QTest::keySequence(f.window.Tree(), QKeySequence(Qt::Key_F1));
            // Besides opening, the tour has to mention the undo key and the search.
            return watch->seen && text.contains(QStringLiteral("Ctrl+Z")) && text.contains(QStringLiteral("查找"));
        });
        QTest::newRow("Ctrl+F find") << QKeySequence(Qt::CTRL | Qt::Key_F) << Effect([](WindowFixture& f) {
            QTest::keySequence(f.window.Tree(), QKeySequence(Qt::CTRL | Qt::Key_F));
            // The key moves the focus from the tree into the search field; no dialog is involved.
            return QApplication::focusWidget() == f.window.findChild<QLineEdit*>(QStringLiteral("findField"));
        });
        QTest::newRow("Ctrl+Z undo") << undo << Effect([undo](WindowFixture& f) {
            // If the device cannot be deleted there is nothing to undo, and the row fails at once.
            if (!DeleteDevice(f.Store(), First(f)))
                return false;
            QTest::keySequence(f.window.Tree(), undo);
            // The record is tested first, since First() must not be called without it; the node
            // must have come back as well.
            return f.Store().FindDevice(0, 1) && f.window.DeviceNode(First(f));
        });
        QTest::newRow("Ctrl+Y redo") << redo << Effect([undo, redo](WindowFixture& f) {
            if (!DeleteDevice(f.Store(), First(f)))
                return false;
            // Redo needs an undone step, so the deletion is undone first; after the redo the
            // device is gone again.
            QTest::keySequence(f.window.Tree(), undo);
            QTest::keySequence(f.window.Tree(), redo);
            return !f.Store().FindDevice(0, 1);
        });
        QTest::newRow("F2 modifies the device")
            << QKeySequence(Qt::Key_F2) << Opens<CDeviceEditorDialog>(QKeySequence(Qt::Key_F2));
        QTest::newRow("Enter opens its zones")
            << QKeySequence(Qt::Key_Return) << Opens<CZoneListDialog>(QKeySequence(Qt::Key_Return));
        QTest::newRow("Delete deletes the device")
            << QKeySequence(QKeySequence::Delete) << Effect([](WindowFixture& f) {
                   QTest::keySequence(f.window.Tree(), QKeySequence(QKeySequence::Delete));
                   // The deletion by key asks exactly one question, which the sink's default
                   // answer confirms.
                   return f.sink.questions == QStringList{DeleteDeviceQuestion()} && !f.Store().FindDevice(0, 1);
               });
    }
    void keyDoesWhatItsItemNames()
    {
        QFETCH(QKeySequence, key);
        QFETCH(Effect, effect);
        WindowFixture f;
        AddSavedDevice(f.Store(), 0, 1,
                       {.name = QStringLiteral("主机"), .type = 1, .password = QStringLiteral("1"), .outputs = 8});
        AddSavedDevice(f.Store(), 0, 2,
                       {.name = QStringLiteral("液晶"), .type = 3, .password = QStringLiteral("1"), .outputs = 8});
        f.window.BuildDeviceTree();
        f.window.Select(First(f));
        f.window.activateWindow();
        // Shortcuts are only matched in an active window, so the test waits for activation before
        // it sets the focus and presses keys.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.window.Tree()->setFocus();
        QVERIFY(KeysInMenus(f.window).count(key.toString()));
        QVERIFY(effect(f));
    }

    // The table above names every key the menus show.
    void everyKeyInTheMenusIsTried()
    {
        WindowFixture f;
        // A key added to the menus makes this test fail until it is entered here. Delete is turned
        // into text by Qt, because the standard key may differ between platforms.
        const std::set<QString> tried{QStringLiteral("Ctrl+P"), QStringLiteral("F1"),
                                      QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+Z"),
                                      QStringLiteral("Ctrl+Y"), QStringLiteral("F2"),
                                      QStringLiteral("Return"), QKeySequence(QKeySequence::Delete).toString()};
        QCOMPARE(KeysInMenus(f.window), tried);
    }

    void menuKeysOpenTheTreesMenu_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Menu") << QKeySequence(Qt::Key_Menu);
        QTest::newRow("Shift+F10") << QKeySequence(Qt::SHIFT | Qt::Key_F10);
    }
    void menuKeysOpenTheTreesMenu()
    {
        QFETCH(QKeySequence, key);
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 1, 4, {.name = QStringLiteral("主机")});
        f.window.BuildDeviceTree();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.window.Tree()->setFocus();
        // The same key is pressed twice with different selections: first on a communicator, then
        // on a device. The list of opened menus below therefore has to hold both in that order.
        f.window.SelectCommunicator(1);
        QTest::keySequence(f.window.Tree(), key);
        f.window.Select(device);
        QTest::keySequence(f.window.Tree(), key);
        QCOMPARE(f.window.openedMenus, (QStringList{QStringLiteral("communicatorMenu"), QStringLiteral("deviceMenu")}));
        QCOMPARE(f.window.SelectedDevice(), &device);
    }

    // The 编辑 menu names what can be undone, latest first; choosing a step undoes it and every later one.
    void editMenuListsTheSteps()
    {
        WindowFixture f;
        AddSavedDevice(f.Store(), 0, 1,
                       {.name = QStringLiteral("主机"), .type = 1, .password = QStringLiteral("1"), .outputs = 8});
        AddSavedDevice(f.Store(), 0, 3,
                       {.name = QStringLiteral("液晶"), .type = 3, .password = QStringLiteral("1"), .outputs = 8});
        f.window.BuildDeviceTree();
        // Only the name changes here, from 液晶 to 值班室, which makes this the older of the two steps.
        // The first communicator has index 0 but is shown as 通讯机1.
        QVERIFY(CDeviceEdit(f.Store(), EditMode::Modify, 0, f.Store().FindDevice(0, 3))
                    .Confirm({3, 3, QStringLiteral("值班室"), QStringLiteral("1"), QStringLiteral("8"), {}})
                    .result);
        QVERIFY(DeleteDevice(f.Store(), First(f)));
        QMenu* edit = f.window.findChild<QMenu*>(QStringLiteral("editMenu"));
        QStringList items;
        // Separators are left out of the texts but still count in actions(), so positions in the
        // two lists differ.
        for (const QAction* action : edit->actions())
            if (!action->isSeparator())
                items << action->text();
        QCOMPARE(items, (QStringList{QStringLiteral("撤销 删除设备 通讯机1 设备1"), QStringLiteral("重做"),
                                     QStringLiteral("撤销 修改设备 通讯机1 设备3"), QStringLiteral("查找(&F)...")}));
        // Index 3 is the older undo step: latest undo, redo, separator, older undo. Choosing it
        // must also undo the deletion that came later.
        edit->actions()[3]->trigger();
        QCOMPARE(f.Store().FindDevice(0, 3)->TerName, QStringLiteral("液晶"));
        QCOMPARE(f.window.DeviceNode(*f.Store().FindDevice(0, 3))->text(0), QStringLiteral("3:液晶"));
        QVERIFY(f.window.DeviceNode(First(f)));
        QVERIFY(!f.window.History().CanUndo());
        // Undoing went from the latest step back, so the step undone last, the modification, is
        // the first to be redone.
        QCOMPARE(edit->actions()[1]->text(), QStringLiteral("重做 修改设备 通讯机1 设备3"));
    }

    // An undo the database refuses is reported like a refused save, and leaves everything as it was.
    void refusedUndoIsReported()
    {
        WindowFixture f;
        AddSavedDevice(f.Store(), 0, 1,
                       {.name = QStringLiteral("主机"), .type = 1, .password = QStringLiteral("1"), .outputs = 8});
        f.window.BuildDeviceTree();
        // Deletes the saved device so that undoing has to insert its row into tb_Ter again.
        QVERIFY(DeleteDevice(f.Store(), First(f)));
        CDbConnection connection;
        QVERIFY(CConfigDatabase::Connect(connection));
        // The trigger is stored in the database file, so it also stops inserts made through the
        // program's own connection. RAISE(ABORT) undoes the failing statement and hands the given
        // text back as the error.
        QVERIFY(
            CConfigDatabase::Execute(connection, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tb_Ter BEGIN "
                                                                "SELECT RAISE(ABORT,'disk I/O error'); END")));
        // This helper connection is closed before the undo, so the refusal comes from the trigger
        // and not from a second open connection.
        connection.Close();
        f.window.findChild<QMenu*>(QStringLiteral("editMenu"))->actions()[0]->trigger();
        QCOMPARE(f.sink.warnings.size(), 1);
        QVERIFY2(f.sink.warnings[0].contains(QStringLiteral("disk I/O error")), qPrintable(f.sink.warnings[0]));
        QVERIFY(!f.Store().FindDevice(0, 1));
        QCOMPARE(ChildTexts(f.window.CommunicatorNode(0)), QStringList{});
        // The step remains in the history after the refusal, so it can be tried again.
        QCOMPARE(f.window.History().UndoNames(), QStringList{QStringLiteral("删除设备 通讯机1 设备1")});
    }

    // Find over a full installation: 3 x 128 devices with 8 zones each. A device stays shown when its number
    // or name matches, or the name of one of its zones; its communicator stays with it.
    void findShowsTheMatchingDevicesAndTheirParents_data()
    {
        // The expected entries are the communicator counted from 1, a space and the node's text:
        // "2 77:北门主机" is device 77 on the communicator with index 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // Numbers run from 0 to 127 and only 77 contains "77", so there is one match on each of
        // the three communicators.
        QTest::newRow("number") << QStringLiteral("77")
                                << QStringList{QStringLiteral("1 77:探测器"), QStringLiteral("2 77:北门主机"),
                                               QStringLiteral("3 77:探测器")};
        QTest::newRow("device name") << QStringLiteral("北门") << QStringList{QStringLiteral("2 77:北门主机")};
        QTest::newRow("letters of a name in any case")
            << QStringLiteral("lcd") << QStringList{QStringLiteral("1 127:LCD")};
        // The matching zone belongs to device 5, whose own number and name do not contain the
        // text; the device is shown for its zone.
        QTest::newRow("zone name") << QStringLiteral("金库") << QStringList{QStringLiteral("3 5:探测器")};
        QTest::newRow("nothing") << QStringLiteral("无此名") << QStringList{};
    }
    void findShowsTheMatchingDevicesAndTheirParents()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        WindowFixture f;
        // Runs before the tree is built, because it renames records directly without notifying the
        // store.
        FillFullInstallation(f.Store());
        f.window.BuildDeviceTree();
        auto* field = f.window.findChild<QLineEdit*>(QStringLiteral("findField"));
        field->setFocus();
        // Chinese is typed through the input method, which hands the field its finished text.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(field, &typed);
        QCOMPARE(ShownDevices(f.window), shown);
        for (int comm = 0; comm < CConfigStore::CommunicatorCount; ++comm) {
            // The space after the number makes this a comparison with the whole communicator
            // number and not just its first digit.
            const bool anyShown = std::any_of(shown.begin(), shown.end(), [comm](const QString& node) {
                return node.startsWith(QString::number(comm + 1) + QLatin1Char(' '));
            });
            QCOMPARE(f.window.CommunicatorNode(comm)->isHidden(), !anyShown);
        }

        // Escape in the field clears the search and shows the 384 devices again; it must not reach
        // the window, where it would ask the exit question.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->text(), QString());
        QCOMPARE(ShownDevices(f.window).size(), 3 * 128);
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.sink.questions, QStringList{});
    }

    // The right button opens the menus of a zone button and of a lit lamp where the mouse is; the left
    // click still opens them as before.
    void rightButtonOpensTheMenuWhereTheMouseIs()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1, {.name = QStringLiteral("主机")});
        ZoneRecord& zone = AddZone(device, 2, {.name = QStringLiteral("大门")});
        AddLink(zone, NextLinkId(zone), &device, {.type = 2, .outputPos = 12});
        f.window.BuildDeviceTree();
        f.window.Select(device);
        CZoneButton* button = f.window.ZoneButton(2);
        RightClick(button, QPoint(5, 6));
        QCOMPARE(f.window.openedMenus, QStringList{QStringLiteral("zoneMenu")});
        QCOMPARE(f.window.SelectedZone(), &zone);
        QCOMPARE(f.window.menuPositions.last(), button->mapToGlobal(QPoint(5, 6)));
        // Besides checking the left click's menu, this lights lamp 12 through the zone's linkage,
        // so it has to come before the right click on that lamp.
        f.window.ZoneCommand(2, QStringLiteral("模拟报警"));
        // A left click puts the menu at the button's lower left corner, wherever the mouse was.
        QCOMPARE(f.window.menuPositions.last(), button->mapToGlobal(QPoint(0, button->height())));

        RightClick(f.window.Lamp(12), QPoint(3, 4));
        QCOMPARE(f.window.openedMenus.last(), QStringLiteral("outputMenu"));
        QCOMPARE(f.window.menuPositions.last(), f.window.Lamp(12)->mapToGlobal(QPoint(3, 4)));
        // Lamps count from 1 and the selected output from 0, so lamp 12 gives 11.
        QCOMPARE(f.window.SelectedOutput(), 11);
    }

    // A zone removed through the zone list (which tells the store the device changed) is no longer the
    // chosen zone: a command of the zone menu must not reach a record that is gone.
    void aZoneRemovedElsewhereIsNoLongerChosen()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 0, 1, {.name = QStringLiteral("主机")});
        ZoneRecord& zone = AddZone(device, 2, {.name = QStringLiteral("大门")});
        f.window.BuildDeviceTree();
        f.window.Select(device);
        RightClick(f.window.ZoneButton(2), QPoint(5, 6));
        QCOMPARE(f.window.SelectedZone(), &zone);
        // The zone leaves the device before the notification, so the window finds it missing when
        // it looks again. The reference zone must not be used after this line.
        f.Store().RemoveZone(&zone);
        f.Store().NotifyDeviceChanged(device);
        QCOMPARE(f.window.SelectedZone(), nullptr);
    }

private:
    // Makes 3 x 128 devices with 8 zones each, 3072 zones in all. They share the same names, so
    // the three names set at the end are each found once.
    static void FillFullInstallation(CConfigStore& store)
    {
        for (int comm = 0; comm < CConfigStore::CommunicatorCount; ++comm)
            for (int number = 0; number < 128; ++number) {
                DeviceRecord& device = AddDevice(store, comm, number, {.name = QStringLiteral("探测器")});
                for (int zone = 1; zone <= 8; ++zone)
                    AddZone(device, zone, {.name = QStringLiteral("防区")});
            }
        store.FindDevice(1, 77)->TerName = QStringLiteral("北门主机");
        store.FindDevice(0, 127)->TerName = QStringLiteral("LCD");
        // Only the zone is renamed; the device's node still reads "5:探测器".
        store.FindDevice(2, 5)->zones[3]->ZoneName = QStringLiteral("金库");
    }
    // "communicator node-text" of every device node the tree shows.
    static QStringList ShownDevices(const CTestWindow& window)
    {
        // isHidden() reports the item's own flag and not that of its parent, so a hidden
        // communicator has to be checked separately.
        QStringList shown;
        for (int comm = 0; comm < CConfigStore::CommunicatorCount; ++comm) {
            const QTreeWidgetItem* parent = window.CommunicatorNode(comm);
            for (int i = 0; i < parent->childCount(); ++i)
                if (!parent->child(i)->isHidden())
                    shown << QStringLiteral("%1 %2").arg(comm + 1).arg(parent->child(i)->text(0));
        }
        return shown;
    }
};

QTEST_MAIN(TestWindowKeys)
#include "test_window_keys.moc"
