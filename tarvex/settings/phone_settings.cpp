/*
 * Moves one PhoneForm between the dialog, the tb_Phone row and the telephone regions of the
 * configuration image. Static tables tie each column stem or name to its region and form member,
 * and the reading, the SQL and the image writes loop over them, so an entry added there is picked
 * up by all three. A save replaces the row with the plain settings, adds the typed numbers by
 * UPDATE, and then writes the image.
 */
#include "settings/phone_settings.h"

#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

template <std::size_t N>
QStringList ToList(const std::array<QString, N>& texts)
{
    return QStringList(texts.begin(), texts.end());
}

template <std::size_t N> void ReadNumbers(const QSqlQuery& q, const RepeatedField<PhoneForm, N>& field, PhoneForm& form)
{
    for (std::size_t i = 0; i < N; ++i)
        (form.*field.member)[i] = CConfigDatabase::ColumnText(q, field.Column(int(i)));
}

template <std::size_t N>
bool WriteNumbers(const PhoneForm& f, const RepeatedField<PhoneForm, N>& field, CConfigImage& image)
{
    bool ok = true;
    // Empty numbers are passed to the image as well, whereas the table update skips them. A failed
    // write does not end the loop: &= still calls Write for the remaining numbers and only
    // remembers the failure.
    for (std::size_t i = 0; i < N; ++i)
        ok &= image.Write(field.region, {0, field.first + qint64(i)}, (f.*field.member)[i]);
    return ok;
}

template <std::size_t N> SqlStatement NumberUpdateOf(const PhoneForm& f, const RepeatedField<PhoneForm, N>& field)
{
    return PhoneSettings::NumberUpdate(QString::fromLatin1(field.stem), ToList(f.*field.member));
}

void ReadRow(const QSqlQuery& q, PhoneForm& form)
{
    // Values pass through an integer, so a digits edit comes back normalized: "0012" is stored as
    // 12 and shown as "12".
    for (const SettingField<PhoneForm>& field : PhoneSettings::Fields())
        SettingFields::TakeStored(form, field, CConfigDatabase::ColumnInt(q, field.Column()));
    ReadNumbers(q, PhoneSettings::CenterNumbers(), form);
    for (const PhoneSettings::NumberField& field : PhoneSettings::Numbers())
        ReadNumbers(q, field, form);
}

bool WriteRegions(const PhoneForm& f, CConfigImage& image)
{
    bool ok = WriteNumbers(f, PhoneSettings::CenterNumbers(), image);
    for (const PhoneSettings::NumberField& field : PhoneSettings::Numbers())
        ok &= WriteNumbers(f, field, image);
    // The plain integer suits the digits, check and choice controls of this page. A Password or
    // Address field would need SettingFields::WriteField, which converts those two.
    for (const SettingField<PhoneForm>& field : PhoneSettings::Fields())
        ok &= image.Write(field.region, {}, SettingFields::StoredValue(f, field));
    return ok;
}

} // namespace

