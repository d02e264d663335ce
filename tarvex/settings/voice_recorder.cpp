/*
 * Records from the default input into m_captured and plays a voice file from m_playBuffer, with a
 * source or sink object that exists only while it is needed. Captured data arrives through
 * readyRead in TakeCaptured and stays after StopRecording, so that Recording can cut it to length.
 * Open must succeed before Play has any effect, and StartRecording closes whatever was recording
 * or loaded for playing.
 */
#include "settings/voice_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

namespace {

QAudioFormat VoiceFormat()
{
    QAudioFormat format;
    format.setSampleRate(VoiceSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::UInt8);
    return format;
}

std::optional<QAudioFormat> PlayFormat(const WavAudio& audio)
{
    QAudioFormat format;
    format.setSampleRate(audio.sampleRate);
    format.setChannelCount(audio.channels);
    if (audio.bitsPerSample == 8)
        format.setSampleFormat(QAudioFormat::UInt8);
    else if (audio.bitsPerSample == 16)
        format.setSampleFormat(QAudioFormat::Int16);
    else
        return std::nullopt;
    return format;
}

} // namespace

CVoiceRecorder::CVoiceRecorder(QObject* parent) : QObject(parent) {}

CVoiceRecorder::~CVoiceRecorder()
{
    // The members would be destroyed in reverse order, m_playBuffer before m_sink, so the sink is
    // stopped and released here while its buffer still exists.
    CloseDevice();
}

bool CVoiceRecorder::StartRecording(int seconds)
{
    CloseDevice();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull())
        return false;
    m_seconds = seconds;
    m_captured.clear();
    m_source = std::make_unique<QAudioSource>(input, VoiceFormat());
    // The returned device belongs to m_source, which is why m_capture is cleared wherever the
    // source is released. A source that is kept has a non-null m_capture; StopRecording relies on
    // that.
    m_capture = m_source->start();
    if (!m_capture) {
        m_source.reset();
        return false;
    }
    connect(m_capture, &QIODevice::readyRead, this, &CVoiceRecorder::TakeCaptured);
    return true;
}

// Only the latest seconds are kept while recording, so a long capture does not grow without end.
void CVoiceRecorder::TakeCaptured()
{
    m_captured += m_capture->readAll();
    const qsizetype wanted = qsizetype(m_seconds) * VoiceBytesPerSecond;
    if (m_captured.size() > wanted)
        m_captured.remove(0, m_captured.size() - wanted);
}

void CVoiceRecorder::StopRecording()
{
    if (!m_source)
        return;
    // Fetches what arrived since the last readyRead, before stopping the source makes it
    // unreachable.
    TakeCaptured();
    m_source->stop();
    m_capture = nullptr;
    m_source.reset();
}

WavAudio CVoiceRecorder::Recording() const
{
    WavAudio audio;
    audio.samples = ExactSeconds(m_captured, m_seconds);
    return audio;
}

bool CVoiceRecorder::Open(const QString& path)
{
    StopPlaying();
    // Released before anything can fail, so after a failed Open there is no sink and Play does
    // nothing.
    m_sink.reset();
    QByteArray bytes;
    if (ReadVoiceFile(path, bytes) != kalvo::FileError::None)
        return false;
    const std::optional<WavAudio> audio = ParseWav(bytes);
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (!audio || output.isNull())
        return false;
    const std::optional<QAudioFormat> format = PlayFormat(*audio);
    if (!format || !output.isFormatSupported(*format))
        return false;
    // QBuffer ignores setData while it is open, so the buffer is closed first and reopened at
    // position 0.
    m_playBuffer.close();
    m_playBuffer.setData(audio->samples);
    m_playBuffer.open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(output, *format);
    return true;
}

void CVoiceRecorder::SeekToStart()
{
    m_playBuffer.seek(0);
}

void CVoiceRecorder::Play()
{
    if (m_sink)
        m_sink->start(&m_playBuffer);
}

void CVoiceRecorder::StopPlaying()
{
    if (m_sink)
        m_sink->stop();
}

void CVoiceRecorder::CloseDevice()
{
    if (m_source) {
        m_source->stop();
        m_capture = nullptr;
        m_source.reset();
    }
    m_captured.clear();
    StopPlaying();
    m_sink.reset();
}
