#pragma once

#include "settings/keyboard_settings.h"

#include <QDialog>

#include <array>

class CConfigImage;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "键盘设置": the passwords, times, follow options, disarm permissions and devices of the main keyboard
// and the fourteen slave keyboards, one keyboard saved at a time.
class CKeyboardDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CKeyboardDialog(CConfigImage& image, QWidget* parent = nullptr);

    QComboBox* KeyboardList() const { return m_keyboard; }
    QComboBox* CommunicatorList() const { return m_communicator; }
    QComboBox* DeviceCountList() const { return m_deviceCount; }
    QLineEdit* ProgrammingPasswordEdit() const { return m_programmingPassword; }
    QLineEdit* OperationPasswordEdit(int i) const { return m_operationPasswords.at(i); }
    QLineEdit* AlarmTimeEdit() const { return m_alarmTime; }
    QLineEdit* EnterTimeEdit() const { return m_enterTime; }
    QLineEdit* QuitTimeEdit() const { return m_quitTime; }
    QCheckBox* FollowArmBox() const { return m_followArm; }
    QCheckBox* FollowOpBox() const { return m_followOp; }
    QCheckBox* DeviceBox(int d) const { return m_devices.at(d); }
    QCheckBox* DisarmBox(int i) const { return m_allowDisarm.at(i); }
    QPushButton* SaveButton() const { return m_save; }

private:
    QWidget* BuildPasswords();
    QWidget* BuildTimes();
    QWidget* BuildDevices();
    QWidget* BuildDisarm();
    void ShowKeyboard(int k);
    void ShowCommunicator(int c);
    void TickFirstDevices(int position);
    void ShowDeviceFlags(const DeviceFlags& flags);
    KeyboardForm ReadForm() const;
    DeviceFlags ReadDevices() const;
    void Save();

    CConfigImage& m_image;
    CKeyboardSettings m_settings;
    QComboBox* m_keyboard = nullptr;
    QLineEdit* m_programmingPassword = nullptr;
    std::array<QLineEdit*, OperationPasswordCount> m_operationPasswords{};
    QLineEdit* m_alarmTime = nullptr;
    QLineEdit* m_enterTime = nullptr;
    QLineEdit* m_quitTime = nullptr;
    QCheckBox* m_followArm = nullptr;
    QCheckBox* m_followOp = nullptr;
    QComboBox* m_communicator = nullptr;
    QComboBox* m_deviceCount = nullptr;
    std::array<QCheckBox*, KeyboardDevices> m_devices{};
    std::array<QCheckBox*, OperationPasswordCount> m_allowDisarm{};
    QPushButton* m_save = nullptr;
};
