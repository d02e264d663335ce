#pragma once

#include "widgets/dialog_kit.h"
#include "widgets/find_field.h"

#include <QDialog>
#include <QKeySequence>
#include <QList>

#include <functional>
#include <memory>

class CConfigStore;
class CEditorDialog;
class CKyListCtrl;
class CRecordFind;
class CResult;
class QAction;
class QBoxLayout;
class QComboBox;

enum class EditMode;

// The last step of every delete in the editors' lists: asks question and, once the user agreed, runs
// deleteRecord and shows what it ended with. True when the record is gone, so the caller drops its row.
bool DeleteAfterAsking(const QString& question, const std::function<CResult()>& deleteRecord);
// The delete of a device's buzzer or display linkages: a choice the core refuses (choiceProblem) is shown
// and nothing asked; otherwise as DeleteAfterAsking with "确定要删除吗？".
bool DeleteChosenLink(const QString& choiceProblem, const std::function<CResult()>& deleteLink);
// Fills the buzzer and display linkages' "通讯机" box, none chosen, and keeps their "设备" box offering the
// display devices of the communicator chosen there, none chosen after each change of communicator.
void OfferCommunicators(QComboBox* communicator, QComboBox* device, const CConfigStore& store);

// What the record lists ("设备列表", "防区列表", "防区联动") share: one row per record of one owner, in
// the store's order, and the add, modify and delete steps around the record editors.
class CRecordListDialog : public QDialog
{
    Q_OBJECT

protected:
    CRecordListDialog(CConfigStore& store, const QString& title, QWidget* parent);

    // A command of the rows: its button in buttons, and its item in the rows' menu (a right click on a row,
    // the Menu key or Shift+F10), with key acting while the list has the focus. The list must exist.
    template <typename Dialog>
    void AddRowCommand(QBoxLayout* buttons, const QString& caption, Dialog* dialog, void (Dialog::*slot)(),
                       const QKeySequence& key = {})
    {
        DialogKit::AddCommandButton(buttons, caption, dialog, slot);
        AddRowMenuItem(caption, key, [dialog, slot] { (dialog->*slot)(); });
    }
    // The find field over the list (Ctrl+F; Esc empties it): only the rows RowMatches accepts stay shown.
    CFindField* NewFindField();
    virtual bool RowMatches(int row, const CRecordFind& find) const;
    // The rows' menu opens here, at a point of the screen.
    virtual void PopupRowMenu(const QPoint& globalPosition);

    // How many records the rows stand for.
    virtual int RecordCount() const = 0;
    // Writes the texts of the record at position row into that row.
    virtual void ShowRow(int row) = 0;
    // The editor of a new record (Add, row -1) or of the record at position row (Modify).
    virtual std::unique_ptr<CEditorDialog> NewEditor(EditMode mode, int row) = 0;

    // Rows for all the records, anew.
    void FillRows();
    // The selected row, or -1 when none (or one without a record) is selected.
    int SelectedRow() const;
    // The selected row; without one, warning is shown and -1 returned.
    int ChosenRow(const QString& warning) const;
    // Whether another record fits: full is the core's refusal, shown when there is one.
    static bool HasRoom(const QString& full);
    // Runs the editor of a new record; after OK, the new record's row enters at its position, selected.
    void AddRow();
    // Runs the editor of the record at row (none for -1); after OK, the row shows the record anew.
    void ModifyRow(int row);
    // Deletes the record of row once the user has agreed to question; its row goes when the record went.
    void DeleteRow(int row, const QString& question, const std::function<CResult()>& deleteRecord);

    CConfigStore& m_store;
    // Made by the dialog along with its other controls.
    CKyListCtrl* m_list = nullptr;

private:
    void AddRowMenuItem(const QString& caption, const QKeySequence& key, const std::function<void()>& run);
    void SetUpRowMenu();
    void OpenRowMenuAtSelection();
    void ApplyFind();

    QList<QAction*> m_rowActions;
    CFindField* m_findField = nullptr;
};
