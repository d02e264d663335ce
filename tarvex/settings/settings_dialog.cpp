/*
 * Tracks unsaved input by comparing the controls with a snapshot of their values, and builds the
 * opening, saving and closing of a page around it. OpenPage takes the snapshot once the table is
 * loaded, a successful save renews it, and MayClose checks against it. A page that refills
 * controls later must call TakeShownValues for them, or its own filling counts as a change.
 */
#include "settings/settings_dialog.h"

#include "widgets/dialog_kit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// What a control holds for the user: the text of an edit, the tick of a box, the chosen item of a list;
// nothing for a control that holds no value (a button, the edit inside a list).
QVariant ValueOf(const QWidget* control)
{
    // The edit inside a list is left out because the list already answers with its index.
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return qobject_cast<const QComboBox*>(edit->parentWidget()) ? QVariant() : QVariant(edit->text());
    if (const auto* list = qobject_cast<const QComboBox*>(control))
        return list->currentIndex();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && button->isCheckable())
        return button->isChecked();
    return {};
}

void PressNoButtonOnEnter(QDialog* dialog)
{
    // Only buttons already placed in the dialog are found, so the page must be fully built by now.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

} // namespace

CSettingsDialog::CSettingsDialog(CConfigImage& image, const QString& title, const QString& saveCaption,
                                 QWidget* parent)
    : QDialog(parent), m_image(image), m_save(new QPushButton(saveCaption))
{
    setWindowTitle(title);
    connect(m_save, &QPushButton::clicked, this, &CSettingsDialog::OnSave);
}

void CSettingsDialog::OpenPage()
{
    PressNoButtonOnEnter(this);
    DialogKit::FitToScreen(this);
    // Both calls are virtual, and LoadTable is pure here, so OpenPage belongs in the derived
    // constructor. Loaded values come second so that they replace the first choices.
    ChooseFirstItems();
    LoadTable();
    TakeShownValues();
}

void CSettingsDialog::MarkAsChooser(const QWidget* control)
{
    m_choosers.insert(control);
}

void CSettingsDialog::TakeShownValues()
{
    m_shownValues.clear();
    TakeShownValues(findChildren<QWidget*>());
}

void CSettingsDialog::TakeShownValues(const QList<QWidget*>& controls)
{
    for (const QWidget* control : controls) {
        if (const QVariant value = ValueOf(control); value.isValid() && !m_choosers.contains(control))
            m_shownValues.insert(control, value);
    }
}

bool CSettingsDialog::HasChanges() const
{
    // The keys are plain pointers that ValueOf inspects, so a control must outlive its entry; only
    // the full TakeShownValues() drops entries.
    for (auto shown = m_shownValues.cbegin(); shown != m_shownValues.cend(); ++shown) {
        if (ValueOf(shown.key()) != shown.value())
            return true;
    }
    return false;
}

void CSettingsDialog::OnSave()
{
    if (const CResult savable = CheckSavable(); !savable) {
        ShowMessages(savable);
        return;
    }
    if (AskQuestion(QStringLiteral("确定要保存吗？")))
        SaveShown();
}

bool CSettingsDialog::SaveShown()
{
    const CResult saved = SaveForm();
    ShowMessages(saved);
    // After a failed save the old snapshot stays, so closing asks again.
    if (saved)
        TakeShownValues();
    return saved.Ok();
}

void CSettingsDialog::reject()
{
    if (MayClose())
        QDialog::reject();
}

bool CSettingsDialog::MayClose()
{
    if (!HasChanges())
        return true;
    switch (AskToSave(QStringLiteral("是否保存修改？"))) {
    case SaveAnswer::Save:
        break;
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        return false;
    }
    // Choosing Save has already answered the question, so this path skips the one in OnSave.
    const CResult savable = CheckSavable();
    ShowMessages(savable);
    return savable && SaveShown();
}
