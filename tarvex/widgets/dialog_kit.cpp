#include "widgets/dialog_kit.h"

#include "kalvo.h"
#include "widgets/gbk_length_validator.h"
#include "widgets/ipv4_edit.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace DialogKit {

namespace {
constexpr int nameBytes = 16;
}

QComboBox* NewChoiceBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    return box;
}

QComboBox* NewList(const QStringList& items)
{
    auto* list = new QComboBox;
    list->addItems(items);
    list->setCurrentIndex(-1);
    return list;
}

QLineEdit* NewDigitsEdit(int maxLength, QWidget* parent)
{
    QLineEdit* edit = NewTextEdit(maxLength, parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QLineEdit* NewTextEdit(int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit* NewNameEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new CGbkLengthValidator(nameBytes, edit));
    return edit;
}

void AddCaptioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* input,
                  const QString& hint)
{
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(input);
    NameInput(input, caption);
    grid->addWidget(label, row, column);
    grid->addWidget(input, row, column + 1);
    if (!hint.isEmpty())
        grid->addWidget(new QLabel(hint, grid->parentWidget()), row, column + 2);
}

void AddCaptionedRow(QGridLayout* grid, int row, const QString& caption, QWidget* input, const QString& hint)
{
    AddCaptioned(grid, row, 0, caption, input, hint);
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

QString ChosenText(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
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
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 3);
}

void FitToScreen(QDialog* dialog)
{
    dialog->adjustSize();
    AdjustPopSubWnd(dialog);
}

} // namespace DialogKit
