/*
 * Lists the linkages of one zone and runs the commands on them. A row number is also the index
 * into the zone's linkages, and this is how a selected row leads to its record. The button
 * handlers check what they need and then pass a row to the inherited row commands; NewEditor
 * supplies the editor for that row.
 */
#include "editors/zone_link_list_dialog.h"

#include "editors/editor_common.h"
#include "editors/link_edit.h"
#include "editors/link_editor_dialog.h"
#include "store/config_store.h"
#include "widgets/dialog_kit.h"
#include "widgets/ky_list_ctrl.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace DialogKit;

namespace {

QString NoLinkChosen()
{
    return QStringLiteral("请选择一个联动");
}

} // namespace

CZoneLinkListDialog::CZoneLinkListDialog(CConfigStore& store, ZoneRecord* zone, QWidget* parent)
    : CRecordListDialog(store, QStringLiteral("防区联动"), parent), m_zone(zone)
{
    // The zone may be null; the plain title then stays.
    if (m_zone)
        setWindowTitle(OwnedTitle(windowTitle(), *m_zone));
    BuildControls();
    FitToScreen(this);
    m_list->SetUpEditorList({{QStringLiteral("联动编号"), CKyListCtrl::AlignCentre, 80},
                             {QStringLiteral("联动设备"), CKyListCtrl::AlignLeft, 140},
                             {QStringLiteral("联动类型"), CKyListCtrl::AlignLeft, 130},
                             {QStringLiteral("输出点"), CKyListCtrl::AlignLeft, 80},
                             {QStringLiteral("恢复时间"), CKyListCtrl::AlignLeft, 80}});
    // Comes last because the rows need both the list made by BuildControls and its columns.
    FillRows();
}

void CZoneLinkListDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("联动信息"), this);
    m_list = new CKyListCtrl(group);
    m_list->setAccessibleName(QStringLiteral("联动信息"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    AddRowCommand(buttons, QStringLiteral("添加"), this, &CZoneLinkListDialog::OnAddLink);
    AddRowCommand(buttons, QStringLiteral("修改"), this, &CZoneLinkListDialog::OnModifyLink, Qt::Key_F2);
    AddRowCommand(buttons, QStringLiteral("删除"), this, &CZoneLinkListDialog::OnDeleteLink, QKeySequence::Delete);
    layout->addLayout(buttons);
}

int CZoneLinkListDialog::RecordCount() const
{
    // ShowRow dereferences m_zone without a test and relies on this count being 0 when there is no
    // zone.
    return m_zone ? int(m_zone->linkages.size()) : 0;
}

void CZoneLinkListDialog::ShowRow(int row)
{
    const LinkRecord& link = *m_zone->linkages[row];
    m_list->SetItemText(row, 0, QString::number(link.LinkID));
    // A linkage may have no target device; its cell stays blank.
    m_list->SetItemText(row, 1, link.target ? DeviceLabelWithCommunicator(*link.target) : QString());
    m_list->SetItemText(row, 2, LinkTypeNames().value(link.LinkType));
    m_list->SetItemText(row, 3, QString::number(link.OutputPos));
    m_list->SetItemText(row, 4, QString::number(link.ResetTime));
}

LinkRecord* CZoneLinkListDialog::ChosenLink() const
{
    return LinkAt(ChosenRow(NoLinkChosen()));
}

LinkRecord* CZoneLinkListDialog::LinkAt(int row) const
{
    // A negative row is no selection. Other rows are not range-checked, so they must come from a
    // list that matches the linkages.
    return row < 0 ? nullptr : m_zone->linkages[row].get();
}

std::unique_ptr<CEditorDialog> CZoneLinkListDialog::NewEditor(EditMode mode, int row)
{
    return std::make_unique<CLinkEditorDialog>(m_store, mode, m_zone, LinkAt(row), this);
}

void CZoneLinkListDialog::OnAddLink()
{
    if (HasRoom(CheckLinkRoom(m_zone)))
        AddRow();
}

void CZoneLinkListDialog::OnModifyLink()
{
    ModifyRow(ChosenRow(NoLinkChosen()));
}

void CZoneLinkListDialog::OnDeleteLink()
{
    // The row is read separately because DeleteRow needs the position as well as the record. The
    // lambda holds link by reference, so it may run only while this handler does. The leading ::
    // selects the free function.
    const int row = m_list->SelectedItem();
    if (LinkRecord* link = ChosenLink())
        DeleteRow(row, QStringLiteral("确定要删除吗？"), [&] { return ::DeleteLink(m_store, *link); });
}
