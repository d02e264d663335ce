/*
 * Builds the page of the telephone settings and moves its values to and from a PhoneForm. Two
 * kinds of control stand side by side: the number edits are created here and kept in arrays by
 * index, while the single settings live in m_fields, which is built from the table of
 * PhoneSettings. ShowForm and ReadForm therefore handle both kinds, and both need the Build
 * functions to have run, which the constructor sees to before OpenPage.
 */
#include "settings/phone_dialog.h"

#include "widgets/dialog_kit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogKit;

CPhoneDialog::CPhoneDialog(CConfigImage& image, QWidget* parent)
    : CFormSettingsDialog(image, QStringLiteral("电话配置"), QStringLiteral("保存当前信息"), PhoneSettings::Load,
                          PhoneSettings::Save, parent),
      m_fields(PhoneSettings::Fields())
{
    // The numbers beside the two settings groups, whose captions, inputs and boxes stand in the same
    // columns.
    auto* numbers = BuildNumbers();
    auto* telephone = BuildTelephone();
    // Built after the telephone group because its PlaceRest takes whatever m_fields still has
    // unplaced.
    auto* sms = BuildSms();
    // The casts hold because both functions give their group a QGridLayout; a group with another
    // layout would still compile here and then be used as the wrong type.
    AlignColumns({static_cast<QGridLayout*>(telephone->layout()), static_cast<QGridLayout*>(sms->layout())});
    auto* settings = new QVBoxLayout;
    settings->addWidget(telephone);
    settings->addWidget(sms);
    settings->addStretch(1);
    settings->addWidget(SaveButton(), 0, Qt::AlignRight);
    auto* numbersColumn = new QVBoxLayout;
    numbersColumn->addWidget(numbers);
    numbersColumn->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(numbersColumn);
    layout->addLayout(settings);
    OpenPage();
}

void CPhoneDialog::ChooseFirstItems()
{
    m_fields.ChooseFirstItems();
}

QWidget* CPhoneDialog::BuildNumbers()
{
    auto* group = new QGroupBox(QStringLiteral("电话配置"));
    auto* grid = new QGridLayout(group);
    const PhoneSettings::CenterNumberField& centers = PhoneSettings::CenterNumbers();
    for (int i = 0; i < CenterNumberCount; ++i) {
        m_centerNumbers[i] = NewDigitsEdit(centers.length);
        AddCaptioned(grid, i, 0, centers.Caption(i), m_centerNumbers[i]);
    }
    // The order of Numbers() is relied on: entry 0 describes the user numbers, entry 1 the SMS
    // numbers.
    const PhoneSettings::NumberField& users = PhoneSettings::Numbers()[0];
    const PhoneSettings::NumberField& sms = PhoneSettings::Numbers()[1];
    // One loop fills both arrays, so it relies on SmsNumberCount being equal to UserNumberCount.
    for (int i = 0; i < UserNumberCount; ++i) {
        m_userNumbers[i] = NewDigitsEdit(users.length);
        m_smsNumbers[i] = NewDigitsEdit(sms.length);
        // Users start on the row below the last centre number, with the SMS number of the same
        // index beside them from column 2.
        AddCaptioned(grid, CenterNumberCount + i, 0, users.Caption(i), m_userNumbers[i]);
        AddCaptioned(grid, CenterNumberCount + i, 2, sms.Caption(i), m_smsNumbers[i]);
    }
    return group;
}

QWidget* CPhoneDialog::BuildTelephone()
{
    using F = PhoneForm;
    auto* group = new QGroupBox(QStringLiteral("电话设置"));
    auto* grid = new QGridLayout(group);
    m_fields.Place(grid, 0, 0, &F::ringCount, QStringLiteral("[0-9]"));
    grid->addWidget(new QLabel(QStringLiteral("0为禁止操作")), 0, 3);
    m_fields.Place(grid, 1, 0, &F::centerId);
    m_fields.Place(grid, 2, 0, &F::armReport);
    m_fields.Place(grid, 2, 2, &F::restoreReport);
    m_fields.Place(grid, 3, 0, &F::onlineTime);
    // The empty argument holds the place of the range text that ringCount passes, so that the
    // colon reaches the parameter after it.
    m_fields.Place(grid, 4, 0, &F::alarmCenters, {}, QStringLiteral(":"));
    m_fields.Place(grid, 5, 0, &F::armCenters, {}, QStringLiteral(":"));
    return group;
}

// The last group, which also takes the fields the layout does not place itself.
QWidget* CPhoneDialog::BuildSms()
{
    using F = PhoneForm;
    auto* group = new QGroupBox(QStringLiteral("短信设置"));
    auto* grid = new QGridLayout(group);
    m_fields.Place(grid, 0, 0, &F::smsArmReport);
    m_fields.Place(grid, 0, 2, &F::smsRestoreReport);
    m_fields.Place(grid, 1, 0, &F::smsOnlineTime);
    m_fields.PlaceRest(grid);
    return group;
}

void CPhoneDialog::ShowForm(const PhoneForm& form)
{
    m_fields.Show(form);
    // Goes by the same counts as BuildNumbers, so each edit touched here has been created.
    for (int i = 0; i < CenterNumberCount; ++i)
        m_centerNumbers[i]->setText(form.centerNumbers[i]);
    for (int i = 0; i < UserNumberCount; ++i) {
        m_userNumbers[i]->setText(form.userNumbers[i]);
        m_smsNumbers[i]->setText(form.smsNumbers[i]);
    }
}

PhoneForm CPhoneDialog::ReadForm() const
{
    PhoneForm form;
    for (int i = 0; i < CenterNumberCount; ++i)
        form.centerNumbers[i] = m_centerNumbers[i]->text();
    for (int i = 0; i < UserNumberCount; ++i) {
        form.userNumbers[i] = m_userNumbers[i]->text();
        form.smsNumbers[i] = m_smsNumbers[i]->text();
    }
    // Fills the members the two loops leave at their defaults; the number texts above are taken as
    // typed, with no check at this point.
    m_fields.Read(form);
    return form;
}
