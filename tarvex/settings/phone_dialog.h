#pragma once

#include "settings/phone_settings.h"

#include <QDialog>

#include <array>

class CConfigImage;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "电话配置": the telephone numbers of the alarm centres and users, the SMS numbers and the reporting
// options of the whole panel.
class CPhoneDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CPhoneDialog(CConfigImage& image, QWidget* parent = nullptr);

    QLineEdit* CenterNumberEdit(int i) const { return m_centerNumbers.at(i); }
    QLineEdit* UserNumberEdit(int i) const { return m_userNumbers.at(i); }
    QLineEdit* SmsNumberEdit(int i) const { return m_smsNumbers.at(i); }
    QLineEdit* RingCountEdit() const { return m_ringCount; }
    QLineEdit* CenterIdEdit() const { return m_centerId; }
    QLineEdit* OnlineTimeEdit() const { return m_onlineTime; }
    QLineEdit* SmsOnlineTimeEdit() const { return m_smsOnlineTime; }
    QCheckBox* ArmReportBox() const { return m_armReport; }
    QCheckBox* RestoreReportBox() const { return m_restoreReport; }
    QCheckBox* SmsArmReportBox() const { return m_smsArmReport; }
    QCheckBox* SmsRestoreReportBox() const { return m_smsRestoreReport; }
    QComboBox* AlarmCentersList() const { return m_alarmCenters; }
    QComboBox* ArmCentersList() const { return m_armCenters; }
    QPushButton* SaveButton() const { return m_save; }

private:
    QWidget* BuildNumbers();
    QWidget* BuildTelephone();
    QWidget* BuildSms();
    void ShowForm(const PhoneForm& form);
    PhoneForm ReadForm() const;
    void Save();

    CConfigImage& m_image;
    std::array<QLineEdit*, CenterNumberCount> m_centerNumbers{};
    std::array<QLineEdit*, UserNumberCount> m_userNumbers{};
    std::array<QLineEdit*, SmsNumberCount> m_smsNumbers{};
    QLineEdit* m_ringCount = nullptr;
    QLineEdit* m_centerId = nullptr;
    QLineEdit* m_onlineTime = nullptr;
    QLineEdit* m_smsOnlineTime = nullptr;
    QCheckBox* m_armReport = nullptr;
    QCheckBox* m_restoreReport = nullptr;
    QCheckBox* m_smsArmReport = nullptr;
    QCheckBox* m_smsRestoreReport = nullptr;
    QComboBox* m_alarmCenters = nullptr;
    QComboBox* m_armCenters = nullptr;
    QPushButton* m_save = nullptr;
};
