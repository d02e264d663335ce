#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

// The small building blocks the settings dialogs share: limited edits, lists and captioned rows that
// screen readers and keyboard users find by their caption.

// An edit that takes digits only, at most maxLength of them (a longer paste is cut to the limit).
QLineEdit* NewDigitEdit(int maxLength);
// An edit that takes any characters, at most maxLength of them.
QLineEdit* NewTextEdit(int maxLength);
// A drop-down list with the items in order, nothing chosen.
QComboBox* NewList(const QStringList& items);

// Puts the caption in column column of the row and the input beside it; the caption is the input's buddy
// and its accessible name. A hint, when given, follows the input.
void AddCaptioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* input,
                  const QString& hint = {});
// Names an input for assistive technology, for inputs whose caption is a frame or row title.
void NameInput(QWidget* input, const QString& name);

// Chooses the item at position; a position outside the list chooses nothing.
void ChooseListPosition(QComboBox* list, int position);
