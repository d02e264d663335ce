#include "transfer/panel_writer.h"

#include "base/app_settings.h"
#include "base/file_errors.h"
#include "image/config_image.h"
#include "image/memory_map.h"
#include "transfer/panel_copy.h"
#include "transfer/panel_frames.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsAcceptance(quint8 code)
{
    return code == 0xEA || code == 0xFC;
}

// A short read (a file changed under the transfer) still fills the frame, so the panel's addresses stay
// in step with the data.
QByteArray Sized(QByteArray bytes, int count)
{
    bytes.resize(count, char(0xFF));
    return bytes;
}

bool IncludesGroup(const WriteRequest& request, int group)
{
    switch (request.mode) {
    case WriteRequest::Mode::BootText:
        return group == SendGroups::BootTextGroup;
    case WriteRequest::Mode::VoiceFile:
        return group == SendGroups::VoiceFileGroup;
    case WriteRequest::Mode::Regions:
        break;
    }
    if (group == SendGroups::BootTextGroup)
        return request.withBootText;
    if (group == SendGroups::VoiceFileGroup)
        return request.withVoiceFile;
    return request.groups.test(size_t(group));
}

// "07.0-->12": group, entry and per cent sent. Formatted in a buffer: it is set for every frame.
QString SendingStatus(int group, int entry, int percent)
{
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%d-->%d", group, entry, percent);
    return QString::fromLatin1(text);
}

// The panel address of an entry's first byte.
quint32 EntryAddress(int group, int entry)
{
    if (group == SendGroups::BootTextGroup)
        return 0;
    if (group == SendGroups::VoiceFileGroup)
        return SendGroups::VoiceFileAddress;
    MemoryRegion region;
    CMemoryMap::Find(SendGroups::Regions(group).value(entry), region);
    return region.address;
}

// The bytes an entry of the request sends: a region whole, the boot text, the voice file.
quint32 EntryTotal(const WriteRequest& request, int group, int entry, qint64 voiceFileBytes)
{
    if (!IncludesGroup(request, group))
        return 0;
    if (group == SendGroups::BootTextGroup)
        return entry == 0 ? quint32(CMemoryMap::BootText().size()) : 0;
    if (group == SendGroups::VoiceFileGroup)
        return entry == 0 && voiceFileBytes > 0 ? quint32(voiceFileBytes) : 0;
    const QStringList& regions = SendGroups::Regions(group);
    MemoryRegion region;
    return entry < regions.size() && CMemoryMap::Find(regions.at(entry), region) ? region.Span() : 0;
}

} // namespace

WriteRequest WriteRequest::Of(Kind kind, SendGroups::GroupSet selected)
{
    WriteRequest request;
    switch (kind) {
    case Kind::Names:
        // The names go out as they stand in the image.
        request.groups = SendGroups::NameGroups();
        break;
    case Kind::SelectedItems:
        request.groups = selected;
        request.sendsStore = true;
        break;
    case Kind::All:
        request.groups = SendGroups::AllRegionGroups();
        request.sendsStore = true;
        break;
    case Kind::Changed:
        request.groups = SendGroups::AllRegionGroups();
        request.sendsStore = true;
        request.changedOnly = true;
        request.withBootText = true;
        request.withVoiceFile = true;
        break;
    case Kind::BootText:
        request.mode = Mode::BootText;
        break;
    case Kind::VoiceFile:
        request.mode = Mode::VoiceFile;
        break;
    }
    return request;
}

std::vector<PlannedFrame> PlannedFrames(const WriteRequest& request, const QByteArray& image, qint64 voiceFileBytes)
{
    std::vector<PlannedFrame> frames;
    for (int g = 0; g < SendGroups::GroupCount; ++g)
        for (int e = 0; e < SendGroups::EntriesPerGroup; ++e) {
            const quint32 total = EntryTotal(request, g, e, voiceFileBytes);
            const quint32 first = total == 0 ? 0 : EntryAddress(g, e);
            for (quint32 offset = 0; offset < total; offset += PanelFrames::MaxDataBytes) {
                const int count = int(std::min<quint32>(PanelFrames::MaxDataBytes, total - offset));
                const QByteArray data = request.panelCopy && g < SendGroups::RegionGroupCount
                                            ? image.mid(first + offset, count) : QByteArray();
                if (data.size() == count && request.panelCopy->Holds(first + offset, data))
                    continue;
                frames.push_back({g, first + offset, count});
            }
        }
    return frames;
}

