#pragma once

#include "base/ipv4_address.h"
#include "image/config_image.h"
#include "image/memory_map.h"
#include "image/regions.h"
#include "settings/settings_table.h"
#include "store/config_database.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <variant>
#include <vector>

// How a setting is edited in its dialog: a digits edit of some length, a check box, a list whose
// position is the stored value, a password of some bytes of GBK text (which the report hides unless
// asked), or an address of four numbers kept in its signed integer form.
enum class FieldControl { Digits, Check, Choice, Password, Address };

// One setting of a settings page: the column of its table that stores it, the region it is written to
// (one element, or one per record of a page with several records), whose words are the caption the
// dialog, the report and the changes list show, how it is edited, and where the page's form (or record) holds it: a
// digits edit as typed text or as its stored number, a check box as a flag or as its stored number.
template <typename Form> struct SettingField
{
    const char* column;
    Region region;
    FieldControl control;
    // The digits of an edit (the bytes of a password) and the unit shown after it; for a list, its items.
    int length;
    const char* unit;
    QStringList (*choices)();
    std::variant<QString Form::*, bool Form::*, int Form::*> member;

    QString Caption() const { return Regions::Words(region); }
    // The caption of one record's field where the region's words number the records ("中心2通讯机地址").
    QString Caption(int record) const { return Regions::Words(region, record); }
    QString Column() const { return QString::fromLatin1(column); }
    // The column of one record of a page that keeps its records in one row: the column's stem numbered.
    QString Column(int record) const { return Column() + QString::number(record + 1); }
};

// The settings a page keeps for each of N records in its one row (the IP centres, the centres'
// communicator addresses): the field table of one record, applied to every record of the form's array.
// Record n's field is stored in the field's column numbered n+1 and written at element n of its region.
template <typename Form, typename Record, std::size_t N> struct RepeatedRows
{
    std::array<Record, N> Form::*records;
    const std::vector<SettingField<Record>>& (*fields)();
    // The records' name with %1 for their number ("IP中心%1"); empty where the region's words number them.
    const char* recordName;
    // The first record whose digits edit left empty keeps its column; the records before it always store.
    int keptFrom;
    // Whether the page only shows the records: another page writes their region and the page's controls
    // of them cannot be changed.
    bool shownOnly;

    static constexpr int Count = int(N);

    QString RecordName(int record) const
    {
        return *recordName ? QString::fromUtf8(recordName).arg(record + 1) : QString();
    }
    // The name of one record's field as a screen reader and the report tell it apart from the others.
    QString FieldName(const SettingField<Record>& field, int record) const
    {
        const QString caption = field.Caption(record);
        const QString name = RecordName(record);
        if (name.isEmpty() || caption.isEmpty())
            return name + caption;
        return name + u' ' + caption;
    }
    const Record& Of(const Form& form, int record) const { return (form.*records)[std::size_t(record)]; }
    Record& Of(Form& form, int record) const { return (form.*records)[std::size_t(record)]; }
};

// One setting repeated for each of N records that a page keeps in a single row: column stem1..stemN,
// the region of the records (element first+n-1 for record n, the setting starting at byte offset of the
// element), the caption of each record's edit and its digits.
template <typename Form, std::size_t N> struct RepeatedField
{
    const char* stem;
    Region region;
    int first;
    int offset;
    const char* caption;
    int length;
    std::array<QString, N> Form::*member;

    QString Caption() const { return QString::fromUtf8(caption); }
    // The caption numbered for one record, as a list of numbers shows it.
    QString Caption(int record) const { return Caption() + QString::number(record + 1); }
    QString Column(int record) const { return QString::fromLatin1(stem) + QString::number(record + 1); }
};

