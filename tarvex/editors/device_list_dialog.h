#pragma once

#include <QDialog>

class CConfigStore;
class CKyListCtrl;
class QComboBox;
class QPushButton;
struct DeviceRecord;

// "设备列表": the devices of one communicator, row for row as the store keeps them, and the commands
// that add, change and delete them and open their zones and linkages.
class CDeviceListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CDeviceListDialog(CConfigStore& store, QWidget* parent = nullptr);

public slots:
    void AddDevice();
    void ModifyDevice();
    void DeleteDevice();
    void OpenZones();
    void OpenBuzzerLinks();
    void OpenDisplayLinks();

private:
    void BuildControls();
    void FillList();
    void ShowRow(int row, const DeviceRecord& device);
    int Communicator() const;
    // The device of the selected row; without one, "请选择一个设备" is shown.
    DeviceRecord* ChosenDevice() const;
    DeviceRecord* SelectedDevice() const;

    CConfigStore& m_store;
    QComboBox* m_communicator = nullptr;
    CKyListCtrl* m_list = nullptr;
};
