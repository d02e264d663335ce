/*
 * Pins down how fifteen ranges of card numbers are checked, stored in the single row of tb_IcCard
 * and written to the image. The first tests call the check, the packed value and the statements on
 * their own; the later ones run a save in a fresh program folder and compare both the row and the
 * bytes. A refused check or a failed connection ends a save before the image is touched, while a
 * failed statement does not keep the image from being written.
 */
#include "settings/ic_card_settings.h"

#include "settings_fixture.h"

namespace {

// Every group 1..1 except the ones given.
IcCardForm Groups(std::initializer_list<std::tuple<int, QString, QString>> groups)
{
    // Group numbers count from 1 and the arrays from 0, so group 3 goes to index 2. Nothing checks
    // the number here; it has to be 1 to 15.
    IcCardForm form;
    form.starts.fill(QStringLiteral("1"));
    form.ends.fill(QStringLiteral("1"));
    for (const auto& [group, start, end] : groups) {
        form.starts[group - 1] = start;
        form.ends[group - 1] = end;
    }
    return form;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data runs first and supplies the rows
// that QFETCH reads in its partner.
class TestIcCardSettings : public QObject
{
    Q_OBJECT

private slots:
    // An empty start counts as 1 in the check: both empty pass as 1 to 1, while an empty start
    // with end 0 is refused because 1 is above 0. The rows with 2000 and 2001 stand on either side
    // of the upper limit.
    void check_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("2000 to 2000") << QStringLiteral("2000") << QStringLiteral("2000") << true;
        QTest::newRow("start 2001") << QStringLiteral("2001") << QStringLiteral("2001") << false;
        QTest::newRow("end 2001") << QStringLiteral("1") << QStringLiteral("2001") << false;
        QTest::newRow("start above end") << QStringLiteral("100") << QStringLiteral("50") << false;
        QTest::newRow("zero to zero") << QStringLiteral("0") << QStringLiteral("0") << true;
        QTest::newRow("both empty") << QString() << QString() << true;
        QTest::newRow("empty start above 0") << QString() << QStringLiteral("0") << false;
    }
    void check()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, accepted);
        // Group 3 alone carries the tested range; the others stay at 1 to 1, which passes, so the
        // result depends on this group.
        const CResult checked = IcCardSettings::Check(Groups({{3, start, end}}));
        QCOMPARE(checked.Ok(), accepted);
        QCOMPARE(checked.Texts(), accepted ? QStringList()
                                           : QStringList{QStringLiteral("卡号范围为[1-2000]，且起始编号不能大于终止编号，请重新输入")});
    }

    // The start takes the high 16 bits and the end the low 16: 10 to 20 gives 10 * 65536 + 20 =
    // 655380. An empty text counts as 0 here, not as 1 as in the check and the database.
    void imageValue_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("value");
        QTest::newRow("10 to 20") << QStringLiteral("10") << QStringLiteral("20") << 655380;
        QTest::newRow("empty counts 0") << QString() << QString() << 0;
        QTest::newRow("1 to 1") << QStringLiteral("1") << QStringLiteral("1") << 65537;
        QTest::newRow("1 to 2000") << QStringLiteral("1") << QStringLiteral("2000") << 67536;
    }
    void imageValue()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, value);
        QCOMPARE(IcCardSettings::ImageValue(start, end), value);
    }

    // The INSERT makes the row with group 1, and the UPDATE fills in the rest. It binds Start1
    // again and then both ends of groups 2 to 15, so 1 + 14 * 2 = 29 values. The last two, at
    // index 27 and 28, belong to group 15, whose empty start is bound as 1.
    void statementsBindEveryGroup()
    {
        const QList<SqlStatement> statements = IcCardSettings::SaveStatements(Groups({{1, QStringLiteral("10"), QStringLiteral("20")}, {15, QString(), QStringLiteral("9")}}));
        QCOMPARE(statements.size(), 3);
        QCOMPARE(statements[0], (SqlStatement{QStringLiteral("DELETE FROM tb_IcCard"), {}}));
        QCOMPARE(statements[1], (SqlStatement{QStringLiteral("INSERT INTO tb_IcCard(Start1,End1) VALUES(?,?)"), {10, 20}}));
        QVERIFY(statements[2].text.startsWith(QStringLiteral("UPDATE tb_IcCard Set Start1=?,Start2=?,End2=?,Start3=?")));
        QVERIFY(statements[2].text.endsWith(QStringLiteral(",Start15=?,End15=?")));
        QCOMPARE(statements[2].values.size(), 29);
        QCOMPARE(statements[2].values.first(), QVariant(10));
        QCOMPARE(statements[2].values.mid(27), (QVariantList{1, 9}));
    }

    // An empty group becomes 1 to 1 in the row but zero bytes in the image. Loading cannot tell it
    // from a typed 1 to 1, so saving the reopened form unchanged writes 1 to 1 to the image as
    // well.
    void emptyGroupsAreStoredAsOneAndWrittenAsZero()
    {
        CSettingsFolder f;
        IcCardForm form = Groups({{1, QStringLiteral("10"), QStringLiteral("20")}, {7, QString(), QString()}});
        const CResult saved = IcCardSettings::Save(form, f.image);
        QVERIFY(saved);
        QCOMPARE(saved.Messages(), (QList<UserMessage>{{UserMessage::Kind::Information, QStringLiteral("保存成功")}}));
        QVERIFY(f.sink.questions.isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());
        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_IcCard"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("Start1")).toInt(), 10);
        QCOMPARE(rows[0].value(QStringLiteral("End1")).toInt(), 20);
        QCOMPARE(rows[0].value(QStringLiteral("Start7")).toInt(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("End7")).toInt(), 1);
        // Start and end are two bytes each, high byte first: 10 is 00 0A and 20 is 00 14.
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 0), Bytes({0x00, 0x0A, 0x00, 0x14}));
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 6), Bytes({0, 0, 0, 0}));
        // Index 15 lies behind the fifteenth group and keeps the 0xFF of the fresh image.
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 15), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));

        IcCardForm reopened;
        QVERIFY(IcCardSettings::Load(reopened));
        QCOMPARE(reopened.starts[6], QStringLiteral("1"));
        QCOMPARE(reopened.ends[6], QStringLiteral("1"));
        QCOMPARE(reopened.starts[0], QStringLiteral("10"));
        QVERIFY(IcCardSettings::Save(reopened, f.image));
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 6), Bytes({0x00, 0x01, 0x00, 0x01}));
    }

    // Group 1 is valid and group 3 is not. All groups are checked before anything is written, so
    // the row still ends at 6 and group 1 is still 0xFF in the image.
    void oneBadGroupRefusesTheWholeSave()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_IcCard(Start1,End1) VALUES(5,6)")});
        const CResult saved = IcCardSettings::Save(Groups({{1, QStringLiteral("1"), QStringLiteral("9")}, {3, QStringLiteral("100"), QStringLiteral("50")}}), f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_IcCard")).at(0).value(QStringLiteral("End1")).toInt(), 6);
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 0), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    }

    // The ranges are valid, so the lost connection is the one reason for the refusal.
    void withoutTheDatabaseTheImageIsNotWritten()
    {
        CSettingsFolder f;
        CSettingsFolder::RemoveDatabase();
        const CResult saved = IcCardSettings::Save(Groups({}), f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("连接数据库失败")));
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 0), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    }

    // The trigger stops the UPDATE after the DELETE and the INSERT have run. Finding the old end 6
    // shows that these two were rolled back with it. The image still receives the new range, 2000
    // being 07 D0.
    void aFailingUpdateRollsBackAndTheImageIsStillWritten()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_IcCard(Start1,End1) VALUES(5,6)"),
                              QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_IcCard "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        const CResult saved = IcCardSettings::Save(Groups({{1, QStringLiteral("1"), QStringLiteral("2000")}}), f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("数据库操作失败UPDATE tb_IcCard")));
        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_IcCard"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("End1")).toInt(), 6);
        QCOMPARE(f.Element(QStringLiteral("IC-GROUP"), 0, 0), Bytes({0x00, 0x01, 0x07, 0xD0}));
    }
};

// No widgets are used, so an application object without a GUI is enough. The .moc file is included
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestIcCardSettings)
#include "test_ic_card_settings.moc"
