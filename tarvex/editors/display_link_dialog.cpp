/*
 * Shows the display linkages of one source device in a list and lets the user add or delete them
 * one at a time. The button handlers leave checks, database row and store to the functions of
 * display_link_edit and change the list only when those succeed. Row n of the list therefore stays
 * entry n of displayLinks, which lets a row serve as the position to delete.
 */
#include "editors/display_link_dialog.h"

#include "base/message_sink.h"
#include "editors/display_link_edit.h"
#include "editors/editor_common.h"
#include "editors/record_list_dialog.h"
#include "store/config_store.h"
#include "widgets/dialog_kit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>

using namespace DialogKit;

CDisplayLinkDialog::CDisplayLinkDialog(CConfigStore& store, DeviceRecord* source, QWidget* parent)
    : QDialog(parent), m_store(store), m_source(source)
{
    setWindowTitle(QStringLiteral("设备联动显示"));
    // Comes first because FitToScreen needs the layout and OfferCommunicators the two boxes
    // created here.
    BuildControls();
    FitToScreen(this);
    OfferCommunicators(m_comm, m_device, m_store);
    if (!m_source)
        return;
    setWindowTitle(OwnedTitle(windowTitle(), *m_source));
    for (const DisplayLinkRecord& link : m_source->displayLinks)
        m_list->addItem(DeviceLabelWithCommunicator(*link.target));
}

void CDisplayLinkDialog::BuildControls()
{
    auto* grid = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("联动显示设备"));
    grid->addWidget(m_list, 0, 0, 1, 2);
    m_comm = NewChoiceBox(this);
    m_device = NewChoiceBox(this);
    AddCaptionedRow(grid, 1, QStringLiteral("通讯机"), m_comm);
    AddCaptionedRow(grid, 2, QStringLiteral("设备"), m_device);
    auto* buttons = new QHBoxLayout;
    AddCommandButton(buttons, QStringLiteral("添加"), this, &CDisplayLinkDialog::OnAddLink);
    AddCommandButton(buttons, QStringLiteral("删除"), this, &CDisplayLinkDialog::OnDeleteLink);
    grid->addLayout(buttons, 3, 0, 1, 2);
}

void CDisplayLinkDialog::OnAddLink()
{
    const CResult added = AddDisplayLink(m_store, m_source, DisplayLinkInput{m_comm->currentIndex(), ChosenText(m_device)});
    ShowMessages(added);
    // AddDisplayLink fails on a null source, so m_source is followed only after a success, when
    // the new linkage is the last entry.
    if (added)
        m_list->addItem(DeviceLabelWithCommunicator(*m_source->displayLinks.back().target));
}

void CDisplayLinkDialog::OnDeleteLink()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_list->row(selected.first());
    // With nothing selected row is -1, which CheckDisplayLinkChoice answers with its message.
    // takeItem hands the item to the caller, hence the delete.
    if (m_source && DeleteChosenLink(CheckDisplayLinkChoice(*m_source, row),
                                     [&] { return DeleteDisplayLink(m_store, m_source, row); }))
        delete m_list->takeItem(row);
}
