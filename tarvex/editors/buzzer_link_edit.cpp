/*
 * Checks, adds and deletes the buzzer linkages of a device, in the store and in the database. An
 * add enters the store first and is taken out again when its row is refused; a delete removes the
 * row first and the store record afterwards. Both run their checks themselves, so a caller need
 * not have done so.
 */
#include "editors/buzzer_link_edit.h"

#include "editors/editor_common.h"
#include "store/config_database.h"
#include "store/config_store.h"

namespace {

constexpr int MaxBuzzerLinks = 8;

// Compares addresses: a target is a duplicate when it is the same record in the store, whatever
// its label.
bool HasBuzzerTarget(const DeviceRecord& source, const DeviceRecord* target)
{
    for (const auto& link : source.buzzerLinks)
        if (link->target == target)
            return true;
    return false;
}

} // namespace

QString CheckBuzzerLink(const CConfigStore& store, const DeviceRecord& source, const BuzzerLinkInput& input)
{
    if (input.comm < 0)
        return QStringLiteral("请选择一个通讯机");
    if (input.deviceLabel.isEmpty())
        return QStringLiteral("请选择一个设备");
    if (input.beepTime.isEmpty())
        return QStringLiteral("恢复时间不能为空");
    // With eight linkages present a ninth is refused; with seven, one more still fits.
    if (source.buzzerLinks.size() >= MaxBuzzerLinks)
        return QStringLiteral("该设备的蜂鸣器联动已经达到最大值");
    const DeviceRecord* target = DeviceOfLabel(store, input.comm, input.deviceLabel);
    if (!target)
        return QStringLiteral("找不到对应设备");
    if (HasBuzzerTarget(source, target))
        return QStringLiteral("已经添加了该蜂鸣器");
    return {};
}

CResult AddBuzzerLink(CConfigStore& store, DeviceRecord* source, const BuzzerLinkInput& input)
{
    if (!source)
        return CResult().Fail();
    const QString problem = CheckBuzzerLink(store, *source, input);
    if (!problem.isEmpty())
        return CResult::Failure(problem);
    auto link = std::make_unique<BuzzerLinkRecord>();
    // The check above has already found a device for the same position and label, so the target is
    // not null here.
    link->target = DeviceOfLabel(store, input.comm, input.deviceLabel);
    link->ResetTime = NumberOf(input.beepTime);
    link->CanShow = input.canShow ? 1 : 0;
    // After the move link no longer points to the record, yet the database step and its row still
    // need it.
    const BuzzerLinkRecord* added = link.get();
    CConfigStore::AppendBuzzerLink(*source, std::move(link));
    // A linkage the database refused leaves the store again: store and database must agree.
    const CResult inserted = CConfigDatabase(store).InsertBuzzerLinkRow(source, added);
    // The refused linkage was appended last: with three in the list, position 2 goes.
    if (!inserted)
        CConfigStore::RemoveBuzzerLink(*source, int(source->buzzerLinks.size()) - 1);
    return inserted;
}

QString CheckBuzzerLinkChoice(const DeviceRecord& source, int position)
{
    if (position < 0 || position >= int(source.buzzerLinks.size()))
        return QStringLiteral("请选择一个联动");
    return {};
}

CResult DeleteBuzzerLink(CConfigStore& store, DeviceRecord* source, int position)
{
    if (!source || !CheckBuzzerLinkChoice(*source, position).isEmpty())
        return CResult().Fail();
    // The row goes while the record still exists, because the database step reads it through this
    // pointer.
    const CResult deleted = CConfigDatabase(store).DeleteBuzzerLinkRow(source, source->buzzerLinks[position].get());
    if (deleted)
        CConfigStore::RemoveBuzzerLink(*source, position);
    return deleted;
}
