#include "settings/phone_dialog.h"

#include "widgets/dialog_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogKit;

CPhoneDialog::CPhoneDialog(CConfigImage& image, QWidget* parent)
    : CFormSettingsDialog(image, QStringLiteral("电话配置"), QStringLiteral("保存当前信息"), PhoneSettings::Load,
                          PhoneSettings::Save, parent)
{
    // The numbers beside the two settings groups, whose captions, inputs and boxes stand in the same
    // columns.
    auto* numbers = BuildNumbers();
    auto* telephone = BuildTelephone();
    auto* sms = BuildSms();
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
    ChooseListPosition(m_alarmCenters, 0);
    ChooseListPosition(m_armCenters, 0);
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
    const PhoneSettings::NumberField& users = PhoneSettings::Numbers()[0];
    const PhoneSettings::NumberField& sms = PhoneSettings::Numbers()[1];
    for (int i = 0; i < UserNumberCount; ++i) {
        m_userNumbers[i] = NewDigitsEdit(users.length);
        m_smsNumbers[i] = NewDigitsEdit(sms.length);
        AddCaptioned(grid, CenterNumberCount + i, 0, users.Caption(i), m_userNumbers[i]);
        AddCaptioned(grid, CenterNumberCount + i, 2, sms.Caption(i), m_smsNumbers[i]);
    }
    return group;
}

QWidget* CPhoneDialog::BuildTelephone()
{
    auto* group = new QGroupBox(QStringLiteral("电话设置"));
    auto* grid = new QGridLayout(group);
    m_ringCount = NewDigitsEdit(1);
    m_centerId = NewDigitsEdit(4);
    m_onlineTime = NewDigitsEdit(3);
    m_armReport = new QCheckBox(QStringLiteral("允许撤布防上报"));
    m_restoreReport = new QCheckBox(QStringLiteral("恢复上报允许"));
    m_alarmCenters = NewList(PhoneSettings::ReportCenterNames());
    m_armCenters = NewList(PhoneSettings::ReportCenterNames());
    AddCaptioned(grid, 0, 0, QStringLiteral("远程操作振铃次数"), m_ringCount, QStringLiteral("[0-9]"));
    grid->addWidget(new QLabel(QStringLiteral("0为禁止操作")), 0, 3);
    AddCaptioned(grid, 1, 0, QStringLiteral("中心ID号"), m_centerId);
    grid->addWidget(m_armReport, 2, 0, 1, 2);
    grid->addWidget(m_restoreReport, 2, 2, 1, 2);
    AddCaptioned(grid, 3, 0, QStringLiteral("在线上报中心时间间隔"), m_onlineTime, QStringLiteral("小时"));
    AddCaptioned(grid, 4, 0, QStringLiteral("报警－上报中心选择:"), m_alarmCenters);
    AddCaptioned(grid, 5, 0, QStringLiteral("撤布防－上报中心选择:"), m_armCenters);
    // The same captions stand in both groups; the group name tells a screen reader which one it is.
    NameInput(m_armReport, QStringLiteral("电话设置 允许撤布防上报"));
    NameInput(m_restoreReport, QStringLiteral("电话设置 恢复上报允许"));
    return group;
}

QWidget* CPhoneDialog::BuildSms()
{
    auto* group = new QGroupBox(QStringLiteral("短信设置"));
    auto* grid = new QGridLayout(group);
    m_smsArmReport = new QCheckBox(QStringLiteral("允许撤布防上报"));
    m_smsRestoreReport = new QCheckBox(QStringLiteral("恢复上报允许"));
    m_smsOnlineTime = NewDigitsEdit(3);
    grid->addWidget(m_smsArmReport, 0, 0, 1, 2);
    grid->addWidget(m_smsRestoreReport, 0, 2, 1, 2);
    AddCaptioned(grid, 1, 0, QStringLiteral("在线短信上报时间"), m_smsOnlineTime, QStringLiteral("小时"));
    NameInput(m_smsArmReport, QStringLiteral("短信设置 允许撤布防上报"));
    NameInput(m_smsRestoreReport, QStringLiteral("短信设置 恢复上报允许"));
    return group;
}

void CPhoneDialog::ShowForm(const PhoneForm& form)
{
    m_centerId->setText(form.centerId);
    m_ringCount->setText(form.ringCount);
    m_onlineTime->setText(form.onlineTime);
    m_smsOnlineTime->setText(form.smsOnlineTime);
    m_armReport->setChecked(form.armReport);
    m_restoreReport->setChecked(form.restoreReport);
    m_smsArmReport->setChecked(form.smsArmReport);
    m_smsRestoreReport->setChecked(form.smsRestoreReport);
    ChooseListPosition(m_alarmCenters, form.alarmCenters);
    ChooseListPosition(m_armCenters, form.armCenters);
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
    form.ringCount = m_ringCount->text();
    form.centerId = m_centerId->text();
    form.onlineTime = m_onlineTime->text();
    form.smsOnlineTime = m_smsOnlineTime->text();
    form.armReport = m_armReport->isChecked();
    form.restoreReport = m_restoreReport->isChecked();
    form.smsArmReport = m_smsArmReport->isChecked();
    form.smsRestoreReport = m_smsRestoreReport->isChecked();
    form.alarmCenters = m_alarmCenters->currentIndex();
    form.armCenters = m_armCenters->currentIndex();
    return form;
}
