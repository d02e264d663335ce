/*
 * Keeps the single row of tb_NetWork and the matching image regions in step with a NetworkForm.
 * Field tables pair a column with its region, control kind and form member, and loading, range
 * checks, statements and region writes loop over them. Save checks the typed numbers first, then
 * passes the statements and the image write to SaveTableAndImage. The row is replaced rather than
 * edited: an INSERT creates it with some of the fields and an UPDATE sets others, so both sides
 * have to split the fields by the same rule.
 */
#include "settings/network_settings.h"

#include "base/ipv4_address.h"
#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

// The panel keeps the administrator password in 6 bytes of GBK text, a Chinese character taking two.
constexpr int AdminPasswordBytes = 6;
constexpr int CenterAddressLength = 3;
// Five digits are needed for 65535 but also admit 99999, so the length alone does not bound a
// port; the range check in Save does.
constexpr int PortLength = 5;

// Builds the UPDATE piece by piece: "UPDATE tb_NetWork SET " and the assignments joined by commas.
class CUpdateBuilder
{
public:
    // Both lists grow together, so the nth question mark belongs to the nth value.
    void Set(const QString& column, const QVariant& value)
    {
        m_assignments << column + QStringLiteral("=?");
        m_values << value;
    }
    SqlStatement Statement() const
    {
        // There is no WHERE, so the statement touches every row; it relies on SaveStatements
        // having just reduced the table to one. Setting MasterIP and then Gateway gives "UPDATE
        // tb_NetWork SET MasterIP=?,Gateway=?".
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

// Of the records' fields only the check boxes go into the INSERT.
template <typename Record> bool RecordInInsert(const SettingField<Record>& field)
{
    // A centre's protocol is a list, yet belongs to the UPDATE here. SaveStatements hands only the
    // disarm permissions to InsertRecords, so counting lists in, as InInsert does, would drop the
    // protocol from both statements.
    return field.control == FieldControl::Check;
}

template <typename Record, std::size_t N>
void SetRecords(CUpdateBuilder& update, const NetworkForm& f, const RepeatedRows<NetworkForm, Record, N>& rows)
{
    for (const SettingField<Record>& field : rows.fields())
        for (int r = 0; r < rows.Count; ++r)
            if (!RecordInInsert(field) && !SettingFields::KeepsColumn(f, rows, field, r))
                update.Set(field.Column(r), SettingFields::SavedValue(rows.Of(f, r), field));
}

template <typename Record, std::size_t N>
void InsertRecords(QStringList& columns, QVariantList& row, const NetworkForm& f,
                   const RepeatedRows<NetworkForm, Record, N>& rows)
{
    for (const SettingField<Record>& field : rows.fields())
        for (int r = 0; r < rows.Count; ++r)
            if (RecordInInsert(field)) {
                // Name and value are appended in one step, which keeps the two lists equally long;
                // SaveStatements counts its placeholders from the values.
                columns << field.Column(r);
                row << SettingFields::StoredValue(rows.Of(f, r), field);
            }
}

void ReadRow(const QSqlQuery& q, NetworkForm& form)
{
    SettingFields::TakeColumns(form, NetworkSettings::CenterAddresses(), q);
    SettingFields::TakeColumns(form, NetworkSettings::Disarm(), q);
    for (const SettingField<NetworkForm>& field : NetworkSettings::Fields())
        SettingFields::TakeColumn(form, field, q);
    SettingFields::TakeColumns(form, NetworkSettings::IpCenters(), q);
}

bool WriteRegions(const NetworkForm& f, CConfigImage& image)
{
    // The results are joined with &= and not &&, so a failed group does not stop the ones after it
    // from being written, while a single false still makes the whole result false.
    bool ok = SettingFields::WriteRecords(image, f, NetworkSettings::CenterAddresses());
    for (const SettingField<NetworkForm>& field : NetworkSettings::Fields())
        ok &= SettingFields::WriteField(image, f, field);
    ok &= SettingFields::WriteRecords(image, f, NetworkSettings::Disarm());
    ok &= SettingFields::WriteRecords(image, f, NetworkSettings::IpCenters());
    return ok;
}

const std::vector<SettingField<CenterAddressForm>>& CenterAddressFields()
{
    static const std::vector<SettingField<CenterAddressForm>> fields{
        {"CenterAddr", Region::CommAddr, FieldControl::Digits, CenterAddressLength, "", nullptr,
         &CenterAddressForm::address},
    };
    return fields;
}

const std::vector<SettingField<DisarmForm>>& DisarmFields()
{
    static const std::vector<SettingField<DisarmForm>> fields{
        {"OpPsw", Region::PwuDisarmEn, FieldControl::Check, 0, "", nullptr, &DisarmForm::allowed},
    };
    return fields;
}

const std::vector<SettingField<IpCenterForm>>& IpCenterFields()
{
    using F = IpCenterForm;
    using C = FieldControl;
    static const std::vector<SettingField<IpCenterForm>> fields{
        {"cIP", Region::CenterIpAddr, C::Address, 0, "", nullptr, &F::address},
        {"sPort", Region::UdpSPort, C::Digits, PortLength, "", nullptr, &F::sourcePort},
        {"dPort", Region::UdpDPort, C::Digits, PortLength, "", nullptr, &F::destinationPort},
        {"Protocol", Region::IpCenSpec, C::Choice, 0, "", NetworkSettings::IpCenterProtocolNames, &F::protocol},
    };
    return fields;
}

} // namespace

namespace NetworkSettings {

// IpCenterForm::protocol is a position in this list, 0 to 3. The RS232 list has other entries from
// position 3 on, so a position of one cannot be used for the other.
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
    // An entry added here is loaded, range checked, saved and written to its region without
    // further code, because those steps loop over this list. A check box or list then lands in the
    // INSERT, another kind in the UPDATE.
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

const CenterAddressRows& CenterAddresses()
{
    static const CenterAddressRows rows{&NetworkForm::centerAddresses, CenterAddressFields, "", 1, false};
    return rows;
}

const DisarmRows& Disarm()
{
    static const DisarmRows rows{&NetworkForm::allowDisarm, DisarmFields, "密码%1", 0, true};
    return rows;
}

const IpCenterRows& IpCenters()
{
    static const IpCenterRows rows{&NetworkForm::centers, IpCenterFields, "IP中心%1", 0, false};
    return rows;
}

CResult Load(NetworkForm& form)
{
    return ReadFirstRow(QStringLiteral("SELECT * FROM tb_NetWork"), [&form](const QSqlQuery& q) { ReadRow(q, form); });
}

SqlStatement UpdateStatement(const NetworkForm& f)
{
    // Disarm is not walked here, since its one field is a check box and goes into the INSERT. With
    // no column kept back the statement sets 32: 3 centre addresses, 5 single fields and 4 for
    // each of 6 centres.
    CUpdateBuilder update;
    SetRecords(update, f, CenterAddresses());
    for (const SettingField<NetworkForm>& field : Fields())
        if (!InInsert(field) && !SettingFields::KeepsColumn(f, field))
            update.Set(field.Column(), SettingFields::SavedValue(f, field));
    SetRecords(update, f, IpCenters());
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
    InsertRecords(columns, row, f, Disarm());
    // The order matters: the UPDATE finds a row only after the INSERT, and the DELETE keeps the
    // row count at one. The INSERT names 14 columns: four print check boxes, Rs232, Battery and
    // eight permissions.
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
    // The three lists are joined so that one message names every problem found, one per line.
    // Disarm is not among them because a check box has no typed number.
    const QStringList problems = SettingFields::RangeProblems(form, Fields())
                                 + SettingFields::RangeProblems(form, CenterAddresses())
                                 + SettingFields::RangeProblems(form, IpCenters());
    if (!problems.isEmpty())
        return CResult::Failure(problems.join(u'\n'));
    return SaveTableAndImage(SaveStatements(form), [&] { return WriteImage(form, image); });
}

} // namespace NetworkSettings
