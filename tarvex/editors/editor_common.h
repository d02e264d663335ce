#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <functional>

class CConfigStore;
class CDbConnection;
struct DeviceRecord;
struct ZoneRecord;

// The limits of the editors' edit boxes and number ranges. The import holds every value of a sheet to
// them as well, so a sheet can bring in nothing an installer could not have typed.
namespace EditLimits {

struct Range
{
    int lowest;
    int highest;
};

inline constexpr int NameBytes = 16;
inline constexpr int PasswordDigits = 6;
inline constexpr int BeepTimeCharacters = 5;
inline constexpr Range DeviceNumber{0, 127};
inline constexpr Range OutputCount{1, 64};
inline constexpr Range CheckTime{0, 5000};
inline constexpr Range ZoneNumber{1, 8};
inline constexpr Range LinkNumber{1, 8};
inline constexpr Range OutputPos{1, 64};
inline constexpr Range ResetTime{0, 5000};
// The beep time box takes any five characters; as a number that is at most five digits.
inline constexpr Range BeepTime{0, 99999};

} // namespace EditLimits

// The device type that shows alarms and sounds a buzzer: the only kind a buzzer linkage may name.
inline constexpr int DisplayDeviceType = 3;

// Whether an editor adds a new record or changes the one its opener passed.
enum class EditMode { Add, Modify };

// How an editor ends after 确定, and the messages to show first: it stays open (a check failed, or the
// database refused the change and the store is as it was), closes with OK, or closes as cancelled.
struct EditConfirmation
{
    enum Outcome { StayOpen, Accepted, Cancelled };

    // A finished save closes the editor with OK; a failed one keeps it open.
    static EditConfirmation Saved(CResult saved);
    static EditConfirmation Refused(CResult refused) { return {StayOpen, std::move(refused)}; }

    Outcome outcome = StayOpen;
    CResult result;
};

// The entries of every communicator box: "通讯机 1" to "通讯机 3", item position = CommID.
QStringList CommunicatorNames();
// "first" to "last" in decimal, one entry per number.
QStringList NumberNames(int first, int last);
// How a device is named in lists and boxes: "TerID:TerName".
QString DeviceLabel(const DeviceRecord& device);
// A device of any communicator, as a list of targets names it: "通讯机2 3:继电器板". Every device number
// is there once per communicator.
QString DeviceLabelWithCommunicator(const DeviceRecord& device);
// Whose a list is, in its window title: "防区列表 - 通讯机1 设备3 主机", and with the zone "防区联动 -
// 通讯机1 设备3 主机 防区2 大门".
QString OwnedTitle(const QString& list, const DeviceRecord& device);
QString OwnedTitle(const QString& list, const ZoneRecord& zone);
// The devices of type 3 ("3:液晶主机") of one communicator, in list order: the only devices that can
// show another device's alarm or sound its buzzer.
QStringList DisplayDeviceLabels(const CConfigStore& store, int commId);
// The device a "TerID:TerName" entry of a communicator box names, by the number before its first colon.
DeviceRecord* DeviceOfLabel(const CConfigStore& store, int commId, const QString& label);
// A number as the editors read their digit edits; an empty text reads as 0.
int NumberOf(const QString& text);
// Names go to the panel in GBK: a character without a GBK code would arrive as something else, so the
// editors refuse it with this message after their other checks.
QString UnencodableNameMessage(const QString& what);
// Every list's delete, once the list has asked: deleteRows on a fresh connection to the configuration
// database and, only when the rows are gone, removeRecord takes the record out of the store. Succeeds
// only then, so the caller may change the tree and the list.
CResult DeleteRecord(const std::function<bool(CDbConnection&)>& deleteRows, const std::function<void()>& removeRecord);
