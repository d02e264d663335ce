#pragma once

#include "image/regions.h"
#include "settings/settings_table.h"

#include <QString>
#include <QStringList>

#include <variant>

// How a setting is edited in its dialog: a digits edit of some length, a check box, or a list whose
// position is the stored value.
enum class FieldControl { Digits, Check, Choice };

// One setting of a settings page: the column of its table that stores it, the region (a single-element
// region) it is written to, the caption the dialog, the report and the changes list show, how it is
// edited, and where the page's form holds it.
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

namespace SettingFields {

// The value the table and the image store for the field.
template <typename Form> int StoredValue(const Form& form, const SettingField<Form>& field)
{
    switch (field.control) {
    case FieldControl::Digits:
        return EditNumber(form.*std::get<QString Form::*>(field.member));
    case FieldControl::Check:
        return FlagValue(form.*std::get<bool Form::*>(field.member));
    case FieldControl::Choice:
        return form.*std::get<int Form::*>(field.member);
    }
    return 0;
}

// Takes a stored value into the form as the dialog shows it; a list position outside the list chooses
// no item.
template <typename Form> void TakeStored(Form& form, const SettingField<Form>& field, int stored)
{
    switch (field.control) {
    case FieldControl::Digits:
        form.*std::get<QString Form::*>(field.member) = QString::number(stored);
        return;
    case FieldControl::Check:
        form.*std::get<bool Form::*>(field.member) = stored != 0;
        return;
    case FieldControl::Choice:
        form.*std::get<int Form::*>(field.member) = ListPosition(stored, int(field.choices().size()));
        return;
    }
}

// The field's value as the report shows it.
template <typename Form> QString ShownValue(const Form& form, const SettingField<Form>& field)
{
    switch (field.control) {
    case FieldControl::Digits:
        return form.*std::get<QString Form::*>(field.member) + QString::fromUtf8(field.unit);
    case FieldControl::Check:
        return form.*std::get<bool Form::*>(field.member) ? QStringLiteral("是") : QStringLiteral("否");
    case FieldControl::Choice:
        return field.choices().value(form.*std::get<int Form::*>(field.member), QStringLiteral("-"));
    }
    return {};
}

} // namespace SettingFields
