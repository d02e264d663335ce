/*
 * Makes configured inputs, places them with their captions in a grid form, and gives the dialog
 * its buttons and size. AlignColumns and AddOkCancel read the grid's column and row counts, so the
 * form's rows must be in place before they run. FitToScreen asks the layout for its size and
 * therefore needs the buttons in it too.
 */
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
#include <QScreen>

namespace DialogKit {

namespace {
constexpr int NameBytes = 16;

// The widest wish of the items that stand in the column alone.
int ColumnWidth(QGridLayout* grid, int column)
{
    int width = 0;
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, itemColumn = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &itemColumn, &rowSpan, &columnSpan);
        // An item that spans several columns, such as the button row of AddOkCancel, would make
        // its first column far too wide.
        if (itemColumn == column && columnSpan == 1)
            width = qMax(width, grid->itemAt(i)->sizeHint().width());
    }
    return width;
}

} // namespace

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
    // Qt selects the first item added to an empty box that is not editable, so that choice is
    // taken back here.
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

void FitToLength(QLineEdit* edit, int characters)
{
    // Two spare characters and 12 pixels leave room around the text: for 3 characters the limit is
    // the width of "00000" plus 12.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(characters + 2, QLatin1Char('0'))) + 12);
}

QLineEdit* NewNameEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // A character limit would not do, as GBK takes one or two bytes for a character: 16 bytes hold
    // 16 Latin letters but 8 Chinese characters.
    edit->setValidator(new CGbkLengthValidator(NameBytes, edit));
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
    // An address input has four fields that take the focus, so SetCaption names them as well as
    // the frame.
    if (auto* address = qobject_cast<CIpv4Edit*>(input))
        address->SetCaption(name);
    else
        input->setAccessibleName(name);
}

void AlignColumns(std::initializer_list<QGridLayout*> grids)
{
    int columns = 0;
    for (QGridLayout* grid : grids)
        columns = qMax(columns, grid->columnCount());
    // The widest wish over all grids must be known before the second loop hands it out. With grids
    // of 3 and 4 columns, columns 0 to 3 are set in both and the empty column 4 takes the spare
    // room.
    for (int column = 0; column < columns; ++column) {
        int width = 0;
        for (QGridLayout* grid : grids)
            width = qMax(width, ColumnWidth(grid, column));
        for (QGridLayout* grid : grids)
            grid->setColumnMinimumWidth(column, width);
    }
    for (QGridLayout* grid : grids)
        grid->setColumnStretch(columns, 1);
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
    // The whole layout where the screen's work area has room for it, leaving a tenth of it for the
    // window frame (adjustSize would stop at two thirds of the screen and squeeze the inputs).
    const QSize room = dialog->screen()->availableGeometry().size() * 0.9;
    // The minimum is applied last and so wins over the screen limit. A work area of 1920 by 1040
    // gives a room of 1728 by 936.
    dialog->resize(dialog->sizeHint().boundedTo(room).expandedTo(dialog->minimumSizeHint()));
    AdjustPopSubWnd(dialog);
}

} // namespace DialogKit
