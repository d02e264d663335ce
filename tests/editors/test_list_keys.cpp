/*
 * Puts devices and zones into a store, opens the device or zone list dialog on it and works the
 * dialog as a user would, through its find field, keys and right button. What counts is what can
 * be seen afterwards: the rows left unhidden, the selected row, where a row menu would open, the
 * questions asked and the devices still stored. Tests that depend on keys need the dialog to be
 * the active window first. Dialogs opened by a command are answered by a callback set up before
 * the key is sent.
 */
#include "editors/device_edit.h"
#include "editors/device_editor_dialog.h"
#include "editors/device_list_dialog.h"
#include "editors/zone_list_dialog.h"
#include "widgets/ky_list_ctrl.h"

#include "dialog_driver.h"
#include "editor_fixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

using namespace StoreBuilder;

namespace {

// A list dialog whose rows' menu is observed instead of opened.
template <typename Dialog> class CObservedList : public Dialog
{
public:
    using Dialog::Dialog;

    QList<QPoint> menuPositions;

protected:
    // Only records the global position and returns, so no menu takes the input and the test can go
    // straight on to the next key.
    void PopupRowMenu(const QPoint& globalPosition) override { menuPositions << globalPosition; }
};

CKyListCtrl* ListOf(const QWidget& dialog)
{
    return dialog.findChild<CKyListCtrl*>();
}

QLineEdit* FindFieldOf(const QWidget& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("findField"));
}

// Chinese reaches the field through the input method, as a finished text.
void Type(QLineEdit* field, const QString& text)
{
    // The committed text goes in at the cursor and does not clear what the field already holds. A
    // second search therefore has to replace the text, as the zone test does with setText.
    field->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(field, &typed);
}

// The first column of the rows the list shows.
QStringList ShownNumbers(const CKyListCtrl& list)
{
    QStringList numbers;
    // A search hides rows without removing them, so rowCount still includes the rows filtered out
    // and the hidden flag decides what counts as shown. Row indexes run over hidden rows too.
    for (int row = 0; row < list.rowCount(); ++row)
        if (!list.isRowHidden(row))
            numbers << list.ItemText(row, 0);
    return numbers;
}

// The row's menu items with their keys, as "caption key".
QStringList RowMenu(const CKyListCtrl& list)
{
    QStringList items;
    // listToString joins several keys with "; ", which gives "Menu; Shift+F10" for one action. An
    // action without a key leaves a trailing blank, which trimmed removes.
    for (const QAction* action : list.actions())
        items << QString(action->text() + QLatin1Char(' ') + QKeySequence::listToString(action->shortcuts())).trimmed();
    return items;
}

void FillDevices(CConfigStore& store)
{
    // These values tell a number match from a name match. Searching "7" has to show 7 by its
    // number and 70 by its name "LCD 7", but not 17, because a number must match whole while a
    // name may match in part.
    AddSavedDevice(store, 0, 1, EditableDevice(1, QStringLiteral("主机")));
    AddSavedDevice(store, 0, 7, EditableDevice(1, QStringLiteral("北门")));
    AddSavedDevice(store, 0, 17, EditableDevice(1, QStringLiteral("仓库")));
    AddSavedDevice(store, 0, 70, EditableDevice(3, QStringLiteral("LCD 7")));
}

bool ShowActive(QWidget& dialog)
{
    // Focus and shortcuts work only in the active window, so a key sent before activation could go
    // nowhere. The result is false when activation does not arrive within Qt's timeout.
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

} // namespace

