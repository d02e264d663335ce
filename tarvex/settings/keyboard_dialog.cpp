/*
 * Shows one keyboard at a time, with the device ticks of one of its communicators. Choosing a
 * keyboard runs ShowKeyboard, which fills the controls from m_settings and then selects the first
 * communicator; that change runs ShowCommunicator, which names and ticks the boxes. The ticks live
 * only in the boxes until SaveForm hands them over with the rest of the form, so choosing another
 * communicator replaces them. The event filter gives the box grid its arrow keys and its single
 * Tab stop.
 */
#include "settings/keyboard_dialog.h"

#include "image/regions.h"
#include "store/config_store.h"
#include "widgets/dialog_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace DialogKit;

namespace {

// Used both to lay out the boxes and to step by the Up and Down keys, so that the two agree. 128
// boxes make 12 full rows and one of 8.
constexpr int DevicesPerRow = 10;

// Finds the description of a field by its record member, so captions and lengths come from
// KeyboardSettings instead of being repeated here.
const SettingField<KeyboardRecord>& KeyboardField(int KeyboardRecord::*member)
{
    return SettingFields::FieldOf(KeyboardSettings::Fields(), member);
}

QStringList KeyboardNames()
{
    // The position in this list is the keyboard index used by ShowKeyboard and SaveForm, so the
    // main keyboard has to stay at 0.
    QStringList names{QStringLiteral("主键盘")};
    for (int n = 1; n < KeyboardCount; ++n)
        names << QStringLiteral("从键盘%1").arg(n);
    return names;
}

QStringList KeyboardCommunicatorNames()
{
    // Names count from 1 but positions from 0: "通讯机1" is communicator 0 in the records and the
    // store.
    QStringList names;
    for (int n = 1; n <= KeyboardCommunicators; ++n)
        names << QStringLiteral("通讯机%1").arg(n);
    return names;
}

QString DeviceBoxNumber(int d)
{
    return QStringLiteral("设备%1").arg(d);
}

// A named device's box shows its number and as much of its name as the box of an unnamed one has room
// for; the whole name is in its tip and in its name for a screen reader.
void NameDeviceBox(QCheckBox* box, int d, const DeviceRecord* device)
{
    const QString number = DeviceBoxNumber(d);
    const bool named = device && !device->TerName.isEmpty();
    const QString name = named ? number + u' ' + device->TerName : number;
    const int room = box->fontMetrics().horizontalAdvance(DeviceBoxNumber(KeyboardDevices - 1) + u' ');
    box->setText(
        named ? box->fontMetrics().elidedText(QStringLiteral("%1:%2").arg(d).arg(device->TerName), Qt::ElideRight, room)
              : number);
    // The boxes are reused for each communicator, so an unnamed device has to clear the tip left
    // by the one shown before.
    box->setToolTip(named ? name : QString());
    NameInput(box, name);
}

// How far an arrow key moves in the grid of device boxes; 0 for any other key.
int DeviceStep(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Up:
        return -DevicesPerRow;
    case Qt::Key_Down:
        return DevicesPerRow;
    default:
        return 0;
    }
}

QStringList DeviceCounts()
{
    // Position p offers p + 1 devices, which is what TickFirstDevices relies on.
    QStringList counts;
    for (int n = 1; n <= KeyboardDevices; ++n)
        counts << QString::number(n);
    return counts;
}

} // namespace

