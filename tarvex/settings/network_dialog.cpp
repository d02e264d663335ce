#include "settings/network_dialog.h"

#include "widgets/dialog_kit.h"
#include "widgets/gbk_length_validator.h"
#include "widgets/ipv4_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogKit;

namespace {

constexpr int CenterAddressLength = 3;
constexpr int PortLength = 5;
// The panel keeps the administrator password in 6 bytes of GBK text, a Chinese character taking two.
constexpr int AdminPasswordBytes = 6;

} // namespace

CNetworkDialog::CNetworkDialog(CConfigImage& image, QWidget* parent)
    : CFormSettingsDialog(image, QStringLiteral("系统相关配置"), QStringLiteral("保存当前信息"), NetworkSettings::Load,
                          NetworkSettings::Save, parent)
{
    auto* left = new QVBoxLayout;
    left->addWidget(BuildTopLeft());
    left->addWidget(BuildAddresses());
    left->addWidget(BuildDisarm());
    left->addWidget(BuildPrinter());
    left->addWidget(BuildBottomLeft());
    // What the left column has to spare stays below its last row, so the protocol list stands with the
    // printer settings.
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(BuildCenters());
    right->addStretch(1);
    right->addWidget(SaveButton(), 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);
    OpenPage();
}

void CNetworkDialog::ChooseFirstItems()
{
    for (const CenterRow& row : m_centers)
        ChooseListPosition(row.protocol, 0);
    ChooseListPosition(m_rs232, 0);
}

QWidget* CNetworkDialog::BuildTopLeft()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_adminPassword = NewTextEdit(AdminPasswordBytes);
    m_adminPassword->setValidator(new CGbkLengthValidator(AdminPasswordBytes, m_adminPassword));
    FitToLength(m_adminPassword, AdminPasswordBytes);
    AddCaptioned(grid, 0, 0, QStringLiteral("管理员密码"), m_adminPassword);
    for (int i = 0; i < CenterAddressCount; ++i) {
        m_centerAddresses[i] = NewTextEdit(CenterAddressLength);
        FitToLength(m_centerAddresses[i], CenterAddressLength);
        AddCaptioned(grid, i + 1, 0, QStringLiteral("中心%1通讯机地址").arg(i + 1), m_centerAddresses[i],
                     QStringLiteral("[0-239]"));
    }
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* CNetworkDialog::BuildAddresses()
{
    auto* group = new QGroupBox(QStringLiteral("IP参数"));
    auto* grid = new QGridLayout(group);
    m_masterIp = new CIpv4Edit;
    m_gateway = new CIpv4Edit;
    m_subMask = new CIpv4Edit;
    AddCaptioned(grid, 0, 0, QStringLiteral("主机IP地址"), m_masterIp);
    AddCaptioned(grid, 1, 0, QStringLiteral("网关"), m_gateway);
    AddCaptioned(grid, 2, 0, QStringLiteral("子网掩码"), m_subMask);
    return group;
}

// The disarm permissions belong to the keyboards; here they only show what the row holds.
QWidget* CNetworkDialog::BuildDisarm()
{
    m_disarmGroup = new QGroupBox(QStringLiteral("操作密码撤防允许"));
    auto* grid = new QGridLayout(m_disarmGroup);
    for (int i = 0; i < NetworkDisarmCount; ++i) {
        m_allowDisarm[i] = new QCheckBox(QStringLiteral("密码%1").arg(i + 1));
        m_allowDisarm[i]->setEnabled(false);
        grid->addWidget(m_allowDisarm[i], i / 4, i % 4);
    }
    m_disarmGroup->setEnabled(false);
    return m_disarmGroup;
}

