/*
 * Tests the network settings, held in one row of tb_NetWork and in regions of the image. Addresses
 * travel as signed 32-bit numbers, while ports and the centre addresses are typed text. Save
 * checks the ranges first and changes nothing if one is broken. After that neither the row nor the
 * image waits for the other: a refused statement or a lost image file spoils the result, but the
 * other half is still written. Load reads the first row back into the form, so that a save can
 * keep values it did not change.
 */
#include "base/ipv4_address.h"
#include "settings/network_settings.h"

#include "settings_fixture.h"

namespace {

// The assignments that stand in the UPDATE whatever the form holds, cut where optional ones can be
// inserted. The tests join them in column order, so a moved column fails the comparison as surely
// as a missing one.
const QString AlwaysHead = QStringLiteral("UPDATE tb_NetWork SET CenterAddr1=?");
const QString AlwaysAddresses = QStringLiteral(",MasterIP=?,Gateway=?,SubMask=?");
const QString AlwaysCenters = QStringLiteral(",cIP1=?,cIP2=?,cIP3=?,cIP4=?,cIP5=?,cIP6=?");
const QString AlwaysProtocols = QStringLiteral(",Protocol1=?,Protocol2=?,Protocol3=?,Protocol4=?,Protocol5=?,Protocol6=?");

} // namespace

