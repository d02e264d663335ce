#include "base/ipv4_address.h"
#include "settings/ic_card_settings.h"
#include "settings/keyboard_settings.h"
#include "settings/network_settings.h"
#include "settings/phone_settings.h"
#include "store/config_database.h"
#include "transfer/panel_changes.h"

#include "settings_fixture.h"

#include <QSqlRecord>

// The field tables of the settings pages: a table covers every column of its page's row that is not held
// elsewhere, each field reaches a region the image can write in the field's value, the changes list names
// that region with the field's caption, and a save and a load through the table give back what was saved.
class TestSettingFields : public QObject
{
    Q_OBJECT

private slots:
    void everyColumnOfThePhoneRowHasAField();
    void everyTelephoneNumberColumnIsANumberField();
    void everyColumnOfTheNetworkRowHasAField();
    void everyColumnOfTheKeyboardRowHasAField();
    void everyColumnOfTheIcCardRowIsAGroupField();
    void everyFieldHasAWriterAndWords();
    void everyRecordFieldHasAWriterAndWords();
    void aSavedNetworkLoadsBackThroughItsRows();
    void everyGroupFieldHasItsHalfOfTheCardRange();
    void aSavedGroupLoadsBackThroughTheTable();
    void everyNumberFieldHasAWriterAndWords();
    void savedNumbersLoadBackThroughTheTable();
    void aSavedFormLoadsBackThroughTheTable_data();
    void aSavedFormLoadsBackThroughTheTable();
    void aSavedKeyboardLoadsBackThroughTheTable_data();
    void aSavedKeyboardLoadsBackThroughTheTable();
};

namespace {

// The columns of a table in the real database the program creates.
QStringList TableColumns(const QString& table)
{
    CDbConnection connection;
    if (!CConfigDatabase::Connect(connection))
        return {};
    const QSqlRecord record = connection.Database().record(table);
    QStringList columns;
    for (int c = 0; c < record.count(); ++c)
        columns << record.fieldName(c);
    return columns;
}

bool StartsWithAny(const QString& column, std::initializer_list<const char*> stems)
{
    for (const char* stem : stems)
        if (column.startsWith(QLatin1String(stem)))
            return true;
    return false;
}

// The columns of every record of a page's repeated rows.
template <typename Form, typename Record, std::size_t N>
QStringList RowsColumns(const RepeatedRows<Form, Record, N>& rows)
{
    QStringList columns;
    for (const SettingField<Record>& field : rows.fields())
        for (int r = 0; r < rows.Count; ++r)
            columns << field.Column(r);
    return columns;
}

// Every column of the table is a field of the page's table, a record's column of its repeated rows or
// one of the page's own lists, and every field is one column of the table.
template <typename Form>
void CheckColumns(const QString& table, const std::vector<SettingField<Form>>& fields,
                  std::initializer_list<const char*> listStems, const QStringList& recordColumns = {})
{
    QStringList fieldColumns = recordColumns;
    for (const SettingField<Form>& field : fields)
        fieldColumns << field.Column();
    const QStringList columns = TableColumns(table);
    QVERIFY(!columns.isEmpty());
    for (const QString& column : columns)
        QVERIFY2(StartsWithAny(column, listStems) || fieldColumns.contains(column), qPrintable(column));
    for (const QString& column : fieldColumns) {
        QVERIFY2(columns.contains(column), qPrintable(column));
        QCOMPARE(fieldColumns.count(column), 1);
    }
}

// Each field has a caption, is written at the element of a record (none for a page of one record) and
// is named with the record's words followed by the caption.
template <typename Form>
void CheckWritersAndWords(CConfigImage& image, const std::vector<SettingField<Form>>& fields,
                          CConfigImage::ElementAt element = {}, const QString& recordWords = {})
{
    const Form form{};
    for (const SettingField<Form>& field : fields) {
        QVERIFY2(!field.Caption().isEmpty(), qPrintable(field.Column()));
        QVERIFY(image.OpenForWrite());
        QVERIFY2(SettingFields::WriteField(image, form, field, element), qPrintable(field.Caption()));
        QVERIFY(image.Close());
        QCOMPARE(PanelChanges::ElementWords(field.region, int(element.i), 0),
                 QStringList{recordWords + field.Caption()});
    }
}

// Each field of each record has a caption, is written at the record's element (for a region of bits,
// the records' mask at element 0) and is named in the changes list as the page names it, after the words
// of the outer record (a keyboard); rows the page only shows are written and named by another page.
template <typename Form, typename Record, std::size_t N>
void CheckRecordWriters(CConfigImage& image, const RepeatedRows<Form, Record, N>& rows, int outer = 0,
                        const QString& outerWords = {})
{
    const Form form{};
    QVERIFY(image.OpenForWrite());
    QVERIFY(SettingFields::WriteRecords(image, form, rows, outer));
    QVERIFY(image.Close());
    for (const SettingField<Record>& field : rows.fields())
        for (int r = 0; r < rows.Count; ++r) {
            QVERIFY2(!rows.FieldName(field, r).isEmpty(), qPrintable(field.Column(r)));
            if (rows.shownOnly)
                continue;
            const bool bits = Regions::EncodingOf(field.region) == Encoding::BitMask;
            const QString words = outerWords + (bits ? field.Caption() : rows.FieldName(field, r));
            QCOMPARE(PanelChanges::ElementWords(field.region, outer, bits ? 0 : r), QStringList{words});
        }
}

// Every record's field of loaded holds the value the table stored for saved.
template <typename Form, typename Record, std::size_t N>
void CheckSameRecords(const Form& loaded, const Form& saved, const RepeatedRows<Form, Record, N>& rows)
{
    for (const SettingField<Record>& field : rows.fields())
        for (int r = 0; r < rows.Count; ++r)
            QVERIFY2(SettingFields::SavedValue(rows.Of(loaded, r), field)
                         == SettingFields::SavedValue(rows.Of(saved, r), field),
                     qPrintable(field.Column(r)));
}

} // namespace

