#pragma once

#include "settings/field_controls.h"
#include "settings/phone_settings.h"
#include "settings/settings_dialog.h"

#include <array>

class QLineEdit;

// "电话配置": the telephone numbers of the alarm centres and users, the SMS numbers and the reporting
// options of the whole panel.
class CPhoneDialog : public CFormSettingsDialog<PhoneForm>
{
    Q_OBJECT

public:
    explicit CPhoneDialog(CConfigImage& image, QWidget* parent = nullptr);

private:
    QWidget* BuildNumbers();
    QWidget* BuildTelephone();
    QWidget* BuildSms();
    void ChooseFirstItems() override;
    void ShowForm(const PhoneForm& form) override;
    PhoneForm ReadForm() const override;

    std::array<QLineEdit*, CenterNumberCount> m_centerNumbers{};
    std::array<QLineEdit*, UserNumberCount> m_userNumbers{};
    std::array<QLineEdit*, SmsNumberCount> m_smsNumbers{};
    CFieldControls<PhoneForm> m_fields;
};
