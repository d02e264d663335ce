#pragma once

#include "editors/zone_edit.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// "防区信息": adds a zone to a device or changes one; 确定 checks, then saves.
class CZoneEditorDialog : public QDialog
{
    Q_OBJECT

public:
    // device owns the zone; zone is the one to change (Modify).
    CZoneEditorDialog(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone,
                      QWidget* parent = nullptr);

    // After a confirmed add: the new zone's position in its device's list.
    int InsertedPosition() const { return m_edit.InsertedPosition(); }

public slots:
    void accept() override;

private:
    void BuildControls();
    void ShowZone(const ZoneRecord& zone);

    CZoneEdit m_edit;
    QComboBox* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_sound = nullptr;
};
