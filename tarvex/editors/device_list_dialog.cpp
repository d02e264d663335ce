/*
 * Lists the devices of the chosen communicator and runs the commands on them. Row n stands for
 * position n in that communicator's list in the store, and DeviceAt turns a row into its record;
 * choosing another communicator refills the rows. Adding, changing and deleting run through the
 * row functions of the base class, while the zone and linkage commands open a dialog for the
 * selected device. Export and import work on the whole store, whichever communicator is chosen.
 */
#include "editors/device_list_dialog.h"

#include "base/message_sink.h"
#include "editors/buzzer_link_dialog.h"
#include "editors/device_edit.h"
#include "editors/device_editor_dialog.h"
#include "editors/display_link_dialog.h"
#include "editors/edit_history.h"
#include "editors/import_errors_dialog.h"
#include "editors/record_find.h"
#include "editors/zone_list_dialog.h"
#include "exchange/installation_sheets.h"
#include "store/config_store.h"
#include "widgets/dialog_kit.h"
#include "widgets/ky_list_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogKit;

CDeviceListDialog::CDeviceListDialog(CConfigStore& store, QWidget* parent)
    : CRecordListDialog(store, QStringLiteral("设备列表"), parent)
{
    BuildControls();
    FitToScreen(this);
    m_list->SetUpEditorList({{QStringLiteral("编号"), CKyListCtrl::AlignCentre, 80},
                             {QStringLiteral("名称"), CKyListCtrl::AlignLeft, 120},
                             {QStringLiteral("类型"), CKyListCtrl::AlignLeft, 120},
                             {QStringLiteral("输出"), CKyListCtrl::AlignLeft, 75}});
    m_communicator->addItems(CommunicatorNames());
    m_communicator->setCurrentIndex(0);
    // The first fill is called directly, after the columns and the communicator are set, since the
    // signal is not connected yet.
    FillRows();
    // Connected last, so that filling the box and choosing its first entry above do not fill the
    // rows as well.
    connect(m_communicator, &QComboBox::currentIndexChanged, this, &CDeviceListDialog::FillRows);
}

void CDeviceListDialog::BuildControls()
{
    auto* layout = new QGridLayout(this);
    m_communicator = NewChoiceBox(this);
    m_communicator->setAccessibleName(QStringLiteral("通讯机"));
    auto* top = new QHBoxLayout;
    top->addWidget(m_communicator);
    // The stretch of 1 gives the find field the width the communicator box leaves over.
    top->addWidget(NewFindField(), 1);
    layout->addLayout(top, 0, 0);

    auto* group = new QGroupBox(QStringLiteral("设备列表"), this);
    // The base class keeps this pointer, so the list has to be created before rows are filled or
    // columns set up.
    m_list = new CKyListCtrl(group);
    m_list->setAccessibleName(QStringLiteral("设备列表"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);
    layout->addWidget(group, 1, 0);

    auto* buttons = new QVBoxLayout;
    AddRowCommand(buttons, QStringLiteral("添加设备"), this, &CDeviceListDialog::OnAddDevice);
    AddRowCommand(buttons, QStringLiteral("修改设备"), this, &CDeviceListDialog::OnModifyDevice, Qt::Key_F2);
    AddRowCommand(buttons, QStringLiteral("删除设备"), this, &CDeviceListDialog::OnDeleteDevice, QKeySequence::Delete);
    // The display linkage editor is kept in reserve: its entries reach no panel region yet.
    AddCommandButton(buttons, QStringLiteral("备用"), this, &CDeviceListDialog::OpenDisplayLinks)->setEnabled(false);
    AddRowCommand(buttons, QStringLiteral("联动显示/蜂鸣器"), this, &CDeviceListDialog::OpenBuzzerLinks);
    AddRowCommand(buttons, QStringLiteral("防区信息"), this, &CDeviceListDialog::OpenZones, Qt::Key_Return);
    AddCommandButton(buttons, QStringLiteral("导出"), this, &CDeviceListDialog::OnExport);
    AddCommandButton(buttons, QStringLiteral("导入"), this, &CDeviceListDialog::OnImport);
    m_replace = new QCheckBox(QStringLiteral("替换现有内容"), this);
    buttons->addWidget(m_replace);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);
}

int CDeviceListDialog::ChosenCommunicator() const
{
    return m_communicator->currentIndex();
}

int CDeviceListDialog::RecordCount() const
{
    const int comm = ChosenCommunicator();
    // Without a chosen communicator the index is -1, which must not reach the store; the list then
    // counts as empty.
    return comm < 0 ? 0 : int(m_store.Communicator(comm).devices.size());
}

// Needs a row below RecordCount, because the device is dereferenced without a null test.
void CDeviceListDialog::ShowRow(int row)
{
    const DeviceRecord& device = *DeviceAt(row);
    m_list->SetItemText(row, 0, QString::number(device.TerID));
    m_list->SetItemText(row, 1, device.TerName);
    // For a type outside the list of names, value gives an empty text, so the cell stays blank
    // where an index operator would fail.
    m_list->SetItemText(row, 2, DeviceTypeNames().value(device.TerType));
    m_list->SetItemText(row, 3, QString::number(device.OutputNum));
}