TransferProgress FramesToSend(const WriteRequest& request, const QByteArray& image, qint64 voiceFileBytes)
{
    TransferProgress progress;
    for (const PlannedFrame& frame : PlannedFrames(request, image, voiceFileBytes)) {
        progress.totalBytes += frame.count;
        ++progress.totalFrames;
    }
    return progress;
}

CPanelWriter::CPanelWriter(IWriterHost& host, CConfigImage& image) : m_host(host), m_image(image) {}

CPanelWriter::~CPanelWriter()
{
    Abort();
}

void CPanelWriter::Request(const WriteRequest& request, int delayMs)
{
    if (m_running || !request.link)
        return;
    m_request = request;
    m_link = request.link;
    m_requested = true;
    m_host.ArmTimer(delayMs);
}

void CPanelWriter::Step(StepSource source, const QByteArray& datagram)
{
    m_source = source;
    if (source == StepSource::Timer)
        m_host.CancelTimer();
    if (!m_running) {
        if (source == StepSource::Timer && m_requested)
            Start();
        return;
    }
    if (source == StepSource::Datagram && !ReadsDatagrams())
        return;
    if (source == StepSource::SerialData && (ReadsDatagrams() || !m_awaiting))
        return;
    QList<QByteArray> messages;
    if (!TakeMessages(datagram, messages))
        return;
    if (!m_awaiting)
        SendStep();
    // The timer ends the frame's wait: without its acceptance that is a silence, whatever else came.
    else if (!HandleMessages(messages) && source == StepSource::Timer)
        TimeOut();
}

void CPanelWriter::Abort()
{
    if (!m_running && !m_requested)
        return;
    CloseSource();
    if (m_running)
        m_link->Close();
    m_running = false;
    m_requested = false;
    m_awaiting = false;
    m_request = {};
    m_outcome = Outcome::Aborted;
    m_host.CancelTimer();
}

void CPanelWriter::Start()
{
    m_requested = false;
    m_outcome = Outcome::None;
    m_entries = {};
    m_guardCode = AppSettings::GuardCode();
    m_strictAnswers = AppSettings::StrictAnswers();
    m_reader.Clear();
    if (m_request.changedOnly && m_request.knownUnchanged) {
        StopUnchanged();
        return;
    }
    if (!OpenSource())
        return;
    const std::vector<PlannedFrame> frames = PlanFrames();
    if (m_request.changedOnly && frames.empty()) {
        StopUnchanged();
        return;
    }
    if (!OpenLink())
        return;
    m_host.FramesToBeSent(frames);
    m_paceClock.start();
    m_pacedByLine = m_link->LineTimeMs(PanelFrames::MaxDataBytes) > 0;
    m_running = true;
    m_awaiting = false;
    m_timeouts = 0;
    m_nextAddress = 0;
    ReportProgress();
    SendStep();
}

bool CPanelWriter::OpenSource()
{
    if (m_request.mode == WriteRequest::Mode::Regions) {
        if (!m_image.OpenForRead()) {
            for (const QString& text : m_image.TakeMessages().Texts())
                m_host.ShowMessage(text);
            StopAtStart({});
            return false;
        }
        m_imageOpen = true;
    }
    if (Includes(SendGroups::BootTextGroup))
        m_bootText = CMemoryMap::BootText();
    if (Includes(SendGroups::VoiceFileGroup) && !ReadVoiceFile())
        return false;
    const qint64 voiceBytes = m_hasVoiceFile ? m_voiceBytes.size() : -1;
    for (int g = 0; g < SendGroups::GroupCount; ++g)
        for (int e = 0; e < SendGroups::EntriesPerGroup; ++e)
            m_entries[size_t(g)][size_t(e)].total = EntryTotal(m_request, g, e, voiceBytes);
    m_group = 0;
    m_entry = 0;
    return true;
}