// The lists' find field and keys: a row matches by its number or its name; F2, Delete and Enter run the
// row's commands; the Menu key, Shift+F10 and the right button open the row's menu.
class TestListKeys : public QObject
{
    Q_OBJECT

private slots:
    void deviceListFindsByNumberOrName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("number or a name holding it")
            << QStringLiteral("7") << QStringList{QStringLiteral("7"), QStringLiteral("70")};
        QTest::newRow("name") << QStringLiteral("北门") << QStringList{QStringLiteral("7")};
        QTest::newRow("name in any case") << QStringLiteral("lcd") << QStringList{QStringLiteral("70")};
        QTest::newRow("nothing") << QStringLiteral("东") << QStringList{};
    }
    void deviceListFindsByNumberOrName()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        CEditorFixture f;
        FillDevices(f.store);
        CDeviceListDialog dialog(f.store);
        QVERIFY(ShowActive(dialog));
        // Row 0 is device 1, which none of the searched texts match, so each data row hides the
        // selected device and must leave no selection behind.
        ListOf(dialog)->SelectItem(0);
        Type(FindFieldOf(dialog), text);
        QCOMPARE(ShownNumbers(*ListOf(dialog)), shown);
        // The hidden device 1 is no longer the chosen one.
        QCOMPARE(ListOf(dialog)->SelectedItem(), -1);

        // The first Escape only empties the search: all four rows return and the dialog stays
        // open. The second finds the field already empty and closes the dialog, so the order of
        // these checks matters.
        QTest::keyClick(FindFieldOf(dialog), Qt::Key_Escape);
        QCOMPARE(ShownNumbers(*ListOf(dialog)),
                 (QStringList{QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("17"), QStringLiteral("70")}));
        QVERIFY(dialog.isVisible());
        QTest::keyClick(FindFieldOf(dialog), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    void zoneListFindsByNumberOrName()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        AddSavedZone(f.store, device, 1, {.name = QStringLiteral("大门")});
        AddSavedZone(f.store, device, 2, {.name = QStringLiteral("窗户")});
        AddSavedZone(f.store, device, 8, {.name = QStringLiteral("后门")});
        CZoneListDialog dialog(f.store, &device);
        // The event is sent straight to the field, so this dialog need not be shown. 门 occurs in
        // the names of zones 1 and 8 but not in 窗户.
        Type(FindFieldOf(dialog), QStringLiteral("门"));
        QCOMPARE(ShownNumbers(*ListOf(dialog)), (QStringList{QStringLiteral("1"), QStringLiteral("8")}));
        FindFieldOf(dialog)->setText(QStringLiteral("2"));
        QCOMPARE(ShownNumbers(*ListOf(dialog)), QStringList{QStringLiteral("2")});
    }

    void rowMenuNamesTheCommandsAndTheirKeys()
    {
        CEditorFixture f;
        FillDevices(f.store);
        CDeviceListDialog dialog(f.store);
        // The Delete binding can differ between platforms, so its text is asked of Qt instead of
        // being written out.
        const QString del = QKeySequence(QKeySequence::Delete).toString();
        QCOMPARE(RowMenu(*ListOf(dialog)),
                 (QStringList{QStringLiteral("菜单 Menu; Shift+F10"), QStringLiteral("添加设备"),
                              QStringLiteral("修改设备 F2"), QStringLiteral("删除设备 ") + del,
                              QStringLiteral("联动显示/蜂鸣器"), QStringLiteral("防区信息 Return")}));
    }

    void keysRunTheRowsCommands()
    {
        CEditorFixture f;
        FillDevices(f.store);
        CObservedList<CDeviceListDialog> dialog(f.store);
        QVERIFY(ShowActive(dialog));
        CKyListCtrl* list = ListOf(dialog);
        list->setFocus();
        // Row 1 is device 7. The selection has to last through both dialogs and the menu events,
        // since the Delete key at the end acts on it.
        list->SelectItem(1);

        QString edited;
        auto watch = AnswerNextDialog<CDeviceEditorDialog>([&edited](CDeviceEditorDialog& editor) {
            edited = editor.windowTitle();
            editor.reject();
        });
        QTest::keyClick(list, Qt::Key_F2);
        QVERIFY(watch->seen);
        QVERIFY(!edited.isEmpty());

        // The offscreen platform hands no activation back when the editor closes.
        QVERIFY(ShowActive(dialog));
        list->setFocus();
        auto zones = AnswerNextDialog<CZoneListDialog>([](CZoneListDialog& opened) { opened.reject(); });
        // Return must run the zone command and not a default button of the dialog, which is why
        // the list dialog is checked to be still visible afterwards.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(zones->seen);
        QVERIFY(dialog.isVisible());
        QVERIFY(ShowActive(dialog));
        list->setFocus();

        QTest::keySequence(list, QKeySequence(Qt::SHIFT | Qt::Key_F10));
        QTest::keyClick(list, Qt::Key_Menu);
        // Both keys place the menu at the centre of the selected row's first cell, so the same
        // point is expected twice.
        const QPoint rowCentre = list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 0)).center());
        QCOMPARE(dialog.menuPositions, (QList<QPoint>{rowCentre, rowCentre}));

        // The mouse menu opens at the pointer instead, here over row 2 while row 1 stays selected.
        const QPoint mouse(30, list->visualRect(list->model()->index(2, 0)).center().y());
        QContextMenuEvent click(QContextMenuEvent::Mouse, mouse, list->viewport()->mapToGlobal(mouse));
        QApplication::sendEvent(list->viewport(), &click);
        QCOMPARE(dialog.menuPositions.last(), list->viewport()->mapToGlobal(mouse));

        // No answer was queued in the sink, and the question then counts as agreed. Device 7 goes,
        // not the device under the last mouse menu.
        QTest::keySequence(list, QKeySequence(QKeySequence::Delete));
        QCOMPARE(f.sink.questions, QStringList{DeleteDeviceQuestion()});
        QVERIFY(!f.store.FindDevice(0, 7));
        QCOMPARE(ShownNumbers(*list), (QStringList{QStringLiteral("1"), QStringLiteral("17"), QStringLiteral("70")}));
    }
};

QTEST_MAIN(TestListKeys)
#include "test_list_keys.moc"
