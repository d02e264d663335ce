/*
 * Builds the input widgets of the settings dialogs and ties an input to its caption: AddCaptioned
 * makes the label and its buddy link, then leaves the accessible name to NameInput. The widgets
 * are created without a parent; those AddCaptioned places get theirs through the grid's layout.
 */
#include "settings/settings_widgets.h"

#include "settings/ipv4_edit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

QLineEdit* NewDigitEdit(int maxLength)
{
    QLineEdit* edit = NewTextEdit(maxLength);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QLineEdit* NewTextEdit(int maxLength)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    return edit;
}

QComboBox* NewList(const QStringList& items)
{
    auto* list = new QComboBox;
    list->addItems(items);
    // A combo box filled from empty selects its first item by itself, so the choice is cleared
    // after the items are in.
    list->setCurrentIndex(-1);
    return list;
}

void AddCaptioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* input,
                  const QString& hint)
{
    auto* label = new QLabel(caption);
    label->setBuddy(input);
    NameInput(input, caption);
    grid->addWidget(label, row, column);
    grid->addWidget(input, row, column + 1);
    if (!hint.isEmpty())
        grid->addWidget(new QLabel(hint), row, column + 2);
}

void NameInput(QWidget* input, const QString& name)
{
    if (auto* address = qobject_cast<CIpv4Edit*>(input))
        address->SetCaption(name);
    else
        input->setAccessibleName(name);
}

void ChooseListPosition(QComboBox* list, int position)
{
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}