// The store is kept by reference and read again at each change of communicator, so it must outlive
// the dialog.
CKeyboardDialog::CKeyboardDialog(CConfigImage& image, const CConfigStore& store, QWidget* parent)
    : CSettingsDialog(image, QStringLiteral("键盘设置"), QStringLiteral("保存该键盘信息"), parent), m_store(store)
{
    m_keyboard = NewList(KeyboardNames());
    m_followArm = new QCheckBox(KeyboardField(&KeyboardRecord::followArm).Caption());
    m_followOp = new QCheckBox(KeyboardField(&KeyboardRecord::followOp).Caption());

    // Two columns above the device grid and the disarm permissions beside the save button, so that the
    // whole page fits a screen of 768 pixels; the controls keep their order for the keyboard.
    auto* top = new QGridLayout;
    AddCaptioned(top, 0, 0, QStringLiteral("键盘"), m_keyboard);
    top->setColumnStretch(2, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(BuildTimes());
    options->addWidget(m_followArm);
    options->addWidget(m_followOp);
    options->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addLayout(top, 0, 0, 1, 2);
    layout->addWidget(BuildPasswords(), 1, 0);
    layout->addLayout(options, 1, 1);
    layout->addWidget(BuildDevices(), 2, 0, 1, 2);
    layout->addWidget(BuildDisarm(), 3, 0);
    layout->addWidget(SaveButton(), 3, 1, Qt::AlignRight | Qt::AlignBottom);

    // Connected only after the lists are filled and the controls exist, since the slots write to
    // controls from several of the Build methods.
    connect(m_keyboard, &QComboBox::currentIndexChanged, this, &CKeyboardDialog::ShowKeyboard);
    connect(m_communicator, &QComboBox::currentIndexChanged, this, &CKeyboardDialog::ShowCommunicator);
    connect(m_deviceCount, &QComboBox::currentIndexChanged, this, &CKeyboardDialog::TickFirstDevices);
    for (const QComboBox* chooser : {m_keyboard, m_communicator, m_deviceCount})
        MarkAsChooser(chooser);
    OpenPage();
}

QWidget* CKeyboardDialog::BuildPasswords()
{
    auto* group = new QGroupBox(QStringLiteral("密码"));
    auto* grid = new QGridLayout(group);
    const auto& programming = SettingFields::FieldOf(KeyboardSettings::Fields(), &KeyboardRecord::programmingPassword);
    m_programmingPassword = NewDigitsEdit(programming.length);
    FitToLength(m_programmingPassword, programming.length);
    AddCaptioned(grid, 0, 0, programming.Caption(), m_programmingPassword);
    const SettingField<OperationPasswordRecord>& operation = KeyboardSettings::OperationPasswords().fields().front();
    for (int i = 0; i < OperationPasswordCount; ++i) {
        m_operationPasswords[i] = NewDigitsEdit(operation.length);
        FitToLength(m_operationPasswords[i], operation.length);
        // The programming password takes place 0. Three captioned edits fit in a row, each using
        // two columns: i = 3 is place 4, so row 1, column 2.
        const int place = i + 1;
        AddCaptioned(grid, place / 3, (place % 3) * 2, operation.Caption(i), m_operationPasswords[i]);
    }
    return group;
}

// column is that of the caption, with the edit beside it, which is why BuildTimes passes 0, 2 and
// 4.
QLineEdit* CKeyboardDialog::AddTime(QGridLayout* grid, int column, int KeyboardRecord::*member)
{
    const SettingField<KeyboardRecord>& field = KeyboardField(member);
    QLineEdit* time = NewDigitsEdit(field.length);
    AddCaptioned(grid, 0, column, field.Caption(), time);
    FitToLength(time, field.length);
    return time;
}

QWidget* CKeyboardDialog::BuildTimes()
{
    auto* group = new QGroupBox(QStringLiteral("时间参数[0-999]"));
    auto* grid = new QGridLayout(group);
    m_alarmTime = AddTime(grid, 0, &KeyboardRecord::alarmTime);
    m_enterTime = AddTime(grid, 2, &KeyboardRecord::enterTime);
    m_quitTime = AddTime(grid, 4, &KeyboardRecord::quitTime);
    return group;
}

QWidget* CKeyboardDialog::BuildDevices()
{
    auto* group = new QGroupBox(Regions::Words(Region::ZdsbKeypad));
    auto* layout = new QVBoxLayout(group);
    m_communicator = NewList(KeyboardCommunicatorNames());
    m_deviceCount = NewList(DeviceCounts());
    auto* lists = new QGridLayout;
    AddCaptioned(lists, 0, 0, QStringLiteral("通讯机"), m_communicator);
    AddCaptioned(lists, 0, 2, QStringLiteral("选择设备"), m_deviceCount);
    lists->setColumnStretch(4, 1);
    layout->addLayout(lists);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    // Tab stops at one box only, so that it passes the 128 boxes in one step; the arrow keys move
    // between them.
    for (int d = 0; d < KeyboardDevices; ++d) {
        m_devices[d] = new QCheckBox;
        // No communicator is chosen yet, so the boxes start with plain numbers; ShowCommunicator
        // puts in the names.
        NameDeviceBox(m_devices[d], d, nullptr);
        // ClickFocus still lets the mouse and setFocus reach a box but keeps Tab from stopping
        // there.
        m_devices[d]->setFocusPolicy(d == m_deviceTabStop ? Qt::StrongFocus : Qt::ClickFocus);
        m_devices[d]->installEventFilter(this);
        grid->addWidget(m_devices[d], d / DevicesPerRow, d % DevicesPerRow);
    }
    layout->addLayout(grid);
    return group;
}

QWidget* CKeyboardDialog::BuildDisarm()
{
    const KeyboardSettings::DisarmRows& disarm = KeyboardSettings::Disarm();
    // The disarm rows have a single field, so its caption can title the group while the record
    // names label the boxes.
    auto* group = new QGroupBox(disarm.fields().front().Caption());
    auto* row = new QHBoxLayout(group);
    for (int i = 0; i < OperationPasswordCount; ++i) {
        m_allowDisarm[i] = new QCheckBox(disarm.RecordName(i));
        row->addWidget(m_allowDisarm[i]);
    }
    return group;
}

// Handles focus and arrow keys of the device boxes; events of other objects give d = -1 and go
// straight to the base class. A FocusIn is passed on too, so the box still reacts to it.
bool CKeyboardDialog::eventFilter(QObject* watched, QEvent* event)
{
    const int d = DeviceOfBox(watched);
    if (d >= 0 && event->type() == QEvent::FocusIn)
        MakeDeviceTabStop(d);
    if (d >= 0 && event->type() == QEvent::KeyPress) {
        const int next = d + DeviceStep(static_cast<QKeyEvent*>(event)->key());
        // next equals d for keys other than arrows. Right from box 9 goes to 10, the start of the
        // next row; Down from 125 would be 135, so the focus stays and the key is passed on.
        if (next != d && next >= 0 && next < KeyboardDevices) {
            m_devices[next]->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return CSettingsDialog::eventFilter(watched, event);
}

// Compares addresses only, so it accepts an object of whatever type; -1 means it is not a device
// box.
int CKeyboardDialog::DeviceOfBox(const QObject* box) const
{
    const auto found = std::find(m_devices.begin(), m_devices.end(), box);
    return found == m_devices.end() ? -1 : int(found - m_devices.begin());
}

void CKeyboardDialog::MakeDeviceTabStop(int d)
{
    // The old stop is cleared before the new one is set. When d is already the stop, the reverse
    // order would leave no box that Tab can reach.
    m_devices[m_deviceTabStop]->setFocusPolicy(Qt::ClickFocus);
    m_devices[d]->setFocusPolicy(Qt::StrongFocus);
    m_deviceTabStop = d;
}

// Fills the page from the record of keyboard k, replacing what was typed for the one shown before.
// k is -1 when the list has no choice.
void CKeyboardDialog::ShowKeyboard(int k)
{
    if (k < 0)
        return;
    const KeyboardForm form = m_settings.FormOf(k);
    m_programmingPassword->setText(form.programmingPassword);
    for (int i = 0; i < OperationPasswordCount; ++i) {
        m_operationPasswords[i]->setText(form.operationPasswords[i]);
        m_allowDisarm[i]->setChecked(form.allowDisarm[i]);
    }
    m_alarmTime->setText(form.alarmTime);
    m_enterTime->setText(form.enterTime);
    m_quitTime->setText(form.quitTime);
    m_followArm->setChecked(form.followArm);
    m_followOp->setChecked(form.followOp);
    {
        // Clearing the choice makes the selection of 0 below a real change. If communicator 0 were
        // already chosen, no signal would come and the ticks of the previous keyboard would stay.
        const QSignalBlocker blockCommunicator(m_communicator);
        m_communicator->setCurrentIndex(-1);
        m_deviceCount->setCurrentIndex(-1);
    }
    // ShowCommunicator runs inside this call, so the device boxes are up to date before
    // TakeShownValues.
    m_communicator->setCurrentIndex(0);
    TakeShownValues();
}

void CKeyboardDialog::ShowCommunicator(int c)
{
    const int k = m_keyboard->currentIndex();
    if (c < 0 || k < 0)
        return;
    NameDeviceBoxes(c);
    ShowDeviceFlags(m_settings.Record(k).deviceFlags[c]);
    const QSignalBlocker blockCount(m_deviceCount);
    // A count chosen for the previous communicator does not describe this one. With the list
    // cleared, choosing the same count again is a change and ticks the boxes anew.
    m_deviceCount->setCurrentIndex(-1);
    // Passes just the device boxes, as the passwords and times may hold typing that is not saved
    // yet.
    TakeShownValues({m_devices.begin(), m_devices.end()});
}

void CKeyboardDialog::NameDeviceBoxes(int c)
{
    for (int d = 0; d < KeyboardDevices; ++d)
        NameDeviceBox(m_devices[d], d, m_store.FindDevice(c, d));
}

// Replaces the ticks rather than adding to them: position 4 ticks devices 0 to 4 and clears the
// rest. The record does not change until the keyboard is saved.
void CKeyboardDialog::TickFirstDevices(int position)
{
    if (position < 0)
        return;
    DeviceFlags flags{};
    for (int d = 0; d <= position; ++d)
        flags[d] = true;
    ShowDeviceFlags(flags);
}

void CKeyboardDialog::ShowDeviceFlags(const DeviceFlags& flags)
{
    for (int d = 0; d < KeyboardDevices; ++d)
        m_devices[d]->setChecked(flags[d]);
}

KeyboardForm CKeyboardDialog::ReadForm() const
{
    KeyboardForm form;
    form.programmingPassword = m_programmingPassword->text();
    for (int i = 0; i < OperationPasswordCount; ++i) {
        form.operationPasswords[i] = m_operationPasswords[i]->text();
        form.allowDisarm[i] = m_allowDisarm[i]->isChecked();
    }
    form.alarmTime = m_alarmTime->text();
    form.enterTime = m_enterTime->text();
    form.quitTime = m_quitTime->text();
    form.followArm = m_followArm->isChecked();
    form.followOp = m_followOp->isChecked();
    return form;
}

// Kept apart from ReadForm because these ticks belong to the chosen communicator, the form to the
// whole keyboard.
DeviceFlags CKeyboardDialog::ReadDevices() const
{
    DeviceFlags flags{};
    for (int d = 0; d < KeyboardDevices; ++d)
        flags[d] = m_devices[d]->isChecked();
    return flags;
}

void CKeyboardDialog::LoadTable()
{
    ShowMessages(m_settings.Load());
}

// Nothing is saved before a keyboard is chosen.
CResult CKeyboardDialog::CheckSavable() const
{
    return m_keyboard->currentIndex() >= 0 ? CResult() : CResult::Failure(QStringLiteral("请先选择要保存的键盘"));
}

// Needs a chosen keyboard, which CheckSavable tests for, as the index selects the record. The
// communicator may be -1; Apply then leaves the stored device flags alone.
CResult CKeyboardDialog::SaveForm()
{
    return m_settings.Save(m_keyboard->currentIndex(), ReadForm(), m_communicator->currentIndex(), ReadDevices(),
                           Image());
}
