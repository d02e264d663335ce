/*
 * Tests the two editors that link a source device to display devices: the buzzer editor keeps a
 * beep time and a show flag with each link, the display editor only the target. The tests seed the
 * same devices through CDisplaySetup, open an editor on the source device, choose a communicator
 * and then a device, and press the buttons. Results are compared in the dialog's list, in the link
 * vectors of the source record and in the tables tb_LinkFeng and tb_LinkShow. Links that a test
 * appends straight to the record are not saved, which explains row counts of 0 beside a filled
 * list.
 */
#include "editors/buzzer_link_dialog.h"
#include "editors/display_link_dialog.h"
#include "widgets/ky_list_ctrl.h"

#include "dialog_driver.h"
#include "editor_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace StoreBuilder;

namespace {

QComboBox* Box(const QWidget& dialog, const QString& caption)
{
    return Captioned<QComboBox>(dialog, caption);
}

// Reads the entries in box order, so a comparison also catches devices that are missing, surplus
// or out of order.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList Lines(const QListWidget& list)
{
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines << list.item(row)->text();
    return lines;
}

// A source device and, on communicator 1, display devices (type 3) among others.
struct CDisplaySetup
{
    // Members are initialised in the order of their declaration, so the devices are saved in that
    // order too. The store holds each device through a pointer, which keeps these references valid
    // while further devices are added.
    explicit CDisplaySetup(CConfigStore& store)
        : source(AddSavedDevice(store, 0, 1, EditableDevice(1, QStringLiteral("源")))),
          first(AddSavedDevice(store, 1, 2, EditableDevice(3, QStringLiteral("屏甲")))),
          second(AddSavedDevice(store, 1, 6, EditableDevice(3, QStringLiteral("屏乙")))),
          third(AddSavedDevice(store, 1, 9, EditableDevice(3, QStringLiteral("屏丙"))))
    {
        // These two are not of type 3. They are here so that a device box that forgets to filter
        // shows them.
        AddSavedDevice(store, 1, 4, EditableDevice(2, QStringLiteral("主机")));
        AddSavedDevice(store, 2, 3, EditableDevice(1, QStringLiteral("模块")));
    }

    // The references point into the store, so a setup must not outlive the fixture it was built
    // on.
    DeviceRecord& source;
    DeviceRecord& first;
    DeviceRecord& second;
    DeviceRecord& third;
};

// The communicator has to be set first, because changing it refills the device box. If the label
// is not found, findText gives -1 and no device is chosen.
void ChooseDisplay(QDialog& dialog, int comm, const QString& label)
{
    Box(dialog, QStringLiteral("通讯机"))->setCurrentIndex(comm);
    QComboBox* device = Box(dialog, QStringLiteral("设备"));
    device->setCurrentIndex(device->findText(label));
}

// Adds a link through the dialog, as a user would. The overload that takes a source record instead
// bypasses the dialog and the database.
void AddBuzzer(CBuzzerLinkDialog& dialog, const QString& label, const QString& beepTime, bool canShow)
{
    ChooseDisplay(dialog, 1, label);
    Captioned<QLineEdit>(dialog, QStringLiteral("蜂鸣器响时间"))->setText(beepTime);
    dialog.findChild<QCheckBox*>()->setChecked(canShow);
    // A failing QVERIFY returns only from this helper. The calling test is marked as failed but
    // carries on.
    QVERIFY(Press(dialog, QStringLiteral("添加")));
}

} // namespace

class TestDeviceLinkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void deviceBoxOffersDisplayDevicesOnly_data()
    {
        QTest::addColumn<bool>("buzzer");
        QTest::newRow("buzzer editor") << true;
        QTest::newRow("display editor") << false;
    }
    void deviceBoxOffersDisplayDevicesOnly()
    {
        QFETCH(bool, buzzer);
        CEditorFixture f;
        CDisplaySetup setup(f.store);
        // Both editors are held as a QDialog, so one set of checks can show that they fill their
        // boxes alike.
        std::unique_ptr<QDialog> dialog;
        if (buzzer)
            dialog = std::make_unique<CBuzzerLinkDialog>(f.store, &setup.source);
        else
            dialog = std::make_unique<CDisplayLinkDialog>(f.store, &setup.source);
        QComboBox* comm = Box(*dialog, QStringLiteral("通讯机"));
        QComboBox* device = Box(*dialog, QStringLiteral("设备"));
        QCOMPARE(comm->count(), 3);
        QCOMPARE(comm->currentIndex(), -1);
        QCOMPARE(device->count(), 0);
        comm->setCurrentIndex(1);
        // Device 4 is on the same communicator but has type 2, so it is left out.
        QCOMPARE(Items(device), (QStringList{QStringLiteral("2:屏甲"), QStringLiteral("6:屏乙"), QStringLiteral("9:屏丙")}));
        QCOMPARE(device->currentIndex(), -1);
        // Communicator 2 has only a type 1 device, so the entries of communicator 1 must disappear
        // and none take their place.
        comm->setCurrentIndex(2);
        QCOMPARE(device->count(), 0);
    }

    void buzzerEditorOpensWithTheSourcesLinkages()
    {
        CEditorFixture f;
        CDisplaySetup setup(f.store);
        // Device 9 is linked before device 2, and the list must keep that order: links are not
        // sorted by number.
        AddBuzzer(setup.source, &setup.third, 15, 1);
        AddBuzzer(setup.source, &setup.first, 3, 0);
        CBuzzerLinkDialog dialog(f.store, &setup.source);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("联动 显示/蜂鸣器 - 通讯机1 设备1 源"));
        auto* list = dialog.findChild<CKyListCtrl*>();
        QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("被联动设备"));
        QCOMPARE(list->rowCount(), 2);
        // Communicators are counted from 0 in the code and from 1 on screen, so index 1 reads as 2
        // here. Device numbers are shown unchanged.
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("通讯机2 9:屏丙"));
        QCOMPARE(list->ItemText(0, 1), QStringLiteral("15"));
        QCOMPARE(list->ItemText(0, 2), QStringLiteral("是"));
        QCOMPARE(list->ItemText(1, 2), QStringLiteral("否"));
        auto* beepTime = Captioned<QLineEdit>(dialog, QStringLiteral("蜂鸣器响时间"));
        // Opening the editor must not load an existing link into the input fields; they belong to
        // the next link to be added.
        QVERIFY(beepTime->text().isEmpty());
        QCOMPARE(beepTime->maxLength(), 5);
        QVERIFY(!dialog.findChild<QCheckBox*>()->isChecked());
    }

    // Only the leading number counts. In 12x reading stops at the letter and gives 12, a leading
    // blank and plus sign are accepted and give 7, and text without a number gives 0 without a
    // warning.
    void beepTimeIsTheNumberAtTheStart_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("canShow");
        QTest::newRow("digits then a letter") << "12x" << 12 << true;
        QTest::newRow("letters only, not shown") << "ab" << 0 << false;
        QTest::newRow("blanks and a sign") << " +7" << 7 << true;
    }
    void beepTimeIsTheNumberAtTheStart()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(bool, canShow);
        CEditorFixture f;
        CDisplaySetup setup(f.store);
        CBuzzerLinkDialog dialog(f.store, &setup.source);
        AddBuzzer(dialog, QStringLiteral("6:屏乙"), typed, canShow);
        QVERIFY(f.sink.warnings.isEmpty());
        QCOMPARE(setup.source.buzzerLinks.size(), size_t(1));
        QCOMPARE(setup.source.buzzerLinks[0]->target, &setup.second);
        QCOMPARE(setup.source.buzzerLinks[0]->ResetTime, stored);
        QCOMPARE(setup.source.buzzerLinks[0]->CanShow, canShow ? 1 : 0);
        auto* list = dialog.findChild<CKyListCtrl*>();
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("通讯机2 6:屏乙"));
        QCOMPARE(list->ItemText(0, 1), QString::number(stored));
        QCOMPARE(list->ItemText(0, 2), canShow ? QStringLiteral("是") : QStringLiteral("否"));
        // The table keeps the communicator index counted from 0, so FCommID is 1 where the list
        // shows 2.
        QCOMPARE(Rows(QStringLiteral("tb_LinkFeng"),
                      QStringLiteral("CommID=0 AND TerID=1 AND FCommID=1 AND FTerID=6 AND ResetTime=%1 AND CanShow=%2")
                          .arg(stored)
                          .arg(canShow ? 1 : 0)),
                 1);
    }

    void ninthBuzzerLinkageIsRefused()
    {
        CEditorFixture f;
        CDisplaySetup setup(f.store);
        // Numbers 10 to 17 make eight links, which is the maximum. They are appended to the record
        // only.
        for (int ter = 10; ter < 18; ++ter)
            AddBuzzer(setup.source, &AddSavedDevice(f.store, 2, ter, EditableDevice(3)), 1, 0);
        CBuzzerLinkDialog dialog(f.store, &setup.source);
        AddBuzzer(dialog, QStringLiteral("2:屏甲"), QStringLiteral("5"), false);
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("该设备的蜂鸣器联动已经达到最大值")});
        QCOMPARE(dialog.findChild<CKyListCtrl*>()->rowCount(), 8);
        // The eight seeded links were never saved and the ninth was refused, so the table must be
        // empty.
        QCOMPARE(Rows(QStringLiteral("tb_LinkFeng")), 0);
    }

    // Deletes from the middle, where list rows and link positions would drift apart if only one of
    // them closed the gap.
    void deletingTheSecondOfThreeMovesTheThirdUp()
    {
        CEditorFixture f;
        CDisplaySetup setup(f.store);
        CBuzzerLinkDialog dialog(f.store, &setup.source);
        AddBuzzer(dialog, QStringLiteral("2:屏甲"), QStringLiteral("1"), false);
        AddBuzzer(dialog, QStringLiteral("6:屏乙"), QStringLiteral("2"), true);
        AddBuzzer(dialog, QStringLiteral("9:屏丙"), QStringLiteral("3"), false);
        auto* list = dialog.findChild<CKyListCtrl*>();
        QVERIFY(Press(dialog, QStringLiteral("删除")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请选择一个联动")});
        list->SelectItem(1);
        // Answers are used up in order: the first delete is declined and changes nothing, the
        // second is confirmed.
        f.sink.answers = {false, true};
        QVERIFY(Press(dialog, QStringLiteral("删除")));
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(setup.source.buzzerLinks.size(), size_t(3));
        // The row is not selected again, so the selection must have survived the declined delete.
        QVERIFY(Press(dialog, QStringLiteral("删除")));
        QCOMPARE(f.sink.questions, QStringList(2, QStringLiteral("确定要删除吗？")));
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->ItemText(1, 0), QStringLiteral("通讯机2 9:屏丙"));
        QCOMPARE(setup.source.buzzerLinks.size(), size_t(2));
        QCOMPARE(setup.source.buzzerLinks[1]->target, &setup.third);
        QCOMPARE(Rows(QStringLiteral("tb_LinkFeng")), 2);
        // The total of two could also come from deleting the wrong link; this makes sure that it
        // was the one to device 6.
        QCOMPARE(Rows(QStringLiteral("tb_LinkFeng"), QStringLiteral("FTerID=6")), 0);
    }

    void displayEditorAddsAndDeletes()
    {
        CEditorFixture f;
        CDisplaySetup setup(f.store);
        // In memory only, so tb_LinkShow will hold just the link that the dialog adds.
        CConfigStore::AppendDisplayLink(setup.source, DisplayLinkRecord{&setup.third});
        CDisplayLinkDialog dialog(f.store, &setup.source);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设备联动显示 - 通讯机1 设备1 源"));
        auto* list = dialog.findChild<QListWidget*>();
        QCOMPARE(Lines(*list), QStringList{QStringLiteral("通讯机2 9:屏丙")});
        // With no device chosen the press does nothing and stays silent. The two lines expected
        // after the next add show that no empty link got in.
        QVERIFY(Press(dialog, QStringLiteral("添加")));
        QVERIFY(f.sink.warnings.isEmpty());
        ChooseDisplay(dialog, 1, QStringLiteral("2:屏甲"));
        QVERIFY(Press(dialog, QStringLiteral("添加")));
        QCOMPARE(Lines(*list), (QStringList{QStringLiteral("通讯机2 9:屏丙"), QStringLiteral("通讯机2 2:屏甲")}));
        QCOMPARE(setup.source.displayLinks.back().target, &setup.first);
        QCOMPARE(Rows(QStringLiteral("tb_LinkShow"), QStringLiteral("CommID=0 AND TerID=1 AND ShowCommID=1 AND ShowTerID=2")), 1);
        // The choice from the first add is still in the boxes, so this tries the same target again
        // and must be refused as a duplicate.
        QVERIFY(Press(dialog, QStringLiteral("添加")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("该设备已经添加过")});
        // Drops the duplicate warning, so that the next comparison sees only what the delete
        // button raises.
        f.sink.Clear();
        QVERIFY(Press(dialog, QStringLiteral("删除")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请选择一个设备")});
        // Row 1 is the link just added. Deleting it leaves the seeded link in the list and no row
        // in the table.
        list->setCurrentRow(1);
        QVERIFY(Press(dialog, QStringLiteral("删除")));
        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("确定要删除吗？")});
        QCOMPARE(Lines(*list), QStringList{QStringLiteral("通讯机2 9:屏丙")});
        QCOMPARE(setup.source.displayLinks.size(), size_t(1));
        QCOMPARE(Rows(QStringLiteral("tb_LinkShow")), 0);
    }

    // The limit of eight applies to display links as well, with a warning of its own. Devices 10
    // to 17 fill it, and the target of the ninth is new, so the refusal cannot come from the
    // duplicate check.
    void ninthDisplayLinkageIsRefused()
    {
        CEditorFixture f;
        CDisplaySetup setup(f.store);
        for (int ter = 10; ter < 18; ++ter)
            CConfigStore::AppendDisplayLink(setup.source,
                                            DisplayLinkRecord{&AddSavedDevice(f.store, 2, ter, EditableDevice(3))});
        CDisplayLinkDialog dialog(f.store, &setup.source);
        ChooseDisplay(dialog, 1, QStringLiteral("2:屏甲"));
        QVERIFY(Press(dialog, QStringLiteral("添加")));
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("联动显示已经达到最大值")});
        QCOMPARE(dialog.findChild<QListWidget*>()->count(), 8);
    }
};

// Provides main() for this test program, which is separate from the one for the device dialogs.
// The .moc include has to follow the class definition.
QTEST_MAIN(TestDeviceLinkDialogs)
#include "test_device_link_dialogs.moc"