void TestSettingFields::everyColumnOfThePhoneRowHasAField()
{
    CSettingsFolder folder;
    // The telephone numbers have their own lists, stored only where a number is typed.
    CheckColumns(QStringLiteral("tb_Phone"), PhoneSettings::Fields(), {"CenterPhpne", "UserPhone", "NotesPhone"});
}

// The columns of every record of the repeated fields.
template <typename Form, std::size_t N> QStringList RecordColumns(const RepeatedField<Form, N>& field)
{
    QStringList columns;
    for (int r = 0; r < int(N); ++r)
        columns << field.Column(r);
    return columns;
}

void TestSettingFields::everyTelephoneNumberColumnIsANumberField()
{
    CSettingsFolder folder;
    QStringList fieldColumns = RecordColumns(PhoneSettings::CenterNumbers());
    for (const PhoneSettings::NumberField& field : PhoneSettings::Numbers())
        fieldColumns << RecordColumns(field);
    for (const SettingField<PhoneForm>& field : PhoneSettings::Fields())
        fieldColumns << field.Column();
    QStringList columns = TableColumns(QStringLiteral("tb_Phone"));
    QVERIFY(!columns.isEmpty());
    columns.sort();
    fieldColumns.sort();
    QCOMPARE(fieldColumns, columns);
}

void TestSettingFields::everyColumnOfTheNetworkRowHasAField()
{
    CSettingsFolder folder;
    // The centre addresses, the disarm permissions and the IP centres are lists of their own.
    CheckColumns(QStringLiteral("tb_NetWork"), NetworkSettings::Fields(), {},
                 RowsColumns(NetworkSettings::CenterAddresses()) + RowsColumns(NetworkSettings::Disarm())
                     + RowsColumns(NetworkSettings::IpCenters()));
}

void TestSettingFields::everyColumnOfTheKeyboardRowHasAField()
{
    CSettingsFolder folder;
    // The keyboard's number keys the row; the device lists are stored per communicator only when one
    // is chosen.
    CheckColumns(QStringLiteral("tb_KeyBoard"), KeyboardSettings::Fields(), {"KeyBoardID", "SynSelTer"},
                 RowsColumns(KeyboardSettings::OperationPasswords()) + RowsColumns(KeyboardSettings::Disarm()));
}

void TestSettingFields::everyColumnOfTheIcCardRowIsAGroupField()
{
    CSettingsFolder folder;
    QStringList fieldColumns;
    for (const IcCardSettings::GroupField& field : IcCardSettings::Fields())
        for (int g = 0; g < IcCardGroupCount; ++g)
            fieldColumns << field.Column(g);
    QStringList columns = TableColumns(QStringLiteral("tb_IcCard"));
    QVERIFY(!columns.isEmpty());
    columns.sort();
    fieldColumns.sort();
    QCOMPARE(fieldColumns, columns);
}

void TestSettingFields::everyFieldHasAWriterAndWords()
{
    CSettingsFolder folder;
    CheckWritersAndWords(folder.image, PhoneSettings::Fields());
    CheckWritersAndWords(folder.image, NetworkSettings::Fields());
    CheckWritersAndWords(folder.image, KeyboardSettings::Fields(), {0}, QStringLiteral("主键盘 "));
    CheckWritersAndWords(folder.image, KeyboardSettings::Fields(), {KeyboardCount - 1}, QStringLiteral("从键盘14 "));
}

