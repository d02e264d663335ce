#pragma once

#include "editors/record_list_dialog.h"

struct DeviceRecord;
struct ZoneRecord;

// "防区列表": the zones of one device, row for row as the store keeps them, and the commands that add,
// change and delete them and open their linkages.
class CZoneListDialog : public CRecordListDialog
{
    Q_OBJECT

public:
    CZoneListDialog(CConfigStore& store, DeviceRecord* device, QWidget* parent = nullptr);

public slots:
    void OnAddZone();
    void OnModifyZone();
    void OnDeleteZone();
    void OpenLinks();

private:
    int RecordCount() const override;
    void ShowRow(int row) override;
    bool RowMatches(int row, const CRecordFind& find) const override;
    std::unique_ptr<CEditorDialog> NewEditor(EditMode mode, int row) override;
    void BuildControls();
    // The zone of the selected row; without one, "请选择一个防区" is shown.
    ZoneRecord* ChosenZone() const;
    // The zone at position row, or null for -1.
    ZoneRecord* ZoneAt(int row) const;

    DeviceRecord* m_device;
};
