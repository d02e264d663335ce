#include "settings/ic_card_dialog.h"
#include "settings/ipv4_address.h"
#include "settings/ipv4_edit.h"
#include "settings/keyboard_dialog.h"
#include "settings/network_dialog.h"
#include "settings/phone_dialog.h"
#include "settings/voice_file.h"
#include "store/gbk_text.h"

#include "settings_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using DialogMaker = std::function<std::unique_ptr<QDialog>(CConfigImage&)>;
Q_DECLARE_METATYPE(DialogMaker)

namespace {

template <class Dialog>
DialogMaker Maker()
{
    return [](CConfigImage& image) { return std::make_unique<Dialog>(image); };
}

QList<int> Ticked(const CKeyboardDialog& dialog)
{
    QList<int> ticked;
    for (int d = 0; d < KeyboardDevices; ++d) {
        if (dialog.DeviceBox(d)->isChecked())
            ticked << d;
    }
    return ticked;
}

} // namespace

class TestSettingsDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Every page asks before it saves: Cancel leaves the table and the image as they were, OK saves.
    void saveAsksFirst_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("confirm");
        for (const bool confirm : {false, true}) {
            const char* answer = confirm ? "OK" : "Cancel";
            QTest::addRow("keyboard, %s", answer) << Maker<CKeyboardDialog>() << QStringLiteral("保存该键盘信息")
                                                  << QStringLiteral("tb_KeyBoard") << confirm;
            QTest::addRow("telephone, %s", answer) << Maker<CPhoneDialog>() << QStringLiteral("保存当前信息")
                                                   << QStringLiteral("tb_Phone") << confirm;
            QTest::addRow("system, %s", answer) << Maker<CNetworkDialog>() << QStringLiteral("保存当前信息")
                                                << QStringLiteral("tb_NetWork") << confirm;
            QTest::addRow("ic card, %s", answer) << Maker<CIcCardDialog>() << QStringLiteral("保存当前配置")
                                                 << QStringLiteral("tb_IcCard") << confirm;
        }
    }
    void saveAsksFirst()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(bool, confirm);
        CSettingsFolder f;
        const QByteArray imageBefore = f.ImageBytes(0, CConfigImage::ImageSize);
        const std::unique_ptr<QDialog> dialog = make(f.image);
        if (auto* keyboard = qobject_cast<CKeyboardDialog*>(dialog.get())) {
            keyboard->KeyboardList()->setCurrentIndex(1);
            keyboard->ProgrammingPasswordEdit()->setText(QStringLiteral("123456"));
            for (int i = 0; i < OperationPasswordCount; ++i)
                keyboard->OperationPasswordEdit(i)->setText(QStringLiteral("1111"));
        }
        f.sink.answers.push_back(confirm);
        QPushButton* save = nullptr;
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == button)
                save = candidate;
        QVERIFY(save);

        save->click();

        QCOMPARE(f.sink.questions, QStringList{QStringLiteral("确定要保存吗？")});
        QCOMPARE(f.sink.warnings, confirm ? QStringList{QStringLiteral("保存成功")} : QStringList());
        QCOMPARE(CSettingsFolder::Rows(table).size(), confirm ? 1 : 0);
        QCOMPARE(f.ImageBytes(0, CConfigImage::ImageSize) != imageBefore, confirm);
    }

    void everyInputIsNamedByItsCaption_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("title");
        QTest::newRow("keyboard") << Maker<CKeyboardDialog>() << QStringLiteral("键盘设置");
        QTest::newRow("telephone") << Maker<CPhoneDialog>() << QStringLiteral("电话配置");
        QTest::newRow("system") << Maker<CNetworkDialog>() << QStringLiteral("系统相关配置");
        QTest::newRow("ic card") << Maker<CIcCardDialog>() << QStringLiteral("IC卡/录音");
    }
    void everyInputIsNamedByItsCaption()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, title);
        CSettingsFolder f;
        const std::unique_ptr<QDialog> dialog = make(f.image);
        QCOMPARE(dialog->windowTitle(), title);
        QStringList buddies;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->buddy())
                buddies << label->buddy()->objectName();
        }
        int inputs = 0;
        for (QWidget* input : dialog->findChildren<QWidget*>()) {
            const bool captioned = qobject_cast<QComboBox*>(input) || qobject_cast<CIpv4Edit*>(input) ||
                                   (qobject_cast<QLineEdit*>(input) && !qobject_cast<CIpv4Edit*>(input->parentWidget()) &&
                                    !qobject_cast<QComboBox*>(input->parentWidget()));
            if (!captioned)
                continue;
            ++inputs;
            QVERIFY2(!input->accessibleName().isEmpty(), input->metaObject()->className());
            if (auto* address = qobject_cast<CIpv4Edit*>(input)) {
                for (int n = 0; n < 4; ++n)
                    QVERIFY(address->Field(n)->accessibleName().startsWith(address->accessibleName() + u' '));
            }
            QVERIFY(input->focusPolicy() & Qt::TabFocus || input->focusProxy());
        }
        QVERIFY(inputs > 0);
        for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
            QVERIFY(!box->text().isEmpty() || !box->accessibleName().isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
    }

    void digitEditsTakeDigitsOnlyAndCutLongPastes()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image);
        QLineEdit* password = dialog.ProgrammingPasswordEdit();
        QTest::keyClicks(password, QStringLiteral("1a2-3 4"));
        QCOMPARE(password->text(), QStringLiteral("1234"));
        password->clear();
        password->insert(QStringLiteral("123456789"));
        QCOMPARE(password->text(), QStringLiteral("123456"));
        QLineEdit* time = dialog.AlarmTimeEdit();
        time->insert(QStringLiteral("12x"));
        QVERIFY(time->text().isEmpty());
        QCOMPARE(time->maxLength(), 3);
    }

    void keyboardDialogOpensWithNothingChosen()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image);
        QCOMPARE(dialog.KeyboardList()->count(), 15);
        QCOMPARE(dialog.KeyboardList()->itemText(0), QStringLiteral("主键盘"));
        QCOMPARE(dialog.KeyboardList()->itemText(14), QStringLiteral("从键盘14"));
        QCOMPARE(dialog.CommunicatorList()->itemText(2), QStringLiteral("通讯机3"));
        QCOMPARE(dialog.DeviceCountList()->itemText(127), QStringLiteral("128"));
        QCOMPARE(dialog.KeyboardList()->currentIndex(), -1);
        QCOMPARE(dialog.CommunicatorList()->currentIndex(), -1);
        QCOMPARE(dialog.DeviceCountList()->currentIndex(), -1);
        QVERIFY(dialog.AlarmTimeEdit()->text().isEmpty());
        QCOMPARE(dialog.DeviceBox(127)->text(), QStringLiteral("设备127"));

        dialog.SaveButton()->click();
        QVERIFY(f.sink.questions.isEmpty());

        dialog.KeyboardList()->setCurrentIndex(3);
        QVERIFY(dialog.ProgrammingPasswordEdit()->text().isEmpty());
        QCOMPARE(dialog.AlarmTimeEdit()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.QuitTimeEdit()->text(), QStringLiteral("0"));
        QVERIFY(!dialog.FollowArmBox()->isChecked());
        QCOMPARE(dialog.CommunicatorList()->currentIndex(), 0);
        QVERIFY(Ticked(dialog).isEmpty());
    }

    void deviceBoxesStandTenToARow()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto at = [&dialog](int d) { return dialog.DeviceBox(d)->mapTo(&dialog, QPoint(0, 0)); };
        for (int d = 0; d < KeyboardDevices; ++d) {
            QCOMPARE(at(d).y(), at(d / 10 * 10).y());
            QCOMPARE(at(d).x(), at(d % 10).x());
        }
        QVERIFY(at(9).x() > at(8).x());
        QVERIFY(at(10).y() > at(9).y());
        QVERIFY(at(127).y() > at(119).y());
    }

    void choosingADeviceCountTicksTheFirstDevices()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image);
        dialog.DeviceBox(50)->setChecked(true);
        dialog.DeviceCountList()->setCurrentIndex(9);
        QCOMPARE(Ticked(dialog), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }

    void devicesReachTheRecordOnlyWhenSavedWithTheirCommunicator()
    {
        CSettingsFolder f;
        CKeyboardDialog dialog(f.image);
        dialog.KeyboardList()->setCurrentIndex(2);
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (edit->maxLength() == 6)
                edit->setText(QStringLiteral("1234"));
        }
        dialog.CommunicatorList()->setCurrentIndex(1);
        for (int d : {0, 5, 17})
            dialog.DeviceBox(d)->setChecked(true);
        dialog.SaveButton()->click();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("保存成功")});
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).at(0).value(QStringLiteral("SynSelTer2")).toString(),
                 QStringLiteral("0.5.17."));
        QCOMPARE(f.Element(QStringLiteral("ZDSB-KEYPAD"), 2, 128 + 17), Bytes({1}));

        dialog.DeviceBox(99)->setChecked(true);
        dialog.CommunicatorList()->setCurrentIndex(0);
        QVERIFY(Ticked(dialog).isEmpty());
        dialog.CommunicatorList()->setCurrentIndex(1);
        QCOMPARE(Ticked(dialog), (QList<int>{0, 5, 17}));
        QCOMPARE(dialog.DeviceCountList()->currentIndex(), -1);

        CKeyboardDialog reopened(f.image);
        reopened.KeyboardList()->setCurrentIndex(2);
        QCOMPARE(reopened.ProgrammingPasswordEdit()->text(), QStringLiteral("1234"));
        reopened.CommunicatorList()->setCurrentIndex(1);
        QCOMPARE(Ticked(reopened), (QList<int>{0, 5, 17}));
    }

    void phoneDialogShowsTheRowAndAnOutOfRangeChoiceAsNoItem()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_Phone(SelAlarm,SelLay,Ringing,Reset,NotesPhone3) "
                                             "VALUES(7,4,5,1,'138')")});
        CPhoneDialog dialog(f.image);
        QCOMPARE(dialog.AlarmCentersList()->currentIndex(), -1);
        QCOMPARE(dialog.ArmCentersList()->currentText(), QStringLiteral("4:上报到中心1，中心2备用"));
        QCOMPARE(dialog.RingCountEdit()->text(), QStringLiteral("5"));
        QVERIFY(dialog.RestoreReportBox()->isChecked());
        QVERIFY(!dialog.SmsRestoreReportBox()->isChecked());
        QCOMPARE(dialog.SmsNumberEdit(2)->text(), QStringLiteral("138"));
        QCOMPARE(dialog.CenterNumberEdit(0)->maxLength(), 16);
        dialog.SaveButton()->click();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("保存成功")});
        QCOMPARE(f.Element(QStringLiteral("TEL-ALARM-ATTR"), 0), Bytes({0xFF}));
        QCOMPARE(f.Element(QStringLiteral("TEL-ARM-ATTR"), 0), Bytes({4}));
    }

    void phoneDialogOpensOnAnEmptyTableWithTheFirstItems()
    {
        CSettingsFolder f;
        CPhoneDialog dialog(f.image);
        QCOMPARE(dialog.AlarmCentersList()->currentText(), QStringLiteral("0:禁止"));
        QCOMPARE(dialog.ArmCentersList()->currentIndex(), 0);
        QVERIFY(dialog.CenterIdEdit()->text().isEmpty());
    }

    void systemDialogKeepsItsDisarmBoxesDisabledAndTheirValues()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_NetWork(OpPsw3,MasterIP,SubMask,Protocol2,Rs232,sPort1) "
                                             "VALUES(1,167772161,-256,3,9,8080)")});
        CNetworkDialog dialog(f.image);
        QVERIFY(!dialog.DisarmGroup()->isEnabled());
        QVERIFY(!dialog.DisarmBox(2)->isEnabled());
        QVERIFY(dialog.DisarmBox(2)->isChecked());
        QCOMPARE(dialog.MasterIpEdit()->Field(0)->text(), QStringLiteral("10"));
        QCOMPARE(dialog.MasterIpEdit()->Address(), 167772161);
        QCOMPARE(dialog.SubMaskEdit()->Address(), -256);
        QVERIFY(dialog.MasterIpEdit()->property("kalvoKeepFont").toBool());
        QCOMPARE(dialog.Center(1).protocol->currentText(), QStringLiteral("Larkspur"));
        QCOMPARE(dialog.Center(0).sourcePort->text(), QStringLiteral("8080"));
        QCOMPARE(dialog.Rs232List()->currentIndex(), -1);
        dialog.Rs232List()->setCurrentIndex(5);
        dialog.CenterAddressEdit(0)->setText(QStringLiteral("300"));
        dialog.SaveButton()->click();
        const QVariantMap row = CSettingsFolder::Rows(QStringLiteral("tb_NetWork")).at(0);
        QCOMPARE(row.value(QStringLiteral("OpPsw3")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("Rs232")).toInt(), 5);
        QCOMPARE(row.value(QStringLiteral("CenterAddr1")).toInt(), 300);
        QCOMPARE(f.Element(QStringLiteral("RS232-SPEC"), 0), Bytes({5}));
        QCOMPARE(f.Element(QStringLiteral("COMM-ADDR"), 0), Bytes({44}));
        QCOMPARE(f.Element(QStringLiteral("IP-MASK"), 0), Bytes({255, 255, 255, 0}));
    }

    void systemDialogOpensOnAnEmptyTableBlank()
    {
        CSettingsFolder f;
        CNetworkDialog dialog(f.image);
        QVERIFY(dialog.MasterIpEdit()->IsBlank());
        QCOMPARE(dialog.MasterIpEdit()->Address(), 0);
        QCOMPARE(dialog.Center(5).protocol->currentText(), QStringLiteral("禁止"));
        QCOMPARE(dialog.Rs232List()->currentIndex(), 0);
        QVERIFY(dialog.AdminPasswordEdit()->text().isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
    }

    void adminPasswordKeepsToTheSixBytesThePanelHolds()
    {
        CSettingsFolder f;
        CNetworkDialog dialog(f.image);
        dialog.AdminPasswordEdit()->insert(QStringLiteral("密码密码"));
        QCOMPARE(dialog.AdminPasswordEdit()->text(), QStringLiteral("密码密"));
        dialog.SaveButton()->click();
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_NetWork")).at(0).value(QStringLiteral("AdminPsw")).toString(),
                 QStringLiteral("密码密"));
        QCOMPARE(f.Element(QStringLiteral("P-PWS"), 0), Gbk::Encode(QStringLiteral("密码密")));
    }

    void addressInputHandsOverTheSignedForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("address");
        QTest::newRow("10.0.0.1") << QStringLiteral("10.0.0.1") << 167772161;
        QTest::newRow("mask") << QStringLiteral("255.255.255.0") << -256;
        QTest::newRow("three digits move on") << QStringLiteral("192168001010") << -1062731510;
        QTest::newRow("full stop after three digits") << QStringLiteral("192.168.1.10") << -1062731510;
        QTest::newRow("parts above 255 are refused") << QStringLiteral("300.1.2.3") << Ipv4::FromParts({30, 1, 2, 3});
    }
    void addressInputHandsOverTheSignedForm()
    {
        QFETCH(QString, typed);
        QFETCH(int, address);
        CIpv4Edit edit;
        edit.show();
        QApplication::setActiveWindow(&edit);
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.Field(0)->setFocus();
        for (const QChar c : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCOMPARE(edit.Address(), address);
        edit.Clear();
        QVERIFY(edit.IsBlank());
        edit.SetAddress(address);
        QCOMPARE(edit.Address(), address);
    }

    void icCardDialogLoadsTheGroupsAndRefusesABadOne()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_IcCard(Start1,End1,Start7,End7) VALUES(10,20,1,1)")});
        CIcCardDialog dialog(f.image);
        QCOMPARE(dialog.SecondsList()->currentText(), QStringLiteral("3"));
        QCOMPARE(dialog.StartEdit(0)->text(), QStringLiteral("10"));
        QCOMPARE(dialog.EndEdit(6)->text(), QStringLiteral("1"));
        QCOMPARE(dialog.StartEdit(14)->text(), QStringLiteral("0"));
        QCOMPARE(dialog.StartEdit(0)->maxLength(), 4);
        dialog.StartEdit(2)->setText(QStringLiteral("100"));
        dialog.EndEdit(2)->setText(QStringLiteral("50"));
        dialog.SaveButton()->click();
        QCOMPARE(f.sink.warnings,
                 QStringList{QStringLiteral("卡号范围为[1-2000]，且起始编号不能大于终止编号，请重新输入")});
        dialog.EndEdit(2)->setText(QStringLiteral("2000"));
        f.sink.Clear();
        dialog.SaveButton()->click();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("保存成功")});
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 6), Bytes({0, 1, 0, 1}));
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 2), Bytes({0x00, 0x64, 0x07, 0xD0}));
    }

    void listeningRightAfterOpeningDoesNothing()
    {
        CSettingsFolder f;
        QFile voice(VoiceFilePath());
        QVERIFY(voice.open(QIODevice::WriteOnly));
        voice.write(WavFileBytes(WavAudio{8000, 8, 1, QByteArray(800, char(0x80))}));
        voice.close();
        CIcCardDialog dialog(f.image);
        dialog.ListenButton()->click();
        QVERIFY(!dialog.IsPlaying());
        QCOMPARE(dialog.ListenButton()->text(), QStringLiteral("试 听"));
        QVERIFY(dialog.RecordButton()->isEnabled());
    }

    void recordingNeedsAChosenTime()
    {
        CSettingsFolder f;
        CIcCardDialog dialog(f.image);
        dialog.SecondsList()->setCurrentIndex(-1);
        dialog.RecordButton()->click();
        QCOMPARE(f.sink.warnings, QStringList{QStringLiteral("请先选择录音时间")});
        QVERIFY(!dialog.IsRecording());
        QCOMPARE(dialog.RecordButton()->text(), QStringLiteral("录 音"));
    }
};

QTEST_MAIN(TestSettingsDialogs)
#include "test_settings_dialogs.moc"