// Read whole at the start, and only as a regular file: nothing waits on a FIFO or reads a device put in
// its place. A voice file that is missing is nothing to send for a write that only adds it to the regions.
bool CPanelWriter::ReadVoiceFile()
{
    const QString path = SendGroups::VoiceFileName();
    const kalvo::FileError error = kalvo::readRegularFile(path, SendGroups::MaxVoiceFileBytes, m_voiceBytes);
    m_hasVoiceFile = error == kalvo::FileError::None;
    if (error == kalvo::FileError::Missing) {
        if (m_request.mode == WriteRequest::Mode::Regions)
            return true;
        StopAtStart(QStringLiteral("语音文件PanelAlarmAudio.wav不存在!请核实文件及名称"));
        return false;
    }
    if (error == kalvo::FileError::TooLarge) {
        CloseSource();
        StopAtStart(QStringLiteral("语音文件PanelAlarmAudio.wav长度应小于64K!"));
        return false;
    }
    if (error != kalvo::FileError::None) {
        CloseSource();
        StopAtStart(FileErrorText(error, path));
        return false;
    }
    return true;
}

bool CPanelWriter::Includes(int group) const
{
    return IncludesGroup(m_request, group);
}

std::vector<PlannedFrame> CPanelWriter::PlanFrames()
{
    QByteArray image;
    if (m_imageOpen)
        m_image.Read(0, CConfigImage::ImageSize, image);
    std::vector<PlannedFrame> frames = PlannedFrames(m_request, image, m_hasVoiceFile ? m_voiceBytes.size() : -1);
    m_progress = {};
    for (const PlannedFrame& frame : frames) {
        m_progress.totalBytes += frame.count;
        ++m_progress.totalFrames;
    }
    return frames;
}

bool CPanelWriter::PanelHolds(quint32 address, const QByteArray& data) const
{
    return m_request.panelCopy && m_group < SendGroups::RegionGroupCount && m_request.panelCopy->Holds(address, data);
}

void CPanelWriter::StopUnchanged()
{
    CloseSource();
    m_request = {};
    m_outcome = Outcome::Unchanged;
    m_host.SetStatusText(QStringLiteral("没有改动"));
    m_host.EnableWriteControls();
}

bool CPanelWriter::OpenLink()
{
    const CResult opened = m_link->Open(SerialBaudRate);
    if (opened)
        return true;
    CloseSource();
    StopAtStart(opened.Texts().join(u'\n'));
    return false;
}

void CPanelWriter::StopAtStart(const QString& message)
{
    m_request = {};
    m_outcome = Outcome::StoppedAtStart;
    m_host.EnableWriteControls();
    if (!message.isEmpty())
        m_host.ShowMessage(message);
}

void CPanelWriter::SendStep()
{
    if (!m_running)
        return;
    QByteArray data;
    int count = 0;
    // Frames the panel already holds are passed over, as if sent.
    do {
        if (!data.isEmpty()) {
            Current().sent += quint32(count);
            m_nextAddress += quint32(count);
        }
        if (!Advance()) {
            Complete();
            return;
        }
        if (Current().sent == 0)
            m_nextAddress = EntryAddress(m_group, m_entry);
        count = int(std::min<quint32>(PanelFrames::MaxDataBytes, Current().total - Current().sent));
        data = NextData(count);
    } while (PanelHolds(m_nextAddress, data));
    Entry& entry = Current();
    entry.sent += quint32(count);
    m_progress.sentBytes += count;
    ++m_progress.sentFrames;
    m_progress.group = m_group;
    const QByteArray frame = PanelFrames::WriteFrame(m_guardCode, m_nextAddress, data);
    m_lastAddress = m_nextAddress;
    m_lastData = data;
    m_nextAddress += quint32(count);
    m_lastFrame = m_link->Framed(frame);
    SendBytes(m_lastFrame);
    m_host.SetStatusText(SendingStatus(m_group, m_entry, int(qint64(entry.sent) * 100 / entry.total)));
    ReportProgress();
    m_awaiting = true;
    ArmAfterSending(int(m_lastFrame.size()), FrameWaitMs);
}

