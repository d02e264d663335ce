#include "editors/zone_list_dialog.h"

#include "app/message_sink.h"
#include "editors/dialog_parts.h"
#include "editors/ky_list_ctrl.h"
#include "editors/zone_edit.h"
#include "editors/zone_editor_dialog.h"
#include "editors/zone_link_list_dialog.h"
#include "store/config_store.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogParts;

CZoneListDialog::CZoneListDialog(CConfigStore& store, DeviceRecord* device, QWidget* parent)
    : QDialog(parent), m_store(store), m_device(device)
{
    setWindowTitle(QStringLiteral("防区列表"));
    BuildControls();
    FitToScreen(this);
    m_list->SetUpEditorList({{QStringLiteral("编号"), CKyListCtrl::AlignCentre, 60},
                             {QStringLiteral("名称"), CKyListCtrl::AlignCentre, 150},
                             {QStringLiteral("类型"), CKyListCtrl::AlignLeft, 140},
                             {QStringLiteral("声音"), CKyListCtrl::AlignLeft, 60}});
    if (!m_device)
        return;
    int row = 0;
    for (const auto& zone : m_device->zones)
        ShowRow(m_list->InsertItem(row++, QString()), *zone);
}

void CZoneListDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_list = new CKyListCtrl(this);
    m_list->setAccessibleName(QStringLiteral("防区列表"));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    AddCommandButton(buttons, QStringLiteral("添加防区"), this, &CZoneListDialog::AddZone);
    AddCommandButton(buttons, QStringLiteral("修改防区"), this, &CZoneListDialog::ModifyZone);
    AddCommandButton(buttons, QStringLiteral("删除防区"), this, &CZoneListDialog::DeleteZone);
    AddCommandButton(buttons, QStringLiteral("防区联动"), this, &CZoneListDialog::OpenLinks);
    layout->addLayout(buttons);
}

void CZoneListDialog::ShowRow(int row, const ZoneRecord& zone)
{
    m_list->SetItemText(row, 0, QString::number(zone.ZoneID));
    m_list->SetItemText(row, 1, zone.ZoneName);
    m_list->SetItemText(row, 2, ZoneTypeNames().value(zone.ZoneType));
    m_list->SetItemText(row, 3, QString::number(zone.Sound));
}

ZoneRecord* CZoneListDialog::ChosenZone() const
{
    const int row = m_list->SelectedItem();
    if (m_device && row >= 0 && row < int(m_device->zones.size()))
        return m_device->zones[row].get();
    ShowWarning(QStringLiteral("请选择一个防区"));
    return nullptr;
}

void CZoneListDialog::AddZone()
{
    if (!m_device)
        return;
    const QString full = CheckZoneRoom(*m_device);
    if (!full.isEmpty()) {
        ShowWarning(full);
        return;
    }
    CZoneEditorDialog editor(m_store, EditMode::Add, m_device, nullptr, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const int position = editor.InsertedPosition();
    ShowRow(m_list->InsertItem(position, QString()), *m_device->zones[position]);
    m_list->SelectItem(position);
}

void CZoneListDialog::ModifyZone()
{
    ZoneRecord* zone = ChosenZone();
    if (!zone)
        return;
    CZoneEditorDialog editor(m_store, EditMode::Modify, m_device, zone, this);
    if (editor.exec() == QDialog::Accepted)
        ShowRow(m_list->SelectedItem(), *zone);
}

void CZoneListDialog::DeleteZone()
{
    const int row = m_list->SelectedItem();
    ZoneRecord* zone = ChosenZone();
    if (!zone || !AskQuestion(QStringLiteral("删除该防区将同时删除该防区下的所有联动信息，确定要删除吗？")))
        return;
    const CResult deleted = ::DeleteZone(m_store, *zone);
    ShowMessages(deleted);
    if (deleted)
        m_list->DeleteItem(row);
}

void CZoneListDialog::OpenLinks()
{
    if (ZoneRecord* zone = ChosenZone())
        CZoneLinkListDialog(m_store, zone, this).exec();
}
