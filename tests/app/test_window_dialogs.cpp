/*
 * Checks which dialog a window command opens, for which subject, and what the window shows after
 * the dialog closes. Because these dialogs are modal, a handler is registered before the command
 * is given; it inspects or fills the dialog and closes it while the command is still waiting. The
 * returned watch then tells whether a dialog was met at all. Commands that change data are checked
 * further in the tree and the store, and in one case in a freshly loaded database.
 */
#include "dialog_driver.h"
#include "window_fixture.h"

#include "editors/device_editor_dialog.h"
#include "editors/device_list_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

using namespace StoreBuilder;

namespace {

// Everything a dialog shows in its edits and lists.
QStringList ShownTexts(const QDialog& dialog)
{
    // findChildren searches nested widgets too, so edits inside group boxes or tabs are included.
    // Table cells without an item are skipped, as item() returns null for them.
    QStringList texts;
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        texts << edit->text();
    for (const QTableWidget* list : dialog.findChildren<QTableWidget*>())
        for (int row = 0; row < list->rowCount(); ++row)
            for (int column = 0; column < list->columnCount(); ++column)
                if (const QTableWidgetItem* item = list->item(row, column))
                    texts << item->text();
    return texts;
}

// The fields are found by their captions. A negative number leaves the device number as the editor
// set it, which is how an existing device is modified.
void FillDeviceEditor(CDeviceEditorDialog& editor, int number, const QString& name)
{
    if (number >= 0)
        Captioned<QComboBox>(editor, QStringLiteral("设备编号："))->setCurrentIndex(number);
    Captioned<QComboBox>(editor, QStringLiteral("设备类型："))->setCurrentIndex(1);
    Captioned<QLineEdit>(editor, QStringLiteral("设备名称："))->setText(name);
    Captioned<QLineEdit>(editor, QStringLiteral("设备密码："))->setText(QStringLiteral("1234"));
    Captioned<QLineEdit>(editor, QStringLiteral("输出个数："))->setText(QStringLiteral("8"));
}

// What a command's dialog turned out to be.
struct OpenedDialog
{
    // Stays empty when no dialog opens, so it cannot match an expected class.
    QByteArray className;
    // Kept for comparison with the window's address only; it is not owned.
    QWidget* parent = nullptr;
    QStringList shown;
};

// Has to be called before the command. The handler writes through the reference, so opened must
// live until the dialog has been handled.
std::shared_ptr<CDialogWatch> RecordNextDialog(OpenedDialog& opened)
{
    return AnswerNextDialog<QDialog>([&opened](QDialog& dialog) {
        // All details are taken before reject(), because the command may destroy the dialog as
        // soon as it returns. The class name comes from the meta object and so names the actual
        // dialog type, not QDialog.
        opened = OpenedDialog{dialog.metaObject()->className(), dialog.parentWidget(), ShownTexts(dialog)};
        dialog.reject();
    });
}

} // namespace

class TestWindowDialogs : public QObject
{
    Q_OBJECT

private slots:
    void commandOpensItsDialog_data()
    {
        // The place decides how the command is given, and an empty shown text means that only the
        // dialog's class and parent are checked.
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("dialogClass");
        QTest::addColumn<QString>("shown");
        QTest::newRow("add device") << "communicator" << "添加设备" << QByteArray("CDeviceEditorDialog") << "";
        QTest::newRow("modify device") << "device" << "修改设备" << QByteArray("CDeviceEditorDialog") << "甲";
        QTest::newRow("buzzer links") << "device" << "联动显示/蜂鸣器信息" << QByteArray("CBuzzerLinkDialog") << "55";
        QTest::newRow("zones") << "device" << "防区信息" << QByteArray("CZoneListDialog") << "窗";
        QTest::newRow("zone links") << "zone" << "联动信息" << QByteArray("CZoneLinkListDialog") << "77";
        QTest::newRow("modify zone") << "zone" << "修改防区" << QByteArray("CZoneEditorDialog") << "窗";
        QTest::newRow("device list") << "button" << "设备配置" << QByteArray("CDeviceListDialog") << "乙";
        QTest::newRow("keyboards") << "button" << "键盘配置" << QByteArray("CKeyboardDialog") << "";
        QTest::newRow("phone") << "button" << "电话配置" << QByteArray("CPhoneDialog") << "";
        QTest::newRow("system") << "button" << "系统配置" << QByteArray("CNetworkDialog") << "";
        QTest::newRow("ic card") << "button" << "IC卡/录音" << QByteArray("CIcCardDialog") << "";
    }