void TestSettingFields::everyRecordFieldHasAWriterAndWords()
{
    CSettingsFolder folder;
    CheckRecordWriters(folder.image, NetworkSettings::CenterAddresses());
    CheckRecordWriters(folder.image, NetworkSettings::Disarm());
    CheckRecordWriters(folder.image, NetworkSettings::IpCenters());
    CheckRecordWriters(folder.image, KeyboardSettings::OperationPasswords(), 0, QStringLiteral("主键盘 "));
    CheckRecordWriters(folder.image, KeyboardSettings::Disarm(), 0, QStringLiteral("主键盘 "));
    CheckRecordWriters(folder.image, KeyboardSettings::OperationPasswords(), KeyboardCount - 1,
                       QStringLiteral("从键盘14 "));
    CheckRecordWriters(folder.image, KeyboardSettings::Disarm(), KeyboardCount - 1, QStringLiteral("从键盘14 "));
}

// Every record's field comes back as saved, the highest port and the last protocol included.
void TestSettingFields::aSavedNetworkLoadsBackThroughItsRows()
{
    CSettingsFolder folder;
    NetworkForm saved;
    for (int n = 0; n < CenterAddressCount; ++n)
        saved.centerAddresses[n].address = QString::number(237 + n);
    for (int n = 0; n < NetworkDisarmCount; ++n)
        saved.allowDisarm[n].allowed = n % 3 == 1;
    for (int n = 0; n < IpCenterCount; ++n) {
        saved.centers[n].address = Ipv4::FromParts({10, 0, 0, n + 1});
        saved.centers[n].sourcePort = QString::number(65530 + n);
        saved.centers[n].destinationPort = QString::number(n);
        saved.centers[n].protocol = int(NetworkSettings::IpCenterProtocolNames().size()) - 1 - n % 2;
    }
    QVERIFY(NetworkSettings::Save(saved, folder.image));
    NetworkForm loaded;
    QVERIFY(NetworkSettings::Load(loaded));
    CheckSameRecords(loaded, saved, NetworkSettings::CenterAddresses());
    CheckSameRecords(loaded, saved, NetworkSettings::Disarm());
    CheckSameRecords(loaded, saved, NetworkSettings::IpCenters());
}

void TestSettingFields::everyGroupFieldHasItsHalfOfTheCardRange()
{
    CSettingsFolder folder;
    const int last = IcCardGroupCount - 1;
    QVERIFY(folder.image.OpenForWrite());
    QVERIFY(IcCardSettings::WriteImage(IcCardForm{}, folder.image));
    QVERIFY(folder.image.Close());
    QStringList words;
    for (const IcCardSettings::GroupField& field : IcCardSettings::Fields()) {
        QCOMPARE(field.region, Region::IcGroup);
        words << QStringLiteral("IC卡 组%1 ").arg(last + 1) + field.Caption();
    }
    QCOMPARE(PanelChanges::ElementWords(Region::IcGroup, 0, last), words);
}

void TestSettingFields::aSavedGroupLoadsBackThroughTheTable()
{
    CSettingsFolder folder;
    IcCardForm saved;
    for (int g = 0; g < IcCardGroupCount; ++g) {
        saved.starts[g] = QString::number(g * 100 + 1);
        saved.ends[g] = QString::number(g * 100 + 2 + g);
    }
    saved.ends[IcCardGroupCount - 1] = QString::number(IcCardHighest);
    QVERIFY(IcCardSettings::Save(saved, folder.image));
    IcCardForm loaded;
    QVERIFY(IcCardSettings::Load(loaded));
    QCOMPARE(loaded.starts, saved.starts);
    QCOMPARE(loaded.ends, saved.ends);
}

// Each number is written at its own element of its region, as long a number as its edit takes, and
// named with its numbered caption.
template <std::size_t N> void CheckNumberWriters(CConfigImage& image, const RepeatedField<PhoneForm, N>& field)
{
    const QString longest(field.length, u'9');
    QVERIFY(image.OpenForWrite());
    for (int r = 0; r < int(N); ++r)
        QVERIFY2(image.Write(field.region, {0, field.first + r}, longest), qPrintable(field.Caption(r)));
    QVERIFY(image.Close());
    for (int r = 0; r < int(N); ++r)
        QCOMPARE(PanelChanges::ElementWords(field.region, 0, field.first + r), QStringList{field.Caption(r)});
}

void TestSettingFields::everyNumberFieldHasAWriterAndWords()
{
    CSettingsFolder folder;
    CheckNumberWriters(folder.image, PhoneSettings::CenterNumbers());
    for (const PhoneSettings::NumberField& field : PhoneSettings::Numbers())
        CheckNumberWriters(folder.image, field);
}

