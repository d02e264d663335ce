/*
 * Checks the input of the device form and carries an add, a change or a deletion through database,
 * store and edit history. In each case the history is written last, once the database has accepted
 * the step, so a refused one leaves no entry. Add saves the row before the store gets the record,
 * while Modify changes the record in place and puts the old values back on refusal.
 */
#include "editors/device_edit.h"

#include "base/gbk_text.h"
#include "editors/edit_history.h"
#include "store/config_database.h"
#include "store/config_store.h"

#include <tuple>

CDeviceEdit::CDeviceEdit(CConfigStore& store, EditMode mode, int commId, DeviceRecord* device)
    : CRecordEdit(store, mode), m_commId(commId), m_device(device)
{
}

// Stops at the first problem, in the order of the form's fields; an empty text means the input can
// be applied.
QString CDeviceEdit::Check(const DeviceInput& input) const
{
    if (input.number < 0)
        return QStringLiteral("请选择一个设备编号");
    if (input.type < 0)
        return QStringLiteral("请选择一种设备类型");
    if (input.name.isEmpty())
        return QStringLiteral("设备名称不能为空");
    if (input.password.isEmpty())
        return QStringLiteral("设备密码不能为空");
    if (input.outputCount.isEmpty())
        return QStringLiteral("输出个数不能为空");
    const int outputs = NumberOf(input.outputCount);
    if (outputs < EditLimits::OutputCount.lowest || outputs > EditLimits::OutputCount.highest)
        return QStringLiteral("输出个数范围为[1-64]，请重新输入");
    // Testing the upper end is enough for the form, whose field admits digits and no minus sign.
    if (NumberOf(input.checkTime) > EditLimits::CheckTime.highest)
        return QStringLiteral("恢复时间的范围为[0-5000]，请重新输入");
    // Skipped for Modify, where the number is the device's own and the lookup would find that very
    // device.
    if (m_mode == EditMode::Add && m_store.FindDevice(m_commId, input.number))
        return QStringLiteral("该设备编号已经被引用");
    if (!Gbk::CanEncode(input.name))
        return UnencodableNameMessage(QStringLiteral("设备名称"));
    return {};
}

// Add uses m_commId to pick a communicator from the store, so it has to lie within the store's
// range.
bool CDeviceEdit::CanEdit() const
{
    return m_commId >= 0 && m_commId < CConfigStore::CommunicatorCount;
}

// TerID is left alone: Add sets it beforehand and Modify keeps the old one. A check time of 30 is
// stored as 30 on communicator 2 and as 0 on the others.
void CDeviceEdit::Apply(DeviceRecord& device, const DeviceInput& input) const
{
    device.TerName = input.name;
    device.TerPsw = input.password;
    device.TerType = input.type;
    device.OutputNum = NumberOf(input.outputCount);
    device.CheckTime = UsesCheckTime() ? NumberOf(input.checkTime) : 0;
}

CResult CDeviceEdit::Add(const DeviceInput& input)
{
    auto device = std::make_unique<DeviceRecord>();
    device->TerID = input.number;
    Apply(*device, input);
    // The row goes first: a device the database refused never enters the store (nor the views that
    // follow it), and the editor stays open with the input as it was.
    device->communicator = &m_store.Communicator(m_commId);
    const CResult saved = CConfigDatabase(m_store).SaveDevice(*device, false);
    if (!saved)
        return saved;
    // Taken before the move, which leaves the pointer empty; the record itself lives on in the
    // store.
    DeviceRecord& added = *device;
    m_insertedPosition = m_store.InsertDevice(m_commId, std::move(device));
    // No earlier state marks an added device, just as DeleteDevice passes no later state.
    RecordEdit(m_store, std::nullopt, SnapshotOf(m_store, added));
    return saved;
}

CResult CDeviceEdit::Modify(const DeviceInput& input)
{
    if (!m_device)
        return CResult().Fail();
    DeviceRecord& device = *m_device;
    DeviceSnapshot snapshot = SnapshotOf(m_store, device);
    // Holds exactly the fields that Apply writes. A field added there must also be added here and
    // to the tie below, or a refused save would leave it changed.
    const auto before = std::make_tuple(device.TerName, device.TerPsw, device.TerType, device.OutputNum, device.CheckTime);
    Apply(device, input);
    const CResult saved = CConfigDatabase(m_store).SaveDevice(device, true);
    if (!saved) {
        std::tie(device.TerName, device.TerPsw, device.TerType, device.OutputNum, device.CheckTime) = before;
        return saved;
    }
    // Observers are told after the save, so they are not notified of values that are then rolled
    // back.
    m_store.NotifyDeviceChanged(device);
    RecordEdit(m_store, std::move(snapshot), SnapshotOf(m_store, device));
    return saved;
}

// Any numbers may be passed: in a list of three devices, position 3 or -1 gives null. The store
// keeps ownership of the result.
DeviceRecord* DeviceAtPosition(const CConfigStore& store, int commId, int position)
{
    if (commId < 0 || commId >= CConfigStore::CommunicatorCount)
        return nullptr;
    const auto& devices = store.Communicator(commId).devices;
    if (position < 0 || position >= int(devices.size()))
        return nullptr;
    return devices[position].get();
}

QString DeleteDeviceQuestion()
{
    return QStringLiteral("删除该设备将同时删除该设备下的防区、联动等所有相关信息，确定要删除吗？");
}

CResult DeleteDevice(CConfigStore& store, DeviceRecord& device)
{
    // Taken first, since the record is gone once the store has removed it.
    DeviceSnapshot snapshot = SnapshotOf(store, device);
    CResult deleted = DeleteRecord(
        [&](CDbConnection& connection) { return CConfigDatabase(store).DeleteDeviceRows(device, connection); },
        [&] { store.RemoveDevice(&device); });
    if (deleted)
        RecordEdit(store, std::move(snapshot), std::nullopt);
    return deleted;
}
