/*
 * Holds a record for each keyboard and moves it between the table tb_KeyBoard, the dialog's form
 * and the configuration image. Load places rows into m_records, FormOf turns a record into edit
 * texts, and Save checks the form, applies it to the record and writes from there. The field lists
 * drive reading, the SQL columns and the image alike, so a field added to them takes part in all
 * three. Saving rewrites one keyboard's row but passes all keyboards to the image.
 */
#include "settings/keyboard_settings.h"

#include "base/ini_file.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

// A keyboard's passwords are up to six digits.
constexpr int PasswordDigits = 6;

// Looks at the programming password and at each operation password; a single empty one is enough
// for Save to refuse.
bool HasEmptyPassword(const KeyboardForm& form)
{
    if (form.programmingPassword.isEmpty())
        return true;
    for (const QString& password : form.operationPasswords) {
        if (password.isEmpty())
            return true;
    }
    return false;
}

bool WriteKeyboard(CConfigImage& image, const KeyboardRecord& r, int k)
{
    // Each result is joined with &=, which still evaluates the right side, so a failed write does
    // not keep the later ones from being tried.
    bool ok = true;
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields())
        ok &= SettingFields::WriteField(image, r, field, {k});
    ok &= SettingFields::WriteRecords(image, r, KeyboardSettings::OperationPasswords(), k);
    // The flags of all communicators lie one after another in the keyboard's part of the region:
    // communicator 1, device 5 has index 1 * 128 + 5 = 133.
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        for (int d = 0; d < KeyboardDevices; ++d)
            ok &= image.Write(Region::ZdsbKeypad, {k, c * KeyboardDevices + d}, r.deviceFlags[c][d] ? 1 : 0);
    }
    ok &= SettingFields::WriteRecords(image, r, KeyboardSettings::Disarm(), k);
    return ok;
}

// The row keeps a keyboard's numbers first and its texts after them.
bool IsText(FieldControl control)
{
    return control == FieldControl::Password;
}

// Names and values are added in pairs, so the n-th placeholder of the INSERT gets the value of the
// n-th column.
void AddColumn(QStringList& columns, QVariantList& row, const QString& column, const QVariant& value)
{
    columns << column;
    row << value;
}

// Adds the columns of repeated records whose kind matches texts, numbering them through
// field.Column(n). Fields of the other kind are left for the second pass.
template <typename Record, std::size_t N>
void AddRecordColumns(QStringList& columns, QVariantList& row, const KeyboardRecord& r,
                      const RepeatedRows<KeyboardRecord, Record, N>& rows, bool texts)
{
    for (const SettingField<Record>& field : rows.fields())
        for (int n = 0; n < rows.Count; ++n)
            if (IsText(field.control) == texts)
                AddColumn(columns, row, field.Column(n), SettingFields::SavedValue(rows.Of(r, n), field));
}

// Called twice by SaveStatements, first for numbers and then for texts. Each field matches exactly
// one of the two passes, so no column is doubled or lost.
void AddColumns(QStringList& columns, QVariantList& row, const KeyboardRecord& r, bool texts)
{
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields())
        if (IsText(field.control) == texts)
            AddColumn(columns, row, field.Column(), SettingFields::SavedValue(r, field));
    AddRecordColumns(columns, row, r, KeyboardSettings::Disarm(), texts);
    AddRecordColumns(columns, row, r, KeyboardSettings::OperationPasswords(), texts);
}

} // namespace

