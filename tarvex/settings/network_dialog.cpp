#include "settings/network_dialog.h"

#include "image/regions.h"
#include "widgets/dialog_kit.h"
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

} // namespace

CNetworkDialog::CNetworkDialog(CConfigImage& image, QWidget* parent)
    : CFormSettingsDialog(image, QStringLiteral("系统相关配置"), QStringLiteral("保存当前信息"), NetworkSettings::Load,
                          NetworkSettings::Save, parent),
      m_fields(NetworkSettings::Fields())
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
    m_fields.ChooseFirstItems();
}

QWidget* CNetworkDialog::BuildTopLeft()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_fields.Place(grid, 0, 0, &NetworkForm::adminPassword);
    for (int i = 0; i < CenterAddressCount; ++i) {
        m_centerAddresses[i] = NewTextEdit(CenterAddressLength);
        FitToLength(m_centerAddresses[i], CenterAddressLength);
        AddCaptioned(grid, i + 1, 0, Regions::Words(Region::CommAddr, i), m_centerAddresses[i],
                     QStringLiteral("[0-239]"));
    }
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* CNetworkDialog::BuildAddresses()
{
    auto* group = new QGroupBox(QStringLiteral("IP参数"));
    auto* grid = new QGridLayout(group);
    m_fields.Place(grid, 0, 0, &NetworkForm::masterIp);
    m_fields.Place(grid, 1, 0, &NetworkForm::gateway);
    m_fields.Place(grid, 2, 0, &NetworkForm::subMask);
    return group;
}

// The disarm permissions belong to the keyboards; here they only show what the row holds.
QWidget* CNetworkDialog::BuildDisarm()
{
    m_disarmGroup = new QGroupBox(Regions::Words(Region::PwuDisarmEn));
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
    using F = NetworkForm;
    auto* group = new QGroupBox(QStringLiteral("打印设置"));
    auto* grid = new QGridLayout(group);
    m_fields.Place(grid, 0, 0, &F::allowPrint);
    m_fields.Place(grid, 0, 2, &F::alarmPrint);
    m_fields.Place(grid, 1, 0, &F::faultPrint);
    m_fields.Place(grid, 1, 2, &F::operationPrint);
    m_fields.Place(grid, 2, 0, &F::printOnline);
    grid->setColumnStretch(3, 1);
    return group;
}

// The last group of the left column, which also takes the fields the layout does not place itself.
QWidget* CNetworkDialog::BuildBottomLeft()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_fields.Place(grid, 0, 0, &NetworkForm::rs232);
    m_fields.Place(grid, 0, 2, &NetworkForm::battery);
    m_fields.PlaceRest(grid);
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
        AddCaptioned(grid, 1, 0, Regions::Words(Region::UdpSPort), row.sourcePort);
        AddCaptioned(grid, 1, 2, Regions::Words(Region::UdpDPort), row.destinationPort);
        AddCaptioned(grid, 1, 4, Regions::Words(Region::IpCenSpec), row.protocol);
        // Six rows share their captions; the row title makes each input's name its own.
        NameInput(row.address, title);
        NameInput(row.sourcePort, title + u' ' + Regions::Words(Region::UdpSPort));
        NameInput(row.destinationPort, title + u' ' + Regions::Words(Region::UdpDPort));
        NameInput(row.protocol, title + u' ' + Regions::Words(Region::IpCenSpec));
        rows->addWidget(frame);
    }
    return group;
}

void CNetworkDialog::ShowForm(const NetworkForm& form)
{
    for (int i = 0; i < CenterAddressCount; ++i)
        m_centerAddresses[i]->setText(form.centerAddresses[i]);
    for (int i = 0; i < NetworkDisarmCount; ++i)
        m_allowDisarm[i]->setChecked(form.allowDisarm[i]);
    m_fields.Show(form);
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
    for (int i = 0; i < CenterAddressCount; ++i)
        form.centerAddresses[i] = m_centerAddresses[i]->text();
    for (int i = 0; i < NetworkDisarmCount; ++i)
        form.allowDisarm[i] = m_allowDisarm[i]->isChecked();
    m_fields.Read(form);
    for (int n = 0; n < IpCenterCount; ++n) {
        form.centers[n].address = m_centers[n].address->Address();
        form.centers[n].sourcePort = m_centers[n].sourcePort->text();
        form.centers[n].destinationPort = m_centers[n].destinationPort->text();
        form.centers[n].protocol = m_centers[n].protocol->currentIndex();
    }
    return form;
}
