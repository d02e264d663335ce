#include "settings/keyboard_settings.h"

#include "base/ini_file.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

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
    bool ok = image.Write(Region::PPwp, {k}, r.programmingPassword);
    for (int i = 0; i < OperationPasswordCount; ++i)
        ok &= image.Write(Region::PPwu, {k, i}, r.operationPasswords[i]);
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields())
        ok &= image.Write(field.region, {k}, SettingFields::StoredValue(r, field));
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        for (int d = 0; d < KeyboardDevices; ++d)
            ok &= image.Write(Region::ZdsbKeypad, {k, c * KeyboardDevices + d}, r.deviceFlags[c][d] ? 1 : 0);
    }
    ok &= image.Write(Region::PwuDisarmEn, {k, 0}, DisarmMask(r));
    return ok;
}

} // namespace

namespace KeyboardSettings {

const std::vector<SettingField<KeyboardRecord>>& Fields()
{
    using R = KeyboardRecord;
    using C = FieldControl;
    static const std::vector<SettingField<KeyboardRecord>> fields{
        {"AlarmTime", Region::AlarmTime, C::Digits, 3, "", nullptr, &R::alarmTime},
        {"EnterTime", Region::EnterTime, C::Digits, 3, "", nullptr, &R::enterTime},
        {"QuitTime", Region::ExitTime, C::Digits, 3, "", nullptr, &R::quitTime},
        {"FollowArm", Region::FollowAlarm, C::Check, 0, "", nullptr, &R::followArm},
        {"FollowOp", Region::FollowOpt, C::Check, 0, "", nullptr, &R::followOp},
    };
    return fields;
}

} // namespace KeyboardSettings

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
    int mask = 0;
    for (int i = 0; i < OperationPasswordCount; ++i) {
        if (record.allowDisarm[i])
            mask |= 1 << i;
    }
    return mask;
}

CKeyboardSettings::CKeyboardSettings()
{
    Reset();
}

void CKeyboardSettings::Reset()
{
    for (int k = 0; k < KeyboardCount; ++k) {
        m_records[k] = KeyboardRecord{};
        m_records[k].keyboardIndex = k;
        m_records[k].deviceLists.fill(QStringLiteral(" "));
    }
}

CResult CKeyboardSettings::Load()
{
    return ReadEveryRow(QStringLiteral("SELECT * FROM tb_KeyBoard"), [this](const QSqlQuery& q) { ReadRow(q); });
}

void CKeyboardSettings::ReadRow(const QSqlQuery& q)
{
    const int k = CConfigDatabase::ColumnInt(q, QStringLiteral("KeyBoardID"));
    if (k < 0 || k >= KeyboardCount)
        return;
    KeyboardRecord& r = m_records[k];
    auto number = [&q](const QString& column) { return CConfigDatabase::ColumnInt(q, column); };
    auto text = [&q](const QString& column) { return CConfigDatabase::ColumnText(q, column); };
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields())
        SettingFields::TakeStored(r, field, number(field.Column()));
    for (int i = 0; i < OperationPasswordCount; ++i)
        r.allowDisarm[i] = number(NumberedColumn("AlowPsw", i + 1));
    r.programmingPassword = text(QStringLiteral("PgPsw"));
    for (int i = 0; i < OperationPasswordCount; ++i)
        r.operationPasswords[i] = text(NumberedColumn("OpPsw", i + 1));
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        r.deviceLists[c] = text(NumberedColumn("SynSelTer", c + 1));
        r.deviceFlags[c] = ReadDeviceList(r.deviceLists[c]);
    }
}

KeyboardForm CKeyboardSettings::FormOf(int k) const
{
    const KeyboardRecord& r = m_records.at(k);
    KeyboardForm form;
    form.programmingPassword = r.programmingPassword;
    form.operationPasswords = r.operationPasswords;
    form.alarmTime = QString::number(r.alarmTime);
    form.enterTime = QString::number(r.enterTime);
    form.quitTime = QString::number(r.quitTime);
    form.followArm = r.followArm != 0;
    form.followOp = r.followOp != 0;
    for (int i = 0; i < OperationPasswordCount; ++i)
        form.allowDisarm[i] = r.allowDisarm[i] != 0;
    return form;
}

CResult CKeyboardSettings::Save(int k, const KeyboardForm& form, int communicator, const DeviceFlags& devices,
                                CConfigImage& image)
{
    if (HasEmptyPassword(form))
        return CResult::Failure(QStringLiteral("密码不能为空"));
    Apply(k, form, communicator, devices);
    return SaveTableAndImage(SaveStatements(k), [&] { return WriteImage(image); });
}

void CKeyboardSettings::Apply(int k, const KeyboardForm& form, int communicator, const DeviceFlags& devices)
{
    KeyboardRecord& r = m_records.at(k);
    r.programmingPassword = form.programmingPassword;
    r.operationPasswords = form.operationPasswords;
    r.followArm = form.followArm ? 1 : 0;
    r.followOp = form.followOp ? 1 : 0;
    for (int i = 0; i < OperationPasswordCount; ++i)
        r.allowDisarm[i] = form.allowDisarm[i] ? 1 : 0;
    r.alarmTime = EditNumber(form.alarmTime);
    r.enterTime = EditNumber(form.enterTime);
    r.quitTime = EditNumber(form.quitTime);
    if (communicator >= 0 && communicator < KeyboardCommunicators) {
        r.deviceFlags[communicator] = devices;
        r.deviceLists[communicator] = DeviceListText(devices);
    }
}

QList<SqlStatement> CKeyboardSettings::SaveStatements(int k) const
{
    const KeyboardRecord& r = m_records.at(k);
    QStringList columns{QStringLiteral("KeyBoardID")};
    QVariantList row{r.keyboardIndex};
    for (const SettingField<KeyboardRecord>& field : KeyboardSettings::Fields()) {
        columns << field.Column();
        row << SettingFields::StoredValue(r, field);
    }
    for (int i = 0; i < OperationPasswordCount; ++i) {
        columns << NumberedColumn("AlowPsw", i + 1);
        row << r.allowDisarm[i];
    }
    columns << QStringLiteral("PgPsw");
    row << r.programmingPassword;
    for (int i = 0; i < OperationPasswordCount; ++i) {
        columns << NumberedColumn("OpPsw", i + 1);
        row << r.operationPasswords[i];
    }
    QList<SqlStatement> statements{
        {QStringLiteral("DELETE FROM tb_KeyBoard WHERE KeyBoardID=?"), {r.keyboardIndex}},
        {QStringLiteral("INSERT INTO tb_KeyBoard(") + columns.join(u',') + QStringLiteral(") VALUES(")
             + Placeholders(int(row.size())) + u')',
         row},
    };
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        if (r.deviceLists[c].isEmpty())
            continue;
        statements << SqlStatement{QStringLiteral("UPDATE tb_KeyBoard SET SynSelTer%1=? WHERE KeyBoardID=?").arg(c + 1),
                                   {r.deviceLists[c], r.keyboardIndex}};
    }
    return statements;
}

CResult CKeyboardSettings::WriteImage(CConfigImage& image) const
{
    CResult written;
    for (int k = 0; k < KeyboardCount; ++k)
        written.Add(WriteImageBatch(image, [&](CConfigImage& img) { return WriteKeyboard(img, m_records[k], k); }));
    return written;
}
