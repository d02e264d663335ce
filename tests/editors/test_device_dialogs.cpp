/*
 * Drives the device editor and the device list through their own widgets and checks what arrives
 * in the store, in table tb_Ter, in the list control and in a fake device tree. Each test creates
 * its own CEditorFixture, seeds devices where it needs them, and only then opens a dialog on that
 * fixture's store. Input fields are found by their visible caption, so a changed label breaks the
 * lookup. When a list command opens a second dialog, the code that answers it is registered before
 * the button is pressed. Warnings and questions end up in the fixture's sink, where tests compare
 * them with the expected texts.
 */
#include "editors/buzzer_link_dialog.h"
#include "editors/device_editor_dialog.h"
#include "editors/device_list_dialog.h"
#include "editors/zone_list_dialog.h"
#include "widgets/ky_list_ctrl.h"

#include "dialog_driver.h"
#include "editor_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace StoreBuilder;

namespace {

QComboBox* Box(const QWidget& dialog, const QString& caption)
{
    return Captioned<QComboBox>(dialog, caption);
}

QLineEdit* Edit(const QWidget& dialog, const QString& caption)
{
    return Captioned<QLineEdit>(dialog, caption);
}

// Fills the device editor as the installer does.
void Fill(CDeviceEditorDialog& editor, int number, const QString& name, const QString& outputs = QStringLiteral("8"),
          const QString& checkTime = {})
{
    // The box lists 0 to 127 in order, so the device number doubles as its index. A negative
    // number skips this step and keeps whatever the box shows.
    if (number >= 0)
        Box(editor, QStringLiteral("设备编号："))->setCurrentIndex(number);
    // Index 3 is stored as TerType 3, which addStoresTheDeviceAndItsRow relies on.
    Box(editor, QStringLiteral("设备类型："))->setCurrentIndex(3);
    Edit(editor, QStringLiteral("设备名称："))->setText(name);
    Edit(editor, QStringLiteral("设备密码："))->setText(QStringLiteral("4321"));
    Edit(editor, QStringLiteral("输出个数："))->setText(outputs);
    // setText also works on a disabled edit, so the same helper serves communicators whose check
    // time is switched off. The default argument leaves the field blank.
    Edit(editor, QStringLiteral("在线检测时间："))->setText(checkTime);
}

// Collects one column from top to bottom, so that a single comparison covers the number of rows,
// their order and their texts.
QStringList Column(const CKyListCtrl& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts << list.ItemText(row, column);
    return texts;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data supplies the
// rows for the slot of the same name without that ending, which then runs once per row.
class TestDeviceDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Communicators are counted from 0 here. The online check time can be edited only on the third
    // one, index 2.
    void editorOpensEmptyInAddMode_data()
    {
        QTest::addColumn<int>("comm");
        QTest::addColumn<bool>("checkTimeEnabled");
        QTest::newRow("first") << 0 << false;
        QTest::newRow("second") << 1 << false;
        QTest::newRow("third") << 2 << true;
    }
    void editorOpensEmptyInAddMode()
    {
        QFETCH(int, comm);
        QFETCH(bool, checkTimeEnabled);
        CEditorFixture f;
        // Add mode has no record to show yet, hence the null device.
        CDeviceEditorDialog editor(f.store, EditMode::Add, comm, nullptr);
        QCOMPARE(editor.windowTitle(), QStringLiteral("设备信息"));
        QComboBox* number = Box(editor, QStringLiteral("设备编号："));
        QCOMPARE(number->count(), 128);
        QCOMPARE(number->itemText(0), QStringLiteral("0"));
        QCOMPARE(number->itemText(127), QStringLiteral("127"));
        // Index -1 means that nothing is chosen: the editor must not suggest number 0 by itself.
        QCOMPARE(number->currentIndex(), -1);
        QVERIFY(number->isEnabled());
        QComboBox* type = Box(editor, QStringLiteral("设备类型："));
        QCOMPARE(type->count(), 8);
        QCOMPARE(type->itemText(6), QStringLiteral("6:指示灯－64"));
        QCOMPARE(type->currentIndex(), -1);
        QCOMPARE(Edit(editor, QStringLiteral("设备密码："))->maxLength(), 6);
        QCOMPARE(Edit(editor, QStringLiteral("输出个数："))->maxLength(), 2);
        QCOMPARE(Edit(editor, QStringLiteral("在线检测时间："))->maxLength(), 5);
        QCOMPARE(Edit(editor, QStringLiteral("在线检测时间："))->isEnabled(), checkTimeEnabled);
        QVERIFY(Edit(editor, QStringLiteral("设备名称："))->text().isEmpty());
    }

    // Dropping the letter, the hyphen and the blank from the typed text leaves 12345678, and the
    // maximum length of 6 then keeps 123456. Refused characters must not use up any of the six
    // places.
    void digitEditsTakeDigitsOnly()
    {
        CEditorFixture f;
        CDeviceEditorDialog editor(f.store, EditMode::Add, 2, nullptr);
        QLineEdit* password = Edit(editor, QStringLiteral("设备密码："));
        Type(password, QStringLiteral("12a3-4 5678"));
        QCOMPARE(password->text(), QStringLiteral("123456"));
    }

    // The limit counts GBK bytes, not characters: a Chinese character takes two and an ASCII
    // letter one. Nine Chinese characters need 18 bytes, so eight stay. Fifteen letters plus a
    // Chinese character need 17, so that character is dropped whole and never split into half a
    // code.
    void nameEditTakesSixteenGbkBytes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("nine Chinese characters") << "一二三四五六七八九" << "一二三四五六七八";
        QTest::newRow("seventeen letters") << "abcdefghijklmnopq" << "abcdefghijklmnop";
        QTest::newRow("a wide character after fifteen bytes") << "abcdefghijklmno中" << "abcdefghijklmno";
    }
    void nameEditTakesSixteenGbkBytes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        CEditorFixture f;
        CDeviceEditorDialog editor(f.store, EditMode::Add, 0, nullptr);
        QLineEdit* name = Edit(editor, QStringLiteral("设备名称："));
        Type(name, typed);
        QCOMPARE(name->text(), kept);
    }

    // The text already present takes 8 of the 16 bytes, which leaves room for four of the six
    // inserted characters. The cut must hit the inserted text and not the two characters behind
    // the cursor.
    void pasteIntoFullNameCutsThePastedText()
    {
        CEditorFixture f;
        CDeviceEditorDialog editor(f.store, EditMode::Add, 0, nullptr);
        QLineEdit* name = Edit(editor, QStringLiteral("设备名称："));
        name->setText(QStringLiteral("前门后门"));
        // Position 2 lies in the middle of the name, so there is text on both sides that has to
        // survive.
        name->setCursorPosition(2);
        name->insert(QStringLiteral("一二三四五六"));
        QCOMPARE(name->text(), QStringLiteral("前门一二三四后门"));
    }

    // Number 7 is already taken on communicator 2, so accept() must warn and return without
    // closing the editor, adding a record or writing a row.
    void failingCheckKeepsTheEditorOpenWithItsInput()
    {
        CEditorFixture f;
        AddSavedDevice(f.store, 2, 7, EditableDevice());
        CDeviceEditorDialog editor(f.store, EditMode::Add, 2, nullptr);
        Fill(editor, 7, QStringLiteral("大门"));
        editor.accept();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("该设备编号已经被引用")});
        // Rejected is also the result a QDialog has before it is closed, so this shows that
        // accept() did not go through.
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(Edit(editor, QStringLiteral("设备名称："))->text(), QStringLiteral("大门"));
        QCOMPARE(f.store.Communicator(2).devices.size(), size_t(1));
        QCOMPARE(Rows(QStringLiteral("tb_Ter")), 1);
    }

    // The emoji has no GBK code. The name is refused on accept, before a device gets into the
    // store.
    void nameWithoutGbkCodeIsRefused()
    {
        CEditorFixture f;
        CDeviceEditorDialog editor(f.store, EditMode::Add, 0, nullptr);
        Fill(editor, 3, QStringLiteral("门😀"));
        editor.accept();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("设备名称含有主机不支持的字符，请重新输入")});
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(f.store.Communicator(0).devices.empty());
    }

    // Covers a complete add: position in the store, field values, initial state and database row.
    // Number 5 is free on communicator 2 although communicator 1 uses it, because numbers need to
    // be unique only within one communicator.
    void addStoresTheDeviceAndItsRow()
    {
        CEditorFixture f;
        AddSavedDevice(f.store, 2, 3, EditableDevice());
        AddSavedDevice(f.store, 2, 9, EditableDevice());
        AddSavedDevice(f.store, 1, 5, EditableDevice());
        CDeviceEditorDialog editor(f.store, EditMode::Add, 2, nullptr);
        // The apostrophe in the name would end an SQL string literal too early if it were not
        // escaped on saving. The check time is left blank on purpose.
        Fill(editor, 5, QStringLiteral("值班室'一"), QStringLiteral("64"), QStringLiteral(""));
        editor.accept();
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // Devices are kept in order of their number, so 5 goes between 3 and 9, at position 1.
        QCOMPARE(editor.InsertedPosition(), 1);
        const DeviceRecord* device = f.store.FindDevice(2, 5);
        QVERIFY(device);
        QCOMPARE(f.store.Communicator(2).devices[1].get(), device);
        QCOMPARE(device->TerName, QStringLiteral("值班室'一"));
        QCOMPARE(device->TerType, 3);
        QCOMPARE(device->OutputNum, 64);
        // A blank check time is stored as 0 and raises no warning.
        QCOMPARE(device->CheckTime, 0);
        QCOMPARE(device->TerPsw, QStringLiteral("4321"));
        QVERIFY(device->zones.empty());
        // With 64 outputs, index 63 is the last one. It must start without a cause.
        QCOMPARE(device->outputs[63].cause, qint32(CauseNone));
        // SQL writes an apostrophe inside a literal as two, so this condition matches the name
        // with a single one.
        QCOMPARE(Rows(QStringLiteral("tb_Ter"),
                      QStringLiteral("CommID=2 AND TerID=5 AND TerName='值班室''一' AND TerType=3 AND OutputNum=64 "
                                     "AND CheckTime=0 AND TerPsw='4321'")),
                 1);
        // The device with the same number on communicator 1 must keep its own name.
        QCOMPARE(f.store.FindDevice(1, 5)->TerName, QStringLiteral("dev"));
    }

    // In modify mode the number identifies the device, so it is shown but locked, while the other
    // fields are loaded from the record and written back to that same record.
    void modifyShowsTheDeviceAndRewritesItsRow()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 2, 12, EditableDevice());
        // Set on the record after the device was saved, so the 60 that the editor shows below
        // comes from the record passed in.
        device.CheckTime = 60;
        CDeviceEditorDialog editor(f.store, EditMode::Modify, 2, &device);
        QComboBox* number = Box(editor, QStringLiteral("设备编号："));
        QCOMPARE(number->currentIndex(), 12);
        QVERIFY(!number->isEnabled());
        QCOMPARE(Box(editor, QStringLiteral("设备类型："))->currentIndex(), 1);
        QCOMPARE(Edit(editor, QStringLiteral("设备名称："))->text(), QStringLiteral("dev"));
        QCOMPARE(Edit(editor, QStringLiteral("设备密码："))->text(), QStringLiteral("123"));
        QCOMPARE(Edit(editor, QStringLiteral("输出个数："))->text(), QStringLiteral("8"));
        QCOMPARE(Edit(editor, QStringLiteral("在线检测时间："))->text(), QStringLiteral("60"));
        Edit(editor, QStringLiteral("设备名称："))->setText(QStringLiteral("仓库"));
        Edit(editor, QStringLiteral("在线检测时间："))->setText(QStringLiteral("5000"));
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(device.TerName, QStringLiteral("仓库"));
        QCOMPARE(device.CheckTime, 5000);
        QCOMPARE(device.TerID, 12);
        // A total of one row shows that saving replaced the old row and did not add a second one
        // beside it.
        QCOMPARE(Rows(QStringLiteral("tb_Ter")), 1);
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("TerName='仓库' AND CheckTime=5000 AND TerID=12")), 1);
    }

    // The check time does not apply to communicator 1, so the editor hides the stored 77 behind an
    // empty, disabled field. Accepting without any edit still resets it to 0, in the record as
    // well as in the row.
    void modifyOnFirstTwoCommunicatorsStoresNoCheckTime()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 1, 4, EditableDevice());
        device.CheckTime = 77;
        CDeviceEditorDialog editor(f.store, EditMode::Modify, 1, &device);
        QLineEdit* checkTime = Edit(editor, QStringLiteral("在线检测时间："));
        QVERIFY(checkTime->text().isEmpty());
        QVERIFY(!checkTime->isEnabled());
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(device.CheckTime, 0);
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("CheckTime=0")), 1);
    }

    // The list follows the communicator box: each change of the box must replace all rows,
    // including a change to a communicator without devices.
    void listMirrorsTheChosenCommunicator()
    {
        CEditorFixture f;
        // Seeded as 9 and then 2, so the expected order 2, 9 shows sorting by number and not by
        // time of insertion.
        AddSavedDevice(f.store, 0, 9, EditableDevice(7, QStringLiteral("语音")));
        AddSavedDevice(f.store, 0, 2, EditableDevice(6, QStringLiteral("灯")));
        AddSavedDevice(f.store, 1, 4, EditableDevice(3, QStringLiteral("屏")));
        CDeviceListDialog dialog(f.store);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设备列表"));
        QComboBox* comm = Box(dialog, QStringLiteral("通讯机"));
        QCOMPARE(comm->count(), 3);
        QCOMPARE(comm->itemText(2), QStringLiteral("通讯机 3"));
        QCOMPARE(comm->currentIndex(), 0);
        auto* list = dialog.findChild<CKyListCtrl*>();
        QCOMPARE(list->columnCount(), 4);
        QCOMPARE(list->horizontalHeaderItem(3)->text(), QStringLiteral("输出"));
        QCOMPARE(Column(*list, 0), (QStringList{QStringLiteral("2"), QStringLiteral("9")}));
        QCOMPARE(Column(*list, 1), (QStringList{QStringLiteral("灯"), QStringLiteral("语音")}));
        QCOMPARE(Column(*list, 2), (QStringList{QStringLiteral("6:指示灯－64"), QStringLiteral("7:语音设备")}));
        QCOMPARE(Column(*list, 3), (QStringList{QStringLiteral("8"), QStringLiteral("8")}));
        comm->setCurrentIndex(1);
        QCOMPARE(Column(*list, 0), QStringList{QStringLiteral("4")});
        // Communicator 2 has no devices. The rows must go, but the four columns must stay.
        comm->setCurrentIndex(2);
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(list->columnCount(), 4);
    }

    // Communicator 1 holds devices 3 and 9. A new 1 therefore lands at position 0, a 5 at position
    // 1 and a 100 at position 2.
    void addFromTheListPlacesRowAndTreeNode_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("position");
        QTest::newRow("lowest number") << 1 << 0;
        QTest::newRow("between") << 5 << 1;
        QTest::newRow("highest") << 100 << 2;
    }
    void addFromTheListPlacesRowAndTreeNode()
    {
        QFETCH(int, number);
        QFETCH(int, position);
        CEditorFixture f;
        AddSavedDevice(f.store, 1, 3, EditableDevice());
        AddSavedDevice(f.store, 1, 9, EditableDevice());
        // Created before the add, so that it can record the insertion with its record and
        // position.
        CFakeDeviceTree tree(f.store);
        CDeviceListDialog dialog(f.store);
        Box(dialog, QStringLiteral("通讯机"))->setCurrentIndex(1);
        // The answer has to be waiting before the press, because the press opens the editor and
        // this code fills it in and closes it. The seen flag later proves that the editor really
        // came up.
        const auto watch = AnswerNextDialog<CDeviceEditorDialog>([number](CDeviceEditorDialog& editor) {
            Fill(editor, number, QStringLiteral("新设备"));
            editor.accept();
        });
        QVERIFY(Press(dialog, QStringLiteral("添加设备")));
        QVERIFY(watch->seen);
        auto* list = dialog.findChild<CKyListCtrl*>();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->ItemText(position, 0), QString::number(number));
        QCOMPARE(list->ItemText(position, 1), QStringLiteral("新设备"));
        // Qt keeps the selection and the current row apart, so both are checked for having moved
        // to the new device.
        QCOMPARE(list->SelectedItem(), position);
        QCOMPARE(list->currentRow(), position);
        DeviceRecord* added = f.store.FindDevice(1, number);
        // List row, store position and tree position must agree, and the tree must be given the
        // very record that the store owns.
        QCOMPARE(f.store.Communicator(1).devices[position].get(), added);
        QCOMPARE(tree.inserted.size(), size_t(1));
        QCOMPARE(tree.inserted[0].first, added);
        QCOMPARE(tree.inserted[0].second, position);
    }

    void cancelledAddChangesNothing()
    {
        CEditorFixture f;
        CFakeDeviceTree tree(f.store);
        CDeviceListDialog dialog(f.store);
        const auto watch = AnswerNextDialog<CDeviceEditorDialog>([](CDeviceEditorDialog& editor) {
            // The editor is filled in before it is rejected, to show that input has no effect
            // until it is accepted.
            Fill(editor, 4, QStringLiteral("x"));
            editor.reject();
        });
        QVERIFY(Press(dialog, QStringLiteral("添加设备")));
        QVERIFY(watch->seen);
        QCOMPARE(dialog.findChild<CKyListCtrl*>()->rowCount(), 0);
        QVERIFY(f.store.Communicator(0).devices.empty());
        QVERIFY(tree.inserted.empty());
        QCOMPARE(Rows(QStringLiteral("tb_Ter")), 0);
    }

    // A save the database refuses keeps the editor open; given up, it leaves list, tree and store as they were.
    void refusedSavesLeaveListTreeAndStore_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("add") << QStringLiteral("添加设备");
        QTest::newRow("modify") << QStringLiteral("修改设备");
    }
    void refusedSavesLeaveListTreeAndStore()
    {
        QFETCH(QString, command);
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 6, EditableDevice(1, QStringLiteral("仓库")));
        // The trigger makes SQLite abort every insert into tb_Ter from here on. It must come after
        // the device is seeded, as that save would fail too.
        QVERIFY(Sql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tb_Ter BEGIN SELECT RAISE(ABORT,'disk full'); END")));
        CFakeDeviceTree tree(f.store);
        CDeviceListDialog dialog(f.store);
        auto* list = dialog.findChild<CKyListCtrl*>();
        list->SelectItem(0);
        bool stayedOpen = false;
        const auto watch = AnswerNextDialog<CDeviceEditorDialog>([&stayedOpen](CDeviceEditorDialog& editor) {
            Fill(editor, 2, QStringLiteral("车库"));
            Edit(editor, QStringLiteral("设备名称："))->setText(QStringLiteral("车库"));
            editor.accept();
            // Recorded while the editor still exists. The reject that follows closes it, so that
            // the press can return.
            stayedOpen = editor.isVisible() && Edit(editor, QStringLiteral("设备名称："))->text() == QStringLiteral("车库");
            editor.reject();
        });
        QVERIFY(Press(dialog, command));
        QVERIFY(watch->seen);
        QVERIFY(stayedOpen);
        QCOMPARE(f.sink.warnings.size(), 1);
        // The same beginning is expected for both commands, since a modified device is also
        // written with an INSERT.
        QVERIFY(f.sink.warnings[0].startsWith(QStringLiteral("数据库操作失败INSERT INTO tb_Ter")));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->ItemText(0, 1), QStringLiteral("仓库"));
        QCOMPARE(int(f.store.Communicator(0).devices.size()), 1);
        QCOMPARE(device.TerName, QStringLiteral("仓库"));
        QVERIFY(tree.inserted.empty());
        QVERIFY(tree.renamed.empty());
        // The original row must survive the aborted save, also when the command was a modify.
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("TerName='仓库'")), 1);
    }

    // First presses the command without a selection, then changes type, name and output count in
    // the editor and follows them into the list row, the tree node and the table.
    void modifyFromTheListRewritesRowAndNode()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 6, EditableDevice());
        CFakeDeviceTree tree(f.store);
        CDeviceListDialog dialog(f.store);
        // Nothing is selected yet, so the command must stop at a warning. No answer for an editor
        // is registered at this point.
        QVERIFY(Press(dialog, QStringLiteral("修改设备")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请选择要修改的设备")});
        auto* list = dialog.findChild<CKyListCtrl*>();
        list->SelectItem(0);
        const auto watch = AnswerNextDialog<CDeviceEditorDialog>([](CDeviceEditorDialog& editor) {
            Box(editor, QStringLiteral("设备类型："))->setCurrentIndex(5);
            Edit(editor, QStringLiteral("设备名称："))->setText(QStringLiteral("车库"));
            Edit(editor, QStringLiteral("输出个数："))->setText(QStringLiteral("32"));
            editor.accept();
        });
        QVERIFY(Press(dialog, QStringLiteral("修改设备")));
        QVERIFY(watch->seen);
        QCOMPARE(list->ItemText(0, 1), QStringLiteral("车库"));
        QCOMPARE(list->ItemText(0, 2), QStringLiteral("5:继电器-32"));
        QCOMPARE(list->ItemText(0, 3), QStringLiteral("32"));
        QCOMPARE(tree.renamed.size(), size_t(1));
        // The address is that of the seeded device, so the modify changes the record in place and
        // pointers to it stay valid.
        QCOMPARE(tree.renamed[0].first, &device);
        QCOMPARE(tree.renamed[0].second, QStringLiteral("车库"));
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("TerName='车库' AND TerType=5 AND OutputNum=32")), 1);
    }

    // Runs one delete that succeeds and two that must leave everything as it was: one the user
    // declines, and one the database refuses halfway.
    void deleteFromTheList_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("confirmed") << "" << true;
        QTest::newRow("cancelled") << "cancel" << false;
        QTest::newRow("cascade refused") << "refuse" << false;
    }
    void deleteFromTheList()
    {
        QFETCH(QString, trouble);
        QFETCH(bool, deleted);
        CEditorFixture f;
        AddSavedDevice(f.store, 0, 1, EditableDevice());
        DeviceRecord& victim = AddSavedDevice(f.store, 0, 2, EditableDevice());
        // The zone gives the delete something to cascade to: its row in tb_Zone must go or stay
        // together with the device.
        AddSavedZone(f.store, victim, 1, {.name = QStringLiteral("zone")});
        AddSavedDevice(f.store, 1, 2, EditableDevice());
        // The sink confirms a question when no answer is queued, so only the cancelled case has to
        // queue one.
        if (trouble == u"cancel")
            f.sink.answers.push_back(false);
        // Blocks the zone rows and not the device row. The device must then stay as well, or its
        // zone would be left without an owner.
        if (trouble == u"refuse")
            QVERIFY(Sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tb_Zone BEGIN SELECT RAISE(ABORT,'locked'); END")));
        CFakeDeviceTree tree(f.store);
        CDeviceListDialog dialog(f.store);
        auto* list = dialog.findChild<CKyListCtrl*>();
        // Without a selection there is nothing to confirm, so no question may appear.
        QVERIFY(Press(dialog, QStringLiteral("删除设备")));
        QVERIFY(f.sink.questions.isEmpty());
        list->SelectItem(1);
        QVERIFY(Press(dialog, QStringLiteral("删除设备")));
        QCOMPARE(f.sink.questions.size(), 1);
        QCOMPARE(list->rowCount(), deleted ? 1 : 2);
        QCOMPARE(Column(*list, 0), deleted ? QStringList{QStringLiteral("1")}
                                           : (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // The tree may drop its node only after the delete has succeeded.
        QCOMPARE(tree.deleted.size(), size_t(deleted ? 1 : 0));
        QCOMPARE(f.store.FindDevice(0, 2) != nullptr, !deleted);
        QCOMPARE(Rows(QStringLiteral("tb_Ter"), QStringLiteral("CommID=0 AND TerID=2")), deleted ? 0 : 1);
        QCOMPARE(Rows(QStringLiteral("tb_Zone"), QStringLiteral("CommID=0 AND TerID=2")), deleted ? 0 : 1);
        // This device has the same number on another communicator, so a delete that matched by
        // number alone would take it too.
        QVERIFY(f.store.FindDevice(1, 2));
    }

    // The zone and linkage commands warn while no device is selected, and open their dialogs once
    // one is.
    void deviceCommandsNeedASelectedDevice()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        AddSavedZone(f.store, device, 3, {.name = QStringLiteral("zone")});
        CDeviceListDialog dialog(f.store);
        QVERIFY(Press(dialog, QStringLiteral("防区信息")));
        QVERIFY(Press(dialog, QStringLiteral("联动显示/蜂鸣器")));
        QCOMPARE(f.sink.warnings, QStringList(2, QStringLiteral("请选择一个设备")));
        // Press returns false for this button, whereas it returns true for the two commands above
        // even though they only warn.
        QVERIFY(!Press(dialog, QStringLiteral("备用")));
        dialog.findChild<CKyListCtrl*>()->SelectItem(0);
        // A row count cannot be -1, so the comparison below fails if the zone list never opens.
        int zoneRows = -1;
        auto watch = AnswerNextDialog<CZoneListDialog>([&zoneRows](CZoneListDialog& zones) {
            zoneRows = zones.findChild<CKyListCtrl*>()->rowCount();
            zones.reject();
        });
        QVERIFY(Press(dialog, QStringLiteral("防区信息")));
        QVERIFY(watch->seen);
        QCOMPARE(zoneRows, 1);
        // An answer serves one dialog, so the second command needs a new one. The variable is
        // reused and seen starts afresh.
        watch = AnswerNextDialog<CBuzzerLinkDialog>([](CBuzzerLinkDialog& buzzers) { buzzers.reject(); });
        QVERIFY(Press(dialog, QStringLiteral("联动显示/蜂鸣器")));
        QVERIFY(watch->seen);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDeviceDialogs)
#include "test_device_dialogs.moc"
