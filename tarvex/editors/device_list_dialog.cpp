#include "editors/device_list_dialog.h"

#include "app/message_sink.h"
#include "editors/buzzer_link_dialog.h"
#include "editors/device_edit.h"
#include "editors/device_editor_dialog.h"
#include "editors/dialog_parts.h"
#include "editors/display_link_dialog.h"
#include "editors/ky_list_ctrl.h"
#include "editors/zone_list_dialog.h"
#include "store/config_store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogParts;

CDeviceListDialog::CDeviceListDialog(CConfigStore& store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setWindowTitle(QStringLiteral("设备列表"));
    BuildControls();
    FitToScreen(this);
    m_list->SetUpEditorList({{QStringLiteral("编号"), CKyListCtrl::AlignCentre, 80},
                             {QStringLiteral("名称"), CKyListCtrl::AlignLeft, 120},
                             {QStringLiteral("类型"), CKyListCtrl::AlignLeft, 120},
                             {QStringLiteral("输出"), CKyListCtrl::AlignLeft, 75}});
    m_communicator->addItems(CommunicatorNames());
    m_communicator->setCurrentIndex(0);
    FillList();
    connect(m_communicator, &QComboBox::currentIndexChanged, this, &CDeviceListDialog::FillList);
}

void CDeviceListDialog::BuildControls()
{
    auto* layout = new QGridLayout(this);
    m_communicator = NewChoiceBox(this);
    m_communicator->setAccessibleName(QStringLiteral("通讯机"));
    layout->addWidget(m_communicator, 0, 0);

    auto* group = new QGroupBox(QStringLiteral("设备列表"), this);
    m_list = new CKyListCtrl(group);
    m_list->setAccessibleName(QStringLiteral("设备列表"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);
    layout->addWidget(group, 1, 0);

    auto* buttons = new QVBoxLayout;
    AddCommandButton(buttons, QStringLiteral("添加设备"), this, &CDeviceListDialog::AddDevice);
    AddCommandButton(buttons, QStringLiteral("修改设备"), this, &CDeviceListDialog::ModifyDevice);
    AddCommandButton(buttons, QStringLiteral("删除设备"), this, &CDeviceListDialog::DeleteDevice);
    // The display linkage editor is kept in reserve: its entries reach no panel region yet.
    AddCommandButton(buttons, QStringLiteral("备用"), this, &CDeviceListDialog::OpenDisplayLinks)->setEnabled(false);
    AddCommandButton(buttons, QStringLiteral("联动显示/蜂鸣器"), this, &CDeviceListDialog::OpenBuzzerLinks);
    AddCommandButton(buttons, QStringLiteral("防区信息"), this, &CDeviceListDialog::OpenZones);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);
}

int CDeviceListDialog::Communicator() const
{
    return m_communicator->currentIndex();
}

void CDeviceListDialog::FillList()
{
    m_list->DeleteAllItems();
    const int comm = Communicator();
    if (comm < 0)
        return;
    int row = 0;
    for (const auto& device : m_store.Communicator(comm).devices)
        ShowRow(m_list->InsertItem(row++, QString()), *device);
}

void CDeviceListDialog::ShowRow(int row, const DeviceRecord& device)
{
    m_list->SetItemText(row, 0, QString::number(device.TerID));
    m_list->SetItemText(row, 1, device.TerName);
    m_list->SetItemText(row, 2, DeviceTypeNames().value(device.TerType));
    m_list->SetItemText(row, 3, QString::number(device.OutputNum));
}

DeviceRecord* CDeviceListDialog::SelectedDevice() const
{
    const int comm = Communicator();
    const int row = m_list->SelectedItem();
    if (comm < 0 || row < 0)
        return nullptr;
    const auto& devices = m_store.Communicator(comm).devices;
    return row < int(devices.size()) ? devices[row].get() : nullptr;
}

DeviceRecord* CDeviceListDialog::ChosenDevice() const
{
    DeviceRecord* device = SelectedDevice();
    if (!device)
        ShowWarning(QStringLiteral("请选择一个设备"));
    return device;
}

void CDeviceListDialog::AddDevice()
{
    const int comm = Communicator();
    if (comm < 0)
        return;
    CDeviceEditorDialog editor(m_store, EditMode::Add, comm, nullptr, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const int position = editor.InsertedPosition();
    if (DeviceRecord* device = DeviceAtPosition(m_store, comm, position)) {
        ShowRow(m_list->InsertItem(position, QString()), *device);
        m_list->SelectItem(position);
    }
}

void CDeviceListDialog::ModifyDevice()
{
    const int comm = Communicator();
    if (comm < 0)
        return;
    DeviceRecord* device = SelectedDevice();
    if (!device) {
        ShowWarning(QStringLiteral("请选择要修改的设备"));
        return;
    }
    CDeviceEditorDialog editor(m_store, EditMode::Modify, comm, device, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    ShowRow(m_list->SelectedItem(), *device);
}

void CDeviceListDialog::DeleteDevice()
{
    const int row = m_list->SelectedItem();
    DeviceRecord* device = SelectedDevice();
    if (!device || !AskQuestion(DeleteDeviceQuestion()))
        return;
    const CResult deleted = ::DeleteDevice(m_store, *device);
    ShowMessages(deleted);
    if (deleted)
        m_list->DeleteItem(row);
}

void CDeviceListDialog::OpenZones()
{
    if (DeviceRecord* device = ChosenDevice())
        CZoneListDialog(m_store, device, this).exec();
}

void CDeviceListDialog::OpenBuzzerLinks()
{
    if (DeviceRecord* device = ChosenDevice())
        CBuzzerLinkDialog(m_store, device, this).exec();
}

void CDeviceListDialog::OpenDisplayLinks()
{
    if (DeviceRecord* device = ChosenDevice())
        CDisplayLinkDialog(m_store, device, this).exec();
}
