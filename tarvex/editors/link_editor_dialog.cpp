/*
 * Shows a linkage as a form and reads the controls back as a LinkInput when the edit confirms. The
 * boxes work with positions, not numbers: FillDevices lists a communicator's devices in store
 * order, so a position in the device box is also the position in that device list. Changing the
 * communicator therefore refills the device box and drops its choice.
 */
#include "editors/link_editor_dialog.h"

#include "store/config_store.h"
#include "widgets/dialog_kit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

using namespace DialogKit;

CLinkEditorDialog::CLinkEditorDialog(CConfigStore& store, EditMode mode, ZoneRecord* zone, LinkRecord* link,
                                     QWidget* parent)
    : CRecordEditorDialog(QStringLiteral("联动信息"), parent, store, mode, zone, link), m_store(store)
{
    // The controls exist only after this call, and their rows must be in the grid before EndForm
    // puts the buttons below.
    BuildControls();
    EndForm();
    m_comm->addItems(CommunicatorNames());
    m_number->addItems(NumberNames(1, 8));
    m_type->addItems(LinkTypeNames());
    // A QComboBox selects its first entry when items enter an empty box, so the choice is taken
    // back to none.
    m_comm->setCurrentIndex(-1);
    m_number->setCurrentIndex(-1);
    m_type->setCurrentIndex(-1);
    if (mode == EditMode::Modify && link) {
        ShowLink(*link);
        m_number->setEnabled(false);
    }
    // Connected last, so the setup above triggers no refill; ShowLink calls FillDevices itself.
    connect(m_comm, &QComboBox::currentIndexChanged, this, &CLinkEditorDialog::FillDevices);
}

void CLinkEditorDialog::BuildControls()
{
    QGridLayout* grid = Form();
    m_comm = NewChoiceBox(this);
    m_device = NewChoiceBox(this);
    m_number = NewChoiceBox(this);
    m_outputPos = NewDigitsEdit(2, this);
    m_type = NewChoiceBox(this);
    m_resetTime = NewDigitsEdit(5, this);
    AddCaptionedRow(grid, 0, QStringLiteral("通讯机号"), m_comm);
    AddCaptionedRow(grid, 1, QStringLiteral("联动设备"), m_device);
    AddCaptionedRow(grid, 2, QStringLiteral("联动编号"), m_number);
    AddCaptionedRow(grid, 3, QStringLiteral("输出点"), m_outputPos, QStringLiteral("[1-64]"));
    AddCaptionedRow(grid, 4, QStringLiteral("联动类型"), m_type);
    AddCaptionedRow(grid, 5, QStringLiteral("恢复时间"), m_resetTime, QStringLiteral("秒"));
}

void CLinkEditorDialog::ShowLink(const LinkRecord& link)
{
    // Without a target in a communicator both boxes stay without a choice, and Check then asks for
    // one.
    if (link.target && link.target->communicator) {
        const CommunicatorRecord& comm = *link.target->communicator;
        m_comm->setCurrentIndex(comm.CommID);
        FillDevices();
        for (size_t i = 0; i < comm.devices.size(); ++i)
            if (comm.devices[i].get() == link.target)
                m_device->setCurrentIndex(int(i));
    }
    // LinkID counts from 1 and positions from 0, so linkage 3 is position 2.
    m_number->setCurrentIndex(link.LinkID - 1);
    m_type->setCurrentIndex(link.LinkType);
    m_outputPos->setText(QString::number(link.OutputPos));
    m_resetTime->setText(QString::number(link.ResetTime));
}

void CLinkEditorDialog::FillDevices()
{
    m_device->clear();
    const int comm = m_comm->currentIndex();
    if (comm < 0)
        return;
    for (const auto& device : m_store.Communicator(comm).devices)
        m_device->addItem(DeviceLabel(*device));
    m_device->setCurrentIndex(-1);
}

LinkInput CLinkEditorDialog::FormInput() const
{
    // The order must follow the fields of LinkInput; two swapped int values would still compile.
    return LinkInput{m_comm->currentIndex(), m_device->currentIndex(), m_number->currentIndex(),
                     m_type->currentIndex(), m_outputPos->text(),     m_resetTime->text()};
}
