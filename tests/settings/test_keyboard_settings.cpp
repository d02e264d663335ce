/*
 * Tests the settings of fifteen keyboards, which live in records in memory, in one row per
 * keyboard in tb_KeyBoard and in regions of the image. Load fills the records from the rows. Save
 * checks the passwords, copies the form into one record, replaces that keyboard's row and writes
 * all records to the image; without a Load before it, the other keyboards are written with reset
 * values. A failure of the database or of the image does not stop the other from being written,
 * but the result is then no success.
 */
#include "settings/keyboard_settings.h"

#include "settings_fixture.h"

namespace {

using DeviceList = QList<int>;

// Does no range check of its own: the numbers must lie in 0 to KeyboardDevices - 1. A repeated
// number sets the same flag again.
DeviceFlags Flags(const DeviceList& devices)
{
    DeviceFlags flags{};
    for (int d : devices)
        flags[d] = true;
    return flags;
}

// The reverse of Flags, in ascending order and without repeats, so expected lists have to be
// written in ascending order too.
DeviceList Devices(const DeviceFlags& flags)
{
    DeviceList devices;
    for (int d = 0; d < KeyboardDevices; ++d) {
        if (flags[d])
            devices << d;
    }
    return devices;
}

// All passwords are filled because a save refuses an empty one. Operation password i is the digit
// i + 1 three times, so index 0 holds 111 and index 7 holds 888, which lets a check tell which
// password landed where.
KeyboardForm FilledForm()
{
    KeyboardForm form;
    form.programmingPassword = QStringLiteral("123456");
    for (int i = 0; i < OperationPasswordCount; ++i)
        form.operationPasswords[i] = QStringLiteral("%1").arg(i + 1).repeated(3);
    form.alarmTime = QStringLiteral("300");
    form.enterTime = QStringLiteral("20");
    form.quitTime = QStringLiteral("45");
    form.followArm = true;
    return form;
}

// A raw INSERT with fixed times 7, 8 and 9, so a test can tell a loaded row from the form's 300,
// 20 and 45. Columns not named, such as SynSelTer2, stay NULL. The password and the list are
// pasted into quotes, so they must not contain a single quote.
QString KeyboardRow(int k, const QString& password, const QString& list1)
{
    return QStringLiteral("INSERT INTO tb_KeyBoard(KeyBoardID,AlarmTime,EnterTime,QuitTime,FollowArm,FollowOp,"
                          "AlowPsw1,PgPsw,OpPsw1,SynSelTer1) VALUES(%1,7,8,9,1,0,1,'%2','111','%3')")
        .arg(k)
        .arg(password, list1);
}

} // namespace

class TestKeyboardSettings : public QObject
{
    Q_OBJECT

private slots:
    // Each number is followed by a full stop, the last one included; no devices give an empty
    // text.
    void deviceListText_data()
    {
        QTest::addColumn<DeviceList>("devices");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << DeviceList{} << QString();
        QTest::newRow("0, 5 and 17") << DeviceList{0, 5, 17} << QStringLiteral("0.5.17.");
        QTest::newRow("last device") << DeviceList{127} << QStringLiteral("127.");
    }
    void deviceListText()
    {
        QFETCH(DeviceList, devices);
        QFETCH(QString, text);
        QCOMPARE(DeviceListText(Flags(devices)), text);
        // Reading the text back has to give the same devices, so writer and reader are held to one
        // format.
        QCOMPARE(Devices(ReadDeviceList(text)), devices);
    }

    // With all 128 devices the text has 10 numbers of two characters with their stop, 90 of three
    // and 28 of four: 20 + 270 + 112 = 402.
    void allDevicesMakeTheLongestText()
    {
        DeviceFlags all;
        all.fill(true);
        QCOMPARE(DeviceListText(all).size(), 402);
    }

