/*
 * Checks how the telephone settings travel between a PhoneForm, the tb_Phone table and the panel
 * image. The first two tests look only at the SQL built from a form: its text, its bound values
 * and the order of the statements. The later ones create a CSettingsFolder, call Save or Load, and
 * read back the table row and the image elements. Database and image are checked separately
 * because a Save that fails in the database still leaves its values in the image.
 */
#include "settings/phone_settings.h"

#include "settings_fixture.h"

class TestPhoneSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs numberUpdate once for each row here, matching the two by the _data suffix. The
    // column names must equal the variable names in the QFETCH lines.
    void numberUpdate_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("values");
        // With no number filled the text is empty, so a list without numbers adds no statement to
        // a save.
        QTest::newRow("none") << QStringList{QString(), QString(), QString()} << QString() << QVariantList{};
        QTest::newRow("second alone, no comma")
            << QStringList{QString(), QStringLiteral("222"), QString()}
            << QStringLiteral("UPDATE tb_Phone SET CenterPhpne2=?") << QVariantList{QStringLiteral("222")};
        // The gap at the second position shows that a column's digit comes from the position in
        // the list, not from a count of filled numbers: "333" at index 2 goes to CenterPhpne3. The
        // comma stands only between assignments actually made.
        QTest::newRow("first and third, comma before the third")
            << QStringList{QStringLiteral("111"), QString(), QStringLiteral("333")}
            << QStringLiteral("UPDATE tb_Phone SET CenterPhpne1=?,CenterPhpne3=?")
            << QVariantList{QStringLiteral("111"), QStringLiteral("333")};
    }
    void numberUpdate()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, text);
        QFETCH(QVariantList, values);
        // The first argument is the column stem, to which the position plus one is appended, so
        // its spelling has to match the table's columns.
        const SqlStatement update = PhoneSettings::NumberUpdate(QStringLiteral("CenterPhpne"), numbers);
        QCOMPARE(update.text, text);
        QCOMPARE(update.values, values);
    }

    void onlyTheFilledListsGetAnUpdate()
    {
        PhoneForm form;
        form.centerNumbers[1] = QStringLiteral("02088");
        form.userNumbers[4] = QStringLiteral("13900");
        const QList<SqlStatement> statements = PhoneSettings::SaveStatements(form);
        // Four is the DELETE, the INSERT and one UPDATE each for the centre and user lists; the
        // SMS list is empty and adds none.
        QCOMPARE(statements.size(), 4);
        // The order matters: the UPDATEs have no WHERE and fill whatever row exists, so the old
        // rows must be gone and the new one inserted before they run.
        QCOMPARE(statements[0].text, QStringLiteral("DELETE FROM tb_Phone"));
        QCOMPARE(statements[1].text, QStringLiteral("INSERT INTO tb_Phone(CenterID,Ringing,FollowLay,Reset,OnlineTime,"
                                                    "NFollowLay,NReset,NOnlineTime,SelAlarm,SelLay) "
                                                    "VALUES(?,?,?,?,?,?,?,?,?,?)"));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(statements[2], (SqlStatement{QStringLiteral("UPDATE tb_Phone SET CenterPhpne2=?"), {QStringLiteral("02088")}}));
        QCOMPARE(statements[3], (SqlStatement{QStringLiteral("UPDATE tb_Phone SET UserPhone5=?"), {QStringLiteral("13900")}}));
    }

    void anEmptyFormStoresZerosAndNoNumbers()
    {
        CSettingsFolder f;
        const CResult saved = PhoneSettings::Save(PhoneForm{}, f.image);
        QVERIFY(saved);
        QCOMPARE(saved.Messages(), (QList<UserMessage>{{UserMessage::Kind::Information, QStringLiteral("保存成功")}}));
        QVERIFY(f.sink.questions.isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_Phone"));
        QCOMPARE(rows.size(), 1);
        for (const char* column : {"CenterID", "Ringing", "FollowLay", "Reset", "OnlineTime", "NFollowLay", "NReset",
                                   "NOnlineTime", "SelAlarm", "SelLay"}) {
            // The null check comes first because toInt() turns a null into 0 as well, and the
            // comparison below would then pass for a column never stored.
            QVERIFY2(!rows[0].value(QLatin1String(column)).isNull(), column);
            QCOMPARE(rows[0].value(QLatin1String(column)).toInt(), 0);
        }
        // Number columns are set only by the UPDATEs, so an unfilled one stays null instead of
        // holding an empty string.
        for (const char* column : {"CenterPhpne1", "UserPhone8", "NotesPhone1"})
            QVERIFY2(rows[0].value(QLatin1String(column)).isNull(), column);
        QCOMPARE(f.Element(QStringLiteral("TEL-RING-NUM"), 0), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("TEL-TEST-TIME"), 0), Bytes({0, 0}));
        QCOMPARE(f.Element(QStringLiteral("MOB-TEST-TIME"), 0), Bytes({0, 0}));
        QCOMPARE(f.Element(QStringLiteral("TEL-ALARM-ID"), 0), Bytes({0, 0}));
        QCOMPARE(f.Element(QStringLiteral("TEL-NUM"), 0).left(1), Bytes({0}));
    }

    void everyFieldReachesItsColumnAndRegion()
    {
        CSettingsFolder f;
        PhoneForm form;
        // Sixteen digits, one more than the image element holds, so that the table and the image
        // give different results below.
        form.centerNumbers[0] = QStringLiteral("1234567890123456");
        form.userNumbers[0] = QStringLiteral("5551");
        form.smsNumbers[7] = QStringLiteral("13800138000");
        form.ringCount = QStringLiteral("9");
        form.centerId = QStringLiteral("1234");
        form.onlineTime = QStringLiteral("300");
        form.smsOnlineTime = QStringLiteral("24");
        form.armReport = true;
        form.smsRestoreReport = true;
        form.alarmCenters = 4;
        form.armCenters = 5;
        QVERIFY(PhoneSettings::Save(form, f.image));

        const QVariantMap row = CSettingsFolder::Rows(QStringLiteral("tb_Phone")).at(0);
        QCOMPARE(row.value(QStringLiteral("CenterPhpne1")).toString(), QStringLiteral("1234567890123456"));
        QCOMPARE(row.value(QStringLiteral("NotesPhone8")).toString(), QStringLiteral("13800138000"));
        QCOMPARE(row.value(QStringLiteral("CenterID")).toInt(), 1234);
        QCOMPARE(row.value(QStringLiteral("SelAlarm")).toInt(), 4);
        QCOMPARE(row.value(QStringLiteral("SelLay")).toInt(), 5);
        QCOMPARE(row.value(QStringLiteral("FollowLay")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("NReset")).toInt(), 1);

        // The row kept all 16 digits, while the element takes the first 15 and has no room for a
        // terminating zero.
        QCOMPARE(f.Element(QStringLiteral("TEL-NUM"), 0), QByteArray("123456789012345"));
        // User numbers share TEL-NUM with the three centre numbers, so userNumbers[0] lands at
        // element 3. The explicit length keeps the zero byte, at which the plain constructor would
        // stop.
        QCOMPARE(f.Element(QStringLiteral("TEL-NUM"), 3).left(5), QByteArray("5551\0", 5));
        QCOMPARE(f.Element(QStringLiteral("MOB-NUM"), 7).left(12), QByteArray("13800138000\0", 12));
        QCOMPARE(f.Element(QStringLiteral("TEL-RING-NUM"), 0), Bytes({9}));
        // Two bytes, high byte first: 1234 is 0x04D2, and the 300 below is 0x012C.
        QCOMPARE(f.Element(QStringLiteral("TEL-ALARM-ID"), 0), Bytes({0x04, 0xD2}));
        QCOMPARE(f.Element(QStringLiteral("TEL-TEST-TIME"), 0), Bytes({0x01, 0x2C}));
        QCOMPARE(f.Element(QStringLiteral("MOB-TEST-TIME"), 0), Bytes({0, 24}));
        QCOMPARE(f.Element(QStringLiteral("TEL-ARM-REPORT"), 0), Bytes({1}));
        // Only the telephone arm flag and the SMS restore flag were set, so the zeros here and in
        // the next check would expose a mix-up between the two pairs.
        QCOMPARE(f.Element(QStringLiteral("TEL-RES-EN"), 0), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("MOB-ARM-REPORT"), 0), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("MOB-RES-EN"), 0), Bytes({1}));
        QCOMPARE(f.Element(QStringLiteral("TEL-ALARM-ATTR"), 0), Bytes({4}));
        QCOMPARE(f.Element(QStringLiteral("TEL-ARM-ATTR"), 0), Bytes({5}));
    }

    void aStoredChoiceOutOfRangeOpensWithNoItemAndSavesMinusOne()
    {
        CSettingsFolder f;
        // SelAlarm 7 lies outside the choices and SelLay 2 inside. Ringing is not given, yet
        // ringCount loads as "0".
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_Phone(SelAlarm,SelLay,CenterID,UserPhone2) VALUES(7,2,55,'777')")});
        PhoneForm form;
        QVERIFY(PhoneSettings::Load(form));
        QCOMPARE(form.alarmCenters, -1);
        QCOMPARE(form.armCenters, 2);
        QCOMPARE(form.centerId, QStringLiteral("55"));
        QCOMPARE(form.ringCount, QStringLiteral("0"));
        QCOMPARE(form.userNumbers[1], QStringLiteral("777"));
        QVERIFY(form.userNumbers[0].isEmpty());
        QVERIFY(PhoneSettings::Save(form, f.image));
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_Phone")).at(0).value(QStringLiteral("SelAlarm")).toInt(), -1);
        // The -1 is written as a single byte, which gives 0xFF.
        QCOMPARE(f.Element(QStringLiteral("TEL-ALARM-ATTR"), 0), Bytes({0xFF}));
    }

    void twoRowsOpenTheFirstAndSaveOne()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_Phone(CenterID) VALUES(11)"),
                              QStringLiteral("INSERT INTO tb_Phone(CenterID) VALUES(22)")});
        PhoneForm form;
        QVERIFY(PhoneSettings::Load(form));
        QCOMPARE(form.centerId, QStringLiteral("11"));
        QVERIFY(PhoneSettings::Save(form, f.image));
        // The DELETE takes out every row before the single INSERT, so the row with 22 is dropped
        // although it was never shown.
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_Phone")).size(), 1);
    }

    void anEmptyTableLoadsNothing()
    {
        CSettingsFolder f;
        PhoneForm form;
        // An empty table makes Load return false without a message, and the form keeps its
        // defaults: alarmCenters stays 0 and does not become the -1 of an invalid choice.
        const CResult loaded = PhoneSettings::Load(form);
        QVERIFY(!loaded);
        QCOMPARE(form.alarmCenters, 0);
        QVERIFY(form.centerId.isEmpty());
        QVERIFY(loaded.Messages().isEmpty());
    }

    void aFailingUpdateRollsTheRowBack()
    {
        CSettingsFolder f;
        // The trigger refuses only UPDATEs, so the DELETE and INSERT succeed first and there is
        // something to roll back.
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_Phone(CenterID) VALUES(11)"),
                              QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_Phone "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        PhoneForm form;
        form.centerId = QStringLiteral("99");
        // Without a filled number no UPDATE would be issued and the trigger would never fire.
        form.smsNumbers[0] = QStringLiteral("1");
        const CResult saved = PhoneSettings::Save(form, f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("数据库操作失败UPDATE tb_Phone SET NotesPhone1=")));
        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_Phone"));
        QCOMPARE(rows.size(), 1);
        // The old 11 is back, so the DELETE and INSERT were undone together with the failed
        // UPDATE.
        QCOMPARE(rows[0].value(QStringLiteral("CenterID")).toInt(), 11);
        // The rollback does not reach the image, which already holds the new 99.
        QCOMPARE(f.Element(QStringLiteral("TEL-ALARM-ID"), 0), Bytes({0, 99}));
    }

    void withoutTheDatabaseTheImageIsStillWrittenButNoSuccessShown()
    {
        CSettingsFolder f;
        // Removed after the fixture is built, so the image is still there to write while the
        // connection fails.
        CSettingsFolder::RemoveDatabase();
        PhoneForm form;
        form.ringCount = QStringLiteral("3");
        const CResult saved = PhoneSettings::Save(form, f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("连接数据库失败")));
        QCOMPARE(f.Element(QStringLiteral("TEL-RING-NUM"), 0), Bytes({3}));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPhoneSettings)
#include "test_phone_settings.moc"