namespace KeyboardSettings {

const std::vector<SettingField<KeyboardRecord>>& Fields()
{
    using R = KeyboardRecord;
    using C = FieldControl;
    // Built once and returned by reference, so descriptions taken from it stay valid. The order
    // here is also the order of the columns within each pass of AddColumns.
    static const std::vector<SettingField<KeyboardRecord>> fields{
        {"AlarmTime", Region::AlarmTime, C::Digits, 3, "", nullptr, &R::alarmTime},
        {"EnterTime", Region::EnterTime, C::Digits, 3, "", nullptr, &R::enterTime},
        {"QuitTime", Region::ExitTime, C::Digits, 3, "", nullptr, &R::quitTime},
        {"FollowArm", Region::FollowAlarm, C::Check, 0, "", nullptr, &R::followArm},
        {"FollowOp", Region::FollowOpt, C::Check, 0, "", nullptr, &R::followOp},
        {"PgPsw", Region::PPwp, C::Password, PasswordDigits, "", nullptr, &R::programmingPassword},
    };
    return fields;
}

const std::vector<SettingField<OperationPasswordRecord>>& OperationPasswordFields()
{
    static const std::vector<SettingField<OperationPasswordRecord>> fields{
        {"OpPsw", Region::PPwu, FieldControl::Password, PasswordDigits, "", nullptr,
         &OperationPasswordRecord::password},
    };
    return fields;
}

const std::vector<SettingField<KeyboardDisarmRecord>>& DisarmFields()
{
    static const std::vector<SettingField<KeyboardDisarmRecord>> fields{
        {"AlowPsw", Region::PwuDisarmEn, FieldControl::Check, 0, "", nullptr, &KeyboardDisarmRecord::allowed},
    };
    return fields;
}

const OperationPasswordRows& OperationPasswords()
{
    static const OperationPasswordRows rows{&KeyboardRecord::operationPasswords, OperationPasswordFields, "", 0, false};
    return rows;
}

const DisarmRows& Disarm()
{
    static const DisarmRows rows{&KeyboardRecord::allowDisarm, DisarmFields, "密码%1", 0, false};
    return rows;
}

} // namespace KeyboardSettings

// Devices 0, 5 and 127 give "0.5.127.", with a dot after the last number too, because
// ReadDeviceList takes only numbers that end in a dot. No device gives an empty text.
QString DeviceListText(const DeviceFlags& flags)
{
    QString text;
    for (int d = 0; d < KeyboardDevices; ++d) {
        if (flags[d])
            text += QString::number(d) + u'.';
    }
    return text;
}

DeviceFlags ReadDeviceList(const QString& text)
{
    DeviceFlags flags{};
    QString rest = text;
    // Each pass takes the number before the first dot and removes both, so the text shrinks until
    // no dot is left. "3.200.7" sets device 3 only: 200 is out of range and 7 has no dot.
    for (qsizetype stop = rest.indexOf(u'.'); stop >= 0; stop = rest.indexOf(u'.')) {
        const int device = LeadingNumber(rest.left(stop));
        if (device >= 0 && device < KeyboardDevices)
            flags[device] = true;
        rest.remove(0, stop + 1);
    }
    return flags;
}

int DisarmMask(const KeyboardRecord& record)
{
    const KeyboardSettings::DisarmRows& rows = KeyboardSettings::Disarm();
    return SettingFields::RecordsMask(record, rows, rows.fields().front());
}

CKeyboardSettings::CKeyboardSettings()
{
    Reset();
}

void CKeyboardSettings::Reset()
{
    for (int k = 0; k < KeyboardCount; ++k) {
        m_records[k] = KeyboardRecord{};
        // Set here and not taken from the table, so a keyboard that has no row yet is still saved
        // under its own number.
        m_records[k].keyboardIndex = k;
        // A space is not empty, so SaveStatements writes it for communicators that were neither
        // loaded nor edited, and ReadDeviceList finds no device in it.
        m_records[k].deviceLists.fill(QStringLiteral(" "));
    }
}

// Rows find their record by KeyBoardID, so their order does not matter. Records are not reset
// first: a keyboard without a row keeps what it held.
CResult CKeyboardSettings::Load()
{
    return ReadEveryRow(QStringLiteral("SELECT * FROM tb_KeyBoard"), [this](const QSqlQuery& q) { ReadRow(q); });
}

void CKeyboardSettings::ReadRow(const QSqlQuery& q)
{
    const int k = CConfigDatabase::ColumnInt(q, QStringLiteral("KeyBoardID"));
    // The number comes from the table and is used as an index next, so a row outside the range is
    // skipped.
    if (k < 0 || k >= KeyboardCount)
        return;
    KeyboardRecord& r = m_records[k];
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields())
        SettingFields::TakeColumn(r, field, q);
    SettingFields::TakeColumns(r, KeyboardSettings::Disarm(), q);
    SettingFields::TakeColumns(r, KeyboardSettings::OperationPasswords(), q);
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        // Columns count from 1: communicator 0 is read from SynSelTer1. The text is kept beside
        // the flags because SaveStatements writes the text and WriteKeyboard the flags.
        r.deviceLists[c] = CConfigDatabase::ColumnText(q, NumberedColumn("SynSelTer", c + 1));
        r.deviceFlags[c] = ReadDeviceList(r.deviceLists[c]);
    }
}

