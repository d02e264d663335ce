#pragma once

#include "settings/keyboard_settings.h"
#include "settings/settings_dialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;

// "键盘设置": the passwords, times, follow options, disarm permissions and devices of the main keyboard
// and the fourteen slave keyboards, one keyboard saved at a time.
class CKeyboardDialog : public CSettingsDialog
{
    Q_OBJECT

public:
    explicit CKeyboardDialog(CConfigImage& image, QWidget* parent = nullptr);

private:
    QWidget* BuildPasswords();
    QWidget* BuildTimes();
    static QLineEdit* AddTime(QGridLayout* grid, int column, int KeyboardRecord::*member);
    QWidget* BuildDevices();
    QWidget* BuildDisarm();
    void ShowKeyboard(int k);
    void ShowCommunicator(int c);
    void TickFirstDevices(int position);
    void ShowDeviceFlags(const DeviceFlags& flags);
    KeyboardForm ReadForm() const;
    DeviceFlags ReadDevices() const;
    void LoadTable() override;
    bool CanSave() const override;
    CResult SaveForm() override;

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
};
