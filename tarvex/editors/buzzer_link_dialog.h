#pragma once

#include <QDialog>

class CConfigStore;
class CKyListCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
struct BuzzerLinkRecord;
struct DeviceRecord;

// "联动 显示/蜂鸣器": the display devices that sound their buzzer (and may show the text) for the alarms
// of one source device; every add and delete takes effect at once.
class CBuzzerLinkDialog : public QDialog
{
    Q_OBJECT

public:
    CBuzzerLinkDialog(CConfigStore& store, DeviceRecord* source, QWidget* parent = nullptr);

public slots:
    void OnAddLink();
    void OnDeleteLink();

private:
    void BuildControls();
    void AppendRow(const BuzzerLinkRecord& link);

    CConfigStore& m_store;
    DeviceRecord* m_source;
    CKyListCtrl* m_list = nullptr;
    QComboBox* m_comm = nullptr;
    QComboBox* m_device = nullptr;
    QLineEdit* m_beepTime = nullptr;
    QCheckBox* m_canShow = nullptr;
};
