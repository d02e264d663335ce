#include "settings/network_settings.h"

#include "base/ipv4_address.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

// The panel keeps the administrator password in 6 bytes of GBK text, a Chinese character taking two.
constexpr int AdminPasswordBytes = 6;

// Builds the UPDATE piece by piece: "UPDATE tb_NetWork SET " and the assignments joined by commas.
class CUpdateBuilder
{
public:
    void Set(const QString& column, const QVariant& value)
    {
        m_assignments << column + QStringLiteral("=?");
        m_values << value;
    }
    void SetWhenFilled(const QString& column, const QString& text)
    {
        if (!text.isEmpty())
            Set(column, EditNumber(text));
    }
    SqlStatement Statement() const
    {
        return {QStringLiteral("UPDATE tb_NetWork SET ") + m_assignments.join(u','), m_values};
    }

private:
    QStringList m_assignments;
    QVariantList m_values;
};

// The check boxes and lists go into the INSERT; the typed fields and the addresses into the UPDATE.
bool InInsert(const SettingField<NetworkForm>& field)
{
    return field.control == FieldControl::Check || field.control == FieldControl::Choice;
}

void ReadCenters(const QSqlQuery& q, NetworkForm& form)
{
    const int protocols = int(NetworkSettings::IpCenterProtocolNames().size());
    for (int n = 1; n <= IpCenterCount; ++n) {
        IpCenterForm& center = form.centers[n - 1];
        center.address = CConfigDatabase::ColumnInt(q, NumberedColumn("cIP", n));
        center.sourcePort = QString::number(CConfigDatabase::ColumnInt(q, NumberedColumn("sPort", n)));
        center.destinationPort = QString::number(CConfigDatabase::ColumnInt(q, NumberedColumn("dPort", n)));
        center.protocol = ListPosition(CConfigDatabase::ColumnInt(q, NumberedColumn("Protocol", n)), protocols);
    }
}

void ReadRow(const QSqlQuery& q, NetworkForm& form)
{
    auto number = [&q](const QString& column) { return CConfigDatabase::ColumnInt(q, column); };
    for (int n = 1; n <= CenterAddressCount; ++n)
        form.centerAddresses[n - 1] = QString::number(number(NumberedColumn("CenterAddr", n)));
    for (int n = 1; n <= NetworkDisarmCount; ++n)
        form.allowDisarm[n - 1] = number(NumberedColumn("OpPsw", n)) != 0;
    for (const SettingField<NetworkForm>& field : NetworkSettings::Fields())
        SettingFields::TakeColumn(form, field, q);
    ReadCenters(q, form);
}

bool WriteRegions(const NetworkForm& f, CConfigImage& image)
{
    bool ok = true;
    for (int n = 0; n < CenterAddressCount; ++n)
        ok &= image.Write(Region::CommAddr, {0, n}, EditNumber(f.centerAddresses[n]));
    for (const SettingField<NetworkForm>& field : NetworkSettings::Fields())
        ok &= SettingFields::WriteField(image, f, field);
    for (int n = 0; n < IpCenterCount; ++n)
        ok &= image.Write(Region::CenterIpAddr, {0, n}, Ipv4::Bytes(f.centers[n].address));
    for (int n = 0; n < IpCenterCount; ++n)
        ok &= image.Write(Region::UdpSPort, {0, n}, EditNumber(f.centers[n].sourcePort));
    for (int n = 0; n < IpCenterCount; ++n)
        ok &= image.Write(Region::UdpDPort, {0, n}, EditNumber(f.centers[n].destinationPort));
    for (int n = 0; n < IpCenterCount; ++n)
        ok &= image.Write(Region::IpCenSpec, {0, n}, f.centers[n].protocol);
    return ok;
}

} // namespace