// Moves to the entry whose next frame goes out now. Empty entries and unselected groups hold nothing to
// wait for, so they are passed in the same step.
bool CPanelWriter::Advance()
{
    const Entry& entry = Current();
    if (entry.total != 0 && entry.sent == entry.total && ++m_entry == SendGroups::EntriesPerGroup) {
        ++m_group;
        m_entry = 0;
    }
    while (m_group < SendGroups::GroupCount && Current().total == 0) {
        ++m_group;
        m_entry = 0;
    }
    return m_group < SendGroups::GroupCount;
}

QByteArray CPanelWriter::NextData(int count)
{
    if (m_group == SendGroups::BootTextGroup)
        return Sized(m_bootText.mid(Current().sent, count), count);
    if (m_group == SendGroups::VoiceFileGroup)
        return Sized(m_voiceBytes.mid(m_nextAddress - SendGroups::VoiceFileAddress, count), count);
    QByteArray bytes;
    m_image.Read(m_nextAddress, count, bytes);
    return Sized(bytes, count);
}

// What this step brings from the panel, in order; false when it brings nothing to act on (noise, or a
// message not yet whole). A timer step while an answer is awaited that brings no message is a time-out.
bool CPanelWriter::TakeMessages(const QByteArray& datagram, QList<QByteArray>& messages)
{
    if (m_source == StepSource::Datagram)
        return TakeDatagramMessage(datagram, messages);
    if (!m_awaiting || ReadsDatagrams())
        return true;
    return m_strictAnswers ? TakeSerialMessages(messages) : TakeSerialBytesLoosely(messages);
}

bool CPanelWriter::TakeDatagramMessage(const QByteArray& datagram, QList<QByteArray>& messages)
{
    QByteArray message;
    if (m_strictAnswers) {
        if (!m_reader.TakeDatagram(datagram, message))
            return false;
    } else {
        // The loose reading: the datagram from byte 8, bytes beyond its end counting as 0.
        message = datagram.mid(PanelFrames::EnvelopeSize);
        message.resize(std::max<qsizetype>(message.size(), 4), '\0');
    }
    messages.append(message);
    return true;
}

bool CPanelWriter::TakeSerialMessages(QList<QByteArray>& messages)
{
    char buffer[256];
    for (int count = 0; (count = m_link->Read(buffer, int(sizeof buffer))) > 0;)
        m_reader.Append(QByteArray(buffer, count));
    const bool waitEnded = m_source == StepSource::Timer;
    messages = waitEnded ? m_reader.TakeMessagesEndingWait() : m_reader.TakeMessages();
    return waitEnded || !messages.isEmpty();
}

// The loose reading takes the first 15 bytes that have arrived as one message, and drops what follows
// them; fewer than 5 bytes are no answer.
bool CPanelWriter::TakeSerialBytesLoosely(QList<QByteArray>& messages)
{
    if (m_source == StepSource::SerialData && m_link->BytesWaiting() < LooseAnswerBytes)
        return false;
    constexpr int MessageBytes = 15;
    char buffer[MessageBytes];
    const int count = m_link->Read(buffer, MessageBytes);
    if (count == MessageBytes) {
        char rest[200];
        m_link->Read(rest, int(sizeof rest));
    }
    if (count >= LooseAnswerBytes)
        messages.append(QByteArray(buffer, count));
    return true;
}

