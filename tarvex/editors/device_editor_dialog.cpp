/*
 * Shows a device in a form and returns the form's content as a DeviceInput; checks and saving are
 * left to m_edit. The constructor has to build the controls, fill the lists and then load the
 * device, in that order. The positions in the two lists serve directly as device number and type.
 */
#include "editors/device_editor_dialog.h"

#include "store/config_store.h"
#include "widgets/dialog_kit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

using namespace DialogKit;

CDeviceEditorDialog::CDeviceEditorDialog(CConfigStore& store, EditMode mode, int commId, DeviceRecord* device,
                                         QWidget* parent)
    : CRecordEditorDialog(QStringLiteral("设备信息"), parent, store, mode, commId, device)
{
    BuildControls();
    EndForm();
    // The names must start at 0 and have no gaps, because position 5 is saved as device number 5.
    m_number->addItems(NumberNames(0, 127));
    m_type->addItems(DeviceTypeNames());
    // A filled combo box selects its first entry by itself; -1 makes the user choose, and Check
    // refuses it.
    m_number->setCurrentIndex(-1);
    m_type->setCurrentIndex(-1);
    if (mode == EditMode::Modify && device) {
        ShowDevice(*device);
        // The number stays fixed in a change, for Apply does not write it.
        m_number->setEnabled(false);
    }
    // Comes after ShowDevice, which would otherwise fill the field again.
    if (!m_edit.UsesCheckTime()) {
        m_checkTime->clear();
        m_checkTime->setEnabled(false);
    }
}

void CDeviceEditorDialog::BuildControls()
{
    QGridLayout* grid = Form();
    m_number = NewChoiceBox(this);
    m_type = NewChoiceBox(this);
    m_name = NewNameEdit(this);
    m_password = NewDigitsEdit(EditLimits::PasswordDigits, this);
    // Two digits are enough for 64; a typed 65 to 99 is left to the range check.
    m_outputCount = NewDigitsEdit(2, this);
    m_checkTime = NewDigitsEdit(5, this);
    AddCaptionedRow(grid, 0, QStringLiteral("设备编号："), m_number);
    AddCaptionedRow(grid, 1, QStringLiteral("设备类型："), m_type);
    AddCaptionedRow(grid, 2, QStringLiteral("设备名称："), m_name);
    AddCaptionedRow(grid, 3, QStringLiteral("设备密码："), m_password);
    AddCaptionedRow(grid, 4, QStringLiteral("输出个数："), m_outputCount);
    AddCaptionedRow(grid, 5, QStringLiteral("在线检测时间："), m_checkTime, QStringLiteral("秒"));
}

void CDeviceEditorDialog::ShowDevice(const DeviceRecord& device)
{
    m_number->setCurrentIndex(device.TerID);
    m_type->setCurrentIndex(device.TerType);
    m_name->setText(device.TerName);
    m_password->setText(device.TerPsw);
    m_outputCount->setText(QString::number(device.OutputNum));
    m_checkTime->setText(QString::number(device.CheckTime));
}

DeviceInput CDeviceEditorDialog::FormInput() const
{
    // The order must follow the members of DeviceInput: the last four are texts, so a swapped pair
    // would still compile.
    return DeviceInput{m_number->currentIndex(), m_type->currentIndex(), m_name->text(),
                       m_password->text(),      m_outputCount->text(),  m_checkTime->text()};
}
