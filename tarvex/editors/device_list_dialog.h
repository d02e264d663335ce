#pragma once

#include "editors/record_list_dialog.h"

class QCheckBox;
class QComboBox;
struct DeviceRecord;

// "设备列表": the devices of one communicator, row for row as the store keeps them, and the commands
// that add, change and delete them and open their zones and linkages.
class CDeviceListDialog : public CRecordListDialog
{
    Q_OBJECT

public:
    explicit CDeviceListDialog(CConfigStore& store, QWidget* parent = nullptr);

public slots:
    void OnAddDevice();
    void OnModifyDevice();
    void OnDeleteDevice();
    void OpenZones();
    void OpenBuzzerLinks();
    void OpenDisplayLinks();
    // "导出" and "导入" ask for the file, then export to it or import from it.
    void OnExport();
    void OnImport();
    // The sheets (".xls", ".xlsx" or ".csv") the installation goes to, and those it comes from: with
    // "替换现有内容" ticked they replace it once the user has agreed, otherwise they add to it.
    void ExportTo(const QString& path);
    void ImportFrom(const QString& path);

private:
    int RecordCount() const override;
    void ShowRow(int row) override;
    bool RowMatches(int row, const CRecordFind& find) const override;
    std::unique_ptr<CEditorDialog> NewEditor(EditMode mode, int row) override;
    void BuildControls();
    int ChosenCommunicator() const;
    // The device at position row of the chosen communicator's list, or null for -1.
    DeviceRecord* DeviceAt(int row) const;
    // The device of the selected row; without one, "请选择一个设备" is shown.
    DeviceRecord* ChosenDevice() const;

    QComboBox* m_communicator = nullptr;
    QCheckBox* m_replace = nullptr;
};