namespace PhoneSettings {

QStringList ReportCenterNames()
{
    // Saved rows and images hold positions in this list, so reordering or inserting items would
    // change the meaning of values already stored.
    return {QStringLiteral("0:禁止"),
            QStringLiteral("1:仅上报到中心1"),
            QStringLiteral("2:仅上报到中心2"),
            QStringLiteral("3:上报到中心1和中心2"),
            QStringLiteral("4:上报到中心1，中心2备用"),
            QStringLiteral("5:上报到中心2，中心1备用")};
}

const std::vector<SettingField<PhoneForm>>& Fields()
{
    using F = PhoneForm;
    using C = FieldControl;
    // The member's type picks the conversion: QString members are parsed as numbers, bool members
    // become 0 or 1, and int members are stored as they are.
    static const std::vector<SettingField<PhoneForm>> fields{
        {"CenterID", Region::TelAlarmId, C::Digits, 4, "", nullptr, &F::centerId},
        {"Ringing", Region::TelRingNum, C::Digits, 1, "", nullptr, &F::ringCount},
        {"FollowLay", Region::TelArmReport, C::Check, 0, "", nullptr, &F::armReport},
        {"Reset", Region::TelResEn, C::Check, 0, "", nullptr, &F::restoreReport},
        {"OnlineTime", Region::TelTestTime, C::Digits, 3, " 小时", nullptr, &F::onlineTime},
        {"NFollowLay", Region::MobArmReport, C::Check, 0, "", nullptr, &F::smsArmReport},
        {"NReset", Region::MobResEn, C::Check, 0, "", nullptr, &F::smsRestoreReport},
        {"NOnlineTime", Region::MobTestTime, C::Digits, 3, " 小时", nullptr, &F::smsOnlineTime},
        {"SelAlarm", Region::TelAlarmAttr, C::Choice, 0, "", ReportCenterNames, &F::alarmCenters},
        {"SelLay", Region::TelArmAttr, C::Choice, 0, "", ReportCenterNames, &F::armCenters},
    };
    return fields;
}

const CenterNumberField& CenterNumbers()
{
    // The stem goes into the SQL as CenterPhpne1 to CenterPhpne3, so its spelling has to stay that
    // of the table.
    static const CenterNumberField field{
        "CenterPhpne", Region::TelNum, 0, 0, "中心号码", 16, &PhoneForm::centerNumbers};
    return field;
}

const std::vector<NumberField>& Numbers()
{
    // User numbers share a region with the center numbers and start right behind them, at elements
    // 3 to 10. Changing CenterNumberCount therefore moves them in the image.
    static const std::vector<NumberField> fields{
        {"UserPhone", Region::TelNum, CenterNumberCount, 0, "用户号码", 16, &PhoneForm::userNumbers},
        {"NotesPhone", Region::MobNum, 0, 0, "短信号码", 16, &PhoneForm::smsNumbers},
    };
    return fields;
}

CResult Load(PhoneForm& form)
{
    return ReadFirstRow(QStringLiteral("SELECT * FROM tb_Phone"), [&form](const QSqlQuery& q) { ReadRow(q, form); });
}

SqlStatement NumberUpdate(const QString& column, const QStringList& numbers)
{
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < numbers.size(); ++i) {
        // A skipped column keeps what the row holds. In a save the row has just been inserted
        // without number columns, so a number the user cleared falls back to the column's default.
        if (numbers[i].isEmpty())
            continue;
        // The suffix is the position in the list, not a count of typed numbers: UserPhone with "",
        // "110" gives UserPhone2=? and the single value "110".
        assignments << column + QString::number(i + 1) + QStringLiteral("=?");
        values << numbers[i];
    }
    if (assignments.isEmpty())
        return {};
    // Without a WHERE clause this changes every row, which relies on tb_Phone holding just one.
    return {QStringLiteral("UPDATE tb_Phone SET ") + assignments.join(u','), values};
}

QList<SqlStatement> SaveStatements(const PhoneForm& f)
{
    QStringList columns;
    QVariantList values;
    for (const SettingField<PhoneForm>& field : Fields()) {
        columns << field.Column();
        values << SettingFields::StoredValue(f, field);
    }
    // The order matters: the DELETE leaves the INSERT's row as the only one, and the number
    // updates need that row to exist. WriteTable runs them in one transaction, so a failure brings
    // the old row back.
    QList<SqlStatement> statements{
        {QStringLiteral("DELETE FROM tb_Phone"), {}},
        {QStringLiteral("INSERT INTO tb_Phone(") + columns.join(u',') + QStringLiteral(") VALUES(")
             + Placeholders(int(values.size())) + u')',
         values},
    };
    QList<SqlStatement> updates{NumberUpdateOf(f, CenterNumbers())};
    for (const NumberField& field : Numbers())
        updates << NumberUpdateOf(f, field);
    for (const SqlStatement& update : updates) {
        if (!update.text.isEmpty())
            statements << update;
    }
    return statements;
}

CResult WriteImage(const PhoneForm& form, CConfigImage& image)
{
    return WriteImageBatch(image, [&form](CConfigImage& img) { return WriteRegions(form, img); });
}

CResult Save(const PhoneForm& form, CConfigImage& image)
{
    return SaveTableAndImage(SaveStatements(form), [&] { return WriteImage(form, image); });
}

} // namespace PhoneSettings
