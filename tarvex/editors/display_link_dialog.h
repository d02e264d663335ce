#pragma once

#include <QDialog>

class CConfigStore;
class QComboBox;
class QListWidget;
struct DeviceRecord;

// "设备联动显示": the display devices linked to one source device; every add and delete takes effect at
// once.
class CDisplayLinkDialog : public QDialog
{
    Q_OBJECT

public:
    CDisplayLinkDialog(CConfigStore& store, DeviceRecord* source, QWidget* parent = nullptr);

public slots:
    void OnAddLink();
    void OnDeleteLink();

private:
    void BuildControls();

    CConfigStore& m_store;
    DeviceRecord* m_source;
    QListWidget* m_list = nullptr;
    QComboBox* m_comm = nullptr;
    QComboBox* m_device = nullptr;
};
