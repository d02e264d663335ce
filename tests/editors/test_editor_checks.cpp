/*
 * Feeds the editors' checks with input that is good except for chosen fields and compares the
 * returned message; an empty message means the input is accepted. Data rows name the fields to
 * spoil, and the test copies those values over a good input before calling the check. The "bad
 * from" rows leave several faults in place at once, so they pin the order of the checks as well as
 * the texts. Further tests go through the adding of buzzer and display linkages, where a duplicate
 * counts per source device, and through the limits on zones and linkages.
 */
#include "editors/buzzer_link_edit.h"
#include "editors/device_edit.h"
#include "editors/display_link_edit.h"
#include "editors/link_edit.h"
#include "editors/zone_edit.h"

#include "editor_fixture.h"

#include <QtTest>

using namespace StoreBuilder;

// The editors' check tables: every check in its order with its exact message.
class TestEditorChecks : public QObject
{
    Q_OBJECT

private:
    // Passes every device check on the test's devices, since number 5 is free there. A message in
    // a row can therefore only come from the fields the row sets.
    static DeviceInput GoodDevice()
    {
        return DeviceInput{5, 1, QStringLiteral("主机一"), QStringLiteral("123456"), QStringLiteral("8"),
                           QStringLiteral("30")};
    }
    // The fields a row sets, "a+b" with the values "x|y"; a row of one field is the common case.
    static QList<std::pair<QString, QString>> Fields(const QString& names, const QString& values)
    {
        // Both splits keep empty parts, so values stay lined up with their names: "7|-1||||5001"
        // gives 7, -1, three empty texts and 5001 for six fields.
        const QStringList nameList = names.split(QLatin1Char('+'));
        const QStringList valueList = values.split(QLatin1Char('|'));
        QList<std::pair<QString, QString>> fields;
        // The names decide the count. value() returns an empty text past the end of the list, so a
        // values text that is too short leaves the remaining fields empty instead of failing.
        for (qsizetype i = 0; i < nameList.size(); ++i)
            fields.append({nameList.at(i), valueList.value(i)});
        return fields;
    }
    // Communicator 1, its first device, linkage 3 (the number counts from 0), type 1, output 12
    // and reset time 30. The test has to provide a device on that communicator, or change comm as
    // usedLinkNumberIsFreeInAnotherZone does.
    static LinkInput GoodLink() { return LinkInput{1, 0, 2, 1, QStringLiteral("12"), QStringLiteral("30")}; }

private slots:
    void deviceChecks_data()
    {
        QTest::addColumn<int>("comm");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The modes travel through the table as int and are cast back to EditMode in the test.
        const int add = int(EditMode::Add);
        const int modify = int(EditMode::Modify);
        // A null text, which compares equal to an empty one, so it matches any accepted input.
        const QString ok;
        QTest::newRow("no number") << 2 << add << "number" << "-1" << "请选择一个设备编号";
        QTest::newRow("no type") << 2 << add << "type" << "-1" << "请选择一种设备类型";
        QTest::newRow("empty name") << 2 << add << "name" << "" << "设备名称不能为空";
        QTest::newRow("empty password") << 2 << add << "password" << "" << "设备密码不能为空";
        QTest::newRow("empty outputs") << 2 << add << "outputCount" << "" << "输出个数不能为空";
        // The limits are tested on both sides: 0 and 65 are refused, 1 and 64 accepted.
        QTest::newRow("0 outputs") << 2 << add << "outputCount" << "0" << "输出个数范围为[1-64]，请重新输入";
        QTest::newRow("1 output") << 2 << add << "outputCount" << "1" << ok;
        QTest::newRow("64 outputs") << 2 << add << "outputCount" << "64" << ok;
        QTest::newRow("65 outputs") << 2 << add << "outputCount" << "65" << "输出个数范围为[1-64]，请重新输入";
        QTest::newRow("check 5000") << 2 << add << "checkTime" << "5000" << ok;
        QTest::newRow("check 5001") << 2 << add << "checkTime" << "5001" << "恢复时间的范围为[0-5000]，请重新输入";
        // The check time may be left empty, unlike the number of outputs.
        QTest::newRow("check empty") << 2 << add << "checkTime" << "" << ok;
        // Device 7 is saved on communicator 2, the one this row adds to.
        QTest::newRow("used number") << 2 << add << "number" << "7" << "该设备编号已经被引用";
        // Device 9 exists on communicator 0 only. Numbers have to be unique within one
        // communicator, so communicator 1 may use it.
        QTest::newRow("number used on other comm") << 1 << add << "number" << "9" << ok;
        // In modify mode the number in use is the device's own, so it must not count as taken.
        QTest::newRow("used number in modify") << 2 << modify << "number" << "7" << ok;
        // The emoji has no code in GBK, the encoding the name must fit into.
        QTest::newRow("no GBK code") << 2 << add << "name" << "主机😀" << "设备名称含有主机不支持的字符，请重新输入";
        // Both faults are present, and the used number is the one reported.
        QTest::newRow("used number before GBK") << 2 << add << "number+name" << "7|😀" << "该设备编号已经被引用";
        // Every field from one check on is bad: the message must be that check's.
        const QString allBad = QStringLiteral("number+type+name+password+outputCount+checkTime");
        QTest::newRow("all bad") << 2 << add << allBad << "-1|-1||||5001" << "请选择一个设备编号";
        // From here on number 7 is chosen but taken, and that goes unreported down to the last
        // row: the check for a used number comes after all the checks of single fields.
        QTest::newRow("bad from type") << 2 << add << allBad << "7|-1||||5001" << "请选择一种设备类型";
        QTest::newRow("bad from name") << 2 << add << allBad << "7|1||||5001" << "设备名称不能为空";
        QTest::newRow("bad from password") << 2 << add << allBad << "7|1|😀|||5001" << "设备密码不能为空";
        QTest::newRow("bad from outputs") << 2 << add << allBad << "7|1|😀|1||5001" << "输出个数不能为空";
        QTest::newRow("bad from output range") << 2 << add << allBad << "7|1|😀|1|65|5001" << "输出个数范围为[1-64]，请重新输入";
        // The name still has no GBK code and the number is still taken, yet the check time is
        // reported. Together with the row "used number before GBK" this gives the end of the
        // order: check time, used number, GBK.
        QTest::newRow("bad from check time") << 2 << add << allBad << "7|1|😀|1|8|5001" << "恢复时间的范围为[0-5000]，请重新输入";
    }
    void deviceChecks()
    {
        QFETCH(int, comm);
        QFETCH(int, mode);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        CEditorFixture f;
        // The two devices behind the rows about used numbers: 7 on the communicator most rows use,
        // and 9 on another one.
        AddSavedDevice(f.store, 2, 7, EditableDevice());
        AddSavedDevice(f.store, 0, 9, EditableDevice());
        DeviceInput input = GoodDevice();
        // A field name that matches none of the comparisons is ignored, and the input then stays
        // good. A misspelt name in a row that expects a message shows up as an empty result.
        for (const auto& [name, text] : Fields(field, value)) {
            if (name == u"number")
                input.number = text.toInt();
            if (name == u"type")
                input.type = text.toInt();
            if (name == u"name")
                input.name = text;
            if (name == u"password")
                input.password = text;
            if (name == u"outputCount")
                input.outputCount = text;
            if (name == u"checkTime")
                input.checkTime = text;
        }
        // The same record is handed over in both modes. The add rows still expect number 7 to be
        // refused, so in add mode the record does not excuse its own number.
        CDeviceEdit edit(f.store, EditMode(mode), comm, f.store.FindDevice(2, 7));
        QCOMPARE(edit.Check(input), message);
    }