void TestSettingFields::savedNumbersLoadBackThroughTheTable()
{
    CSettingsFolder folder;
    PhoneForm saved;
    saved.centerNumbers = {QStringLiteral("111"), QString(), QStringLiteral("333")};
    for (int i = 0; i < UserNumberCount; ++i) {
        saved.userNumbers[i] = QStringLiteral("20%1").arg(i);
        saved.smsNumbers[i] = QStringLiteral("30%1").arg(i);
    }
    QVERIFY(PhoneSettings::Save(saved, folder.image));
    PhoneForm loaded;
    QVERIFY(PhoneSettings::Load(loaded));
    QCOMPARE(loaded.centerNumbers, saved.centerNumbers);
    QCOMPARE(loaded.userNumbers, saved.userNumbers);
    QCOMPARE(loaded.smsNumbers, saved.smsNumbers);
}

void TestSettingFields::aSavedFormLoadsBackThroughTheTable_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("set") << true;
    QTest::newRow("cleared") << false;
}

void TestSettingFields::aSavedFormLoadsBackThroughTheTable()
{
    QFETCH(bool, on);
    CSettingsFolder folder;
    PhoneForm saved;
    saved.centerId = on ? QStringLiteral("9876") : QStringLiteral("0");
    saved.ringCount = on ? QStringLiteral("9") : QStringLiteral("0");
    saved.onlineTime = on ? QStringLiteral("999") : QStringLiteral("0");
    saved.smsOnlineTime = on ? QStringLiteral("12") : QStringLiteral("0");
    saved.armReport = saved.smsRestoreReport = on;
    saved.restoreReport = saved.smsArmReport = !on;
    saved.alarmCenters = on ? 5 : 0;
    saved.armCenters = on ? 0 : 5;
    QVERIFY(PhoneSettings::Save(saved, folder.image));
    PhoneForm loaded;
    QVERIFY(PhoneSettings::Load(loaded));
    for (const SettingField<PhoneForm>& field : PhoneSettings::Fields())
        QVERIFY2(SettingFields::StoredValue(loaded, field) == SettingFields::StoredValue(saved, field)
                     && SettingFields::ShownValue(loaded, field) == SettingFields::ShownValue(saved, field),
                 qPrintable(field.Caption()));
}

void TestSettingFields::aSavedKeyboardLoadsBackThroughTheTable_data()
{
    QTest::addColumn<int>("keyboard");
    QTest::addColumn<bool>("on");
    QTest::newRow("main keyboard, set") << 0 << true;
    QTest::newRow("last keyboard, cleared") << KeyboardCount - 1 << false;
}

void TestSettingFields::aSavedKeyboardLoadsBackThroughTheTable()
{
    QFETCH(int, keyboard);
    QFETCH(bool, on);
    CSettingsFolder folder;
    KeyboardForm form;
    form.programmingPassword = QStringLiteral("1234");
    for (int i = 0; i < OperationPasswordCount; ++i) {
        form.operationPasswords[i] = QString::number(567800 + i);
        form.allowDisarm[i] = (i % 2 == 0) == on;
    }
    form.alarmTime = on ? QStringLiteral("999") : QStringLiteral("0");
    form.enterTime = on ? QStringLiteral("30") : QStringLiteral("0");
    form.quitTime = on ? QStringLiteral("45") : QStringLiteral("0");
    form.followArm = on;
    form.followOp = !on;
    CKeyboardSettings saved;
    QVERIFY(saved.Save(keyboard, form, -1, {}, folder.image));
    CKeyboardSettings loaded;
    QVERIFY(loaded.Load());
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields()) {
        const KeyboardRecord& before = saved.Record(keyboard);
        const KeyboardRecord& after = loaded.Record(keyboard);
        QVERIFY2(SettingFields::StoredValue(after, field) == SettingFields::StoredValue(before, field)
                     && SettingFields::ShownValue(after, field) == SettingFields::ShownValue(before, field),
                 qPrintable(field.Caption()));
    }
    CheckSameRecords(loaded.Record(keyboard), saved.Record(keyboard), KeyboardSettings::OperationPasswords());
    CheckSameRecords(loaded.Record(keyboard), saved.Record(keyboard), KeyboardSettings::Disarm());
    QCOMPARE(loaded.FormOf(keyboard).alarmTime, form.alarmTime);
    QCOMPARE(loaded.FormOf(keyboard).followOp, !on);
    QCOMPARE(loaded.FormOf(keyboard).operationPasswords, form.operationPasswords);
    QCOMPARE(loaded.FormOf(keyboard).allowDisarm, form.allowDisarm);
}

QTEST_GUILESS_MAIN(TestSettingFields)
#include "test_setting_fields.moc"
