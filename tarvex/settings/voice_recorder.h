#pragma once

#include "settings/voice_file.h"

#include <QBuffer>
#include <QObject>

#include <memory>

class QAudioSink;
class QAudioSource;
class QIODevice;

// The alarm voice recorder of the IC card dialog: records the default sound input in the voice format
// and plays a voice file on the default output.
class CVoiceRecorder : public QObject
{
    Q_OBJECT

public:
    explicit CVoiceRecorder(QObject* parent = nullptr);
    ~CVoiceRecorder() override;

    // Starts a recording that will hold seconds of samples; false when there is no sound input.
    bool StartRecording(int seconds);
    void StopRecording();
    // The recording so far, exactly the chosen seconds long.
    WavAudio Recording() const;

    // Loads a voice file for playing; true when it is a WAV file the output can play.
    bool Open(const QString& path);
    void SeekToStart();
    void Play();
    void StopPlaying();

    // Stops recording and playing; what was captured is dropped.
    void CloseDevice();

private:
    void TakeCaptured();

    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_capture = nullptr;
    QByteArray m_captured;
    int m_seconds = 0;
    std::unique_ptr<QAudioSink> m_sink;
    QBuffer m_playBuffer;
};
