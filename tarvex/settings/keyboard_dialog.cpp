#include "settings/keyboard_dialog.h"

#include "image/regions.h"
#include "widgets/dialog_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace DialogKit;

namespace {

constexpr int DevicesPerRow = 10;

const SettingField<KeyboardRecord>& KeyboardField(int KeyboardRecord::*member)
{
    return SettingFields::FieldOf(KeyboardSettings::Fields(), member);
}

QStringList KeyboardNames()
{
    QStringList names{QStringLiteral("主键盘")};
    for (int n = 1; n < KeyboardCount; ++n)
        names << QStringLiteral("从键盘%1").arg(n);
    return names;
}

QStringList KeyboardCommunicatorNames()
{
    QStringList names;
    for (int n = 1; n <= KeyboardCommunicators; ++n)
        names << QStringLiteral("通讯机%1").arg(n);
    return names;
}

QStringList DeviceCounts()
{
    QStringList counts;
    for (int n = 1; n <= KeyboardDevices; ++n)
        counts << QString::number(n);
    return counts;
}

} // namespace

CKeyboardDialog::CKeyboardDialog(CConfigImage& image, QWidget* parent)
    : CSettingsDialog(image, QStringLiteral("键盘设置"), QStringLiteral("保存该键盘信息"), parent)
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

    connect(m_keyboard, &QComboBox::currentIndexChanged, this, &CKeyboardDialog::ShowKeyboard);
    connect(m_communicator, &QComboBox::currentIndexChanged, this, &CKeyboardDialog::ShowCommunicator);
    connect(m_deviceCount, &QComboBox::currentIndexChanged, this, &CKeyboardDialog::TickFirstDevices);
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
        const int place = i + 1;
        AddCaptioned(grid, place / 3, (place % 3) * 2, operation.Caption(i), m_operationPasswords[i]);
    }
    return group;
}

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
    for (int d = 0; d < KeyboardDevices; ++d) {
        m_devices[d] = new QCheckBox(QStringLiteral("设备%1").arg(d));
        grid->addWidget(m_devices[d], d / DevicesPerRow, d % DevicesPerRow);
    }
    layout->addLayout(grid);
    return group;
}

QWidget* CKeyboardDialog::BuildDisarm()
{
    const KeyboardSettings::DisarmRows& disarm = KeyboardSettings::Disarm();
    auto* group = new QGroupBox(disarm.fields().front().Caption());
    auto* row = new QHBoxLayout(group);
    for (int i = 0; i < OperationPasswordCount; ++i) {
        m_allowDisarm[i] = new QCheckBox(disarm.RecordName(i));
        row->addWidget(m_allowDisarm[i]);
    }
    return group;
}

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
        const QSignalBlocker blockCommunicator(m_communicator);
        m_communicator->setCurrentIndex(-1);
        m_deviceCount->setCurrentIndex(-1);
    }
    m_communicator->setCurrentIndex(0);
}

void CKeyboardDialog::ShowCommunicator(int c)
{
    const int k = m_keyboard->currentIndex();
    if (c < 0 || k < 0)
        return;
    ShowDeviceFlags(m_settings.Record(k).deviceFlags[c]);
    const QSignalBlocker blockCount(m_deviceCount);
    m_deviceCount->setCurrentIndex(-1);
}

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
bool CKeyboardDialog::CanSave() const
{
    return m_keyboard->currentIndex() >= 0;
}

CResult CKeyboardDialog::SaveForm()
{
    return m_settings.Save(m_keyboard->currentIndex(), ReadForm(), m_communicator->currentIndex(), ReadDevices(),
                           Image());
}
