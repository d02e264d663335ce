#include "transfer/transfer_progress.h"

#include "transfer/panel_frames.h"

namespace TransferEstimate {

qint64 LineMsLeft(const TransferProgress& progress, int baudRate)
{
    const qint64 framesLeft = progress.totalFrames - progress.sentFrames;
    const qint64 bytesLeft = progress.totalBytes - progress.sentBytes + framesLeft * (PanelFrames::FrameOverhead + AnswerBytes);
    return PanelFrames::LineTimeMs(int(bytesLeft), baudRate);
}

qint64 PacedMsLeft(const TransferProgress& progress, qint64 elapsedMs)
{
    if (progress.sentFrames <= 0)
        return progress.totalFrames == 0 ? 0 : -1;
    return elapsedMs * (progress.totalFrames - progress.sentFrames) / progress.sentFrames;
}

} // namespace TransferEstimate

QString ProgressText(const TransferProgress& progress)
{
    const QString left = progress.msLeft < 0 ? QStringLiteral("--:--")
                                             : QString::asprintf("%lld:%02lld", (progress.msLeft + 999) / 1000 / 60,
                                                                 (progress.msLeft + 999) / 1000 % 60);
    return QStringLiteral("%1/%2帧 剩余%3").arg(progress.sentFrames).arg(progress.totalFrames).arg(left);
}
