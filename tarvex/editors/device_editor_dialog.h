#pragma once

#include "editors/device_edit.h"
#include "editors/editor_dialog.h"

class QComboBox;
class QLineEdit;

// "设备信息": adds a device to a communicator or changes one; 确定 checks, then saves.
class CDeviceEditorDialog : public CRecordEditorDialog<CDeviceEdit, DeviceInput>
{
    Q_OBJECT

public:
    // device is the one to change (Modify); commId is its communicator.
    CDeviceEditorDialog(CConfigStore& store, EditMode mode, int commId, DeviceRecord* device,
                        QWidget* parent = nullptr);

private:
    DeviceInput FormInput() const override;
    void BuildControls();
    void ShowDevice(const DeviceRecord& device);

    QComboBox* m_number = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_outputCount = nullptr;
    QLineEdit* m_checkTime = nullptr;
};
