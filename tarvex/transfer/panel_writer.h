#pragma once

#include "base/result.h"
#include "transfer/panel_link.h"
#include "transfer/panel_messages.h"
#include "transfer/send_groups.h"
#include "transfer/transfer_progress.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class CConfigImage;
class CConfigStore;
class CPanelCopy;

// One frame a transfer sends: its send group, the panel address of its first byte and its length.
struct PlannedFrame
{
    int group;
    quint32 address;
    int count;
};

// The services of the window that runs a transfer: its one-shot transfer timer, the status box, the
// write controls, the progress display and message boxes.
class IWriterHost
{
public:
    virtual ~IWriterHost() = default;
    // Arming again replaces the pending time.
    virtual void ArmTimer(int milliseconds) = 0;
    virtual void CancelTimer() = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void EnableWriteControls() = 0;
    virtual void ShowProgress(const TransferProgress& progress) = 0;
    virtual void ShowMessage(const QString& text) = 0;
    // The transfer's news of success; a host that does not tell the kinds apart shows it as any message.
    virtual void ShowSuccess(const QString& text) { ShowMessage(text); }
    // The panel accepted these bytes of a send group for its memory from this address on.
    virtual void FrameAccepted(int group, quint32 address, const QByteArray& bytes) = 0;
    // Before the first frame goes out: every frame the transfer is about to send. A host that keeps a copy
    // of what the panel holds forgets these bytes there first; one that keeps none has nothing to do.
    virtual void FramesToBeSent(const std::vector<PlannedFrame>& frames) { Q_UNUSED(frames) }
};

// One press of a write button: what to send and over which link.
struct WriteRequest
{
    enum class Mode { Regions, BootText, VoiceFile };
    // The writes a user can start, by the write dialog's buttons or tarvex-cli write's options.
    enum class Kind { Names, SelectedItems, All, Changed, BootText, VoiceFile };

    // What a write sends; selected holds the ticked items' groups and is used by SelectedItems only. The
    // link is left to the caller.
    static WriteRequest Of(Kind kind, SendGroups::GroupSet selected = {});

    Mode mode = Mode::Regions;
    SendGroups::GroupSet groups;
    // The link the write goes over, set to its target (serial port, UDP or TCP peer) by whoever chose it.
    // The session sends a request naming none over its serial link; the writer takes none without one.
    IPanelLink* link = nullptr;
    // The write sends the store as it is now: the store-derived regions go into the image first.
    bool sendsStore = false;
    // Only the frames whose bytes differ from what the panel holds go out (the write of the changes).
    bool changedOnly = false;
    // After the regions the boot text goes out, and the voice file when there is one.
    bool withBootText = false;
    bool withVoiceFile = false;
    // A write of the changes already found to send nothing: it ends at its start, opening nothing.
    bool knownUnchanged = false;
    // What the panel holds, for a write of the changes; without it every frame goes out.
    std::shared_ptr<const CPanelCopy> panelCopy;
};

// The frames and bytes a request sends, cut as the write cuts them: every frame of its entries, or for a
// write of the changes those of the regions whose bytes its panel copy does not hold. image: the image's
// content (only read for a write of the changes); voiceFileBytes: the voice file's length, or -1 when
// there is none.
TransferProgress FramesToSend(const WriteRequest& request, const QByteArray& image, qint64 voiceFileBytes);
// The same frames one by one, in sending order.
std::vector<PlannedFrame> PlannedFrames(const WriteRequest& request, const QByteArray& image, qint64 voiceFileBytes);

// The write protocol: sends the chosen regions of the image, the boot text or the voice file to the
// panel frame by frame, one frame in flight, each acknowledged before the next. A state machine driven by
// the host's transfer timer and by whatever arrives from the panel.
class CPanelWriter
{
public:
    enum class StepSource { Timer, Datagram, SerialData };
    enum class Outcome { None, Completed, Unchanged, Failed, StoppedAtStart, Aborted };

    static constexpr int RequestDelayMs = 300;
    static constexpr int FrameWaitMs = 150;
    static constexpr int RepeatWaitMs = 300;
    static constexpr int MaxTimeouts = 10;
    static constexpr int SerialBaudRate = IPanelLink::PanelBaudRate;
    // The loose reading takes the line's bytes as an answer once this many have arrived.
    static constexpr int LooseAnswerBytes = 5;

