#pragma once

#include <QString>

// Where a transfer stands: bytes and frames sent of those to send, the time left (-1 while no estimate
// can be made) and the send group of the last frame sent (-1 before the first).
struct TransferProgress
{
    qint64 sentBytes = 0;
    qint64 totalBytes = 0;
    int sentFrames = 0;
    int totalFrames = 0;
    qint64 msLeft = -1;
    int group = -1;
};

namespace TransferEstimate {

// The panel's shortest answer, which each frame still to go waits for on the line.
constexpr int AnswerBytes = 5;

// The line time of the frames still to go and of their answers; the serial link runs as fast as its line.
qint64 LineMsLeft(const TransferProgress& progress, int baudRate);
// The frames still to go at the pace the frames sent so far took.
qint64 PacedMsLeft(const TransferProgress& progress, qint64 elapsedMs);

} // namespace TransferEstimate

// "12/1865帧 剩余4:38", the frames and time left as the write dialog and tarvex-cli write show them.
QString ProgressText(const TransferProgress& progress);
// "防区名称 973/1865帧 剩余0:01": the progress after the write item (or "引导文件", "声音文件") being sent.
QString ItemProgressText(const TransferProgress& progress);
// "将发送12帧，约0:02", what a write will send and how long it is expected to take, before it starts;
// without an estimate only the frames.
QString PlanText(const TransferProgress& plan);
