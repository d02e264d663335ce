#pragma once

#include "settings/setting_fields.h"
#include "settings/settings_table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class CConfigImage;

constexpr int CenterNumberCount = 3;
constexpr int UserNumberCount = 8;
constexpr int SmsNumberCount = 8;

// What the telephone dialog's controls hold: numbers and numeric edits as typed, list positions (-1 when
// no item is chosen).
struct PhoneForm
{
    std::array<QString, CenterNumberCount> centerNumbers;
    std::array<QString, UserNumberCount> userNumbers;
    std::array<QString, SmsNumberCount> smsNumbers;
    QString ringCount;
    QString centerId;
    QString onlineTime;
    QString smsOnlineTime;
    bool armReport = false;
    bool restoreReport = false;
    bool smsArmReport = false;
    bool smsRestoreReport = false;
    int alarmCenters = 0;
    int armCenters = 0;
};

// The telephone and SMS settings: the one row of tb_Phone and the telephone regions of the image.
namespace PhoneSettings {

// The items of both report-center lists; the position is the stored value.
QStringList ReportCenterNames();

// The settings of the page besides the numbers, in the order of the row's columns.
const std::vector<SettingField<PhoneForm>>& Fields();

static_assert(UserNumberCount == SmsNumberCount);
using CenterNumberField = RepeatedField<PhoneForm, CenterNumberCount>;
using NumberField = RepeatedField<PhoneForm, UserNumberCount>;

// The center numbers, then the user and SMS numbers: each number is stored only where one is typed.
const CenterNumberField& CenterNumbers();
const std::vector<NumberField>& Numbers();

// Reads the first row of tb_Phone into form; fails (form untouched) when there is none or the database
// could not be read (with the warning).
CResult Load(PhoneForm& form);

// One UPDATE of tb_Phone for the non-empty numbers, named column1..columnN by position; an empty text
// when every number is empty.
SqlStatement NumberUpdate(const QString& column, const QStringList& numbers);

QList<SqlStatement> SaveStatements(const PhoneForm& form);
CResult WriteImage(const PhoneForm& form, CConfigImage& image);

// Writes the row and the regions (the dialog has asked), and ends with "保存成功" only when both were
// written.
CResult Save(const PhoneForm& form, CConfigImage& image);

} // namespace PhoneSettings