QWidget* CNetworkDialog::BuildPrinter()
{
    auto* group = new QGroupBox(QStringLiteral("打印设置"));
    auto* grid = new QGridLayout(group);
    m_allowPrint = new QCheckBox(QStringLiteral("打印机允许"));
    m_alarmPrint = new QCheckBox(QStringLiteral("警情打印允许"));
    m_faultPrint = new QCheckBox(QStringLiteral("故障打印允许"));
    m_operationPrint = new QCheckBox(QStringLiteral("操作打印允许"));
    m_printOnline = NewTextEdit(3);
    FitToLength(m_printOnline, 3);
    grid->addWidget(m_allowPrint, 0, 0, 1, 2);
    grid->addWidget(m_alarmPrint, 0, 2, 1, 2);
    grid->addWidget(m_faultPrint, 1, 0, 1, 2);
    grid->addWidget(m_operationPrint, 1, 2, 1, 2);
    AddCaptioned(grid, 2, 0, QStringLiteral("打印机在线检测"), m_printOnline, QStringLiteral("小时"));
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* CNetworkDialog::BuildBottomLeft()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_rs232 = NewList(NetworkSettings::Rs232ProtocolNames());
    m_battery = new QCheckBox(QStringLiteral("电池故障提醒"));
    AddCaptioned(grid, 0, 0, QStringLiteral("RS232协议"), m_rs232);
    grid->addWidget(m_battery, 0, 2);
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* CNetworkDialog::BuildCenters()
{
    auto* group = new QGroupBox(QStringLiteral("网络中心设置"));
    auto* rows = new QVBoxLayout(group);
    for (int n = 0; n < IpCenterCount; ++n) {
        const QString title = QStringLiteral("IP中心%1").arg(n + 1);
        auto* frame = new QGroupBox(title);
        auto* grid = new QGridLayout(frame);
        CenterRow& row = m_centers[n];
        row.address = new CIpv4Edit;
        row.sourcePort = NewTextEdit(PortLength);
        row.destinationPort = NewTextEdit(PortLength);
        row.protocol = NewList(NetworkSettings::IpCenterProtocolNames());
        // Room for a full five-digit port.
        for (QLineEdit* port : {row.sourcePort, row.destinationPort})
            port->setMinimumWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 8);
        grid->addWidget(row.address, 0, 0, 1, 6);
        AddCaptioned(grid, 1, 0, QStringLiteral("源端口"), row.sourcePort);
        AddCaptioned(grid, 1, 2, QStringLiteral("目的端口"), row.destinationPort);
        AddCaptioned(grid, 1, 4, QStringLiteral("协议"), row.protocol);
        // Six rows share their captions; the row title makes each input's name its own.
        NameInput(row.address, title);
        NameInput(row.sourcePort, title + QStringLiteral(" 源端口"));
        NameInput(row.destinationPort, title + QStringLiteral(" 目的端口"));
        NameInput(row.protocol, title + QStringLiteral(" 协议"));
        rows->addWidget(frame);
    }
    return group;
}

void CNetworkDialog::ShowForm(const NetworkForm& form)
{
    for (int i = 0; i < CenterAddressCount; ++i)
        m_centerAddresses[i]->setText(form.centerAddresses[i]);
    m_adminPassword->setText(form.adminPassword);
    m_masterIp->SetAddress(form.masterIp);
    m_gateway->SetAddress(form.gateway);
    m_subMask->SetAddress(form.subMask);
    for (int i = 0; i < NetworkDisarmCount; ++i)
        m_allowDisarm[i]->setChecked(form.allowDisarm[i]);
    m_allowPrint->setChecked(form.allowPrint);
    m_alarmPrint->setChecked(form.alarmPrint);
    m_faultPrint->setChecked(form.faultPrint);
    m_operationPrint->setChecked(form.operationPrint);
    m_printOnline->setText(form.printOnline);
    ChooseListPosition(m_rs232, form.rs232);
    m_battery->setChecked(form.battery);
    for (int n = 0; n < IpCenterCount; ++n) {
        const IpCenterForm& center = form.centers[n];
        m_centers[n].address->SetAddress(center.address);
        m_centers[n].sourcePort->setText(center.sourcePort);
        m_centers[n].destinationPort->setText(center.destinationPort);
        ChooseListPosition(m_centers[n].protocol, center.protocol);
    }
}

NetworkForm CNetworkDialog::ReadForm() const
{
    NetworkForm form;
    form.adminPassword = m_adminPassword->text();
    for (int i = 0; i < CenterAddressCount; ++i)
        form.centerAddresses[i] = m_centerAddresses[i]->text();
    form.masterIp = m_masterIp->Address();
    form.gateway = m_gateway->Address();
    form.subMask = m_subMask->Address();
    for (int i = 0; i < NetworkDisarmCount; ++i)
        form.allowDisarm[i] = m_allowDisarm[i]->isChecked();
    form.allowPrint = m_allowPrint->isChecked();
    form.alarmPrint = m_alarmPrint->isChecked();
    form.faultPrint = m_faultPrint->isChecked();
    form.operationPrint = m_operationPrint->isChecked();
    form.printOnline = m_printOnline->text();
    form.rs232 = m_rs232->currentIndex();
    form.battery = m_battery->isChecked();
    for (int n = 0; n < IpCenterCount; ++n) {
        form.centers[n].address = m_centers[n].address->Address();
        form.centers[n].sourcePort = m_centers[n].sourcePort->text();
        form.centers[n].destinationPort = m_centers[n].destinationPort->text();
        form.centers[n].protocol = m_centers[n].protocol->currentIndex();
    }
    return form;
}