    void zoneChecks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const int add = int(EditMode::Add);
        const QString ok;
        QTest::newRow("no number") << add << "number" << "-1" << "请选择一个防区编号";
        QTest::newRow("no type") << add << "type" << "-1" << "请选择一种防区类型";
        QTest::newRow("no sound") << add << "sound" << "-1" << "请选择一种声音";
        QTest::newRow("empty name") << add << "name" << "" << "防区名称不能为空";
        // Zone numbers in the input count from 0, so 2 means zone 3, which the test has saved, and
        // 3 means the free zone 4.
        QTest::newRow("used number") << add << "number" << "2" << "该防区编号已经存在，请重新选择";
        QTest::newRow("free number") << add << "number" << "3" << ok;
        QTest::newRow("used number in modify") << int(EditMode::Modify) << "number" << "2" << ok;
        // Eight characters of two GBK bytes each make sixteen bytes, which is still accepted.
        QTest::newRow("sixteen bytes") << add << "name" << "一二三四五六七八" << ok;
        // The second character lies outside GBK and takes two UTF-16 units, so a check that looks
        // at single units has to cope with surrogates.
        QTest::newRow("no GBK code") << add << "name" << "门𠀀" << "防区名称含有主机不支持的字符，请重新输入";
        const QString allBad = QStringLiteral("number+type+sound+name");
        QTest::newRow("all bad") << add << allBad << "-1|-1|-1|" << "请选择一个防区编号";
        // Number 2 is taken in this and the following rows, but the missing type, sound and name
        // are reported first.
        QTest::newRow("bad from type") << add << allBad << "2|-1|-1|" << "请选择一种防区类型";
        QTest::newRow("bad from sound") << add << allBad << "2|1|-1|" << "请选择一种声音";
        QTest::newRow("bad from name") << add << allBad << "2|1|0|" << "防区名称不能为空";
        QTest::newRow("used number before GBK") << add << "number+name" << "2|门𠀀" << "该防区编号已经存在，请重新选择";
    }
    void zoneChecks()
    {
        QFETCH(int, mode);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        AddSavedZone(f.store, device, 3, {.name = QStringLiteral("zone")});
        // Number 1 is zone 2, which is free, so the unchanged input passes.
        ZoneInput input{1, 2, 0, QStringLiteral("前门")};
        for (const auto& [name, text] : Fields(field, value)) {
            if (name == u"number")
                input.number = text.toInt();
            if (name == u"type")
                input.type = text.toInt();
            if (name == u"sound")
                input.sound = text.toInt();
            if (name == u"name")
                input.name = text;
        }
        // No zone record is given, even for the modify row; that row needs only the mode to accept
        // a used number.
        QCOMPARE(CZoneEdit(f.store, EditMode(mode), &device, nullptr).Check(input), message);
    }

    void linkChecks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const int add = int(EditMode::Add);
        const QString ok;
        QTest::newRow("no comm") << add << "comm" << "-1" << "请选择一个通讯机";
        // The device field is a position in the communicator's list, not a device number, and -1
        // means nothing chosen.
        QTest::newRow("no device") << add << "device" << "-1" << "请选择一个要联动的设备";
        QTest::newRow("no number") << add << "number" << "-1" << "请选择一个联动编号";
        QTest::newRow("no type") << add << "type" << "-1" << "请选择一个联动类型";
        QTest::newRow("empty output") << add << "outputPos" << "" << "输出点不能为空";
        QTest::newRow("output 0") << add << "outputPos" << "0" << "输出点的范围为：[1-64]，请重新输入";
        QTest::newRow("output 1") << add << "outputPos" << "1" << ok;
        QTest::newRow("output 64") << add << "outputPos" << "64" << ok;
        QTest::newRow("output 65") << add << "outputPos" << "65" << "输出点的范围为：[1-64]，请重新输入";
        QTest::newRow("reset 5000") << add << "resetTime" << "5000" << ok;
        QTest::newRow("reset 5001") << add << "resetTime" << "5001" << "恢复时间范围为[0-5000]，请重新输入";
        QTest::newRow("reset empty") << add << "resetTime" << "" << ok;
        // Number 0 is linkage 1, which the test has saved in this zone.
        QTest::newRow("used number") << add << "number" << "0" << "该联动编号已经被引用，请重新选择";
        QTest::newRow("used number in modify") << int(EditMode::Modify) << "number" << "0" << ok;
        const QString allBad = QStringLiteral("comm+device+number+type+outputPos+resetTime");
        QTest::newRow("all bad") << add << allBad << "-1|-1|-1|-1||5001" << "请选择一个通讯机";
        QTest::newRow("bad from device") << add << allBad << "1|-1|-1|-1||5001" << "请选择一个要联动的设备";
        QTest::newRow("bad from number") << add << allBad << "1|0|-1|-1||5001" << "请选择一个联动编号";
        QTest::newRow("bad from type") << add << allBad << "1|0|0|-1||5001" << "请选择一个联动类型";
        QTest::newRow("bad from output") << add << allBad << "1|0|0|1||5001" << "输出点不能为空";
        QTest::newRow("bad from output range") << add << allBad << "1|0|0|1|65|5001" << "输出点的范围为：[1-64]，请重新输入";
        // Number 0 is taken here too, but the reset time is reported, so the check for a used
        // number comes after it.
        QTest::newRow("bad from reset time") << add << allBad << "1|0|0|1|12|5001" << "恢复时间范围为[0-5000]，请重新输入";
    }
    void linkChecks()
    {
        QFETCH(int, mode);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        // Gives communicator 1 a device at position 0, which the good input points to.
        AddSavedDevice(f.store, 1, 4, EditableDevice());
        ZoneRecord& zone = AddSavedZone(f.store, device, 1, {.name = QStringLiteral("zone")});
        AddSavedLink(f.store, zone, 1, &device, {.type = 1, .outputPos = 1, .resetTime = 30});
        LinkInput input = GoodLink();
        for (const auto& [name, text] : Fields(field, value)) {
            if (name == u"comm")
                input.comm = text.toInt();
            if (name == u"device")
                input.device = text.toInt();
            if (name == u"number")
                input.number = text.toInt();
            if (name == u"type")
                input.type = text.toInt();
            if (name == u"outputPos")
                input.outputPos = text;
            if (name == u"resetTime")
                input.resetTime = text;
        }
        QCOMPARE(CLinkEdit(f.store, EditMode(mode), &zone, nullptr).Check(input), message);
    }

    void usedLinkNumberIsFreeInAnotherZone()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        ZoneRecord& first = AddSavedZone(f.store, device, 1, {.name = QStringLiteral("zone")});
        ZoneRecord& second = AddSavedZone(f.store, device, 2, {.name = QStringLiteral("zone")});
        AddSavedLink(f.store, first, 3, &device, {.type = 1, .outputPos = 1, .resetTime = 30});
        LinkInput input = GoodLink();
        // Only communicator 0 has a device in this test, so the target becomes device 1 at
        // position 0. The number stays 2, which is linkage 3, the one saved in the first zone.
        input.comm = 0;
        // The number is taken in the first zone only, so the second one may use it; the next line
        // shows the same input refused for the first.
        QCOMPARE(CLinkEdit(f.store, EditMode::Add, &second, nullptr).Check(input), QString());
        QCOMPARE(CLinkEdit(f.store, EditMode::Add, &first, nullptr).Check(input),
                 QStringLiteral("该联动编号已经被引用，请重新选择"));
    }

    void buzzerChecks_data()
    {
        QTest::addColumn<int>("comm");
        // The target is given as text, the device number and name joined by a colon, and an empty
        // text means nothing chosen.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("beepTime");
        // How many buzzer linkages the source has before the check.
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("message");
        QTest::newRow("no comm") << -1 << "3:屏" << "10" << 0 << "请选择一个通讯机";
        QTest::newRow("no device") << 1 << "" << "10" << 0 << "请选择一个设备";
        QTest::newRow("no beep time") << 1 << "3:屏" << "" << 0 << "恢复时间不能为空";
        QTest::newRow("all bad") << -1 << "" << "" << 8 << "请选择一个通讯机";
        QTest::newRow("bad from device") << 1 << "" << "" << 8 << "请选择一个设备";
        QTest::newRow("bad from beep time") << 1 << "99:无" << "" << 8 << "恢复时间不能为空";
        // The source is full and device 99 does not exist. The limit is reported, so it is checked
        // before the device is looked up.
        QTest::newRow("ninth before lookup") << 1 << "99:无" << "10" << 8 << "该设备的蜂鸣器联动已经达到最大值";
        QTest::newRow("unknown device") << 1 << "99:无" << "10" << 0 << "找不到对应设备";
        // With one existing linkage the target is device 10, the same device this row names.
        QTest::newRow("already there") << 1 << "10:dev" << "10" << 1 << "已经添加了该蜂鸣器";
        // Seven linkages leave room for one more, so this is the last one accepted.
        QTest::newRow("eighth") << 1 << "3:屏" << "10" << 7 << "";
    }
    void buzzerChecks()
    {
        QFETCH(int, comm);
        QFETCH(QString, device);
        QFETCH(QString, beepTime);
        QFETCH(int, existing);
        QFETCH(QString, message);
        CEditorFixture f;
        DeviceRecord& source = AddSavedDevice(f.store, 0, 1, EditableDevice());
        AddSavedDevice(f.store, 1, 3, EditableDevice(3, QStringLiteral("屏")));
        // Each linkage gets a device of its own, numbered from 10: eight of them use 10 to 17.
        // Device 3 stays out of the list, so the row "eighth" does not meet a duplicate.
        for (int i = 0; i < existing; ++i)
            AddBuzzer(source, &AddSavedDevice(f.store, 1, 10 + i, EditableDevice(3)), 5, 0);
        QCOMPARE(CheckBuzzerLink(f.store, source, BuzzerLinkInput{comm, device, beepTime, false}), message);
    }

    void displayChecks_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("message");
        // The order is the same as for buzzers: the limit, then the lookup, then the duplicate. A
        // missing communicator or device is left to displayAddWithoutChoiceDoesNothing.
        QTest::newRow("ninth before lookup") << "99:无" << 8 << "联动显示已经达到最大值";
        QTest::newRow("unknown device") << "99:无" << 0 << "该设备不存在";
        QTest::newRow("already there") << "10:dev" << 1 << "该设备已经添加过";
        QTest::newRow("eighth") << "3:屏" << 7 << "";
    }
    void displayChecks()
    {
        QFETCH(QString, device);
        QFETCH(int, existing);
        QFETCH(QString, message);
        CEditorFixture f;
        DeviceRecord& source = AddSavedDevice(f.store, 0, 1, EditableDevice());
        AddSavedDevice(f.store, 1, 3, EditableDevice(3, QStringLiteral("屏")));
        for (int i = 0; i < existing; ++i)
            CConfigStore::AppendDisplayLink(source,
                                            DisplayLinkRecord{&AddSavedDevice(f.store, 1, 10 + i, EditableDevice(3))});
        QCOMPARE(CheckDisplayLink(f.store, source, DisplayLinkInput{1, device}), message);
    }

    void sameBuzzerTargetOnAnotherSourceIsAccepted()
    {
        CEditorFixture f;
        DeviceRecord& first = AddSavedDevice(f.store, 0, 1, EditableDevice());
        DeviceRecord& second = AddSavedDevice(f.store, 0, 2, EditableDevice());
        AddSavedDevice(f.store, 1, 3, EditableDevice(3, QStringLiteral("屏")));
        const BuzzerLinkInput input{1, QStringLiteral("3:屏"), QStringLiteral("10"), true};
        QVERIFY(AddBuzzerLink(f.store, &first, input));
        QVERIFY(AddBuzzerLink(f.store, &second, input));
        // Only the pair of source and target must be unique. The second source was accepted with
        // the same target, and repeating the first source is refused.
        const CResult again = AddBuzzerLink(f.store, &first, input);
        QVERIFY(!again);
        QCOMPARE(again.Texts(), QStringList{QStringLiteral("已经添加了该蜂鸣器")});
        QVERIFY(f.sink.warnings.isEmpty());
        // One row for each source; the refused third attempt has added none. CanShow=1 comes from
        // the true in the input.
        QCOMPARE(Rows(QStringLiteral("tb_LinkFeng"), QStringLiteral("FCommID=1 AND FTerID=3 AND CanShow=1")), 2);
    }

    void sameDisplayTargetOnAnotherSourceIsAccepted()
    {
        CEditorFixture f;
        DeviceRecord& first = AddSavedDevice(f.store, 0, 1, EditableDevice());
        DeviceRecord& second = AddSavedDevice(f.store, 0, 2, EditableDevice());
        AddSavedDevice(f.store, 1, 3, EditableDevice(3, QStringLiteral("屏")));
        const DisplayLinkInput input{1, QStringLiteral("3:屏")};
        QVERIFY(AddDisplayLink(f.store, &first, input));
        QVERIFY(AddDisplayLink(f.store, &second, input));
        const CResult again = AddDisplayLink(f.store, &first, input);
        QVERIFY(!again);
        QCOMPARE(again.Texts(), QStringList{QStringLiteral("该设备已经添加过")});
        QVERIFY(f.sink.warnings.isEmpty());
        // Two sources, two rows: the refused repeat has written nothing.
        QCOMPARE(Rows(QStringLiteral("tb_LinkShow"), QStringLiteral("ShowCommID=1 AND ShowTerID=3")), 2);
    }

    void displayAddWithoutChoiceDoesNothing_data()
    {
        QTest::addColumn<int>("comm");
        QTest::addColumn<QString>("device");
        QTest::newRow("no comm") << -1 << "3:屏";
        QTest::newRow("no device") << 1 << "";
    }
    void displayAddWithoutChoiceDoesNothing()
    {
        QFETCH(int, comm);
        QFETCH(QString, device);
        CEditorFixture f;
        DeviceRecord& source = AddSavedDevice(f.store, 0, 1, EditableDevice());
        AddSavedDevice(f.store, 1, 3, EditableDevice(3, QStringLiteral("屏")));
        // The result is false, no warning is shown and the source keeps an empty list.
        QVERIFY(!AddDisplayLink(f.store, &source, DisplayLinkInput{comm, device}));
        QVERIFY(f.sink.warnings.isEmpty());
        QVERIFY(source.displayLinks.empty());
    }

    void roomForZonesAndLinks()
    {
        CEditorFixture f;
        DeviceRecord& device = AddSavedDevice(f.store, 0, 1, EditableDevice());
        // Seven zones leave room for one; the eighth fills the device. The linkages of a zone
        // below follow the same limit.
        for (int id = 1; id <= 7; ++id)
            AddSavedZone(f.store, device, id, {.name = QStringLiteral("zone")});
        QCOMPARE(CheckZoneRoom(device), QString());
        ZoneRecord& zone = AddSavedZone(f.store, device, 8, {.name = QStringLiteral("zone")});
        QCOMPARE(CheckZoneRoom(device), QStringLiteral("防区数量已经达到最大值，不能再添加"));
        for (int id = 1; id <= 7; ++id)
            AddSavedLink(f.store, zone, id, &device, {.type = 1, .outputPos = 1, .resetTime = 30});
        QCOMPARE(CheckLinkRoom(&zone), QString());
        AddSavedLink(f.store, zone, 8, &device, {.type = 1, .outputPos = 1, .resetTime = 30});
        QCOMPARE(CheckLinkRoom(&zone), QStringLiteral("联动数量已经达到最大值，不能再添加"));
        // Without a zone there is no room either, and the answer is the same text as for a full
        // zone.
        QCOMPARE(CheckLinkRoom(nullptr), QStringLiteral("联动数量已经达到最大值，不能再添加"));
    }
};

// Runs the tests on a QCoreApplication, without a GUI. The .moc include after it is needed because
// the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEditorChecks)
#include "test_editor_checks.moc"
