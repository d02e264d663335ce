/*
 * Lists the zones of one device with a find field, and opens the zone editor or the linkage list
 * for a selected zone. Row numbers double as indexes into the device's zones, so the list and the
 * stored order have to stay in step. Handlers that need a zone go through ChosenRow, which is
 * given the text for the case that no row is selected.
 */
#include "editors/zone_list_dialog.h"

#include "editors/editor_common.h"
#include "editors/record_find.h"
#include "editors/zone_edit.h"
#include "editors/zone_editor_dialog.h"
#include "editors/zone_link_list_dialog.h"
#include "store/config_store.h"
#include "widgets/dialog_kit.h"
#include "widgets/ky_list_ctrl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogKit;

namespace {

QString NoZoneChosen()
{
    return QStringLiteral("请选择一个防区");
}

} // namespace

CZoneListDialog::CZoneListDialog(CConfigStore& store, DeviceRecord* device, QWidget* parent)
    : CRecordListDialog(store, QStringLiteral("防区列表"), parent), m_device(device)
{
    // Without a device the window keeps its plain title and RecordCount reports no zones.
    if (m_device)
        setWindowTitle(OwnedTitle(windowTitle(), *m_device));
    BuildControls();
    FitToScreen(this);
    m_list->SetUpEditorList({{QStringLiteral("编号"), CKyListCtrl::AlignCentre, 60},
                             {QStringLiteral("名称"), CKyListCtrl::AlignCentre, 150},
                             {QStringLiteral("类型"), CKyListCtrl::AlignLeft, 140},
                             {QStringLiteral("声音"), CKyListCtrl::AlignLeft, 60}});
    FillRows();
}

void CZoneListDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_list = new CKyListCtrl(this);
    m_list->setAccessibleName(QStringLiteral("防区列表"));
    // Added before the list, so the find field stands above it.
    layout->addWidget(NewFindField());
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    AddRowCommand(buttons, QStringLiteral("添加防区"), this, &CZoneListDialog::OnAddZone);
    AddRowCommand(buttons, QStringLiteral("修改防区"), this, &CZoneListDialog::OnModifyZone, Qt::Key_F2);
    AddRowCommand(buttons, QStringLiteral("删除防区"), this, &CZoneListDialog::OnDeleteZone, QKeySequence::Delete);
    AddRowCommand(buttons, QStringLiteral("防区联动"), this, &CZoneListDialog::OpenLinks, Qt::Key_Return);
    layout->addLayout(buttons);
}

int CZoneListDialog::RecordCount() const
{
    return m_device ? int(m_device->zones.size()) : 0;
}

void CZoneListDialog::ShowRow(int row)
{
    const ZoneRecord& zone = *m_device->zones[row];
    m_list->SetItemText(row, 0, QString::number(zone.ZoneID));
    m_list->SetItemText(row, 1, zone.ZoneName);
    m_list->SetItemText(row, 2, ZoneTypeNames().value(zone.ZoneType));
    // A Sound value without a name is shown as its number, while an unnamed type in the column
    // before gives a blank cell.
    m_list->SetItemText(row, 3, VoiceModeNames().value(zone.Sound, QString::number(zone.Sound)));
}

bool CZoneListDialog::RowMatches(int row, const CRecordFind& find) const
{
    // The find text is compared with the zone's number and name; type and sound play no part.
    const ZoneRecord* zone = ZoneAt(row);
    return zone && find.Matches(zone->ZoneID, zone->ZoneName);
}

ZoneRecord* CZoneListDialog::ChosenZone() const
{
    return ZoneAt(ChosenRow(NoZoneChosen()));
}

ZoneRecord* CZoneListDialog::ZoneAt(int row) const
{
    // The test for a negative row comes first, so m_device is not touched when nothing is
    // selected, which also covers a dialog without a device.
    return row < 0 ? nullptr : m_device->zones[row].get();
}

std::unique_ptr<CEditorDialog> CZoneListDialog::NewEditor(EditMode mode, int row)
{
    return std::make_unique<CZoneEditorDialog>(m_store, mode, m_device, ZoneAt(row), this);
}

void CZoneListDialog::OnAddZone()
{
    // The null test must stand first, as CheckZoneRoom takes the device by reference.
    if (m_device && HasRoom(CheckZoneRoom(*m_device)))
        AddRow();
}

void CZoneListDialog::OnModifyZone()
{
    ModifyRow(ChosenRow(NoZoneChosen()));
}

void CZoneListDialog::OnDeleteZone()
{
    // Both the position and the record are needed: DeleteRow works on the row, DeleteZone on the
    // zone. The lambda refers to the local zone pointer and must not outlive this call.
    const int row = m_list->SelectedItem();
    if (ZoneRecord* zone = ChosenZone())
        DeleteRow(row, QStringLiteral("删除该防区将同时删除该防区下的所有联动信息，确定要删除吗？"),
                  [&] { return ::DeleteZone(m_store, *zone); });
}

void CZoneListDialog::OpenLinks()
{
    // exec() returns only when the linkage window closes, so the temporary dialog lives long
    // enough.
    if (ZoneRecord* zone = ChosenZone())
        CZoneLinkListDialog(m_store, zone, this).exec();
}