    CPanelWriter(IWriterHost& host, CConfigImage& image);
    ~CPanelWriter();
    CPanelWriter(const CPanelWriter&) = delete;
    CPanelWriter& operator=(const CPanelWriter&) = delete;

    // Records the request and arms the timer; the transfer starts at its expiry. The request's link is
    // given and must outlive the transfer.
    void Request(const WriteRequest& request, int delayMs = RequestDelayMs);
    void Step(StepSource source, const QByteArray& datagram = {});
    // The link ended under a running transfer: it fails with the link's words; what was accepted stays.
    void LoseLink(const QString& text);
    // Ends a requested or running transfer without a message: files and serial port closed, idle.
    void Abort();

    bool IsRunning() const { return m_running; }
    bool IsRequested() const { return m_requested; }
    Outcome LastOutcome() const { return m_outcome; }
    // Where the transfer running or last run stands, its time left estimated now.
    TransferProgress Progress() const;
    // The time a frame took in the last completed transfer that sent any; -1 before one.
    double MeasuredFrameMs() const { return m_measuredFrameMs; }
    // Data from the panel that was no valid message, in the transfer running or last run, and the text
    // that reports it (empty when there was none).
    int IgnoredMessages() const { return m_reader.Ignored(); }
    QString IgnoredMessagesText() const;

private:
    struct Entry
    {
        quint32 total = 0;
        quint32 sent = 0;
    };

    void Start();
    bool OpenSource();
    bool ReadVoiceFile();
    std::vector<PlannedFrame> PlanFrames();
    bool PanelHolds(quint32 address, const QByteArray& data) const;
    bool Includes(int group) const;
    void StopUnchanged();
    bool OpenLink();
    bool ReadsDatagrams() const { return m_link->MessageFraming() == IPanelLink::Framing::Datagram; }
    void StopAtStart(const QString& message);
    void SendStep();
    bool Advance();
    QByteArray NextData(int count);
    bool TakeMessages(const QByteArray& datagram, QList<QByteArray>& messages);
    bool TakeDatagramMessage(const QByteArray& datagram, QList<QByteArray>& messages);
    bool TakeSerialMessages(QList<QByteArray>& messages);
    bool TakeSerialBytesLoosely(QList<QByteArray>& messages);
    bool HandleMessages(const QList<QByteArray>& messages);
    void Acknowledge(const QByteArray& message);
    void TimeOut();
    void Complete();
    void Fail(const QString& message);
    QString EndStatus(const QString& text) const;
    void Finish(Outcome outcome);
    void CloseSource();
    void SendBytes(const QByteArray& bytes);
    void ArmAfterSending(int sentBytes, int milliseconds);
    void ReportProgress();
    Entry& Current() { return m_entries[size_t(m_group)][size_t(m_entry)]; }

    IWriterHost& m_host;
    CConfigImage& m_image;
    IPanelLink* m_link = nullptr;

    WriteRequest m_request;
    bool m_requested = false;
    bool m_running = false;
    bool m_awaiting = false;
    quint8 m_timeouts = 0;
    int m_group = 0;
    int m_entry = 0;
    quint32 m_nextAddress = 0;
    std::array<std::array<Entry, SendGroups::EntriesPerGroup>, SendGroups::GroupCount> m_entries{};
    TransferProgress m_progress;
    // Runs from the transfer's start; the pace of a UDP transfer is measured with it.
    QElapsedTimer m_paceClock;
    bool m_pacedByLine = true;
    double m_measuredFrameMs = -1;
    QByteArray m_guardCode;
    QByteArray m_bootText;
    QByteArray m_lastFrame;
    quint32 m_lastAddress = 0;
    QByteArray m_lastData;
    bool m_strictAnswers = true;
    CPanelMessageReader m_reader;
    // The voice file as it was read at the start, when there is one to send.
    QByteArray m_voiceBytes;
    bool m_hasVoiceFile = false;
    bool m_imageOpen = false;
    StepSource m_source = StepSource::Timer;
    Outcome m_outcome = Outcome::None;
};
