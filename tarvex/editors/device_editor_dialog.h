#pragma once

#include "editors/device_edit.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// "设备信息": adds a device to a communicator or changes one; 确定 checks, then saves.
class CDeviceEditorDialog : public QDialog
{
    Q_OBJECT

public:
    // device is the one to change (Modify); commId is its communicator.
    CDeviceEditorDialog(CConfigStore& store, EditMode mode, int commId, DeviceRecord* device,
                        QWidget* parent = nullptr);

    // After a confirmed add: the new device's position in its communicator's list.
    int InsertedPosition() const { return m_edit.InsertedPosition(); }

public slots:
    void accept() override;

private:
    void BuildControls();
    void ShowDevice(const DeviceRecord& device);
    DeviceInput Input() const;

    CDeviceEdit m_edit;
    QComboBox* m_number = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_outputCount = nullptr;
    QLineEdit* m_checkTime = nullptr;
};
