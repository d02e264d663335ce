#include "editors/zone_link_list_dialog.h"

#include "app/message_sink.h"
#include "editors/dialog_parts.h"
#include "editors/ky_list_ctrl.h"
#include "editors/link_edit.h"
#include "editors/link_editor_dialog.h"
#include "store/config_store.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace DialogParts;

CZoneLinkListDialog::CZoneLinkListDialog(CConfigStore& store, ZoneRecord* zone, QWidget* parent)
    : QDialog(parent), m_store(store), m_zone(zone)
{
    setWindowTitle(QStringLiteral("防区联动"));
    BuildControls();
    FitToScreen(this);
    m_list->SetUpEditorList({{QStringLiteral("联动编号"), CKyListCtrl::AlignCentre, 80},
                             {QStringLiteral("联动设备"), CKyListCtrl::AlignLeft, 140},
                             {QStringLiteral("联动类型"), CKyListCtrl::AlignLeft, 130},
                             {QStringLiteral("输出点"), CKyListCtrl::AlignLeft, 80},
                             {QStringLiteral("恢复时间"), CKyListCtrl::AlignLeft, 80}});
    if (!m_zone)
        return;
    int row = 0;
    for (const auto& link : m_zone->linkages)
        ShowRow(m_list->InsertItem(row++, QString()), *link);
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
    AddCommandButton(buttons, QStringLiteral("添加"), this, &CZoneLinkListDialog::AddLink);
    AddCommandButton(buttons, QStringLiteral("修改"), this, &CZoneLinkListDialog::ModifyLink);
    AddCommandButton(buttons, QStringLiteral("删除"), this, &CZoneLinkListDialog::DeleteLink);
    layout->addLayout(buttons);
}

void CZoneLinkListDialog::ShowRow(int row, const LinkRecord& link)
{
    m_list->SetItemText(row, 0, QString::number(link.LinkID));
    m_list->SetItemText(row, 1, link.target ? DeviceLabel(*link.target) : QString());
    m_list->SetItemText(row, 2, LinkTypeNames().value(link.LinkType));
    m_list->SetItemText(row, 3, QString::number(link.OutputPos));
    m_list->SetItemText(row, 4, QString::number(link.ResetTime));
}

LinkRecord* CZoneLinkListDialog::ChosenLink() const
{
    const int row = m_list->SelectedItem();
    if (m_zone && row >= 0 && row < int(m_zone->linkages.size()))
        return m_zone->linkages[row].get();
    ShowWarning(QStringLiteral("请选择一个联动"));
    return nullptr;
}

void CZoneLinkListDialog::AddLink()
{
    const QString full = CheckLinkRoom(m_zone);
    if (!full.isEmpty()) {
        ShowWarning(full);
        return;
    }
    CLinkEditorDialog editor(m_store, EditMode::Add, m_zone, nullptr, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const int position = editor.InsertedPosition();
    ShowRow(m_list->InsertItem(position, QString()), *m_zone->linkages[position]);
    m_list->SelectItem(position);
}

void CZoneLinkListDialog::ModifyLink()
{
    LinkRecord* link = ChosenLink();
    if (!link)
        return;
    CLinkEditorDialog editor(m_store, EditMode::Modify, m_zone, link, this);
    if (editor.exec() == QDialog::Accepted)
        ShowRow(m_list->SelectedItem(), *link);
}

void CZoneLinkListDialog::DeleteLink()
{
    const int row = m_list->SelectedItem();
    LinkRecord* link = ChosenLink();
    if (!link || !AskQuestion(QStringLiteral("确定要删除吗？")))
        return;
    const CResult deleted = ::DeleteLink(m_store, *link);
    ShowMessages(deleted);
    if (deleted)
        m_list->DeleteItem(row);
}