// Gives the values as the edits and check boxes show them. Device flags are not part of the form;
// the dialog takes them from the record for the chosen communicator. k must be a valid keyboard
// index.
KeyboardForm CKeyboardSettings::FormOf(int k) const
{
    const KeyboardRecord& r = m_records.at(k);
    KeyboardForm form;
    form.programmingPassword = r.programmingPassword;
    for (int i = 0; i < OperationPasswordCount; ++i)
        form.operationPasswords[i] = r.operationPasswords[i].password;
    form.alarmTime = QString::number(r.alarmTime);
    form.enterTime = QString::number(r.enterTime);
    form.quitTime = QString::number(r.quitTime);
    form.followArm = r.followArm != 0;
    form.followOp = r.followOp != 0;
    for (int i = 0; i < OperationPasswordCount; ++i)
        form.allowDisarm[i] = r.allowDisarm[i].allowed != 0;
    return form;
}

CResult CKeyboardSettings::Save(int k, const KeyboardForm& form, int communicator, const DeviceFlags& devices,
                                CConfigImage& image)
{
    // Tested before Apply, so a refused form leaves the record unchanged.
    if (HasEmptyPassword(form))
        return CResult::Failure(QStringLiteral("密码不能为空"));
    // The record has to be updated first, since both SaveStatements and WriteImage read m_records
    // and not the form.
    Apply(k, form, communicator, devices);
    return SaveTableAndImage(SaveStatements(k), [&] { return WriteImage(image); });
}

void CKeyboardSettings::Apply(int k, const KeyboardForm& form, int communicator, const DeviceFlags& devices)
{
    KeyboardRecord& r = m_records.at(k);
    r.programmingPassword = form.programmingPassword;
    for (int i = 0; i < OperationPasswordCount; ++i)
        r.operationPasswords[i].password = form.operationPasswords[i];
    r.followArm = form.followArm ? 1 : 0;
    r.followOp = form.followOp ? 1 : 0;
    for (int i = 0; i < OperationPasswordCount; ++i)
        r.allowDisarm[i].allowed = FlagValue(form.allowDisarm[i]);
    r.alarmTime = EditNumber(form.alarmTime);
    r.enterTime = EditNumber(form.enterTime);
    r.quitTime = EditNumber(form.quitTime);
    // One communicator is updated at a time and the others keep their flags. Flags and text are
    // set together, so that image and table describe the same devices.
    if (communicator >= 0 && communicator < KeyboardCommunicators) {
        r.deviceFlags[communicator] = devices;
        r.deviceLists[communicator] = DeviceListText(devices);
    }
}

// Deletes the keyboard's row and inserts it anew, which works whether or not it existed. The
// device lists follow as updates, so they need the inserted row to be there.
QList<SqlStatement> CKeyboardSettings::SaveStatements(int k) const
{
    const KeyboardRecord& r = m_records.at(k);
    QStringList columns{QStringLiteral("KeyBoardID")};
    QVariantList row{r.keyboardIndex};
    AddColumns(columns, row, r, false);
    AddColumns(columns, row, r, true);
    QList<SqlStatement> statements{
        {QStringLiteral("DELETE FROM tb_KeyBoard WHERE KeyBoardID=?"), {r.keyboardIndex}},
        {QStringLiteral("INSERT INTO tb_KeyBoard(") + columns.join(u',') + QStringLiteral(") VALUES(")
             + Placeholders(int(row.size())) + u')',
         row},
    };
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        // The INSERT does not name the list columns, so skipping an empty list leaves the column
        // at its default in the new row; the old list went with the DELETE.
        if (r.deviceLists[c].isEmpty())
            continue;
        statements << SqlStatement{QStringLiteral("UPDATE tb_KeyBoard SET SynSelTer%1=? WHERE KeyBoardID=?").arg(c + 1),
                                   {r.deviceLists[c], r.keyboardIndex}};
    }
    return statements;
}

// Writes every keyboard from m_records, not just the saved one, each in a batch of its own.
// Results are collected with Add, so the loop goes on after a failure.
CResult CKeyboardSettings::WriteImage(CConfigImage& image) const
{
    CResult written;
    for (int k = 0; k < KeyboardCount; ++k)
        written.Add(WriteImageBatch(image, [&](CConfigImage& img) { return WriteKeyboard(img, m_records[k], k); }));
    return written;
}
