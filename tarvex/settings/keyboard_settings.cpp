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
    ok &= image.Write(Region::AlarmTime, {k}, r.alarmTime);
    ok &= image.Write(Region::ExitTime, {k}, r.quitTime);
    ok &= image.Write(Region::EnterTime, {k}, r.enterTime);
    ok &= image.Write(Region::FollowAlarm, {k}, r.followArm);
    ok &= image.Write(Region::FollowOpt, {k}, r.followOp);
    for (int c = 0; c < KeyboardCommunicators; ++c) {
        for (int d = 0; d < KeyboardDevices; ++d)
            ok &= image.Write(Region::ZdsbKeypad, {k, c * KeyboardDevices + d}, r.deviceFlags[c][d] ? 1 : 0);
    }
    ok &= image.Write(Region::PwuDisarmEn, {k, 0}, DisarmMask(r));
    return ok;
}

} // namespace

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
    r.alarmTime = number(QStringLiteral("AlarmTime"));
    r.enterTime = number(QStringLiteral("EnterTime"));
    r.quitTime = number(QStringLiteral("QuitTime"));
    r.followArm = number(QStringLiteral("FollowArm"));
    r.followOp = number(QStringLiteral("FollowOp"));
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
    QVariantList row{r.keyboardIndex, r.alarmTime, r.enterTime, r.quitTime, r.followArm, r.followOp};
    for (int allowed : r.allowDisarm)
        row << allowed;
    row << r.programmingPassword;
    for (const QString& password : r.operationPasswords)
        row << password;
    QList<SqlStatement> statements{
        {QStringLiteral("DELETE FROM tb_KeyBoard WHERE KeyBoardID=?"), {r.keyboardIndex}},
        {QStringLiteral("INSERT INTO tb_KeyBoard(KeyBoardID,AlarmTime,EnterTime,QuitTime,FollowArm,FollowOp,"
                        "AlowPsw1,AlowPsw2,AlowPsw3,AlowPsw4,AlowPsw5,AlowPsw6,AlowPsw7,AlowPsw8,PgPsw,"
                        "OpPsw1,OpPsw2,OpPsw3,OpPsw4,OpPsw5,OpPsw6,OpPsw7,OpPsw8) VALUES(") +
             Placeholders(int(row.size())) + u')',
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
