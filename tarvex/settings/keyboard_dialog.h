#pragma once

#include "settings/keyboard_settings.h"
#include "settings/settings_dialog.h"

#include <array>

class CConfigStore;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;

// "键盘设置": the passwords, times, follow options, disarm permissions and devices of the main keyboard
// and the fourteen slave keyboards, one keyboard saved at a time. The device boxes are named after the
// devices of the store and form one stop of the Tab key, the arrow keys moving within them.
class CKeyboardDialog : public CSettingsDialog
{
    Q_OBJECT

public:
    CKeyboardDialog(CConfigImage& image, const CConfigStore& store, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildPasswords();
    QWidget* BuildTimes();
    static QLineEdit* AddTime(QGridLayout* grid, int column, int KeyboardRecord::*member);
    QWidget* BuildDevices();
    QWidget* BuildDisarm();
    void ShowKeyboard(int k);
    void ShowCommunicator(int c);
    void NameDeviceBoxes(int c);
    int DeviceOfBox(const QObject* box) const;
    void MakeDeviceTabStop(int d);
    void TickFirstDevices(int position);
    void ShowDeviceFlags(const DeviceFlags& flags);
    KeyboardForm ReadForm() const;
    DeviceFlags ReadDevices() const;
    void LoadTable() override;
    CResult CheckSavable() const override;
    CResult SaveForm() override;

    const CConfigStore& m_store;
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
    // The one device box Tab stops at: the last one that had the focus.
    int m_deviceTabStop = 0;
    std::array<QCheckBox*, OperationPasswordCount> m_allowDisarm{};
};
