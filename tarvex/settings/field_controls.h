#pragma once

#include "settings/setting_fields.h"
#include "widgets/dialog_kit.h"
#include "widgets/gbk_length_validator.h"
#include "widgets/ipv4_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

#include <memory>
#include <vector>

// The controls of a page's field table: one per field, made as its control kind asks (a digits edit of
// its length, a check box with its caption, a list of its choices, a password edit that takes as many
// bytes of GBK text as the panel keeps, an address input). The dialog's layout places the ones
// it wants where it wants them; PlaceRest puts every other one below a group's last row, so a field
// added to the table shows in the dialog without the dialog knowing of it.
template <typename Form> class CFieldControls
{
public:
    explicit CFieldControls(const std::vector<SettingField<Form>>& fields) : CFieldControls(fields, 0, {}, true) {}

    // The controls of one record of a page's repeated rows: captioned as the record's fields, named with
    // the record's name before the caption; a record the page only shows cannot be changed.
    CFieldControls(const std::vector<SettingField<Form>>& fields, int record, const QString& recordName, bool editable)
        : m_fields(fields), m_record(record), m_recordName(recordName)
    {
        for (const SettingField<Form>& field : m_fields) {
            m_controls.push_back(NewControl(field));
            m_controls.back()->setEnabled(editable);
        }
        m_placed.assign(m_fields.size(), false);
    }

    // Places the control of the field that holds member at row, column: a check box across two columns,
    // any other control after its caption (followed by ending) with the hint, or the unit when there is
    // none, after it.
    template <typename Value>
    void Place(QGridLayout* grid, int row, int column, Value Form::*member, const QString& hint = {},
               const QString& ending = {})
    {
        const std::size_t f = IndexOf(member);
        PlaceAt(grid, row, column, f, hint, ending);
    }

    // Places every control no Place has placed, each on a row of its own below the grid's last.
    void PlaceRest(QGridLayout* grid)
    {
        for (std::size_t f = 0; f < m_fields.size(); ++f)
            if (!m_placed[f])
                PlaceAt(grid, grid->rowCount(), 0, f, {}, {});
    }

    void ChooseFirstItems()
    {
        for (std::size_t f = 0; f < m_fields.size(); ++f)
            if (m_fields[f].control == FieldControl::Choice)
                DialogKit::ChooseListPosition(static_cast<QComboBox*>(m_controls[f]), 0);
    }

    void Show(const Form& form) const
    {
        for (std::size_t f = 0; f < m_fields.size(); ++f)
            ShowField(form, f);
    }

    void Read(Form& form) const
    {
        for (std::size_t f = 0; f < m_fields.size(); ++f)
            ReadField(form, f);
    }

private:
    static QWidget* NewControl(const SettingField<Form>& field)
    {
        switch (field.control) {
        case FieldControl::Digits:
            return DialogKit::NewDigitsEdit(field.length);
        case FieldControl::Check:
            return new QCheckBox;
        case FieldControl::Choice:
            return DialogKit::NewList(field.choices());
        case FieldControl::Password:
            return NewPasswordEdit(field.length);
        case FieldControl::Address:
            return new CIpv4Edit;
        }
        return nullptr;
    }

    static QLineEdit* NewPasswordEdit(int bytes)
    {
        QLineEdit* edit = DialogKit::NewTextEdit(bytes);
        edit->setValidator(new CGbkLengthValidator(bytes, edit));
        DialogKit::FitToLength(edit, bytes);
        return edit;
    }

    template <typename Value> std::size_t IndexOf(Value Form::*member) const
    {
        return std::size_t(&SettingFields::FieldOf(m_fields, member) - m_fields.data());
    }

    // A check box in a group shows its caption without the group's name its words begin with, or the
    // record's name where the group is named by the caption itself.
    QString BoxText(const QGridLayout* grid, const QString& caption) const
    {
        const auto* group = qobject_cast<const QGroupBox*>(grid->parentWidget());
        if (!group)
            return caption;
        if (group->title() == caption && !m_recordName.isEmpty())
            return m_recordName;
        const QString prefix = group->title() + u' ';
        return caption.startsWith(prefix) ? caption.mid(prefix.size()) : caption;
    }

    // The name a screen reader tells the control by: the caption, after the record's name on a record.
    QString NameOf(const QString& caption) const
    {
        if (m_recordName.isEmpty() || caption.isEmpty())
            return m_recordName + caption;
        return m_recordName + u' ' + caption;
    }

    void PlaceAt(QGridLayout* grid, int row, int column, std::size_t f, const QString& hint, const QString& ending)
    {
        const SettingField<Form>& field = m_fields[f];
        const QString caption = field.Caption(m_record);
        QWidget* control = m_controls[f];
        m_placed[f] = true;
        if (field.control == FieldControl::Check) {
            static_cast<QCheckBox*>(control)->setText(BoxText(grid, caption));
            DialogKit::NameInput(control, NameOf(caption));
            grid->addWidget(control, row, column, 1, 2);
            return;
        }
        // A field without words of its own (an IP centre's address) is the record itself and fills the row.
        if (caption.isEmpty()) {
            DialogKit::NameInput(control, m_recordName);
            grid->addWidget(control, row, column, 1, -1);
            return;
        }
        const QString shownHint = hint.isEmpty() ? QString::fromUtf8(field.unit).trimmed() : hint;
        DialogKit::AddCaptioned(grid, row, column, caption + ending, control, shownHint);
        if (!m_recordName.isEmpty())
            DialogKit::NameInput(control, NameOf(caption));
    }

    void ShowField(const Form& form, std::size_t f) const
    {
        const SettingField<Form>& field = m_fields[f];
        QWidget* control = m_controls[f];
        switch (field.control) {
        case FieldControl::Digits:
        case FieldControl::Password:
            static_cast<QLineEdit*>(control)->setText(DigitsText(form, field));
            return;
        case FieldControl::Address:
            static_cast<CIpv4Edit*>(control)->SetAddress(SettingFields::StoredValue(form, field));
            return;
        case FieldControl::Check:
            static_cast<QCheckBox*>(control)->setChecked(SettingFields::StoredValue(form, field) != 0);
            return;
        case FieldControl::Choice:
            DialogKit::ChooseListPosition(static_cast<QComboBox*>(control), SettingFields::StoredValue(form, field));
            return;
        }
    }

    // An edit shows the text as typed where the form keeps it, else the stored number.
    static QString DigitsText(const Form& form, const SettingField<Form>& field)
    {
        if (const auto text = std::get_if<QString Form::*>(&field.member))
            return form.**text;
        return QString::number(SettingFields::StoredValue(form, field));
    }

    void ReadField(Form& form, std::size_t f) const
    {
        const SettingField<Form>& field = m_fields[f];
        QWidget* control = m_controls[f];
        switch (field.control) {
        case FieldControl::Address:
            SettingFields::TakeStored(form, field, static_cast<CIpv4Edit*>(control)->Address());
            return;
        case FieldControl::Digits:
        case FieldControl::Password:
            if (const auto text = std::get_if<QString Form::*>(&field.member))
                form.** text = static_cast<QLineEdit*>(control)->text();
            else
                SettingFields::TakeStored(form, field, EditNumber(static_cast<QLineEdit*>(control)->text()));
            return;
        case FieldControl::Check:
            SettingFields::TakeStored(form, field, FlagValue(static_cast<QCheckBox*>(control)->isChecked()));
            return;
        case FieldControl::Choice:
            form.*std::get<int Form::*>(field.member) = static_cast<QComboBox*>(control)->currentIndex();
            return;
        }
    }

    const std::vector<SettingField<Form>>& m_fields;
    int m_record;
    QString m_recordName;
    std::vector<QWidget*> m_controls;
    std::vector<bool> m_placed;
};

// The controls of every record of a page's repeated rows, one CFieldControls per record, which the
// layout places record by record.
template <typename Form, typename Record, std::size_t N> class CRecordControls
{
public:
    explicit CRecordControls(const RepeatedRows<Form, Record, N>& rows) : m_rows(rows)
    {
        for (int r = 0; r < rows.Count; ++r)
            m_records.push_back(
                std::make_unique<CFieldControls<Record>>(rows.fields(), r, rows.RecordName(r), !rows.shownOnly));
    }

    CFieldControls<Record>& operator[](int record) { return *m_records[std::size_t(record)]; }

    void ChooseFirstItems()
    {
        for (const auto& record : m_records)
            record->ChooseFirstItems();
    }

    void Show(const Form& form) const
    {
        for (int r = 0; r < m_rows.Count; ++r)
            m_records[std::size_t(r)]->Show(m_rows.Of(form, r));
    }

    void Read(Form& form) const
    {
        for (int r = 0; r < m_rows.Count; ++r)
            m_records[std::size_t(r)]->Read(m_rows.Of(form, r));
    }

private:
    const RepeatedRows<Form, Record, N>& m_rows;
    std::vector<std::unique_ptr<CFieldControls<Record>>> m_records;
};
