/*
 * Lays out the panel's system settings as groups of controls and carries their values to and from
 * a NetworkForm. Each control set is built from a field table of NetworkSettings, so what a field
 * is gets decided there and where it stands gets decided here. The constructor runs the Build
 * functions first, because ShowForm, ReadForm and ChooseFirstItems work on the controls they
 * place. Loading and saving are the two NetworkSettings functions handed to the base class.
 */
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

CNetworkDialog::CNetworkDialog(CConfigImage& image, QWidget* parent)
    : CFormSettingsDialog(image, QStringLiteral("系统相关配置"), QStringLiteral("保存当前信息"), NetworkSettings::Load,
                          NetworkSettings::Save, parent),
      m_fields(NetworkSettings::Fields()), m_centerAddresses(NetworkSettings::CenterAddresses()),
      m_allowDisarm(NetworkSettings::Disarm()), m_centers(NetworkSettings::IpCenters())
{
    auto* left = new QVBoxLayout;
    left->addWidget(BuildTopLeft());
    left->addWidget(BuildAddresses());
    left->addWidget(BuildDisarm());
    left->addWidget(BuildPrinter());
    // Has to stay behind the other builders that place from m_fields: its PlaceRest takes whatever
    // is still unplaced, so a group built later would find its fields already taken.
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
    // Called from this body and not from a base constructor, since virtual calls reach this
    // class's ShowForm and ChooseFirstItems only once its own construction has begun.
    OpenPage();
}

void CNetworkDialog::ChooseFirstItems()
{
    // Lists exist in these two sets alone, as the centres' protocol and rs232; the addresses are
    // digits and the permissions check boxes.
    m_centers.ChooseFirstItems();
    m_fields.ChooseFirstItems();
}

QWidget* CNetworkDialog::BuildTopLeft()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_fields.Place(grid, 0, 0, &NetworkForm::adminPassword);
    for (int i = 0; i < CenterAddressCount; ++i) {
        m_centerAddresses[i].Place(grid, i + 1, 0, &CenterAddressForm::address, QStringLiteral("[0-239]"));
        m_centerAddresses[i].PlaceRest(grid);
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
    auto* group = new QGroupBox(Regions::Words(Region::PwuDisarmEn));
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < NetworkDisarmCount; ++i) {
        // Four permissions to a row, each two grid columns from the next: i = 5 goes to row 1,
        // column 2.
        m_allowDisarm[i].Place(grid, i / 4, i % 4 * 2, &DisarmForm::allowed);
        m_allowDisarm[i].PlaceRest(grid);
    }
    // Disabled boxes are still read by ReadForm, and have to be: a save deletes the row and
    // inserts it again with the permissions the form carries.
    group->setEnabled(false);
    return group;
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
    // Nothing is left over as long as every entry of Fields() is placed by name; an entry added to
    // that table without a position turns up here.
    m_fields.PlaceRest(grid);
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* CNetworkDialog::BuildCenters()
{
    auto* group = new QGroupBox(QStringLiteral("网络中心设置"));
    auto* rows = new QVBoxLayout(group);
    for (int n = 0; n < IpCenterCount; ++n) {
        const QString title = NetworkSettings::IpCenters().RecordName(n);
        auto* frame = new QGroupBox(title);
        auto* grid = new QGridLayout(frame);
        using F = IpCenterForm;
        CFieldControls<IpCenterForm>& center = m_centers[n];
        center.Place(grid, 0, 0, &F::address);
        center.Place(grid, 1, 0, &F::sourcePort);
        center.Place(grid, 1, 2, &F::destinationPort);
        center.Place(grid, 1, 4, &F::protocol);
        center.PlaceRest(grid);
        rows->addWidget(frame);
    }
    return group;
}

void CNetworkDialog::ShowForm(const NetworkForm& form)
{
    m_centerAddresses.Show(form);
    m_allowDisarm.Show(form);
    m_fields.Show(form);
    m_centers.Show(form);
}

NetworkForm CNetworkDialog::ReadForm() const
{
    NetworkForm form;
    m_centerAddresses.Read(form);
    m_allowDisarm.Read(form);
    m_fields.Read(form);
    m_centers.Read(form);
    return form;
}
