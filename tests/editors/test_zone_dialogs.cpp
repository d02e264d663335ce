/*
 * Exercises the zone editor and the zone list against a store and its database. Editor tests set
 * the fields and call accept directly, then look at the result code, the warnings collected by the
 * sink, the records in memory and the table rows. List tests press a command button and let a
 * prepared callback fill in and close the editor that opens, then read the list's cells. Memory,
 * table and list are compared separately, because a change has to reach all of them or, when it is
 * refused, none.
 */
#include "editors/zone_editor_dialog.h"
#include "editors/zone_link_list_dialog.h"
#include "editors/zone_list_dialog.h"
#include "widgets/ky_list_ctrl.h"

#include "dialog_driver.h"
#include "editor_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace StoreBuilder;

namespace {

// The box is found by its caption, so changing a caption in the dialog means changing it in these
// tests as well.
QComboBox* Box(const QWidget& dialog, const QString& caption)
{
    return Captioned<QComboBox>(dialog, caption);
}

QLineEdit* NameEdit(const QWidget& dialog)
{
    return Captioned<QLineEdit>(dialog, QStringLiteral("名称"));
}

void Fill(CZoneEditorDialog& editor, int zoneId, const QString& name)
{
    // The number box lists 1 to 8 at indexes 0 to 7, so zone 4 is index 3. A zoneId of 0 would
    // give -1, which is no choice at all.
    Box(editor, QStringLiteral("编号"))->setCurrentIndex(zoneId - 1);
    // Later checks rely on these two fixed choices: index 3 is stored as ZoneType 3 and shown as
    // 火警, index 2 is stored as Sound 2 and shown as 2:组合播放.
    Box(editor, QStringLiteral("类型"))->setCurrentIndex(3);
    Box(editor, QStringLiteral("语音"))->setCurrentIndex(2);
    NameEdit(editor)->setText(name);
}

QStringList Numbers(const CKyListCtrl& list)
{
    QStringList numbers;
    // Hidden rows are included, which makes no difference here as these tests never search.
    for (int row = 0; row < list.rowCount(); ++row)
        numbers << list.ItemText(row, 0);
    return numbers;
}

} // namespace