class TestNetworkSettings : public QObject
{
    Q_OBJECT

private slots:
    void ipv4Form_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("10.0.0.1") << QStringLiteral("10.0.0.1") << 167772161 << Bytes({10, 0, 0, 1});
        QTest::newRow("mask") << QStringLiteral("255.255.255.0") << -256 << Bytes({255, 255, 255, 0});
        QTest::newRow("blank") << QStringLiteral("0.0.0.0") << 0 << Bytes({0, 0, 0, 0});
        QTest::newRow("first part above 127") << QStringLiteral("192.168.1.10") << -1062731510 << Bytes({192, 168, 1, 10});
        QTest::newRow("all ones") << QStringLiteral("255.255.255.255") << -1 << Bytes({255, 255, 255, 255});
    }
    void ipv4Form()
    {
        QFETCH(QString, address);
        QFETCH(int, stored);
        QFETCH(QByteArray, bytes);
        // The parts are cut from the text here, without the tested functions, so that a mistake
        // shared by them cannot hide. The loop needs an address with exactly four parts.
        std::array<int, 4> parts{};
        const QStringList texts = address.split(u'.');
        for (int n = 0; n < 4; ++n)
            parts[n] = texts[n].toInt();
        // The stored number is the common form: built from the parts, then turned back into parts,
        // bytes and text.
        QCOMPARE(Ipv4::FromParts(parts), stored);
        QCOMPARE(Ipv4::Parts(stored), parts);
        QCOMPARE(Ipv4::Bytes(stored), bytes);
        QCOMPARE(Ipv4::Text(stored), address);
    }

    // An optional field left empty drops out of the statement, while CenterAddr1 stays and is
    // bound as 0. Text is read up to the first character that is no digit, so "12ab" binds 12. The
    // port 70000 passes through unchanged, because the range check belongs to Save and not to the
    // building of the statement.
    void updatePieces_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("all empty") << QStringLiteral("CenterAddr1") << QString()
                                   << AlwaysHead + AlwaysAddresses + AlwaysCenters + AlwaysProtocols << QVariant(0);
        QTest::newRow("centre 2 address") << QStringLiteral("CenterAddr2") << QStringLiteral("5")
                                          << AlwaysHead + QStringLiteral(",CenterAddr2=?") + AlwaysAddresses +
                                                 AlwaysCenters + AlwaysProtocols
                                          << QVariant(5);
        QTest::newRow("password with a quote") << QStringLiteral("AdminPsw") << QStringLiteral("a'b")
                                               << AlwaysHead + QStringLiteral(",AdminPsw=?") + AlwaysAddresses +
                                                      AlwaysCenters + AlwaysProtocols
                                               << QVariant(QStringLiteral("a'b"));
        QTest::newRow("printer check") << QStringLiteral("PrintOnline") << QStringLiteral("12")
                                       << AlwaysHead + AlwaysAddresses + QStringLiteral(",PrintOnline=?") +
                                              AlwaysCenters + AlwaysProtocols
                                       << QVariant(12);
        QTest::newRow("source port 3") << QStringLiteral("sPort3") << QStringLiteral("70000")
                                       << AlwaysHead + AlwaysAddresses + AlwaysCenters + QStringLiteral(",sPort3=?") +
                                              AlwaysProtocols
                                       << QVariant(70000);
        QTest::newRow("destination port 6") << QStringLiteral("dPort6") << QStringLiteral("12ab")
                                            << AlwaysHead + AlwaysAddresses + AlwaysCenters +
                                                   QStringLiteral(",dPort6=?") + AlwaysProtocols
                                            << QVariant(12);
        QTest::newRow("panel address") << QStringLiteral("MasterIP") << QString()
                                       << AlwaysHead + AlwaysAddresses + AlwaysCenters + AlwaysProtocols
                                       << QVariant(167772161);
    }
    void updatePieces()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QVariant, value);
        // One field at most gets the text of the row and the other optional ones stay empty, so
        // the expected statement has at most one piece added to the fixed ones.
        NetworkForm form;
        // Set in all rows, because the last row looks for this number under MasterIP.
        form.masterIp = 167772161;
        form.centerAddresses[1].address = column == QStringLiteral("CenterAddr2") ? text : QString();
        form.adminPassword = column == QStringLiteral("AdminPsw") ? text : QString();
        form.printOnline = column == QStringLiteral("PrintOnline") ? text : QString();
        form.centers[2].sourcePort = column == QStringLiteral("sPort3") ? text : QString();
        form.centers[5].destinationPort = column == QStringLiteral("dPort6") ? text : QString();
        const SqlStatement update = NetworkSettings::UpdateStatement(form);
        QCOMPARE(update.text, expected);
        // With the head cut off, splitting at the commas gives one assignment per bound value. The
        // position of a column in this list is thus the index of its value, which catches values
        // bound in another order than their columns.
        const QStringList assignments = update.text.mid(QStringLiteral("UPDATE tb_NetWork SET ").size()).split(u',');
        QCOMPARE(update.values.size(), assignments.size());
        const qsizetype at = assignments.indexOf(column + QStringLiteral("=?"));
        QVERIFY(at >= 0);
        QCOMPARE(update.values[at], value);
    }

    // Each value is chosen to be recognisable in both places, and the fields left empty show the
    // difference between them: NULL in the row, zero in the image.
    void saveStoresAndWritesEveryField()
    {
        CSettingsFolder f;
        NetworkForm form;
        form.adminPassword = QStringLiteral("ab'12");
        form.centerAddresses[0].address = QStringLiteral("255");
        form.masterIp = 167772161;
        form.gateway = Ipv4::FromParts({10, 0, 0, 254});
        form.subMask = -256;
        form.allowPrint = true;
        form.faultPrint = true;
        form.printOnline = QStringLiteral("300");
        form.rs232 = 5;
        form.battery = true;
        form.centers[0].address = Ipv4::FromParts({192, 168, 0, 9});
        form.centers[0].sourcePort = QStringLiteral("65535");
        form.centers[0].destinationPort = QStringLiteral("12ab");
        form.centers[1].protocol = 3;
        const CResult saved = NetworkSettings::Save(form, f.image);
        QVERIFY(saved);
        QCOMPARE(saved.Messages(), (QList<UserMessage>{{UserMessage::Kind::Information, QStringLiteral("保存成功")}}));
        QVERIFY(f.sink.questions.isEmpty());
        QVERIFY(f.sink.warnings.isEmpty());

        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_NetWork"));
        QCOMPARE(rows.size(), 1);
        const QVariantMap& row = rows[0];
        QCOMPARE(row.value(QStringLiteral("AdminPsw")).toString(), QStringLiteral("ab'12"));
        QCOMPARE(row.value(QStringLiteral("CenterAddr1")).toInt(), 255);
        // The UPDATE left these columns out because their text was empty.
        QVERIFY(row.value(QStringLiteral("CenterAddr2")).isNull());
        QVERIFY(row.value(QStringLiteral("CenterAddr3")).isNull());
        QCOMPARE(row.value(QStringLiteral("MasterIP")).toInt(), 167772161);
        QCOMPARE(row.value(QStringLiteral("SubMask")).toInt(), -256);
        QCOMPARE(row.value(QStringLiteral("PrintOnline")).toInt(), 300);
        QCOMPARE(row.value(QStringLiteral("Rs232")).toInt(), 5);
        QCOMPARE(row.value(QStringLiteral("sPort1")).toInt(), 65535);
        QCOMPARE(row.value(QStringLiteral("dPort1")).toInt(), 12);
        QVERIFY(row.value(QStringLiteral("sPort2")).isNull());
        QCOMPARE(row.value(QStringLiteral("Protocol2")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("cIP1")).toInt(), Ipv4::FromParts({192, 168, 0, 9}));
        QCOMPARE(row.value(QStringLiteral("AlowPrint")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("FaultPrint")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("OpPsw1")).toInt(), 0);

        // The five characters of the password are followed by a zero byte that fills the six bytes
        // of the region. The explicit length keeps that zero in the comparison.
        QCOMPARE(f.Element(QStringLiteral("P-PWS"), 0), QByteArray("ab'12\0", 6));
        QCOMPARE(f.Element(QStringLiteral("IP-ADDR"), 0), Bytes({0x0A, 0x00, 0x00, 0x01}));
        QCOMPARE(f.Element(QStringLiteral("GATE-ADDR"), 0), Bytes({10, 0, 0, 254}));
        QCOMPARE(f.Element(QStringLiteral("IP-MASK"), 0), Bytes({255, 255, 255, 0}));
        QCOMPARE(f.Element(QStringLiteral("COMM-ADDR"), 0, 0), Bytes({255}));
        // Centres 2 and 3 were left empty and still get a byte of 0, so nothing of the fresh 0xFF
        // remains.
        QCOMPARE(f.Element(QStringLiteral("COMM-ADDR"), 0, 1), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("COMM-ADDR"), 0, 2), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("PRN-ENABLE"), 0), Bytes({1}));
        QCOMPARE(f.Element(QStringLiteral("PRN-ALARM-EN"), 0), Bytes({0}));
        QCOMPARE(f.Element(QStringLiteral("PRN-TRL-EN"), 0), Bytes({1}));
        // 300 is 1 * 256 + 44, which is 01 2C with the high byte first.
        QCOMPARE(f.Element(QStringLiteral("PRN-TEST-TIME"), 0), Bytes({0x01, 0x2C}));
        QCOMPARE(f.Element(QStringLiteral("RS232-SPEC"), 0), Bytes({5}));
        QCOMPARE(f.Element(QStringLiteral("BAT-TRL-EN"), 0), Bytes({1}));
        QCOMPARE(f.Element(QStringLiteral("CENTER-IP-ADDR"), 0, 0), Bytes({192, 168, 0, 9}));
        QCOMPARE(f.Element(QStringLiteral("CENTER-IP-ADDR"), 0, 5), Bytes({0, 0, 0, 0}));
        // 65535 is the largest port that fits in two bytes and has to pass the range check.
        QCOMPARE(f.Element(QStringLiteral("UDP-S-PORT"), 0, 0), Bytes({0xFF, 0xFF}));
        // The typed "12ab" reaches the panel as 12, the same number that the row holds.
        QCOMPARE(f.Element(QStringLiteral("UDP-D-PORT"), 0, 0), Bytes({0, 12}));
        QCOMPARE(f.Element(QStringLiteral("UDP-S-PORT"), 0, 1), Bytes({0, 0}));
        QCOMPARE(f.Element(QStringLiteral("IP-CEN-SPEC"), 0, 1), Bytes({3}));
        // The network save leaves the disarm permissions out of the image; this byte still has the
        // value of the fresh file.
        QCOMPARE(f.Element(QStringLiteral("PWU-DISARM-EN"), 0, 0), Bytes({0xFF}));
    }

    // A number typed beyond what its region holds would reach the panel as another number (70000 as
    // port 4464): the save refuses it, names the field, and leaves the row and the image as they were.
    void saveRefusesANumberItsRegionCannotHold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("centre address") << QStringLiteral("center1") << QStringLiteral("256")
                                        << QStringLiteral("中心1通讯机地址应在0到255之间，未保存");
        QTest::newRow("source port") << QStringLiteral("sPort2") << QStringLiteral("65536")
                                     << QStringLiteral("IP中心2 源端口应在0到65535之间，未保存");
        QTest::newRow("destination port") << QStringLiteral("dPort6") << QStringLiteral("70000")
                                          << QStringLiteral("IP中心6 目的端口应在0到65535之间，未保存");
    }
    // The name in the row picks the field that gets the bad number, and a name that matches
    // neither of the first two falls through to dPort6.
    void saveRefusesANumberItsRegionCannotHold()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        CSettingsFolder f;
        // The whole image is kept for comparison, so a write to any region would show, not just
        // one to the region of the refused field.
        const QByteArray imageBefore = f.ImageBytes(0, CConfigImage::ImageSize);
        NetworkForm form;
        // A valid address to start from, so that the refusal can come from the tested field alone.
        form.centerAddresses[0].address = QStringLiteral("1");
        if (field == QStringLiteral("center1"))
            form.centerAddresses[0].address = typed;
        else if (field == QStringLiteral("sPort2"))
            form.centers[1].sourcePort = typed;
        else
            form.centers[5].destinationPort = typed;
        const CResult saved = NetworkSettings::Save(form, f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts(), QStringList{warning});
        QVERIFY(CSettingsFolder::Rows(QStringLiteral("tb_NetWork")).isEmpty());
        QCOMPARE(f.ImageBytes(0, CConfigImage::ImageSize), imageBefore);
    }

    // Two rows are stored to show that loading takes the first and that a save leaves one. The
    // permissions OpPsw2 and OpPsw8 have to travel through the form, since the save replaces the
    // row they came from.
    void loadReadsTheFirstRowAndDisarmPermissionsSurviveASave()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_NetWork(AdminPsw,CenterAddr1,MasterIP,OpPsw2,OpPsw8,Rs232,"
                                             "Protocol1,Protocol2,cIP3,sPort3) VALUES('x''y',7,-256,1,1,9,2,4,167772161,80)"),
                              QStringLiteral("INSERT INTO tb_NetWork(AdminPsw) VALUES('second')")});
        NetworkForm form;
        QVERIFY(NetworkSettings::Load(form));
        // The doubled quote in the SQL text stands for one quote in the stored value.
        QCOMPARE(form.adminPassword, QStringLiteral("x'y"));
        QCOMPARE(form.centerAddresses[0].address, QStringLiteral("7"));
        // CenterAddr2 is NULL in the row and is shown as "0", not as an empty text.
        QCOMPARE(form.centerAddresses[1].address, QStringLiteral("0"));
        QCOMPARE(form.masterIp, -256);
        // The stored 9 is not accepted as a choice and becomes -1, as does the 4 of Protocol2
        // below, while the 2 of Protocol1 is kept.
        QCOMPARE(form.rs232, -1);
        QCOMPARE(form.centers[0].protocol, 2);
        QCOMPARE(form.centers[1].protocol, -1);
        QCOMPARE(form.centers[2].address, 167772161);
        QCOMPARE(form.centers[2].sourcePort, QStringLiteral("80"));
        // The columns count from 1 and the array from 0: OpPsw2 is index 1 and OpPsw8 is index 7.
        // Index 0 was NULL and reads as not allowed.
        QVERIFY(form.allowDisarm[1].allowed && form.allowDisarm[7].allowed && !form.allowDisarm[0].allowed);

        QVERIFY(NetworkSettings::Save(form, f.image));
        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_NetWork"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("OpPsw2")).toInt(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("OpPsw8")).toInt(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("OpPsw1")).toInt(), 0);
        // The -1 is stored as it is and not turned back into 9. In the image it is cut to one
        // byte, which gives 0xFF.
        QCOMPARE(rows[0].value(QStringLiteral("Rs232")).toInt(), -1);
        QCOMPARE(f.Element(QStringLiteral("RS232-SPEC"), 0), Bytes({0xFF}));
    }

    // The trigger refuses the UPDATE, and the row must come out of the failed save with its old
    // password. The image is written all the same and holds the new one, followed by a zero byte.
    void aFailingUpdateRollsTheRowBack()
    {
        CSettingsFolder f;
        CSettingsFolder::Sql({QStringLiteral("INSERT INTO tb_NetWork(AdminPsw) VALUES('old')"),
                              QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_NetWork "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        NetworkForm form;
        form.adminPassword = QStringLiteral("new");
        const CResult saved = NetworkSettings::Save(form, f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts().size(), 1);
        QVERIFY(saved.Texts()[0].startsWith(QStringLiteral("数据库操作失败UPDATE tb_NetWork")));
        const QList<QVariantMap> rows = CSettingsFolder::Rows(QStringLiteral("tb_NetWork"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("AdminPsw")).toString(), QStringLiteral("old"));
        QCOMPARE(f.Element(QStringLiteral("P-PWS"), 0).left(4), QByteArray("new\0", 4));
    }

    // An empty form is accepted, so the missing file is the sole cause of the failure. It is
    // reported once, where the keyboards report it once for each record.
    void withoutTheImageTheRowIsStillWrittenButNoSuccessShown()
    {
        CSettingsFolder f;
        QVERIFY(QFile::remove(f.image.Path()));
        const CResult saved = NetworkSettings::Save(NetworkForm{}, f.image);
        QVERIFY(!saved);
        QCOMPARE(saved.Texts(), QStringList{QStringLiteral("打开文件失败!")});
        QCOMPARE(CSettingsFolder::Rows(QStringLiteral("tb_NetWork")).size(), 1);
    }
};

// The tests need no window, so the application object is made without a GUI.
QTEST_GUILESS_MAIN(TestNetworkSettings)
#include "test_network_settings.moc"