    // The selected device has zone 2 with a linkage of reset time 77 and a buzzer linkage of 55 seconds;
    // the other device's zone has neither, so a dialog opened for the wrong subject shows otherwise.
    void commandOpensItsDialog()
    {
        QFETCH(QString, place);
        QFETCH(QString, command);
        QFETCH(QByteArray, dialogClass);
        QFETCH(QString, shown);
        WindowFixture f;
        DeviceRecord& selected = AddDevice(f.Store(), 0, 1, {.name = QStringLiteral("甲")});
        DeviceRecord& other = AddDevice(f.Store(), 0, 3, {.name = QStringLiteral("乙")});
        ZoneRecord& window = AddZone(selected, 2, {.name = QStringLiteral("窗")});
        // The linkage leads from the selected device's zone to the other device, and 77 occurs
        // nowhere else in the data.
        AddLink(window, NextLinkId(window), &other, {.type = 1, .outputPos = 7, .resetTime = 77});
        AddZone(other, 2, {.name = QStringLiteral("廊")});
        AddBuzzer(selected, &other, 55, 1);
        f.window.BuildDeviceTree();
        f.window.Tree()->expandAll();
        f.window.Select(selected);

        OpenedDialog opened;
        const auto watch = RecordNextDialog(opened);
        // Used by the right-click branches, whose menu picks this item; the zone and button
        // branches get the command directly.
        f.window.choice = command;
        if (place == QLatin1String("communicator"))
            f.window.RightClick(f.window.CommunicatorNode(1));
        else if (place == QLatin1String("device"))
            f.window.RightClick(f.window.DeviceNode(selected));
        else if (place == QLatin1String("zone"))
            f.window.ZoneCommand(2, command);
        else
            f.window.ClickButton(command);

        // Checked first, so that a command which opened nothing is reported as such and not as a
        // wrong class name.
        QVERIFY(watch->seen);
        QCOMPARE(opened.className, dialogClass);
        QCOMPARE(opened.parent, &f.window);
        if (!shown.isEmpty())
            QVERIFY2(opened.shown.contains(shown), qPrintable(opened.shown.join(QLatin1Char('|'))));
        QCOMPARE(f.sink.warnings, QStringList{});
    }

