#pragma once

#include <QDialog>

class CConfigStore;
class CKyListCtrl;
struct DeviceRecord;
struct ZoneRecord;

// "防区列表": the zones of one device, row for row as the store keeps them, and the commands that add,
// change and delete them and open their linkages.
class CZoneListDialog : public QDialog
{
    Q_OBJECT

public:
    CZoneListDialog(CConfigStore& store, DeviceRecord* device, QWidget* parent = nullptr);

public slots:
    void AddZone();
    void ModifyZone();
    void DeleteZone();
    void OpenLinks();

private:
    void BuildControls();
    void ShowRow(int row, const ZoneRecord& zone);
    // The zone of the selected row; without one, "请选择一个防区" is shown.
    ZoneRecord* ChosenZone() const;

    CConfigStore& m_store;
    DeviceRecord* m_device;
    CKyListCtrl* m_list = nullptr;
};
