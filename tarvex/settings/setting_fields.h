#pragma once

#include "image/regions.h"
#include "settings/settings_table.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <variant>
#include <vector>

// How a setting is edited in its dialog: a digits edit of some length, a check box, or a list whose
// position is the stored value.
enum class FieldControl { Digits, Check, Choice };

// One setting of a settings page: the column of its table that stores it, the region it is written to
// (one element, or one per record of a page with several records), the caption the dialog, the report
// and the changes list show, how it is edited, and where the page's form (or record) holds it: a digits
// edit as typed text or as its stored number, a check box as a flag or as its stored number.
template <typename Form> struct SettingField
{
    const char* column;
    Region region;
    const char* caption;
    FieldControl control;
    // The digits of an edit and the unit shown after it; for a list, its items.
    int length;
    const char* unit;
    QStringList (*choices)();
    std::variant<QString Form::*, bool Form::*, int Form::*> member;

    QString Caption() const { return QString::fromUtf8(caption); }
    QString Column() const { return QString::fromLatin1(column); }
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

// The value the table and the image store for the field.
template <typename Form> int StoredValue(const Form& form, const SettingField<Form>& field)
{
    if (const auto text = std::get_if<QString Form::*>(&field.member))
        return EditNumber(form.**text);
    if (const auto flag = std::get_if<bool Form::*>(&field.member))
        return FlagValue(form.**flag);
    return form.*std::get<int Form::*>(field.member);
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
    }
    return {};
}

} // namespace SettingFields