// True when the awaited frame was accepted.
bool CPanelWriter::HandleMessages(const QList<QByteArray>& messages)
{
    bool accepted = false;
    for (const QByteArray& message : messages) {
        if (!IsAcceptance(quint8(message.at(3)))) {
            Acknowledge(message);
            continue;
        }
        // A second acceptance read together with the first came before the next frame was sent, so it
        // cannot be that frame's answer.
        if (accepted)
            continue;
        accepted = true;
        m_awaiting = false;
        m_timeouts = 0;
        m_host.FrameAccepted(m_group, m_lastAddress, m_lastData);
        SendStep();
        if (!m_running)
            return true;
    }
    return accepted;
}

// The acknowledgement leaves the frame's wait as it was: however many messages the panel sends, or noise
// read as messages, they never put off the silence that ends the wait.
void CPanelWriter::Acknowledge(const QByteArray& message)
{
    SendBytes(m_link->Framed(PanelFrames::ReportAck(message.at(0), message.at(1))));
}

void CPanelWriter::TimeOut()
{
    if (++m_timeouts >= MaxTimeouts) {
        Fail(QStringLiteral("通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!"));
        return;
    }
    SendBytes(m_lastFrame);
    ArmAfterSending(int(m_lastFrame.size()), RepeatWaitMs);
}

void CPanelWriter::Complete()
{
    m_host.SetStatusText(EndStatus(QStringLiteral("写完毕!")));
    Finish(Outcome::Completed);
    m_host.EnableWriteControls();
    m_host.ShowSuccess(QStringLiteral("写完成!"));
}

void CPanelWriter::LoseLink(const QString& text)
{
    if (m_running)
        Fail(text);
}

void CPanelWriter::Fail(const QString& message)
{
    m_host.EnableWriteControls();
    m_host.SetStatusText(EndStatus(QStringLiteral("通讯失败!")));
    Finish(Outcome::Failed);
    m_host.ShowMessage(message);
}

QString CPanelWriter::IgnoredMessagesText() const
{
    return IgnoredMessages() == 0 ? QString() : QStringLiteral("忽略了%1个无效的主机数据").arg(IgnoredMessages());
}

QString CPanelWriter::EndStatus(const QString& text) const
{
    return IgnoredMessages() == 0 ? text : text + QStringLiteral("（%1）").arg(IgnoredMessagesText());
}

void CPanelWriter::Finish(Outcome outcome)
{
    if (outcome == Outcome::Completed && m_progress.sentFrames > 0)
        m_measuredFrameMs = double(m_paceClock.elapsed()) / m_progress.sentFrames;
    CloseSource();
    m_link->Close();
    m_request = {};
    m_running = false;
    m_awaiting = false;
    m_outcome = outcome;
    m_host.CancelTimer();
}

void CPanelWriter::CloseSource()
{
    m_voiceBytes.clear();
    m_hasVoiceFile = false;
    m_bootText.clear();
    if (m_imageOpen)
        m_image.Close();
    m_imageOpen = false;
}

void CPanelWriter::SendBytes(const QByteArray& bytes)
{
    m_link->Send(bytes);
}

// The wait for an answer starts when the bytes have left the line: at 9600 baud a full frame needs
// 149 ms, so a wait counted from the hand-over to the port would end before any answer could arrive.
// A frame always arms its own wait, whatever step sent it, so an answer is never judged against the
// remainder of the previous frame's wait.
void CPanelWriter::ArmAfterSending(int sentBytes, int milliseconds)
{
    m_host.ArmTimer(milliseconds + m_link->LineTimeMs(sentBytes));
}

TransferProgress CPanelWriter::Progress() const
{
    TransferProgress progress = m_progress;
    progress.msLeft = m_pacedByLine ? TransferEstimate::LineMsLeft(progress, SerialBaudRate)
                                    : TransferEstimate::PacedMsLeft(progress, m_paceClock.isValid() ? m_paceClock.elapsed() : 0);
    return progress;
}

void CPanelWriter::ReportProgress()
{
    m_host.ShowProgress(Progress());
}