    // An entry counts once a full stop ends it, so "5.6" gives 5 alone and the single blank of a
    // reset record gives nothing. Numbers outside 0 to 127 are dropped, blanks before a number are
    // ignored, and an entry that is no number reads as 0, which is why "3.200.x.7." yields device
    // 0 as well as 3 and 7.
    void readDeviceList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DeviceList>("devices");
        QTest::newRow("out of range and letters") << QStringLiteral("3.200.x.7.") << DeviceList{0, 3, 7};
        QTest::newRow("reset value") << QStringLiteral(" ") << DeviceList{};
        QTest::newRow("empty") << QString() << DeviceList{};
        QTest::newRow("text after last stop") << QStringLiteral("5.6") << DeviceList{5};
        QTest::newRow("negative and 128") << QStringLiteral("-1.127.128.") << DeviceList{127};
        QTest::newRow("leading blanks") << QStringLiteral("  9. 12.") << DeviceList{9, 12};
    }
    void readDeviceList()
    {
        QFETCH(QString, text);
        QFETCH(DeviceList, devices);
        QCOMPARE(Devices(ReadDeviceList(text)), devices);
    }

    // A list that was never filled is one blank, not an empty text. The difference matters on
    // saving: a blank is written to its column, an empty text is left out.
    void resetRecordsHoldTheirIndexAndABlankList()
    {
        const CKeyboardSettings settings;
        for (int k = 0; k < KeyboardCount; ++k) {
            QCOMPARE(settings.Record(k).keyboardIndex, k);
            QCOMPARE(settings.Record(k).deviceLists[2], QStringLiteral(" "));
            QVERIFY(Devices(settings.Record(k).deviceFlags[0]).isEmpty());
        }
        QCOMPARE(settings.FormOf(3).alarmTime, QStringLiteral("0"));
        QVERIFY(settings.FormOf(3).programmingPassword.isEmpty());
    }

    // Valid keyboard numbers run from 0 to 14, so the rows for 15 and -1 are skipped. Keyboard 2
    // has two rows, and the password 222222 of the later one replaces the earlier.
    void loadSkipsRowsOutsideTheKeyboardsAndLaterRowsWin()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({KeyboardRow(15, QStringLiteral("151515"), QStringLiteral("1.")),
                              KeyboardRow(-1, QStringLiteral("999999"), QStringLiteral("2.")),
                              KeyboardRow(2, QStringLiteral("first"), QStringLiteral("4.")),
                              KeyboardRow(2, QStringLiteral("222222"), QStringLiteral("3.200.x.7."))});
        CKeyboardSettings settings;
        QVERIFY(settings.Load());
        const KeyboardRecord& r = settings.Record(2);
        QCOMPARE(r.programmingPassword, QStringLiteral("222222"));
        QCOMPARE(r.alarmTime, 7);
        QCOMPARE(r.enterTime, 8);
        QCOMPARE(r.quitTime, 9);
        QCOMPARE(r.followArm, 1);
        QCOMPARE(r.allowDisarm[0].allowed, 1);
        QCOMPARE(r.operationPasswords[0].password, QStringLiteral("111"));
        QCOMPARE(Devices(r.deviceFlags[0]), (DeviceList{0, 3, 7}));
        // The column is NULL in this row, and loading turns the blank of the reset record into an
        // empty text.
        QVERIFY(r.deviceLists[1].isEmpty());
        // The neighbours and both ends of the range are still at reset, so the skipped rows did
        // not land in another record.
        for (int k : {0, 1, 14})
            QVERIFY(settings.Record(k).programmingPassword.isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
    }

    // The password with a quote shows that values are bound and not pasted into the statement: it
    // reaches both the value list and the row unchanged.
    void saveStatementsBindEveryValue()
    {
        CSettingsFolder f;
        CKeyboardSettings settings;
        KeyboardForm form = FilledForm();
        form.programmingPassword = QStringLiteral("1'2");
        // The save comes first because SaveStatements builds from the record, which Save has
        // filled from the form. Communicator 1 means the second list, SynSelTer2.
        QVERIFY(settings.Save(3, form, 1, Flags({0, 5, 17}), f.image));
        const QList<SqlStatement> statements = settings.SaveStatements(3);
        QCOMPARE(statements.size(), 5);
        QCOMPARE(statements[0], (SqlStatement{QStringLiteral("DELETE FROM tb_KeyBoard WHERE KeyBoardID=?"), {3}}));
        QCOMPARE(statements[1].text,
                 QStringLiteral("INSERT INTO tb_KeyBoard(KeyBoardID,AlarmTime,EnterTime,QuitTime,FollowArm,FollowOp,"
                                "AlowPsw1,AlowPsw2,AlowPsw3,AlowPsw4,AlowPsw5,AlowPsw6,AlowPsw7,AlowPsw8,PgPsw,"
                                "OpPsw1,OpPsw2,OpPsw3,OpPsw4,OpPsw5,OpPsw6,OpPsw7,OpPsw8) "
                                "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        // Six leading values, eight permissions, the programming password and eight operation
        // passwords make 23. The programming password therefore sits at index 6 + 8 = 14.
        QCOMPARE(statements[1].values.size(), 23);
        QCOMPARE(statements[1].values.mid(0, 6), (QVariantList{3, 300, 20, 45, 1, 0}));
        QCOMPARE(statements[1].values[14], QVariant(QStringLiteral("1'2")));
        // The first list was not chosen in this save and keeps the blank of the reset record.
        QCOMPARE(statements[2],
                 (SqlStatement{QStringLiteral("UPDATE tb_KeyBoard SET SynSelTer1=? WHERE KeyBoardID=?"),
                               {QStringLiteral(" "), 3}}));
        QCOMPARE(statements[3],
                 (SqlStatement{QStringLiteral("UPDATE tb_KeyBoard SET SynSelTer2=? WHERE KeyBoardID=?"),
                               {QStringLiteral("0.5.17."), 3}}));
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).at(0).value(QStringLiteral("PgPsw")),
                 QVariant(QStringLiteral("1'2")));
    }

    // With no device ticked the list of communicator 0 is an empty text and gets no UPDATE,
    // leaving a DELETE, an INSERT and two UPDATEs. As the row was inserted anew, SynSelTer1 is
    // NULL, while the lists not chosen store their blank.
    void anEmptyDeviceListIsLeftOutOfTheUpdates()
    {
        CSettingsFolder f;
        CKeyboardSettings settings;
        QVERIFY(settings.Save(0, FilledForm(), 0, DeviceFlags{}, f.image));
        const QList<SqlStatement> statements = settings.SaveStatements(0);
        QCOMPARE(statements.size(), 4);
        QVERIFY(!statements[2].text.contains(QStringLiteral("SynSelTer1")));
        const QVariantMap row = CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).at(0);
        QVERIFY(row.value(QStringLiteral("SynSelTer1")).isNull());
        QCOMPARE(row.value(QStringLiteral("SynSelTer2")), QVariant(QStringLiteral(" ")));
    }

    // Follows one save through to the row and the image. The cleared alarm time has to arrive as 0
    // in both.
    void saveWritesTheRowAndTheDevicesOfTheChosenCommunicator()
    {
        CSettingsFolder f;
        CKeyboardSettings settings;
        KeyboardForm form = FilledForm();
        form.alarmTime.clear();
        const CResult saved = settings.Save(4, form, 1, Flags({0, 5, 17}), f.image);
        QVERIFY(saved);
        QCOMPARE(saved.Messages(), (QList<UserMessage>{{UserMessage::Kind::Information, QStringLiteral("保存成功")}}));
        QVERIFY(f.sink.questions.isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());

        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("KeyBoardID")).toInt(), 4);
        QCOMPARE(rows[0].value(QStringLiteral("AlarmTime")).toInt(), 0);
        QCOMPARE(rows[0].value(QStringLiteral("QuitTime")).toInt(), 45);
        QCOMPARE(rows[0].value(QStringLiteral("OpPsw8")).toString(), QStringLiteral("888"));
        QCOMPARE(rows[0].value(QStringLiteral("SynSelTer2")).toString(), QStringLiteral("0.5.17."));

        // Times take two bytes with the high byte first, and QuitTime goes to the region
        // EXIT-TIME.
        QCOMPARE(f.Element(QStringLiteral("ALARM-TIME"), 4), Bytes({0, 0}));
        QCOMPARE(f.Element(QStringLiteral("EXIT-TIME"), 4), Bytes({0, 45}));
        QCOMPARE(f.Element(QStringLiteral("ENTER-TIME"), 4), Bytes({0, 20}));
        QCOMPARE(f.Element(QStringLiteral("FOLLOW-ALARM"), 4), Bytes({1}));
        QCOMPARE(f.Element(QStringLiteral("FOLLOW-OPT"), 4), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("P-PWP"), 4), QByteArray("123456"));
        // A password shorter than its field is ended by a zero byte. The length 4 is given because
        // a plain literal would stop before that zero.
        QCOMPARE(f.Element(QStringLiteral("P-PWU"), 4, 7).left(4), QByteArray("888\0", 4));
        // Each communicator has 128 bytes per keyboard, so device 5 of communicator 1 is at index
        // 128 + 5 = 133. Devices not chosen must be written as 0 and not left at 0xFF.
        for (int d = 0; d < KeyboardDevices; ++d) {
            const bool chosen = d == 0 || d == 5 || d == 17;
            QCOMPARE(f.Element(QStringLiteral("ZDSB-KEYPAD"), 4, 128 + d), Bytes({chosen ? 1 : 0}));
        }
    }

    // Permission i sets bit i: indexes 0, 1 and 7 give 1 + 2 + 128 = 131, which is 0x83. The byte
    // behind the mask is not written and stays 0xFF.
    void disarmPermissionsMakeOneByte()
    {
        CSettingsFolder f;
        CKeyboardSettings settings;
        KeyboardForm form = FilledForm();
        form.allowDisarm[0] = form.allowDisarm[1] = form.allowDisarm[7] = true;
        QVERIFY(settings.Save(6, form, -1, DeviceFlags{}, f.image));
        QCOMPARE(DisarmMask(settings.Record(6)), 0x83);
        QCOMPARE(f.Element(QStringLiteral("PWU-DISARM-EN"), 6, 0), Bytes({0x83}));
        QCOMPARE(f.Element(QStringLiteral("PWU-DISARM-EN"), 6, 1), Bytes({0xFF}));
    }

    // The image gets all fifteen records, while the database gets just the row of the saved
    // keyboard. Keyboard 2 keeps its values in the image because Load brought them into memory
    // before the save.
    void savingOneKeyboardRewritesAllFifteen()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({KeyboardRow(2, QStringLiteral("222222"), QStringLiteral("1.2."))});
        CKeyboardSettings settings;
        QVERIFY(settings.Load());
        QVERIFY(settings.Save(9, FilledForm(), -1, DeviceFlags{}, f.image));
        QCOMPARE(f.Element(QStringLiteral("P-PWP"), 2), QByteArray("222222"));
        QCOMPARE(f.Element(QStringLiteral("ALARM-TIME"), 2), Bytes({0, 7}));
        QCOMPARE(f.Element(QStringLiteral("ZDSB-KEYPAD"), 2, 2), Bytes({1}));
        // Keyboard 14 has no row, so its reset record is written as zeros. Index 15 is past the
        // last keyboard and keeps its 0xFF.
        QCOMPARE(f.Element(QStringLiteral("P-PWP"), 14).left(1), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("FOLLOW-ALARM"), 14), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("FOLLOW-ALARM"), 15), Bytes({0xFF}));
        QCOMPARE(f.Element(QStringLiteral("ZDSB-KEYPAD"), 15, 0), Bytes({0xFF}));
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).size(), 2);
    }

    // The value -1 stands for the programming password, 0 to 7 for an index into the operation
    // passwords.
    void anEmptyPasswordRefusesTheSave_data()
    {
        QTest::addColumn<int>("password");
        QTest::newRow("programming password") << -1;
        QTest::newRow("operation password 1") << 0;
        QTest::newRow("operation password 8") << 7;
    }
    void anEmptyPasswordRefusesTheSave()
    {
        QFETCH(int, password);
        CSettingsFolder f;
        KeyboardForm form = FilledForm();
        (password < 0 ? form.programmingPassword : form.operationPasswords[password]).clear();
        CKeyboardSettings settings;
        // The check comes before any change, so the row, the image and also the record in memory
        // must be as they were.
        const CResult saved = settings.Save(1, form, 0, Flags({1}), f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts(), QStringList{QStringLiteral("密码不能为空")});
        QVERIFY(CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).isEmpty());
        QCOMPARE(f.Element(QStringLiteral("P-PWP"), 1), QByteArray(6, char(0xFF)));
        QVERIFY(settings.Record(1).programmingPassword.isEmpty());
    }

    // The trigger fires on the UPDATE for the device list, after the old row was deleted and the
    // new one inserted. The rollback brings 555555 back, yet the image already carries the new
    // password 123456.
    void aFailingStatementKeepsTheOldRowAndIsNoSuccess()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({KeyboardRow(5, QStringLiteral("555555"), QStringLiteral("1.")),
                              QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_KeyBoard "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        CKeyboardSettings settings;
        QVERIFY(settings.Load());
        const CResult saved = settings.Save(5, FilledForm(), 0, Flags({3}), f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("数据库操作失败UPDATE tb_KeyBoard")));
        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("PgPsw")).toString(), QStringLiteral("555555"));
        QCOMPARE(f.Element(QStringLiteral("P-PWP"), 5), QByteArray("123456"));
    }

    // Unlike the card groups, keyboards are written to the image even when the connection fails.
    // Load fails as well, and the records stay at their reset values.
    void withoutTheDatabaseTheImageIsStillWrittenButNoSuccessShown()
    {
        CSettingsFolder f;
        CSettingsFolder::RemoveDatabase();
        CKeyboardSettings settings;
        QVERIFY(!settings.Load());
        const CResult saved = settings.Save(0, FilledForm(), -1, DeviceFlags{}, f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("连接数据库失败")));
        QCOMPARE(f.Element(QStringLiteral("P-PWP"), 0), QByteArray("123456"));
    }

    // The file is removed after the fixture has created it, so each write to the image fails while
    // the database still works.
    void withoutTheImageTheRowIsStillWrittenButNoSuccessShown()
    {
        CSettingsFolder f;
        QVERIFY(QFile::remove(f.image.Path()));
        CKeyboardSettings settings;
        const CResult saved = settings.Save(0, FilledForm(), -1, DeviceFlags{}, f.image);
        QVERIFY(!saved);
        // Each keyboard reports its own failure to open the file, so the same text comes once per
        // keyboard.
        QCOMPARE(saved.Texts(), QStringList(KeyboardCount, QStringLiteral("打开文件失败!")));
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_KeyBoard")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKeyboardSettings)
#include "test_keyboard_settings.moc"
