/*
 * Keeps the rows of a list in step with the records behind them: row and record share their
 * position, so an add, change or delete inserts, rewrites or removes just that row. Derived
 * dialogs supply the record count, the row texts and the editor, and must make m_list before they
 * use the methods here. The find field hides rows instead of removing them, which keeps the
 * positions equal while it filters.
 */
#include "editors/record_list_dialog.h"

#include "base/message_sink.h"
#include "editors/editor_common.h"
#include "editors/editor_dialog.h"
#include "editors/record_find.h"
#include "widgets/find_field.h"
#include "widgets/ky_list_ctrl.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

bool DeleteAfterAsking(const QString& question, const std::function<CResult()>& deleteRecord)
{
    if (!AskQuestion(question))
        return false;
    const CResult deleted = deleteRecord();
    // Shown for a failure too, so the user learns why the record is still there.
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
    // The rows are new, so the current find text has to be applied to them again.
    ApplyFind();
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
    // The position is -1 until an add has been saved; one outside the records gets no row.
    if (position < 0 || position >= RecordCount())
        return;
    ShowRow(m_list->InsertItem(position, QString()));
    m_list->SelectItem(position);
    // If the find text hides the new row, this also drops the selection just made.
    ApplyFind();
}

void CRecordListDialog::ModifyRow(int row)
{
    if (row < 0)
        return;
    const std::unique_ptr<CEditorDialog> editor = NewEditor(EditMode::Modify, row);
    if (editor->exec() != QDialog::Accepted)
        return;
    ShowRow(m_list->SelectedItem());
    // A changed name may no longer match the find text, and the row is then hidden.
    ApplyFind();
}

void CRecordListDialog::DeleteRow(int row, const QString& question, const std::function<CResult()>& deleteRecord)
{
    // The row goes only after its record, or the rows below would no longer match their positions
    // in the store.
    if (DeleteAfterAsking(question, deleteRecord))
        m_list->DeleteItem(row);
}

CFindField* CRecordListDialog::NewFindField()
{
    m_findField = new CFindField(this);
    connect(m_findField, &QLineEdit::textChanged, this, &CRecordListDialog::ApplyFind);
    return m_findField;
}

bool CRecordListDialog::RowMatches(int, const CRecordFind&) const
{
    return true;
}

void CRecordListDialog::ApplyFind()
{
    if (!m_findField)
        return;
    const CRecordFind find(m_findField->text());
    // RowMatches is asked only about rows that have a record; a row beyond them stays shown.
    for (int row = 0; row < m_list->rowCount(); ++row)
        m_list->setRowHidden(row, row < RecordCount() && !RowMatches(row, find));
    // A hidden row is no choice of the user's.
    if (const int selected = m_list->SelectedItem(); selected >= 0 && m_list->isRowHidden(selected))
        m_list->clearSelection();
}

void CRecordListDialog::AddRowMenuItem(const QString& caption, const QKeySequence& key,
                                       const std::function<void()>& run)
{
    // The first command sets up the menu. The action for the menu keys made there stays out of
    // m_rowActions, so it is not an entry of the menu itself.
    if (m_rowActions.isEmpty())
        SetUpRowMenu();
    auto* action = new QAction(caption, m_list);
    action->setShortcut(key);
    // The key acts only while the list or a child of it has the focus, so typing in other controls
    // does not run row commands.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, run);
    m_list->addAction(action);
    m_rowActions << action;
}

void CRecordListDialog::SetUpRowMenu()
{
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view reports this position relative to its viewport, not to the whole widget with
    // its headers.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { PopupRowMenu(m_list->viewport()->mapToGlobal(position)); });
    auto* menuKeys = new QAction(QStringLiteral("菜单"), m_list);
    menuKeys->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    menuKeys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKeys, &QAction::triggered, this, &CRecordListDialog::OpenRowMenuAtSelection);
    m_list->addAction(menuKeys);
}

void CRecordListDialog::OpenRowMenuAtSelection()
{
    const int row = m_list->SelectedItem();
    // The menu opens at the middle of the selected row's first cell; without a selection the
    // rectangle is invalid and the viewport's top left corner serves instead.
    const QRect cell = row >= 0 ? m_list->visualRect(m_list->model()->index(row, 0)) : QRect();
    PopupRowMenu(m_list->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0)));
}

void CRecordListDialog::PopupRowMenu(const QPoint& globalPosition)
{
    QMenu::exec(m_rowActions, globalPosition, nullptr, m_list);
}

void OfferCommunicators(QComboBox* communicator, QComboBox* device, const CConfigStore& store)
{
    communicator->addItems(CommunicatorNames());
    communicator->setCurrentIndex(-1);
    // With device as the context object the connection ends when that box is destroyed. The store
    // is captured by reference and has to outlive the connection.
    QObject::connect(communicator, &QComboBox::currentIndexChanged, device, [device, &store](int comm) {
        device->clear();
        device->addItems(DisplayDeviceLabels(store, comm));
        device->setCurrentIndex(-1);
    });
}
