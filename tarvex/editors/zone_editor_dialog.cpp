/*
 * Shows one zone in a form and hands the form's contents back as a ZoneInput. The constructor
 * builds the controls, fills the drop-down lists and then selects entries, because an entry can be
 * selected only once it is in the list. Positions in the type and sound lists are the zone's own
 * ZoneType and Sound values, so the order of those name lists must not change.
 */
#include "editors/zone_editor_dialog.h"

#include "store/config_store.h"
#include "widgets/dialog_kit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

using namespace DialogKit;

CZoneEditorDialog::CZoneEditorDialog(CConfigStore& store, EditMode mode, DeviceRecord* device, ZoneRecord* zone,
                                     QWidget* parent)
    : CRecordEditorDialog(QStringLiteral("防区信息"), parent, store, mode, device, zone)
{
    BuildControls();
    EndForm();
    m_number->addItems(NumberNames(1, 8));
    m_type->addItems(ZoneTypeNames());
    m_sound->addItems(VoiceModeNames());
    // QComboBox selects the first entry by itself when an empty list is filled; -1 takes that
    // choice back.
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
    QGridLayout* grid = Form();
    m_number = NewChoiceBox(this);
    m_name = NewNameEdit(this);
    m_type = NewChoiceBox(this);
    m_sound = NewChoiceBox(this);
    AddCaptionedRow(grid, 0, QStringLiteral("编号"), m_number);
    AddCaptionedRow(grid, 1, QStringLiteral("名称"), m_name);
    AddCaptionedRow(grid, 2, QStringLiteral("类型"), m_type);
    AddCaptionedRow(grid, 3, QStringLiteral("语音"), m_sound);
}

void CZoneEditorDialog::ShowZone(const ZoneRecord& zone)
{
    // Zone numbers start at 1 and list positions at 0: zone 3 is position 2.
    m_number->setCurrentIndex(zone.ZoneID - 1);
    m_type->setCurrentIndex(zone.ZoneType);
    m_sound->setCurrentIndex(zone.Sound);
    m_name->setText(zone.ZoneName);
}

ZoneInput CZoneEditorDialog::FormInput() const
{
    return ZoneInput{m_number->currentIndex(), m_type->currentIndex(), m_sound->currentIndex(), m_name->text()};
}