// Unlike ShowRow, this accepts a row without a device and reports it as no match.
bool CDeviceListDialog::RowMatches(int row, const CRecordFind& find) const
{
    const DeviceRecord* device = DeviceAt(row);
    return device && find.Matches(device->TerID, device->TerName);
}

// DeviceAtPosition checks both numbers, so a missing communicator and a row of -1 each end in
// null.
DeviceRecord* CDeviceListDialog::DeviceAt(int row) const
{
    return DeviceAtPosition(m_store, ChosenCommunicator(), row);
}

// A missing selection comes back as null, so the commands that open a dialog need a single test.
DeviceRecord* CDeviceListDialog::ChosenDevice() const
{
    return DeviceAt(ChosenRow(QStringLiteral("请选择一个设备")));
}

std::unique_ptr<CEditorDialog> CDeviceListDialog::NewEditor(EditMode mode, int row)
{
    // A row that names no device passes null, which the editor accepts. The dialog has both a Qt
    // parent and a unique_ptr: when the pointer deletes it, it leaves its parent's children, so it
    // is not deleted twice.
    return std::make_unique<CDeviceEditorDialog>(m_store, mode, ChosenCommunicator(), DeviceAt(row), this);
}

void CDeviceListDialog::OnAddDevice()
{
    // Without this test the editor would open with -1 as its communicator.
    if (ChosenCommunicator() >= 0)
        AddRow();
}

void CDeviceListDialog::OnModifyDevice()
{
    // The row is asked for inside the test, so without a communicator no message about a missing
    // selection appears.
    if (ChosenCommunicator() >= 0)
        ModifyRow(ChosenRow(QStringLiteral("请选择要修改的设备")));
}

void CDeviceListDialog::OnDeleteDevice()
{
    const int row = SelectedRow();
    // A row without a device ends the command before the question is asked. The leading colons
    // name the free function of device_edit.h, which does the deletion in database and store.
    if (DeviceRecord* device = DeviceAt(row))
        DeleteRow(row, DeleteDeviceQuestion(), [&] { return ::DeleteDevice(m_store, *device); });
}

void CDeviceListDialog::OpenZones()
{
    // The dialog is a temporary that lives until exec returns, and exec blocks until the user
    // closes it; the device must exist that long.
    if (DeviceRecord* device = ChosenDevice())
        CZoneListDialog(m_store, device, this).exec();
}

void CDeviceListDialog::OpenBuzzerLinks()
{
    if (DeviceRecord* device = ChosenDevice())
        CBuzzerLinkDialog(m_store, device, this).exec();
}

void CDeviceListDialog::OpenDisplayLinks()
{
    if (DeviceRecord* device = ChosenDevice())
        CDisplayLinkDialog(m_store, device, this).exec();
}

namespace {

// One filter offers every kind at once; the others narrow the choice.
const QString SheetFilter = QStringLiteral("表格文件 (*.xls *.xlsx *.csv);;Excel 97-2003 工作簿 (*.xls);;"
                                           "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");

// The file dialog of Qt itself, the same on every platform and drivable by the tests.
QString ChooseSheetFile(QWidget* parent, QFileDialog::AcceptMode mode)
{
    QFileDialog chooser(parent, mode == QFileDialog::AcceptSave ? QStringLiteral("导出") : QStringLiteral("导入"),
                        QString(), SheetFilter);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(mode);
    // A save may name a file that does not exist yet, whereas an import has to pick an existing
    // one.
    chooser.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an ending is a workbook.
    chooser.setDefaultSuffix(QStringLiteral("xls"));
    // Cancelling gives an empty path, which OnExport and OnImport take as the sign to do nothing.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().first();
}

} // namespace

void CDeviceListDialog::OnExport()
{
    if (const QString path = ChooseSheetFile(this, QFileDialog::AcceptSave); !path.isEmpty())
        ExportTo(path);
}

void CDeviceListDialog::OnImport()
{
    if (const QString path = ChooseSheetFile(this, QFileDialog::AcceptOpen); !path.isEmpty())
        ImportFrom(path);
}

void CDeviceListDialog::ExportTo(const QString& path)
{
    // Success and failure take the same way here, since each message carries its own kind.
    ShowMessages(InstallationSheets::Export(m_store, path));
}

void CDeviceListDialog::ImportFrom(const QString& path)
{
    const bool replace = m_replace->isChecked();
    // An import that adds asks nothing. When the user declines a replacing one, the store and the
    // history are still untouched.
    if (replace && !AskQuestion(QStringLiteral("导入将替换现有的全部设备、防区和联动，确定要导入吗？")))
        return;
    // The result and the tick box together decide what follows: the history is cleared after a
    // successful replacing import, but kept after one that adds or fails.
    const CResult imported = InstallationSheets::Import(m_store, path, replace);
    // The steps before a replacing import name records that are no longer the installation's.
    if (CEditHistory* history = CEditHistory::Of(m_store); history && replace && imported)
        history->Clear();
    // Filled again after a failure too, so the rows match the store however the import ended.
    FillRows();
    // A success is shown in message boxes, while a failure puts its texts together in one dialog
    // instead of a box for each.
    if (imported)
        ShowMessages(imported);
    else
        CImportErrorsDialog(imported.Texts(), this).exec();
}
