#include "editors/record_list_dialog.h"

#include "base/message_sink.h"
#include "editors/editor_common.h"
#include "editors/editor_dialog.h"
#include "widgets/ky_list_ctrl.h"

#include <QComboBox>

bool DeleteAfterAsking(const QString& question, const std::function<CResult()>& deleteRecord)
{
    if (!AskQuestion(question))
        return false;
    const CResult deleted = deleteRecord();
    ShowMessages(deleted);
    return deleted.Ok();
}

bool DeleteChosenLink(const QString& choiceProblem, const std::function<CResult()>& deleteLink)
{
    if (!choiceProblem.isEmpty()) {
        ShowWarning(choiceProblem);
        return false;
    }
    return DeleteAfterAsking(QStringLiteral("确定要删除吗？"), deleteLink);
}

CRecordListDialog::CRecordListDialog(CConfigStore& store, const QString& title, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    setWindowTitle(title);
}

void CRecordListDialog::FillRows()
{
    m_list->DeleteAllItems();
    for (int row = 0; row < RecordCount(); ++row)
        ShowRow(m_list->InsertItem(row, QString()));
}

int CRecordListDialog::SelectedRow() const
{
    const int row = m_list->SelectedItem();
    return row >= 0 && row < RecordCount() ? row : -1;
}

int CRecordListDialog::ChosenRow(const QString& warning) const
{
    const int row = SelectedRow();
    if (row < 0)
        ShowWarning(warning);
    return row;
}

bool CRecordListDialog::HasRoom(const QString& full)
{
    if (!full.isEmpty())
        ShowWarning(full);
    return full.isEmpty();
}

void CRecordListDialog::AddRow()
{
    const std::unique_ptr<CEditorDialog> editor = NewEditor(EditMode::Add, -1);
    if (editor->exec() != QDialog::Accepted)
        return;
    const int position = editor->InsertedPosition();
    if (position < 0 || position >= RecordCount())
        return;
    ShowRow(m_list->InsertItem(position, QString()));
    m_list->SelectItem(position);
}

void CRecordListDialog::ModifyRow(int row)
{
    if (row < 0)
        return;
    const std::unique_ptr<CEditorDialog> editor = NewEditor(EditMode::Modify, row);
    if (editor->exec() == QDialog::Accepted)
        ShowRow(m_list->SelectedItem());
}

void CRecordListDialog::DeleteRow(int row, const QString& question, const std::function<CResult()>& deleteRecord)
{
    if (DeleteAfterAsking(question, deleteRecord))
        m_list->DeleteItem(row);
}

void OfferCommunicators(QComboBox* communicator, QComboBox* device, const CConfigStore& store)
{
    communicator->addItems(CommunicatorNames());
    communicator->setCurrentIndex(-1);
    QObject::connect(communicator, &QComboBox::currentIndexChanged, device, [device, &store](int comm) {
        device->clear();
        device->addItems(DisplayDeviceLabels(store, comm));
        device->setCurrentIndex(-1);
    });
}
