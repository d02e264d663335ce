#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>

class CConfigStore;
class QComboBox;
class QDialog;
class QGridLayout;
class QLineEdit;
class QWidget;

// Pieces the editor dialogs share, so each control is built and captioned the same way.
namespace DialogParts {

// A drop-down list that keeps its items in the order they are added (never sorted).
QComboBox* NewChoiceBox(QWidget* parent);
// An edit that takes decimal digits only, at most maxLength of them.
QLineEdit* NewDigitsEdit(int maxLength, QWidget* parent);
// An edit for a name the panel stores in 16 GBK bytes.
QLineEdit* NewNameEdit(QWidget* parent);
// A caption in column 0 of row, made the field's buddy so screen readers and keyboard users find the
// field by it, the field in column 1 and an optional unit ("秒") in column 2.
void AddCaptionedRow(QGridLayout* grid, int row, const QString& caption, QWidget* field,
                     const QString& unit = {});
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
// Keeps a "设备" box offering the display devices of the communicator chosen in a "通讯机" box, none
// chosen after each change of communicator.
void FollowCommunicator(QComboBox* communicator, QComboBox* device, const CConfigStore& store);
// The chosen entry's text, or an empty text when none is chosen.
QString ChosenText(const QComboBox* box);
// Sizes the dialog to its layout and lets the window adjustment fit it to the screen; every dialog
// does this when it opens, before filling its controls.
void FitToScreen(QDialog* dialog);

} // namespace DialogParts
