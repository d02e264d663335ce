#pragma once

#include "settings/field_controls.h"
#include "settings/network_settings.h"
#include "settings/settings_dialog.h"

// "系统相关配置": the administrator password, centre communicator addresses, the panel's network, the six
// IP alarm centres, the printer options, the RS232 protocol and the battery fault reminder.
class CNetworkDialog : public CFormSettingsDialog<NetworkForm>
{
    Q_OBJECT

public:
    explicit CNetworkDialog(CConfigImage& image, QWidget* parent = nullptr);

private:
    QWidget* BuildTopLeft();
    QWidget* BuildAddresses();
    QWidget* BuildDisarm();
    QWidget* BuildPrinter();
    QWidget* BuildBottomLeft();
    QWidget* BuildCenters();
    void ChooseFirstItems() override;
    void ShowForm(const NetworkForm& form) override;
    NetworkForm ReadForm() const override;

    CFieldControls<NetworkForm> m_fields;
    CRecordControls<NetworkForm, CenterAddressForm, CenterAddressCount> m_centerAddresses;
    CRecordControls<NetworkForm, DisarmForm, NetworkDisarmCount> m_allowDisarm;
    CRecordControls<NetworkForm, IpCenterForm, IpCenterCount> m_centers;
};
