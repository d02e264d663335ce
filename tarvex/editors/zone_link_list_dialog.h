#pragma once

#include <QDialog>

class CConfigStore;
class CKyListCtrl;
struct LinkRecord;
struct ZoneRecord;

// "防区联动": the linkages of one zone, row for row as the store keeps them, and the commands that add,
// change and delete them.
class CZoneLinkListDialog : public QDialog
{
    Q_OBJECT

public:
    CZoneLinkListDialog(CConfigStore& store, ZoneRecord* zone, QWidget* parent = nullptr);

public slots:
    void AddLink();
    void ModifyLink();
    void DeleteLink();

private:
    void BuildControls();
    void ShowRow(int row, const LinkRecord& link);
    // The linkage of the selected row; without one, "请选择一个联动" is shown.
    LinkRecord* ChosenLink() const;

    CConfigStore& m_store;
    ZoneRecord* m_zone;
    CKyListCtrl* m_list = nullptr;
};