namespace SettingFields {

// The field of a page's table that holds member; std::out_of_range when the table has none.
template <typename Form, typename Value>
const SettingField<Form>& FieldOf(const std::vector<SettingField<Form>>& fields, Value Form::*member)
{
    const auto holds = [member](const SettingField<Form>& field) {
        const auto held = std::get_if<Value Form::*>(&field.member);
        return held && *held == member;
    };
    return fields.at(std::size_t(std::find_if(fields.begin(), fields.end(), holds) - fields.begin()));
}

// The number the table and the image store for the field; a password is text, see SavedValue.
template <typename Form> int StoredValue(const Form& form, const SettingField<Form>& field)
{
    if (const auto text = std::get_if<QString Form::*>(&field.member))
        return EditNumber(form.**text);
    if (const auto flag = std::get_if<bool Form::*>(&field.member))
        return FlagValue(form.**flag);
    return form.*std::get<int Form::*>(field.member);
}

// The value the table stores for the field: a password's text, else its number.
template <typename Form> QVariant SavedValue(const Form& form, const SettingField<Form>& field)
{
    if (field.control == FieldControl::Password)
        return form.*std::get<QString Form::*>(field.member);
    return StoredValue(form, field);
}

// Whether a save leaves the field's column as it is: a digits edit or a password left empty.
template <typename Form> bool KeepsColumn(const Form& form, const SettingField<Form>& field)
{
    const auto text = std::get_if<QString Form::*>(&field.member);
    const bool typed = field.control == FieldControl::Digits || field.control == FieldControl::Password;
    return typed && text && (form.**text).isEmpty();
}

// The largest number one element of the field's region holds.
template <typename Form> qint64 LargestStored(const SettingField<Form>& field)
{
    return (qint64(1) << (8 * std::min<int>(Regions::Layout(field.region)->size, 4))) - 1;
}

// The warning for a digits edit typed beyond what its region holds, which would reach the panel as
// another number; empty when it fits. name is the field as the installer knows it.
template <typename Form> QString RangeProblem(const Form& form, const SettingField<Form>& field, const QString& name)
{
    const auto text = std::get_if<QString Form::*>(&field.member);
    if (field.control != FieldControl::Digits || !text || (form.**text).isEmpty())
        return {};
    const qint64 largest = LargestStored(field);
    if (EditNumber(form.**text) <= largest)
        return {};
    return QStringLiteral("%1应在0到%2之间，未保存").arg(name).arg(largest);
}

// The warnings of every field of a page's table, in table order.
template <typename Form> QStringList RangeProblems(const Form& form, const std::vector<SettingField<Form>>& fields)
{
    QStringList problems;
    for (const SettingField<Form>& field : fields)
        if (const QString problem = RangeProblem(form, field, field.Caption()); !problem.isEmpty())
            problems << problem;
    return problems;
}

// The same for every record of a page's repeated rows, each named as its record's field.
template <typename Form, typename Record, std::size_t N>
QStringList RangeProblems(const Form& form, const RepeatedRows<Form, Record, N>& rows)
{
    QStringList problems;
    for (int r = 0; r < rows.Count; ++r)
        for (const SettingField<Record>& field : rows.fields())
            if (const QString problem = RangeProblem(rows.Of(form, r), field, rows.FieldName(field, r));
                !problem.isEmpty())
                problems << problem;
    return problems;
}

// Writes the field at one element of its region in the region's form of the value.
template <typename Form>
bool WriteField(CConfigImage& image, const Form& form, const SettingField<Form>& field, CConfigImage::ElementAt at = {})
{
    switch (field.control) {
    case FieldControl::Password:
        return image.Write(field.region, at, form.*std::get<QString Form::*>(field.member));
    case FieldControl::Address:
        return image.Write(field.region, at, Ipv4::Bytes(StoredValue(form, field)));
    case FieldControl::Digits:
    case FieldControl::Check:
    case FieldControl::Choice:
        break;
    }
    return image.Write(field.region, at, StoredValue(form, field));
}

// Takes a stored value into the form as the dialog shows it; a list position outside the list chooses
// no item.
template <typename Form> void TakeStored(Form& form, const SettingField<Form>& field, int stored)
{
    if (const auto text = std::get_if<QString Form::*>(&field.member))
        form.** text = QString::number(stored);
    else if (const auto flag = std::get_if<bool Form::*>(&field.member))
        form.** flag = stored != 0;
    else if (field.control == FieldControl::Choice)
        form.*std::get<int Form::*>(field.member) = ListPosition(stored, int(field.choices().size()));
    else
        form.*std::get<int Form::*>(field.member) = stored;
}

// Takes the field's column of the row the query stands on into the form: a password as its text, any
// other field as its stored number.
template <typename Form>
void TakeColumn(Form& form, const SettingField<Form>& field, const QSqlQuery& row, const QString& column)
{
    if (field.control == FieldControl::Password)
        form.*std::get<QString Form::*>(field.member) = CConfigDatabase::ColumnText(row, column);
    else
        TakeStored(form, field, CConfigDatabase::ColumnInt(row, column));
}

template <typename Form> void TakeColumn(Form& form, const SettingField<Form>& field, const QSqlQuery& row)
{
    TakeColumn(form, field, row, field.Column());
}

// Takes every record's columns of the row the query stands on into the form's records.
template <typename Form, typename Record, std::size_t N>
void TakeColumns(Form& form, const RepeatedRows<Form, Record, N>& rows, const QSqlQuery& row)
{
    for (int r = 0; r < rows.Count; ++r)
        for (const SettingField<Record>& field : rows.fields())
            TakeColumn(rows.Of(form, r), field, row, field.Column(r));
}

// The records' values of a field as one mask: bit r set where record r's value is not 0.
template <typename Form, typename Record, std::size_t N>
int RecordsMask(const Form& form, const RepeatedRows<Form, Record, N>& rows, const SettingField<Record>& field)
{
    int mask = 0;
    for (int r = 0; r < rows.Count; ++r)
        if (StoredValue(rows.Of(form, r), field) != 0)
            mask |= 1 << r;
    return mask;
}

// Writes every record's fields, record r at element {outer, r} of the field's region, or, for a region
// that keeps the records as bits, their mask at element {outer, 0}; a page that only shows the records
// writes nothing.
template <typename Form, typename Record, std::size_t N>
bool WriteRecords(CConfigImage& image, const Form& form, const RepeatedRows<Form, Record, N>& rows, qint64 outer = 0)
{
    bool ok = true;
    if (rows.shownOnly)
        return ok;
    for (const SettingField<Record>& field : rows.fields()) {
        if (Regions::EncodingOf(field.region) == Encoding::BitMask) {
            ok &= image.Write(field.region, {outer, 0}, RecordsMask(form, rows, field));
            continue;
        }
        for (int r = 0; r < rows.Count; ++r)
            ok &= WriteField(image, rows.Of(form, r), field, {outer, r});
    }
    return ok;
}

// Whether a save leaves the column of one record's field as it is.
template <typename Form, typename Record, std::size_t N>
bool KeepsColumn(const Form& form, const RepeatedRows<Form, Record, N>& rows, const SettingField<Record>& field,
                 int record)
{
    return record >= rows.keptFrom && KeepsColumn(rows.Of(form, record), field);
}

// The field's value as the report shows it.
template <typename Form> QString ShownValue(const Form& form, const SettingField<Form>& field)
{
    switch (field.control) {
    case FieldControl::Digits:
        if (const auto text = std::get_if<QString Form::*>(&field.member))
            return form.**text + QString::fromUtf8(field.unit);
        return QString::number(StoredValue(form, field)) + QString::fromUtf8(field.unit);
    case FieldControl::Check:
        return StoredValue(form, field) != 0 ? QStringLiteral("是") : QStringLiteral("否");
    case FieldControl::Choice:
        return field.choices().value(StoredValue(form, field), QStringLiteral("-"));
    case FieldControl::Password:
        return form.*std::get<QString Form::*>(field.member);
    case FieldControl::Address:
        return Ipv4::Text(StoredValue(form, field));
    }
    return {};
}

} // namespace SettingFields
