#pragma once

#include "editors/editor_dialog.h"
#include "editors/link_edit.h"

class QComboBox;
class QLineEdit;

// "联动信息": adds a linkage to a zone or changes one; 确定 checks, then saves.
class CLinkEditorDialog : public CRecordEditorDialog<CLinkEdit, LinkInput>
{
    Q_OBJECT

public:
    // zone owns the linkage; link is the one to change (Modify).
    CLinkEditorDialog(CConfigStore& store, EditMode mode, ZoneRecord* zone, LinkRecord* link,
                      QWidget* parent = nullptr);

private:
    LinkInput FormInput() const override;
    void BuildControls();
    void ShowLink(const LinkRecord& link);
    // "联动设备" offers every device of the chosen communicator, none chosen.
    void FillDevices();

    CConfigStore& m_store;
    QComboBox* m_comm = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_number = nullptr;
    QLineEdit* m_outputPos = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_resetTime = nullptr;
};
