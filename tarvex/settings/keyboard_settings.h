#pragma once

#include "settings/setting_fields.h"
#include "settings/settings_table.h"

#include <QString>

#include <array>
#include <vector>

class CConfigImage;

constexpr int KeyboardCount = 15;
constexpr int KeyboardCommunicators = 3;
constexpr int KeyboardDevices = 128;
constexpr int OperationPasswordCount = 8;

// Which devices of one communicator belong to a keyboard, by device number.
using DeviceFlags = std::array<bool, KeyboardDevices>;

// One operation password of a keyboard.
struct OperationPasswordRecord
{
    QString password;
};

// Whether one operation password of a keyboard may disarm, as its column stores it.
struct KeyboardDisarmRecord
{
    int allowed = 0;
};

// One keyboard as its table row and its image regions hold it.
struct KeyboardRecord
{
    int keyboardIndex = 0;
    int alarmTime = 0;
    int enterTime = 0;
    int quitTime = 0;
    int followArm = 0;
    int followOp = 0;
    std::array<KeyboardDisarmRecord, OperationPasswordCount> allowDisarm{};
    std::array<DeviceFlags, KeyboardCommunicators> deviceFlags{};
    std::array<QString, KeyboardCommunicators> deviceLists;
    QString programmingPassword;
    std::array<OperationPasswordRecord, OperationPasswordCount> operationPasswords;
};

// What the keyboard dialog's edits and check boxes hold, texts as typed.
struct KeyboardForm
{
    QString programmingPassword;
    std::array<QString, OperationPasswordCount> operationPasswords;
    QString alarmTime;
    QString enterTime;
    QString quitTime;
    bool followArm = false;
    bool followOp = false;
    std::array<bool, OperationPasswordCount> allowDisarm{};
};

namespace KeyboardSettings {

// The times, follow options and programming password of a keyboard, in the order of the row's columns;
// each region holds one element per keyboard.
const std::vector<SettingField<KeyboardRecord>>& Fields();

using OperationPasswordRows = RepeatedRows<KeyboardRecord, OperationPasswordRecord, OperationPasswordCount>;
using DisarmRows = RepeatedRows<KeyboardRecord, KeyboardDisarmRecord, OperationPasswordCount>;

// The eight operation passwords of a keyboard, keyboard k's password n at element {k, n}.
const OperationPasswordRows& OperationPasswords();
// Which operation passwords may disarm, keyboard k's permissions one mask at element {k, 0}.
const DisarmRows& Disarm();

} // namespace KeyboardSettings

// The device list text of one communicator: "%d." for every set flag in ascending order.
QString DeviceListText(const DeviceFlags& flags);
// Reads a device list text back; numbers outside 0..127 and text after the last full stop are ignored.
DeviceFlags ReadDeviceList(const QString& text);
// The byte of PWU-DISARM-EN: bit i set when operation password i+1 may disarm.
int DisarmMask(const KeyboardRecord& record);

// The fifteen keyboards while the keyboard dialog is open: loaded from tb_KeyBoard, saved one keyboard
// at a time, and written to the image all together.
class CKeyboardSettings
{
public:
    CKeyboardSettings();

    void Reset();
    // Reads tb_KeyBoard; rows with an index outside 0..14 are skipped, a later row of an index wins. Fails
    // when there is no row or the database could not be read (with the warning).
    CResult Load();

    const KeyboardRecord& Record(int k) const { return m_records.at(k); }
    KeyboardForm FormOf(int k) const;

    // The save of keyboard k (the dialog has asked): refuses empty passwords, takes the form (and, when a communicator is
    // chosen, its device ticks) into the record, writes the row and all fifteen keyboards' regions, and
    // ends with "保存成功" only when both were written. communicator is -1 when none is chosen.
    CResult Save(int k, const KeyboardForm& form, int communicator, const DeviceFlags& devices, CConfigImage& image);

    QList<SqlStatement> SaveStatements(int k) const;
    CResult WriteImage(CConfigImage& image) const;

private:
    void ReadRow(const QSqlQuery& query);
    void Apply(int k, const KeyboardForm& form, int communicator, const DeviceFlags& devices);

    std::array<KeyboardRecord, KeyboardCount> m_records;
};