    void deviceCommandsOfAnUnknownNodeOpenNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("modify device") << "修改设备";
        QTest::newRow("buzzer links") << "联动显示/蜂鸣器信息";
        QTest::newRow("zones") << "防区信息";
    }

    void deviceCommandsOfAnUnknownNodeOpenNothing()
    {
        QFETCH(QString, command);
        WindowFixture f;
        // The text parses as number 7, but the store has no such device, so the commands have a
        // well-formed node without a record.
        auto* odd = AddStrayDeviceNode(f.window.CommunicatorNode(0), QStringLiteral("7:无"));
        f.window.Tree()->expandAll();

        OpenedDialog opened;
        const auto watch = RecordNextDialog(opened);
        f.window.choice = command;
        f.window.RightClick(odd);
        // Shows that the command really was offered through the device menu; otherwise an unopened
        // dialog would prove nothing.
        QCOMPARE(f.window.openedMenus, QStringList{QStringLiteral("deviceMenu")});
        QVERIFY(!watch->seen);
    }

    void addDevicePutsOneNodeWhereTheEditorInsertedIt_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("children");
        // The children are written as one text split at "|". With 3 and 8 present, 1 goes to the
        // front, 5 between them and 9 to the end.
        QTest::newRow("first") << true << 1 << "1:新|3:丙|8:辛";
        QTest::newRow("after its predecessor") << true << 5 << "3:丙|5:新|8:辛";
        QTest::newRow("last") << true << 9 << "3:丙|8:辛|9:新";
        QTest::newRow("cancelled") << false << 5 << "3:丙|8:辛";
    }

    void addDevicePutsOneNodeWhereTheEditorInsertedIt()
    {
        QFETCH(bool, confirm);
        QFETCH(int, number);
        QFETCH(QString, children);
        WindowFixture f;
        AddDevice(f.Store(), 1, 3, {.name = QStringLiteral("丙")});
        AddDevice(f.Store(), 1, 8, {.name = QStringLiteral("辛")});
        f.window.BuildDeviceTree();
        QTreeWidgetItem* communicator = f.window.CommunicatorNode(1);

        // The handler runs later, inside the right click, and therefore takes its own copies of
        // confirm and number.
        const auto watch = AnswerNextDialog<CDeviceEditorDialog>([confirm, number](CDeviceEditorDialog& editor) {
            FillDeviceEditor(editor, number, QStringLiteral("新"));
            confirm ? editor.accept() : editor.reject();
        });
        f.window.choice = QStringLiteral("添加设备");
        f.window.RightClick(communicator);
        QVERIFY(watch->seen);

        // The whole list is compared, so a node added twice, once by the command and once by the
        // store's notification, would show up.
        QCOMPARE(ChildTexts(communicator), children.split(QLatin1Char('|')));
        QCOMPARE(f.sink.warnings, QStringList{});
        DeviceRecord* added = f.Store().FindDevice(1, number);
        if (!confirm) {
            QCOMPARE(added, nullptr);
            // The right click made the communicator current, and a cancelled editor leaves it so.
            QCOMPARE(f.window.Tree()->currentItem(), communicator);
            return;
        }
        QVERIFY(added);
        QVERIFY(communicator->isExpanded());
        QCOMPARE(f.window.Tree()->currentItem(), f.window.DeviceNode(*added));
        QCOMPARE(f.window.SelectedDevice(), added);
    }

    void modifyDeviceRenamesItsNode()
    {
        WindowFixture f;
        DeviceRecord& device = AddDevice(f.Store(), 2, 4, {.name = QStringLiteral("旧")});
        // Saved beforehand so that there is a row to modify, which the reload below reads back.
        QVERIFY(CConfigDatabase(f.Store()).SaveDevice(device, false));
        f.window.BuildDeviceTree();
        f.window.Tree()->expandAll();

        const auto watch = AnswerNextDialog<CDeviceEditorDialog>([](CDeviceEditorDialog& editor) {
            // With -1 the number stays 4, and only the name decides the new node text "4:车库".
            FillDeviceEditor(editor, -1, QStringLiteral("车库"));
            editor.accept();
        });
        f.window.choice = QStringLiteral("修改设备");
        f.window.RightClick(f.window.DeviceNode(device));
        QVERIFY(watch->seen);

        QCOMPARE(f.sink.warnings, QStringList{});
        QCOMPARE(ChildTexts(f.window.CommunicatorNode(2)), QStringList{QStringLiteral("4:车库")});
        // The same record object is modified in place, so references to it stay good.
        QCOMPARE(f.window.SelectedDevice(), &device);
        CConfigStore reloaded;
        CConfigDatabase(reloaded).LoadAll();
        QCOMPARE(reloaded.FindDevice(2, 4)->TerName, QStringLiteral("车库"));
    }

    void deviceListAddsTheNodeOnceThroughTheWindow()
    {
        WindowFixture f;
        AddDevice(f.Store(), 0, 6, {.name = QStringLiteral("六")});
        f.window.BuildDeviceTree();

        // Declared outside the handler, because the editor's watch is created while the list is
        // open but examined after the list has closed.
        std::shared_ptr<CDialogWatch> editorWatch;
        const auto listWatch = AnswerNextDialog<CDeviceListDialog>([&editorWatch](CDeviceListDialog& list) {
            // The editor opens on top of the list, so its handler has to be registered before the
            // button is pressed. Press returns once the editor is closed, and only then is the
            // list closed.
            editorWatch = AnswerNextDialog<CDeviceEditorDialog>([](CDeviceEditorDialog& editor) {
                FillDeviceEditor(editor, 2, QStringLiteral("二"));
                editor.accept();
            });
            Press(list, QStringLiteral("添加设备"));
            list.reject();
        });
        f.window.ClickButton(QStringLiteral("设备配置"));
        QVERIFY(listWatch->seen);
        // The pointer is still null if the list's handler never ran, hence the test before seen is
        // read.
        QVERIFY(editorWatch && editorWatch->seen);

        QCOMPARE(ChildTexts(f.window.CommunicatorNode(0)), (QStringList{QStringLiteral("2:二"), QStringLiteral("6:六")}));
        QCOMPARE(f.window.SelectedDevice(), f.Store().FindDevice(0, 2));
    }
};

QTEST_MAIN(TestWindowDialogs)
#include "test_window_dialogs.moc"