namespace NetworkSettings {

QStringList IpCenterProtocolNames()
{
    return {QStringLiteral("禁止"), QStringLiteral("Corvid"), QStringLiteral("公开协议"), QStringLiteral("Larkspur")};
}

QStringList Rs232ProtocolNames()
{
    return {QStringLiteral("禁止"), QStringLiteral("Corvid"), QStringLiteral("公开协议"),
            QStringLiteral("Osprey"), QStringLiteral("Wren"),   QStringLiteral("短信")};
}

const std::vector<SettingField<NetworkForm>>& Fields()
{
    using F = NetworkForm;
    using C = FieldControl;
    static const std::vector<SettingField<NetworkForm>> fields{
        {"AdminPsw", Region::PPws, C::Password, AdminPasswordBytes, "", nullptr, &F::adminPassword},
        {"MasterIP", Region::IpAddr, C::Address, 0, "", nullptr, &F::masterIp},
        {"Gateway", Region::GateAddr, C::Address, 0, "", nullptr, &F::gateway},
        {"SubMask", Region::IpMask, C::Address, 0, "", nullptr, &F::subMask},
        {"AlowPrint", Region::PrnEnable, C::Check, 0, "", nullptr, &F::allowPrint},
        {"ArmPrint", Region::PrnAlarmEn, C::Check, 0, "", nullptr, &F::alarmPrint},
        {"FaultPrint", Region::PrnTrlEn, C::Check, 0, "", nullptr, &F::faultPrint},
        {"OpPrint", Region::PrnOptEn, C::Check, 0, "", nullptr, &F::operationPrint},
        {"PrintOnline", Region::PrnTestTime, C::Digits, 3, " 小时", nullptr, &F::printOnline},
        {"Rs232", Region::Rs232Spec, C::Choice, 0, "", Rs232ProtocolNames, &F::rs232},
        {"Battery", Region::BatTrlEn, C::Check, 0, "", nullptr, &F::battery},
    };
    return fields;
}

CResult Load(NetworkForm& form)
{
    return ReadFirstRow(QStringLiteral("SELECT * FROM tb_NetWork"), [&form](const QSqlQuery& q) { ReadRow(q, form); });
}

SqlStatement UpdateStatement(const NetworkForm& f)
{
    CUpdateBuilder update;
    update.Set(QStringLiteral("CenterAddr1"), EditNumber(f.centerAddresses[0]));
    update.SetWhenFilled(QStringLiteral("CenterAddr2"), f.centerAddresses[1]);
    update.SetWhenFilled(QStringLiteral("CenterAddr3"), f.centerAddresses[2]);
    for (const SettingField<NetworkForm>& field : Fields())
        if (!InInsert(field) && !SettingFields::KeepsColumn(f, field))
            update.Set(field.Column(), SettingFields::SavedValue(f, field));
    for (int n = 1; n <= IpCenterCount; ++n)
        update.Set(NumberedColumn("cIP", n), f.centers[n - 1].address);
    for (int n = 1; n <= IpCenterCount; ++n)
        update.SetWhenFilled(NumberedColumn("sPort", n), f.centers[n - 1].sourcePort);
    for (int n = 1; n <= IpCenterCount; ++n)
        update.SetWhenFilled(NumberedColumn("dPort", n), f.centers[n - 1].destinationPort);
    for (int n = 1; n <= IpCenterCount; ++n)
        update.Set(NumberedColumn("Protocol", n), f.centers[n - 1].protocol);
    return update.Statement();
}

QList<SqlStatement> SaveStatements(const NetworkForm& f)
{
    QStringList columns;
    QVariantList row;
    for (const SettingField<NetworkForm>& field : Fields())
        if (InInsert(field)) {
            columns << field.Column();
            row << SettingFields::StoredValue(f, field);
        }
    for (int n = 1; n <= NetworkDisarmCount; ++n) {
        columns << NumberedColumn("OpPsw", n);
        row << FlagValue(f.allowDisarm[n - 1]);
    }
    return {
        {QStringLiteral("DELETE FROM tb_NetWork"), {}},
        {QStringLiteral("INSERT INTO tb_NetWork(") + columns.join(u',') + QStringLiteral(") VALUES(")
             + Placeholders(int(row.size())) + u')',
         row},
        UpdateStatement(f),
    };
}

CResult WriteImage(const NetworkForm& form, CConfigImage& image)
{
    return WriteImageBatch(image, [&form](CConfigImage& img) { return WriteRegions(form, img); });
}

CResult Save(const NetworkForm& form, CConfigImage& image)
{
    return SaveTableAndImage(SaveStatements(form), [&] { return WriteImage(form, image); });
}

} // namespace NetworkSettings
