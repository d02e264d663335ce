#pragma once

#include "settings/field_controls.h"
#include "settings/network_settings.h"
#include "settings/settings_dialog.h"

#include <array>

class CIpv4Edit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

// "系统相关配置": the administrator password, centre communicator addresses, the panel's network, the six
// IP alarm centres, the printer options, the RS232 protocol and the battery fault reminder.
class CNetworkDialog : public CFormSettingsDialog<NetworkForm>
{
    Q_OBJECT

public:
    explicit CNetworkDialog(CConfigImage& image, QWidget* parent = nullptr);

private:
    // The controls of one IP centre row.
    struct CenterRow
    {
        CIpv4Edit* address = nullptr;
        QLineEdit* sourcePort = nullptr;
        QLineEdit* destinationPort = nullptr;
        QComboBox* protocol = nullptr;
    };

    QWidget* BuildTopLeft();
    QWidget* BuildAddresses();
    QWidget* BuildDisarm();
    QWidget* BuildPrinter();
    QWidget* BuildBottomLeft();
    QWidget* BuildCenters();
    void ChooseFirstItems() override;
    void ShowForm(const NetworkForm& form) override;
    NetworkForm ReadForm() const override;

    std::array<QLineEdit*, CenterAddressCount> m_centerAddresses{};
    QGroupBox* m_disarmGroup = nullptr;
    std::array<QCheckBox*, NetworkDisarmCount> m_allowDisarm{};
    CFieldControls<NetworkForm> m_fields;
    std::array<CenterRow, IpCenterCount> m_centers{};
};
