/*
 * Supplies what the record editors and lists share: texts that name communicators, devices and
 * zones, the lookup that leads from such a text back to a device, and the common delete sequence.
 * DeviceOfLabel parses what DeviceLabel builds, so the two must change together. Nothing here
 * keeps state of its own; the store and the records come in as arguments.
 */
#include "editors/editor_common.h"

#include "base/ini_file.h"
#include "store/config_database.h"
#include "store/config_store.h"

EditConfirmation EditConfirmation::Saved(CResult saved)
{
    // The outcome has to be read before the next line moves saved away.
    const Outcome outcome = saved ? Accepted : StayOpen;
    return {outcome, std::move(saved)};
}

QStringList CommunicatorNames()
{
    QStringList names;
    for (int comm = 1; comm <= CConfigStore::CommunicatorCount; ++comm)
        names << QStringLiteral("通讯机 %1").arg(comm);
    return names;
}

QStringList NumberNames(int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << QString::number(n);
    return names;
}

QString DeviceLabel(const DeviceRecord& device)
{
    return QStringLiteral("%1:%2").arg(device.TerID).arg(device.TerName);
}

namespace {

// "通讯机1 " for a device of the store; a device outside it has no communicator to name.
QString CommunicatorPrefix(const DeviceRecord& device)
{
    // CommID counts from 0 and the text from 1, so CommID 0 reads "通讯机1 ".
    return device.CommID() < 0 ? QString() : QStringLiteral("通讯机%1 ").arg(device.CommID() + 1);
}

QString OwnerText(const DeviceRecord& device)
{
    const QString owner = CommunicatorPrefix(device) + QStringLiteral("设备%1").arg(device.TerID);
    return device.TerName.isEmpty() ? owner : owner + u' ' + device.TerName;
}

} // namespace

QString DeviceLabelWithCommunicator(const DeviceRecord& device)
{
    return CommunicatorPrefix(device) + DeviceLabel(device);
}

QString OwnedTitle(const QString& list, const DeviceRecord& device)
{
    return list + QStringLiteral(" - ") + OwnerText(device);
}

QString OwnedTitle(const QString& list, const ZoneRecord& zone)
{
    const QString number = QStringLiteral("防区%1").arg(zone.ZoneID);
    const QString named = zone.ZoneName.isEmpty() ? number : number + u' ' + zone.ZoneName;
    if (!zone.device)
        return list + QStringLiteral(" - ") + named;
    return OwnedTitle(list, *zone.device) + u' ' + named;
}

QStringList DisplayDeviceLabels(const CConfigStore& store, int commId)
{
    QStringList labels;
    // A box without a choice passes -1, which gives an empty list here instead of reaching into
    // the store.
    if (commId < 0 || commId >= CConfigStore::CommunicatorCount)
        return labels;
    for (const auto& device : store.Communicator(commId).devices)
        if (device->TerType == DisplayDeviceType)
            labels << DeviceLabel(*device);
    return labels;
}

DeviceRecord* DeviceOfLabel(const CConfigStore& store, int commId, const QString& label)
{
    // For "3:液晶主机" the first section is "3", so further colons in the name do no harm.
    return store.FindDevice(commId, LeadingNumber(label.section(u':', 0, 0)));
}

int NumberOf(const QString& text)
{
    return LeadingNumber(text);
}

QString UnencodableNameMessage(const QString& what)
{
    return QStringLiteral("%1含有主机不支持的字符，请重新输入").arg(what);
}

CResult DeleteRecord(const std::function<bool(CDbConnection&)>& deleteRows, const std::function<void()>& removeRecord)
{
    CDbConnection connection;
    // The && keeps deleteRows from running on a connection that was not made.
    const bool deleted = CConfigDatabase::Connect(connection) && deleteRows(connection);
    // Messages are taken on both paths, so a failure also carries what the connection reported.
    CResult result = connection.TakeMessages();
    if (!deleted)
        return result.Fail();
    removeRecord();
    return result;
}
