#pragma once

#include "editors/record_list_dialog.h"

struct LinkRecord;
struct ZoneRecord;

// "防区联动": the linkages of one zone, row for row as the store keeps them, and the commands that add,
// change and delete them.
class CZoneLinkListDialog : public CRecordListDialog
{
    Q_OBJECT

public:
    CZoneLinkListDialog(CConfigStore& store, ZoneRecord* zone, QWidget* parent = nullptr);

public slots:
    void OnAddLink();
    void OnModifyLink();
    void OnDeleteLink();

private:
    int RecordCount() const override;
    void ShowRow(int row) override;
    std::unique_ptr<CEditorDialog> NewEditor(EditMode mode, int row) override;
    void BuildControls();
    // The linkage of the selected row; without one, "请选择一个联动" is shown.
    LinkRecord* ChosenLink() const;
    // The linkage at position row, or null for -1.
    LinkRecord* LinkAt(int row) const;

    ZoneRecord* m_zone;
};
