#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QComboBox;
class QDialog;
class QGridLayout;
class QLineEdit;
class QWidget;

// The building blocks every dialog shares, so each control is built and captioned the same way and
// screen readers and keyboard users find every input by its caption.
namespace DialogKit {

// A drop-down list that keeps its items in the order they are added (never sorted).
QComboBox* NewChoiceBox(QWidget* parent);
// A drop-down list with the items in order, nothing chosen.
QComboBox* NewList(const QStringList& items);
// An edit that takes decimal digits only, at most maxLength of them (a longer paste is cut to the limit).
QLineEdit* NewDigitsEdit(int maxLength, QWidget* parent = nullptr);
// An edit that takes any characters, at most maxLength of them.
QLineEdit* NewTextEdit(int maxLength, QWidget* parent = nullptr);
// Makes an edit no wider than its longest input needs, so that a page of many stays narrow.
void FitToLength(QLineEdit* edit, int characters);
// An edit for a name the panel stores in 16 GBK bytes.
QLineEdit* NewNameEdit(QWidget* parent);

// Puts the caption in column column of the row and the input beside it; the caption is the input's buddy
// and its accessible name. A hint (a unit such as "秒"), when given, follows the input.
void AddCaptioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* input,
                  const QString& hint = {});
// The same in the first column of a form.
void AddCaptionedRow(QGridLayout* grid, int row, const QString& caption, QWidget* input, const QString& hint = {});
// Names an input for assistive technology, for inputs whose caption is a frame or row title.
void NameInput(QWidget* input, const QString& name);

// Gives the columns of the grids (frames one below the other) the same widths, so that their captions,
// inputs and boxes stand in line; room to spare goes to the right of the last column.
void AlignColumns(std::initializer_list<QGridLayout*> grids);

// Chooses the item at position; a position outside the list chooses nothing.
void ChooseListPosition(QComboBox* list, int position);
// The chosen entry's text, or an empty text when none is chosen.
QString ChosenText(const QComboBox* box);

// The "确定" (default, so Enter presses it) and "取消" buttons of a form, placed in the last row of grid.
void AddOkCancel(QDialog* dialog, QGridLayout* grid);
// A command button of a list dialog that runs slot. It never becomes the default button: Enter in a
// list dialog must not run a command the user did not point at.
template <typename Dialog>
QPushButton* AddCommandButton(QBoxLayout* layout, const QString& caption, Dialog* dialog, void (Dialog::*slot)())
{
    auto* button = new QPushButton(caption, dialog);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, dialog, slot);
    layout->addWidget(button);
    return button;
}

// Sizes the dialog to its layout (within the screen's work area) and lets the window adjustment fit it to the screen; every dialog
// does this when it opens, before filling its controls.
void FitToScreen(QDialog* dialog);

} // namespace DialogKit