class TestZoneDialogs : public QObject
{
    Q_OBJECT

private slots:
    void editorOpensWithItsChoices()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        CZoneEditorDialog editor(f.store, EditMode::Add, &device, nullptr);
        QCOMPARE(editor.windowTitle(), QStringLiteral("防区信息"));
        QComboBox* number = Box(editor, QStringLiteral("编号"));
        QCOMPARE(number->count(), 8);
        QCOMPARE(number->itemText(7), QStringLiteral("8"));
        // A new zone starts without a number, and that is what makes the accept below refuse. The
        // sound, in contrast, starts on its first entry.
        QCOMPARE(number->currentIndex(), -1);
        QCOMPARE(Box(editor, QStringLiteral("类型"))->count(), 7);
        QCOMPARE(Box(editor, QStringLiteral("类型"))->currentIndex(), -1);
        QComboBox* sound = Box(editor, QStringLiteral("语音"));
        QCOMPARE(sound->count(), 5);
        QCOMPARE(sound->itemText(4), QStringLiteral("4组合循环播放"));
        QCOMPARE(sound->currentIndex(), 0);
        // A dialog that was never run already has the result Rejected, so the warning is the real
        // evidence that accept stopped at the missing number.
        editor.accept();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请选择一个防区编号")});
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }

    void eightChineseCharactersFitAndANinthDoesNot()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        CZoneEditorDialog editor(f.store, EditMode::Add, &device, nullptr);
        // The name stays empty here so that the typed text has the whole length of the field to
        // itself.
        Fill(editor, 1, QString());
        // Nine characters arrive in one commit. The field keeps the first eight and drops 中,
        // without refusing the whole text.
        Type(NameEdit(editor), QStringLiteral("东南西北前后左右中"));
        QCOMPARE(NameEdit(editor)->text(), QStringLiteral("东南西北前后左右"));
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(device.zones[0]->ZoneName, QStringLiteral("东南西北前后左右"));
    }

    void addStoresTheZoneAndItsRow()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 1, 7, EditableDevice());
        // This device has the same TerID 7 under another communicator and already owns a zone 4.
        // Adding zone 4 to the first device must still succeed, because a zone number is taken
        // only within its own device.
        DeviceRecord& namesake = AddSavedDevice(f.store, 2, 7, EditableDevice());
        AddSavedZone(f.store, namesake, 4, {.name = QStringLiteral("zone")});
        CZoneEditorDialog editor(f.store, EditMode::Add, &device, nullptr);
        // The apostrophe checks that a name reaches the table unchanged. In the condition below it
        // is doubled, as SQL requires inside a quoted text, so '仓库''门' matches 仓库'门.
        Fill(editor, 4, QStringLiteral("仓库'门"));
        editor.accept();
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // The device had no zones, so the new one lands at position 0.
        QCOMPARE(editor.InsertedPosition(), 0);
        const ZoneRecord& zone = *device.zones[0];
        QCOMPARE(zone.ZoneID, 4);
        QCOMPARE(zone.ZoneType, 3);
        QCOMPARE(zone.Sound, 2);
        QCOMPARE(zone.device, &device);
        QCOMPARE(int(zone.armed), 0);
        // CommID=1 in the condition leaves out the zone 4 of the other device, which is stored
        // under communicator 2.
        QCOMPARE(Rows(QStringLiteral("tb_Zone"),
                      QStringLiteral("CommID=1 AND TerID=7 AND ZoneID=4 AND ZoneType=3 AND Sound=2 AND ZoneName='仓库''门'")),
                 1);
    }

    void modifyKeepsNumberAndLinkages()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        ZoneRecord& zone = AddSavedZone(f.store, device, 6, {.name = QStringLiteral("旧")});
        // This linkage must outlive the change of its zone, both in memory and in tb_Link.
        AddSavedLink(f.store, zone, 1, &device, {.type = 1, .outputPos = 1, .resetTime = 30});
        CZoneEditorDialog editor(f.store, EditMode::Modify, &device, &zone);
        QComboBox* number = Box(editor, QStringLiteral("编号"));
        QCOMPARE(number->currentIndex(), 5);
        // The number cannot be changed while modifying. Rows in tb_Link carry the ZoneID, so a
        // zone that changed its number would no longer match them.
        QVERIFY(!number->isEnabled());
        QCOMPARE(NameEdit(editor)->text(), QStringLiteral("旧"));
        // The zone was saved without a type, which shows as the first entry.
        QCOMPARE(Box(editor, QStringLiteral("类型"))->currentIndex(), 0);
        NameEdit(editor)->setText(QStringLiteral("新"));
        Box(editor, QStringLiteral("类型"))->setCurrentIndex(6);
        Box(editor, QStringLiteral("语音"))->setCurrentIndex(4);
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(zone.ZoneID, 6);
        QCOMPARE(zone.ZoneName, QStringLiteral("新"));
        QCOMPARE(zone.Sound, 4);
        QCOMPARE(zone.linkages.size(), size_t(1));
        // Still one row in all: modifying rewrites the zone's row and does not add a second one.
        QCOMPARE(Rows(QStringLiteral("tb_Zone")), 1);
        QCOMPARE(Rows(QStringLiteral("tb_Zone"), QStringLiteral("ZoneID=6 AND ZoneName='新' AND ZoneType=6 AND Sound=4")), 1);
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("ZoneID=6")), 1);
    }

    void modifyWithoutZoneClosesAsCancelled()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        CZoneEditorDialog editor(f.store, EditMode::Modify, &device, nullptr);
        // The editor is shown so that its closing can be seen; isVisible would be false anyway for
        // a dialog never opened.
        editor.show();
        // The fields hold a complete, valid zone, so the missing zone record is the only thing
        // that can keep accept from storing it.
        Fill(editor, 2, QStringLiteral("门"));
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(!editor.isVisible());
        QVERIFY(device.zones.empty());
    }

    void listRowsFollowZoneNumbers_data()
    {
        // The device already has zones 2 and 5. Number 1 goes before both, 3 between them and 8
        // after them, which gives rows 0, 1 and 2.
        QTest::addColumn<int>("zoneId");
        QTest::addColumn<int>("row");
        QTest::newRow("number 1 becomes the first row") << 1 << 0;
        QTest::newRow("number 3 becomes the second row") << 3 << 1;
        QTest::newRow("number 8 becomes the last row") << 8 << 2;
    }
    void listRowsFollowZoneNumbers()
    {
        QFETCH(int, zoneId);
        QFETCH(int, row);
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        // Zone 5 is saved before zone 2, yet the list must show 2 first: rows follow the number
        // and not the order of saving.
        AddSavedZone(f.store, device, 5, {.name = QStringLiteral("五")});
        AddSavedZone(f.store, device, 2, {.name = QStringLiteral("二")});
        CZoneListDialog dialog(f.store, &device);
        // Communicators count from 0 in the store and from 1 in the title, so communicator 0 reads
        // as 通讯机1. The device number is shown as it is.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("防区列表 - 通讯机1 设备1 dev"));
        auto* list = dialog.findChild<CKyListCtrl*>();
        QCOMPARE(list->horizontalHeaderItem(3)->text(), QStringLiteral("声音"));
        QCOMPARE(Numbers(*list), (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
        QCOMPARE(list->ItemText(1, 1), QStringLiteral("五"));
        QCOMPARE(list->ItemText(1, 2), QStringLiteral("屏蔽"));
        QCOMPARE(list->ItemText(1, 3), QStringLiteral("0:禁止"));
        // The callback is set before the button is pressed, since the editor opens and closes
        // within that press.
        const auto watch = AnswerNextDialog<CZoneEditorDialog>([zoneId](CZoneEditorDialog& editor) {
            Fill(editor, zoneId, QStringLiteral("新"));
            editor.accept();
        });
        QVERIFY(Press(dialog, QStringLiteral("添加防区")));
        QVERIFY(watch->seen);
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->ItemText(row, 0), QString::number(zoneId));
        QCOMPARE(list->ItemText(row, 2), QStringLiteral("火警"));
        QCOMPARE(list->ItemText(row, 3), QStringLiteral("2:组合播放"));
        QCOMPARE(list->SelectedItem(), row);
        // Rows and the device's zones share one order, so a row index also finds the zone record.
        // An insertion that broke this order would make commands act on the wrong zone.
        QCOMPARE(device.zones[row]->ZoneID, zoneId);
    }

    void ninthZoneIsRefusedBeforeTheEditorOpens()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        for (int id = 1; id <= 8; ++id)
            AddSavedZone(f.store, device, id, {.name = QStringLiteral("zone")});
        CZoneListDialog dialog(f.store, &device);
        // No editor is expected. If one did open, this callback would close it and the test would
        // fail on the seen flag instead of waiting for input.
        const auto watch = AnswerNextDialog<CZoneEditorDialog>([](CZoneEditorDialog& editor) { editor.reject(); });
        QVERIFY(Press(dialog, QStringLiteral("添加防区")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("防区数量已经达到最大值，不能再添加")});
        // Pending events are run first, so that an editor opened with a delay would still be
        // noticed.
        QCoreApplication::processEvents();
        QVERIFY(!watch->seen);
    }

    void commandsNeedASelectedZone()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        ZoneRecord& zone = AddSavedZone(f.store, device, 1, {.name = QStringLiteral("zone")});
        AddSavedLink(f.store, zone, 1, &device, {.type = 1, .outputPos = 1, .resetTime = 30});
        CZoneListDialog dialog(f.store, &device);
        // Nothing is selected yet, so each of the three commands has to stop with the same
        // warning. Deleting must not even ask its question.
        for (const QString& command : {QStringLiteral("修改防区"), QStringLiteral("删除防区"), QStringLiteral("防区联动")})
            QVERIFY(Press(dialog, command));
        QCOMPARE(f.sink.warnings, QStringList(3, QStringLiteral("请选择一个防区")));
        QVERIFY(f.sink.questions.isEmpty());
        auto* list = dialog.findChild<CKyListCtrl*>();
        list->SelectItem(0);
        // No row count can be -1, so the final comparison also fails if the callback never ran.
        int linkRows = -1;
        const auto watch = AnswerNextDialog<CZoneLinkListDialog>([&linkRows](CZoneLinkListDialog& links) {
            linkRows = links.findChild<CKyListCtrl*>()->rowCount();
            links.reject();
        });
        QVERIFY(Press(dialog, QStringLiteral("防区联动")));
        QVERIFY(watch->seen);
        QCOMPARE(linkRows, 1);
    }

    void modifyFromTheListRewritesTheRow()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        AddSavedZone(f.store, device, 2, {.name = QStringLiteral("zone")});
        CZoneListDialog dialog(f.store, &device);
        auto* list = dialog.findChild<CKyListCtrl*>();
        list->SelectItem(0);
        const auto watch = AnswerNextDialog<CZoneEditorDialog>([](CZoneEditorDialog& editor) {
            // The number is left alone, as the editor does not allow changing it for an existing
            // zone.
            NameEdit(editor)->setText(QStringLiteral("后门"));
            Box(editor, QStringLiteral("类型"))->setCurrentIndex(1);
            Box(editor, QStringLiteral("语音"))->setCurrentIndex(3);
            editor.accept();
        });
        QVERIFY(Press(dialog, QStringLiteral("修改防区")));
        QVERIFY(watch->seen);
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("2"));
        QCOMPARE(list->ItemText(0, 1), QStringLiteral("后门"));
        QCOMPARE(list->ItemText(0, 2), QStringLiteral("立即"));
        QCOMPARE(list->ItemText(0, 3), QStringLiteral("3:循环播放"));
    }

    void deleteFromTheList_data()
    {
        // The text picks what gets in the way: nothing, the user's no, or the database. In the
        // last two cases the list, the records and the tables must stay as they were.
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
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        DeviceRecord& target = AddSavedDevice(f.store, 1, 1, EditableDevice());
        ZoneRecord& first = AddSavedZone(f.store, device, 1, {.name = QStringLiteral("zone")});
        ZoneRecord& second = AddSavedZone(f.store, device, 2, {.name = QStringLiteral("zone")});
        // Both zones drive the same output of the same target, so the two linkages differ only in
        // the zone that owns them.
        AddSavedLink(f.store, first, 1, &target, {.type = 1, .outputPos = 5, .resetTime = 30});
        AddSavedLink(f.store, second, 1, &target, {.type = 1, .outputPos = 5, .resetTime = 30});
        // The queued answer is taken by the delete question. The other cases queue none, which
        // counts as yes.
        if (trouble == u"cancel")
            f.sink.answers.push_back(false);
        // The trigger aborts any delete in tb_Link. The user has agreed by then, so the failure
        // comes in the middle of the work, and the zone's own row must survive along with its
        // linkages.
        if (trouble == u"refuse")
            QVERIFY(Sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tb_Link BEGIN SELECT RAISE(ABORT,'locked'); END")));
        CZoneListDialog dialog(f.store, &device);
        auto* list = dialog.findChild<CKyListCtrl*>();
        list->SelectItem(0);
        QVERIFY(Press(dialog, QStringLiteral("删除防区")));
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("删除该防区将同时删除该防区下的所有联动信息，确定要删除吗？")});
        QCOMPARE(Numbers(*list), deleted ? QStringList{QStringLiteral("2")}
                                         : (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(device.zones.size(), size_t(deleted ? 1 : 2));
        QCOMPARE(Rows(QStringLiteral("tb_Zone")), deleted ? 1 : 2);
        QCOMPARE(Rows(QStringLiteral("tb_Link")), deleted ? 1 : 2);
        // Zone 2 keeps its linkage in every case. Deleting by target or output instead of by zone
        // would remove this row too.
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("ZoneID=2 AND LinkTerID=1 AND OutputPos=5")), 1);
    }
};

QTEST_MAIN(TestZoneDialogs)
#include "test_zone_dialogs.moc"
