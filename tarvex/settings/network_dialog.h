#pragma once

#include "settings/network_settings.h"

#include <QDialog>

#include <array>

class CConfigImage;
class CIpv4Edit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "系统相关配置": the administrator password, centre communicator addresses, the panel's network, the six
// IP alarm centres, the printer options, the RS232 protocol and the battery fault reminder.
class CNetworkDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CNetworkDialog(CConfigImage& image, QWidget* parent = nullptr);

    // The controls of one IP centre row.
    struct CenterRow
    {
        CIpv4Edit* address = nullptr;
        QLineEdit* sourcePort = nullptr;
        QLineEdit* destinationPort = nullptr;
        QComboBox* protocol = nullptr;
    };

    QLineEdit* AdminPasswordEdit() const { return m_adminPassword; }
    QLineEdit* CenterAddressEdit(int i) const { return m_centerAddresses.at(i); }
    CIpv4Edit* MasterIpEdit() const { return m_masterIp; }
    CIpv4Edit* GatewayEdit() const { return m_gateway; }
    CIpv4Edit* SubMaskEdit() const { return m_subMask; }
    QGroupBox* DisarmGroup() const { return m_disarmGroup; }
    QCheckBox* DisarmBox(int i) const { return m_allowDisarm.at(i); }
    QCheckBox* AllowPrintBox() const { return m_allowPrint; }
    QCheckBox* AlarmPrintBox() const { return m_alarmPrint; }
    QCheckBox* FaultPrintBox() const { return m_faultPrint; }
    QCheckBox* OperationPrintBox() const { return m_operationPrint; }
    QLineEdit* PrintOnlineEdit() const { return m_printOnline; }
    QComboBox* Rs232List() const { return m_rs232; }
    QCheckBox* BatteryBox() const { return m_battery; }
    const CenterRow& Center(int n) const { return m_centers.at(n); }
    QPushButton* SaveButton() const { return m_save; }

private:
    QWidget* BuildTopLeft();
    QWidget* BuildAddresses();
    QWidget* BuildDisarm();
    QWidget* BuildPrinter();
    QWidget* BuildBottomLeft();
    QWidget* BuildCenters();
    void ShowForm(const NetworkForm& form);
    NetworkForm ReadForm() const;
    void Save();

    CConfigImage& m_image;
    QLineEdit* m_adminPassword = nullptr;
    std::array<QLineEdit*, CenterAddressCount> m_centerAddresses{};
    CIpv4Edit* m_masterIp = nullptr;
    CIpv4Edit* m_gateway = nullptr;
    CIpv4Edit* m_subMask = nullptr;
    QGroupBox* m_disarmGroup = nullptr;
    std::array<QCheckBox*, NetworkDisarmCount> m_allowDisarm{};
    QCheckBox* m_allowPrint = nullptr;
    QCheckBox* m_alarmPrint = nullptr;
    QCheckBox* m_faultPrint = nullptr;
    QCheckBox* m_operationPrint = nullptr;
    QLineEdit* m_printOnline = nullptr;
    QComboBox* m_rs232 = nullptr;
    QCheckBox* m_battery = nullptr;
    std::array<CenterRow, IpCenterCount> m_centers{};
    QPushButton* m_save = nullptr;
};
