/*
 * Works out how long a transfer still takes, from the line rate or from the pace so far, and words
 * the progress and the plan for the user.
 */
#include "transfer/transfer_progress.h"

#include "transfer/panel_frames.h"
#include "transfer/send_groups.h"

#include <algorithm>

namespace TransferEstimate {

qint64 LineMsLeft(const TransferProgress& progress, int baudRate)
{
    const qint64 framesLeft = progress.totalFrames - progress.sentFrames;
    // The byte counts are taken without framing, so each frame left adds its overhead and the 5
    // bytes of its answer.
    const qint64 bytesLeft = progress.totalBytes - progress.sentBytes + framesLeft * (PanelFrames::FrameOverhead + AnswerBytes);
    return PanelFrames::LineTimeMs(int(bytesLeft), baudRate);
}

qint64 PacedMsLeft(const TransferProgress& progress, qint64 elapsedMs)
{
    // Without a sent frame there is no pace, and the division below would be by zero.
    if (progress.sentFrames <= 0)
        return progress.totalFrames == 0 ? 0 : -1;
    // With 10 of 40 frames sent in 2000 ms, 2000 * 30 / 10 leaves 6000 ms.
    return elapsedMs * (progress.totalFrames - progress.sentFrames) / progress.sentFrames;
}

} // namespace TransferEstimate

namespace {

// Minutes and seconds, rounded up; "--:--" without an estimate.
QString DurationText(qint64 ms)
{
    if (ms < 0)
        return QStringLiteral("--:--");
    // 277001 ms becomes 278 seconds, shown as 4:38.
    const qint64 seconds = (ms + 999) / 1000;
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString GroupCaption(int group)
{
    if (group == SendGroups::BootTextGroup)
        return QStringLiteral("引导文件");
    if (group == SendGroups::VoiceFileGroup)
        return QStringLiteral("声音文件");
    for (const SendGroups::WriteItem& item : SendGroups::WriteItems())
        if (std::find(item.groups.begin(), item.groups.end(), group) != item.groups.end())
            return item.caption;
    // For a group that no item lists, ItemProgressText shows the progress without a caption.
    return {};
}

} // namespace

QString ProgressText(const TransferProgress& progress)
{
    return QStringLiteral("%1/%2帧 剩余%3").arg(progress.sentFrames).arg(progress.totalFrames).arg(DurationText(progress.msLeft));
}

QString ItemProgressText(const TransferProgress& progress)
{
    const QString caption = GroupCaption(progress.group);
    return caption.isEmpty() ? ProgressText(progress) : caption + u' ' + ProgressText(progress);
}

QString PlanText(const TransferProgress& plan)
{
    const QString frames = QStringLiteral("将发送%1帧").arg(plan.totalFrames);
    return plan.msLeft < 0 ? frames : frames + QStringLiteral("，约") + DurationText(plan.msLeft);
}
