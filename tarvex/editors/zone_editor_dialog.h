#pragma once

#include "editors/editor_dialog.h"
#include "editors/zone_edit.h"

class QComboBox;
class QLineEdit;

// "防区信息": adds a zone to a device or changes one; 确定 checks, then saves.
class CZoneEditorDialog : public CRecordEditorDialog<CZoneEdit, ZoneInput>
{
    Q_OBJECT

public:
    // device owns the zone; zone is the one to change (Modify).
    CZoneEditorDialog(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone,
                      QWidget* parent = nullptr);

private:
    ZoneInput FormInput() const override;
    void BuildControls();
    void ShowZone(const ZoneRecord& zone);

    QComboBox* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_sound = nullptr;
};
