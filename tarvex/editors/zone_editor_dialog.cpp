#include "editors/zone_editor_dialog.h"

#include "app/message_sink.h"
#include "editors/dialog_parts.h"
#include "store/config_store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

using namespace DialogParts;

CZoneEditorDialog::CZoneEditorDialog(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone,
                                     QWidget* parent)
    : QDialog(parent), m_edit(store, mode, device, zone)
{
    setWindowTitle(QStringLiteral("防区信息"));
    BuildControls();
    FitToScreen(this);
    m_number->addItems(NumberNames(1, 8));
    m_type->addItems(ZoneTypeNames());
    m_sound->addItems(VoiceModeNames());
    m_number->setCurrentIndex(-1);
    m_type->setCurrentIndex(-1);
    m_sound->setCurrentIndex(0);
    if (mode == EditMode::Modify && zone) {
        ShowZone(*zone);
        m_number->setEnabled(false);
    }
}

void CZoneEditorDialog::BuildControls()
{
    auto* grid = new QGridLayout(this);
    m_number = NewChoiceBox(this);
    m_name = NewNameEdit(this);
    m_type = NewChoiceBox(this);
    m_sound = NewChoiceBox(this);
    AddCaptionedRow(grid, 0, QStringLiteral("编号"), m_number);
    AddCaptionedRow(grid, 1, QStringLiteral("名称"), m_name);
    AddCaptionedRow(grid, 2, QStringLiteral("类型"), m_type);
    AddCaptionedRow(grid, 3, QStringLiteral("语音"), m_sound);
    AddOkCancel(this, grid);
}

void CZoneEditorDialog::ShowZone(const ZoneRecord& zone)
{
    m_number->setCurrentIndex(zone.ZoneID - 1);
    m_type->setCurrentIndex(zone.ZoneType);
    m_sound->setCurrentIndex(zone.Sound);
    m_name->setText(zone.ZoneName);
}

void CZoneEditorDialog::accept()
{
    const ZoneInput input{m_number->currentIndex(), m_type->currentIndex(), m_sound->currentIndex(), m_name->text()};
    const CZoneEdit::Confirmation confirmed = m_edit.Confirm(input);
    ShowMessages(confirmed.result);
    switch (confirmed.outcome) {
    case CZoneEdit::Accepted:
        QDialog::accept();
        break;
    case CZoneEdit::Cancelled:
        reject();
        break;
    case CZoneEdit::StayOpen:
        break;
    }
}
