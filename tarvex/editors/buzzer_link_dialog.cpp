/*
 * Shows the buzzer linkages of one source device and passes each add or delete to the functions of
 * buzzer_link_edit.h. The rows mirror the source's buzzerLinks position for position, so a row
 * number doubles as the position to delete. To keep that true, the list is changed after the store
 * step has succeeded, and by the same append or removal.
 */
#include "editors/buzzer_link_dialog.h"

#include "base/message_sink.h"
#include "editors/buzzer_link_edit.h"
#include "editors/editor_common.h"
#include "editors/record_list_dialog.h"
#include "store/config_store.h"
#include "widgets/dialog_kit.h"
#include "widgets/ky_list_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

using namespace DialogKit;

CBuzzerLinkDialog::CBuzzerLinkDialog(CConfigStore& store, DeviceRecord* source, QWidget* parent)
    : QDialog(parent), m_store(store), m_source(source)
{
    setWindowTitle(QStringLiteral("联动 显示/蜂鸣器"));
    BuildControls();
    FitToScreen(this);
    m_list->SetUpEditorList({{QStringLiteral("被联动设备"), CKyListCtrl::AlignCentre, 150},
                             {QStringLiteral("响时间"), CKyListCtrl::AlignCentre, 100},
                             {QStringLiteral("是否可显示"), CKyListCtrl::AlignCentre, 100}});
    OfferCommunicators(m_comm, m_device, m_store);
    // Without a source the dialog still opens, with an empty list; an add then fails without a
    // message and a delete does nothing.
    if (!m_source)
        return;
    setWindowTitle(OwnedTitle(windowTitle(), *m_source));
    for (const auto& link : m_source->buzzerLinks)
        AppendRow(*link);
}

void CBuzzerLinkDialog::BuildControls()
{
    auto* grid = new QGridLayout(this);
    m_list = new CKyListCtrl(this);
    m_list->setAccessibleName(QStringLiteral("蜂鸣器联动"));
    grid->addWidget(m_list, 0, 0, 1, 3);
    m_comm = NewChoiceBox(this);
    m_device = NewChoiceBox(this);
    m_beepTime = new QLineEdit(this);
    m_beepTime->setMaxLength(EditLimits::BeepTimeCharacters);
    m_canShow = new QCheckBox(QStringLiteral("是否可显示"), this);
    AddCaptionedRow(grid, 1, QStringLiteral("通讯机"), m_comm);
    AddCaptionedRow(grid, 2, QStringLiteral("设备"), m_device);
    AddCaptionedRow(grid, 3, QStringLiteral("蜂鸣器响时间"), m_beepTime, QStringLiteral("秒"));
    grid->addWidget(m_canShow, 4, 1);
    auto* buttons = new QHBoxLayout;
    AddCommandButton(buttons, QStringLiteral("添加"), this, &CBuzzerLinkDialog::OnAddLink);
    AddCommandButton(buttons, QStringLiteral("删除"), this, &CBuzzerLinkDialog::OnDeleteLink);
    grid->addLayout(buttons, 5, 0, 1, 3);
}

void CBuzzerLinkDialog::AppendRow(const BuzzerLinkRecord& link)
{
    // Inserting at rowCount appends the row. The target is dereferenced, so a linkage must have
    // one before it gets here.
    const int row = m_list->InsertItem(m_list->rowCount(), DeviceLabelWithCommunicator(*link.target));
    m_list->SetItemText(row, 1, QString::number(link.ResetTime));
    m_list->SetItemText(row, 2, link.CanShow ? QStringLiteral("是") : QStringLiteral("否"));
}

void CBuzzerLinkDialog::OnAddLink()
{
    // With nothing chosen these give -1 and an empty text, the two values CheckBuzzerLink tests
    // for.
    const BuzzerLinkInput input{m_comm->currentIndex(), ChosenText(m_device), m_beepTime->text(),
                                m_canShow->isChecked()};
    const CResult added = AddBuzzerLink(m_store, m_source, input);
    ShowMessages(added);
    // Success implies that m_source is not null, because AddBuzzerLink fails without one. The new
    // linkage is then the last of the source's list.
    if (added)
        AppendRow(*m_source->buzzerLinks.back());
}

void CBuzzerLinkDialog::OnDeleteLink()
{
    const int row = m_list->SelectedItem();
    // The null test comes first because the check dereferences the source. A row of -1 is caught
    // by CheckBuzzerLinkChoice.
    if (m_source && DeleteChosenLink(CheckBuzzerLinkChoice(*m_source, row),
                                     [&] { return DeleteBuzzerLink(m_store, m_source, row); }))
        m_list->DeleteItem(row);
}
