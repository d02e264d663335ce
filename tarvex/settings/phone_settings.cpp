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

template <std::size_t N>
void ReadNumbers(const QSqlQuery& q, const QString& column, std::array<QString, N>& numbers)
{
    for (std::size_t i = 0; i < N; ++i)
        numbers[i] = CConfigDatabase::ColumnText(q, column + QString::number(i + 1));
}

void ReadRow(const QSqlQuery& q, PhoneForm& form)
{
    const int reportCenters = int(PhoneSettings::ReportCenterNames().size());
    auto number = [&q](const char* column) { return CConfigDatabase::ColumnInt(q, QLatin1String(column)); };
    form.centerId = QString::number(number("CenterID"));
    form.ringCount = QString::number(number("Ringing"));
    form.onlineTime = QString::number(number("OnlineTime"));
    form.smsOnlineTime = QString::number(number("NOnlineTime"));
    form.armReport = number("FollowLay") != 0;
    form.restoreReport = number("Reset") != 0;
    form.smsArmReport = number("NFollowLay") != 0;
    form.smsRestoreReport = number("NReset") != 0;
    form.alarmCenters = ListPosition(number("SelAlarm"), reportCenters);
    form.armCenters = ListPosition(number("SelLay"), reportCenters);
    ReadNumbers(q, QStringLiteral("CenterPhpne"), form.centerNumbers);
    ReadNumbers(q, QStringLiteral("UserPhone"), form.userNumbers);
    ReadNumbers(q, QStringLiteral("NotesPhone"), form.smsNumbers);
}

bool WriteRegions(const PhoneForm& f, CConfigImage& image)
{
    bool ok = true;
    for (int n = 0; n < CenterNumberCount; ++n)
        ok &= image.Write(Region::TelNum, {0, n}, f.centerNumbers[n]);
    ok &= image.Write(Region::TelRingNum, {}, EditNumber(f.ringCount));
    for (int i = 0; i < UserNumberCount; ++i) {
        ok &= image.Write(Region::TelNum, {0, i + CenterNumberCount}, f.userNumbers[i]);
        ok &= image.Write(Region::MobNum, {0, i}, f.smsNumbers[i]);
    }
    ok &= image.Write(Region::TelArmReport, {}, FlagValue(f.armReport));
    ok &= image.Write(Region::TelResEn, {}, FlagValue(f.restoreReport));
    ok &= image.Write(Region::TelTestTime, {}, EditNumber(f.onlineTime));
    ok &= image.Write(Region::MobArmReport, {}, FlagValue(f.smsArmReport));
    ok &= image.Write(Region::MobResEn, {}, FlagValue(f.smsRestoreReport));
    ok &= image.Write(Region::MobTestTime, {}, EditNumber(f.smsOnlineTime));
    ok &= image.Write(Region::TelAlarmId, {}, EditNumber(f.centerId));
    ok &= image.Write(Region::TelAlarmAttr, {}, f.alarmCenters);
    ok &= image.Write(Region::TelArmAttr, {}, f.armCenters);
    return ok;
}

} // namespace

namespace PhoneSettings {

QStringList ReportCenterNames()
{
    return {QStringLiteral("0:禁止"),
            QStringLiteral("1:仅上报到中心1"),
            QStringLiteral("2:仅上报到中心2"),
            QStringLiteral("3:上报到中心1和中心2"),
            QStringLiteral("4:上报到中心1，中心2备用"),
            QStringLiteral("5:上报到中心2，中心1备用")};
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
        if (numbers[i].isEmpty())
            continue;
        assignments << column + QString::number(i + 1) + QStringLiteral("=?");
        values << numbers[i];
    }
    if (assignments.isEmpty())
        return {};
    return {QStringLiteral("UPDATE tb_Phone SET ") + assignments.join(u','), values};
}

QList<SqlStatement> SaveStatements(const PhoneForm& f)
{
    QList<SqlStatement> statements{
        {QStringLiteral("DELETE FROM tb_Phone"), {}},
        {QStringLiteral("INSERT INTO tb_Phone(CenterID,Ringing,FollowLay,Reset,OnlineTime,NFollowLay,NReset,"
                        "NOnlineTime,SelAlarm,SelLay) VALUES(") +
             Placeholders(10) + u')',
         {EditNumber(f.centerId), EditNumber(f.ringCount), FlagValue(f.armReport), FlagValue(f.restoreReport),
          EditNumber(f.onlineTime), FlagValue(f.smsArmReport), FlagValue(f.smsRestoreReport), EditNumber(f.smsOnlineTime),
          f.alarmCenters, f.armCenters}},
    };
    const SqlStatement updates[] = {NumberUpdate(QStringLiteral("CenterPhpne"), ToList(f.centerNumbers)),
                                    NumberUpdate(QStringLiteral("UserPhone"), ToList(f.userNumbers)),
                                    NumberUpdate(QStringLiteral("NotesPhone"), ToList(f.smsNumbers))};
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
