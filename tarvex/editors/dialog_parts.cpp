/*
 * Builds the controls and layout pieces that the editor dialogs share. New controls get a Qt
 * parent, which deletes them. A form row has three columns, for caption, field and an optional
 * unit, and the OK and Cancel buttons go into a row of their own below.
 */
#include "editors/dialog_parts.h"

#include "editors/editor_common.h"
#include "editors/gbk_length_validator.h"
#include "kalvo.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace DialogParts {

namespace {
// Counted in GBK bytes: sixteen hold eight Chinese characters or sixteen ASCII letters.
constexpr int nameBytes = 16;
}

QComboBox* NewChoiceBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    return box;
}

QLineEdit* NewDigitsEdit(int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    // The pattern also accepts an empty text, so an editor that needs a value has to test for that
    // itself.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QLineEdit* NewNameEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new CGbkLengthValidator(nameBytes, edit));
    return edit;
}

void AddCaptionedRow(QGridLayout* grid, int row, const QString& caption, QWidget* field, const QString& unit)
{
    // The label takes its parent from the grid, so the grid should already be set on its dialog.
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(field);
    field->setAccessibleName(caption);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, grid->parentWidget()), row, 2);
}

void AddOkCancel(QDialog* dialog, QGridLayout* grid)
{
    auto* ok = new QPushButton(QStringLiteral("确定"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // With rows 0 to 5 in use rowCount is 6, so the buttons land below them; rows added later
    // would not.
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 3);
}

void FollowCommunicator(QComboBox* communicator, QComboBox* device, const CConfigStore& store)
{
    // Using the device box as context ends the connection when that box is destroyed. The store is
    // captured by reference and must outlive it.
    QObject::connect(communicator, &QComboBox::currentIndexChanged, device, [device, &store](int comm) {
        // Emptied first, since addItems appends to what is there.
        device->clear();
        device->addItems(DisplayDeviceLabels(store, comm));
        // Filling the empty box selects its first entry; this takes the choice back, so ChosenText
        // gives an empty text until the user picks one.
        device->setCurrentIndex(-1);
    });
}

QString ChosenText(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

void FitToScreen(QDialog* dialog)
{
    // Call this once the controls are in place, because the size comes from the layout's hint.
    dialog->adjustSize();
    AdjustPopSubWnd(dialog);
}

} // namespace DialogParts
