/*
 * Drives the linkage editor and a zone's linkage list as a user would, finding fields by their
 * captions and buttons by their text. The tests compare what the widgets show with the linkages in
 * the store and the rows in tb_Link. Warnings and questions are recorded by the fixture's sink,
 * and answers to questions are queued there beforehand. Tests that open the editor from the list
 * first register a function that fills in and closes it, because the editor opens while the button
 * press is still running.
 */
#include "editors/link_editor_dialog.h"
#include "editors/zone_link_list_dialog.h"
#include "widgets/ky_list_ctrl.h"

#include "dialog_driver.h"
#include "editor_fixture.h"

#include <QComboBox>
#include <QLineEdit>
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

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The communicator and device are positions in their boxes, while linkId is the linkage number
// counted from 1. The communicator must be set first: choosing it refills the device box and
// clears the choice there.
void Fill(CLinkEditorDialog& editor, int comm, int device, int linkId, const QString& outputPos,
          const QString& resetTime)
{
    Box(editor, QStringLiteral("通讯机号"))->setCurrentIndex(comm);
    Box(editor, QStringLiteral("联动设备"))->setCurrentIndex(device);
    // Numbers 1 to 8 sit at positions 0 to 7, so number 3 is chosen with position 2.
    Box(editor, QStringLiteral("联动编号"))->setCurrentIndex(linkId - 1);
    Box(editor, QStringLiteral("联动类型"))->setCurrentIndex(2);
    Edit(editor, QStringLiteral("输出点"))->setText(outputPos);
    Edit(editor, QStringLiteral("恢复时间"))->setText(resetTime);
}

// A zone of device 1 on communicator 0, with devices of every kind on communicator 1 to link to.
struct CLinkSetup
{
    // The source device must exist before its zone, so the field order below matters. Device 20 is
    // added before device 8 on purpose: a list in number order then differs from one in the order
    // of adding. The fields refer to records in the store, which has to outlive this object.
    explicit CLinkSetup(CConfigStore& store)
        : source(AddSavedDevice(store, 0, 1, EditableDevice(1, QStringLiteral("源")))),
          zone(AddSavedZone(store, source, 2, {.name = QStringLiteral("zone")})),
          relay(AddSavedDevice(store, 1, 20, EditableDevice(4, QStringLiteral("继电器")))),
          panel(AddSavedDevice(store, 1, 8, EditableDevice(3, QStringLiteral("屏"))))
    {
    }

    DeviceRecord& source;
    ZoneRecord& zone;
    DeviceRecord& relay;
    DeviceRecord& panel;
};

} // namespace

class TestLinkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void editorOffersEveryDeviceOfTheChosenCommunicator()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        CLinkEditorDialog editor(f.store, EditMode::Add, &setup.zone, nullptr);
        QCOMPARE(editor.windowTitle(), QStringLiteral("联动信息"));
        QComboBox* comm = Box(editor, QStringLiteral("通讯机号"));
        QComboBox* device = Box(editor, QStringLiteral("联动设备"));
        QCOMPARE(Items(comm), (QStringList{QStringLiteral("通讯机 1"), QStringLiteral("通讯机 2"), QStringLiteral("通讯机 3")}));
        // A new linkage starts with no communicator chosen, and the device box stays empty until
        // there is one.
        QCOMPARE(comm->currentIndex(), -1);
        QCOMPARE(device->count(), 0);
        // One entry for each linkage a zone can hold; the list dialog refuses a ninth.
        QCOMPARE(Box(editor, QStringLiteral("联动编号"))->count(), 8);
        QCOMPARE(Box(editor, QStringLiteral("联动类型"))->itemText(2), QStringLiteral("2:报警合,布防断开"));
        QCOMPARE(Edit(editor, QStringLiteral("输出点"))->maxLength(), 2);
        QCOMPARE(Edit(editor, QStringLiteral("恢复时间"))->maxLength(), 5);
        comm->setCurrentIndex(1);
        // Devices come in order of number, although 20 was added first, and none is preselected.
        QCOMPARE(Items(device), (QStringList{QStringLiteral("8:屏"), QStringLiteral("20:继电器")}));
        QCOMPARE(device->currentIndex(), -1);
        // Chooses a device before switching communicator, to show that the old position is not
        // carried over into the new list.
        device->setCurrentIndex(1);
        comm->setCurrentIndex(0);
        // The zone's own device is offered too, so a linkage may point back to the device it
        // belongs to.
        QCOMPARE(Items(device), QStringList{QStringLiteral("1:源")});
        QCOMPARE(device->currentIndex(), -1);
    }

    // Choosing a communicator refills the device box. This guards against that refresh resetting
    // the other fields as well.
    void choosingACommunicatorKeepsWhatWasTyped()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        CLinkEditorDialog editor(f.store, EditMode::Add, &setup.zone, nullptr);
        Type(Edit(editor, QStringLiteral("输出点")), QStringLiteral("12"));
        Type(Edit(editor, QStringLiteral("恢复时间")), QStringLiteral("30"));
        Box(editor, QStringLiteral("通讯机号"))->setCurrentIndex(1);
        QCOMPARE(Edit(editor, QStringLiteral("输出点"))->text(), QStringLiteral("12"));
        QCOMPARE(Edit(editor, QStringLiteral("恢复时间"))->text(), QStringLiteral("30"));
    }

    void addStoresTheLinkageWithEmptyResetTimeAsZero()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        CLinkEditorDialog editor(f.store, EditMode::Add, &setup.zone, nullptr);
        // Communicator position 1 and device position 1 lead to device 20, since device 8 comes
        // first there. The reset time is left empty and must be stored as 0.
        Fill(editor, 1, 1, 3, QStringLiteral("64"), QString());
        editor.accept();
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // The zone had no linkage before, so the new one is at position 0.
        QCOMPARE(editor.InsertedPosition(), 0);
        const LinkRecord& link = *setup.zone.linkages[0];
        QCOMPARE(link.LinkID, 3);
        QCOMPARE(link.target, &setup.relay);
        QCOMPARE(link.OutputPos, 64);
        QCOMPARE(link.LinkType, 2);
        QCOMPARE(link.ResetTime, 0);
        QCOMPARE(link.zone, &setup.zone);
        // The first columns name the zone that owns the linkage and the Link columns name its
        // target. The two are on different communicators, so mixing them up would find no row.
        QCOMPARE(Rows(QStringLiteral("tb_Link"),
                      QStringLiteral("CommID=0 AND TerID=1 AND ZoneID=2 AND LinkID=3 AND LinkCommID=1 AND LinkTerID=20 "
                                     "AND LinkType=2 AND OutputPos=64 AND ResetTime=0")),
                 1);
    }

    void failingCheckKeepsTheEditorOpen()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        CLinkEditorDialog editor(f.store, EditMode::Add, &setup.zone, nullptr);
        // 65 is one above the upper limit and still fits the two characters the field accepts, so
        // the range check has to catch it.
        Fill(editor, 1, 0, 1, QStringLiteral("65"), QStringLiteral("5"));
        editor.accept();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("输出点的范围为：[1-64]，请重新输入")});
        // Rejected is also the starting value of a dialog's result, so this shows that the editor
        // was not accepted. The entered text stays, ready to be corrected.
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(Edit(editor, QStringLiteral("输出点"))->text(), QStringLiteral("65"));
        QVERIFY(setup.zone.linkages.empty());
        QCOMPARE(Rows(QStringLiteral("tb_Link")), 0);
    }

    void linkageToAnotherCommunicatorIsShownAndKept()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        LinkRecord& link = AddSavedLink(f.store, setup.zone, 4, &setup.relay,
                                        {.type = 1, .outputPos = 17, .resetTime = 30});
        CLinkEditorDialog editor(f.store, EditMode::Modify, &setup.zone, &link);
        // The box follows the target's communicator, index 1, and not the zone's own, which is 0.
        QCOMPARE(Box(editor, QStringLiteral("通讯机号"))->currentIndex(), 1);
        QCOMPARE(Box(editor, QStringLiteral("联动设备"))->currentText(), QStringLiteral("20:继电器"));
        QComboBox* number = Box(editor, QStringLiteral("联动编号"));
        QCOMPARE(number->currentIndex(), 3);
        // The number identifies the linkage within its zone, so it is shown but cannot be changed
        // while modifying.
        QVERIFY(!number->isEnabled());
        QCOMPARE(Box(editor, QStringLiteral("联动类型"))->currentIndex(), 1);
        QCOMPARE(Edit(editor, QStringLiteral("输出点"))->text(), QStringLiteral("17"));
        QCOMPARE(Edit(editor, QStringLiteral("恢复时间"))->text(), QStringLiteral("30"));
        // Confirms without touching a field. The linkage must keep its target on the other
        // communicator, and its row must be rewritten and not added a second time.
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(link.target, &setup.relay);
        QCOMPARE(link.LinkID, 4);
        QCOMPARE(Rows(QStringLiteral("tb_Link")), 1);
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("LinkID=4 AND LinkCommID=1 AND LinkTerID=20 AND OutputPos=17")), 1);
    }

    void linkageWithoutTargetShowsNoChoice()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        LinkRecord& link = AddLink(setup.zone, 2, nullptr);
        CLinkEditorDialog editor(f.store, EditMode::Modify, &setup.zone, &link);
        QCOMPARE(Box(editor, QStringLiteral("通讯机号"))->currentIndex(), -1);
        QCOMPARE(Box(editor, QStringLiteral("联动设备"))->currentIndex(), -1);
        // Both the communicator and the device are missing, but the checks stop at the first
        // failure and give one warning.
        editor.accept();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请选择一个通讯机")});
    }

    void listShowsTargetsOrNothing()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        // Number 5 is added before number 1, yet the list must show 1 in row 0 and 5 in row 1.
        AddSavedLink(f.store, setup.zone, 5, &setup.panel, {.type = 1, .outputPos = 9, .resetTime = 30});
        AddLink(setup.zone, 1, nullptr);
        CZoneLinkListDialog dialog(f.store, &setup.zone);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("防区联动 - 通讯机1 设备1 源 防区2 zone"));
        auto* list = dialog.findChild<CKyListCtrl*>();
        QCOMPARE(list->columnCount(), 5);
        QCOMPARE(list->horizontalHeaderItem(4)->text(), QStringLiteral("恢复时间"));
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("1"));
        // A linkage without a target leaves its cell empty, and the row is still listed.
        QCOMPARE(list->ItemText(0, 1), QString());
        QCOMPARE(list->ItemText(1, 0), QStringLiteral("5"));
        // The communicator is shown counting from 1, so index 1 reads 通讯机2.
        QCOMPARE(list->ItemText(1, 1), QStringLiteral("通讯机2 8:屏"));
        QCOMPARE(list->ItemText(1, 2), QStringLiteral("1:报警合"));
        QCOMPARE(list->ItemText(1, 3), QStringLiteral("9"));
        QCOMPARE(list->ItemText(1, 4), QStringLiteral("30"));
    }

    void addFromTheListPlacesTheRow()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        AddSavedLink(f.store, setup.zone, 2, &setup.panel, {.type = 1, .outputPos = 1, .resetTime = 30});
        AddSavedLink(f.store, setup.zone, 6, &setup.panel, {.type = 1, .outputPos = 1, .resetTime = 30});
        CZoneLinkListDialog dialog(f.store, &setup.zone);
        // Must be registered before the button is pressed. The press returns after the editor has
        // closed, so registering later would be too late to answer it.
        const auto watch = AnswerNextDialog<CLinkEditorDialog>([](CLinkEditorDialog& editor) {
            // Number 4 belongs between the existing 2 and 6, so the new row is expected at
            // position 1. Communicator 0 has one device, the source itself.
            Fill(editor, 0, 0, 4, QStringLiteral("3"), QStringLiteral("5000"));
            editor.accept();
        });
        QVERIFY(Press(dialog, QStringLiteral("添加")));
        QVERIFY(watch->seen);
        auto* list = dialog.findChild<CKyListCtrl*>();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->ItemText(1, 0), QStringLiteral("4"));
        QCOMPARE(list->ItemText(1, 1), QStringLiteral("通讯机1 1:源"));
        QCOMPARE(list->ItemText(1, 4), QStringLiteral("5000"));
        // The new row is selected, so a following command applies to it.
        QCOMPARE(list->SelectedItem(), 1);
        // The store keeps the same order as the list, with the new linkage in the middle.
        QCOMPARE(setup.zone.linkages[1]->target, &setup.source);
    }

    void ninthLinkageIsRefusedBeforeTheEditorOpens()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        // Takes all eight numbers, so no free one is left for the editor to offer.
        for (int id = 1; id <= 8; ++id)
            AddSavedLink(f.store, setup.zone, id, &setup.relay, {.type = 1, .outputPos = 1, .resetTime = 30});
        CZoneLinkListDialog dialog(f.store, &setup.zone);
        // Expected not to run. If the editor did open, this would close it so that the test could
        // end.
        const auto watch = AnswerNextDialog<CLinkEditorDialog>([](CLinkEditorDialog& editor) { editor.reject(); });
        QVERIFY(Press(dialog, QStringLiteral("添加")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("联动数量已经达到最大值，不能再添加")});
        // Gives pending events a turn first, so that an unseen editor means it did not open and
        // not that it was yet to be noticed.
        QCoreApplication::processEvents();
        QVERIFY(!watch->seen);
    }

    void modifyFromTheListRewritesTheRow()
    {
        CEditorFixture f;
        CLinkSetup setup(f.store);
        AddSavedLink(f.store, setup.zone, 3, &setup.panel, {.type = 1, .outputPos = 1, .resetTime = 30});
        CZoneLinkListDialog dialog(f.store, &setup.zone);
        // With no row selected the command gives a warning and opens no editor, so no answer has
        // been registered yet.
        QVERIFY(Press(dialog, QStringLiteral("修改")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请选择一个联动")});
        auto* list = dialog.findChild<CKyListCtrl*>();
        list->SelectItem(0);
        const auto watch = AnswerNextDialog<CLinkEditorDialog>([](CLinkEditorDialog& editor) {
            // The communicator box already stands on the current target's communicator. Position 1
            // there is device 20, so the linkage moves from device 8 to device 20.
            Box(editor, QStringLiteral("联动设备"))->setCurrentIndex(1);
            Box(editor, QStringLiteral("联动类型"))->setCurrentIndex(7);
            Edit(editor, QStringLiteral("输出点"))->setText(QStringLiteral("40"));
            Edit(editor, QStringLiteral("恢复时间"))->setText(QStringLiteral("0"));
            editor.accept();
        });
        QVERIFY(Press(dialog, QStringLiteral("修改")));
        QVERIFY(watch->seen);
        // The open list must show the new values in the same row, without being reopened.
        QCOMPARE(list->ItemText(0, 1), QStringLiteral("通讯机2 20:继电器"));
        QCOMPARE(list->ItemText(0, 2), QStringLiteral("7:触发取反"));
        QCOMPARE(list->ItemText(0, 3), QStringLiteral("40"));
        QCOMPARE(list->ItemText(0, 4), QStringLiteral("0"));
        // The row keeps linkage number 3 and takes the new target, type and output.
        QCOMPARE(Rows(QStringLiteral("tb_Link"), QStringLiteral("LinkID=3 AND LinkTerID=20 AND LinkType=7 AND OutputPos=40")), 1);
    }

    void deleteFromTheList_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void deleteFromTheList()
    {
        QFETCH(bool, confirm);
        CEditorFixture f;
        CLinkSetup setup(f.store);
        AddSavedLink(f.store, setup.zone, 1, &setup.panel, {.type = 1, .outputPos = 1, .resetTime = 30});
        AddSavedLink(f.store, setup.zone, 2, &setup.panel, {.type = 1, .outputPos = 1, .resetTime = 30});
        // Queues the answer to the one question expected. The first press below has no row
        // selected and asks nothing, so the answer is still there for the second.
        f.sink.answers.push_back(confirm);
        CZoneLinkListDialog dialog(f.store, &setup.zone);
        QVERIFY(Press(dialog, QStringLiteral("删除")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请选择一个联动")});
        auto* list = dialog.findChild<CKyListCtrl*>();
        list->SelectItem(0);
        QVERIFY(Press(dialog, QStringLiteral("删除")));
        // Exactly one question was asked, which confirms that the press without a selection
        // stopped at its warning.
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("确定要删除吗？")});
        QCOMPARE(list->rowCount(), confirm ? 1 : 2);
        // When confirmed, number 1 is gone and number 2 has moved up to row 0; when cancelled,
        // number 1 is still there.
        QCOMPARE(list->ItemText(0, 0), confirm ? QStringLiteral("2") : QStringLiteral("1"));
        // The list, the store and the table must agree on the count for both answers.
        QCOMPARE(setup.zone.linkages.size(), size_t(confirm ? 1 : 2));
        QCOMPARE(Rows(QStringLiteral("tb_Link")), confirm ? 1 : 2);
    }
};

QTEST_MAIN(TestLinkDialogs)
#include "test_link_dialogs.moc"
