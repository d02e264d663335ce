#pragma once

#include "base/result.h"
#include "transfer/send_groups.h"

#include "regular_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Uncompressed PCM audio with the format fields of a WAV file.
struct WavAudio
{
    int sampleRate = 8000;
    int bitsPerSample = 8;
    int channels = 1;
    QByteArray samples;
};

// The alarm voice format: 8000 Hz, 8-bit unsigned, mono, so five seconds are 40000 bytes of samples and
// the whole file stays well within the 65535 bytes the panel takes.
constexpr int VoiceSampleRate = 8000;
constexpr int VoiceBytesPerSecond = VoiceSampleRate;
// The most a voice file can hold: what the panel takes.
constexpr qint64 VoiceFileLimit = SendGroups::MaxVoiceFileBytes;
// Silence of 8-bit unsigned samples.
constexpr char VoiceSilence = char(0x80);

// A RIFF/WAVE file: the 44-byte header ("RIFF", "WAVE", a 16-byte "fmt " chunk for PCM, "data") and the
// samples.
QByteArray WavFileBytes(const WavAudio& audio);
// Reads a PCM WAV file back; nothing when it is not one.
std::optional<WavAudio> ParseWav(const QByteArray& bytes);

// The alarm voice file the write dialog sends, and the recorder's work file beside it.
QString VoiceFilePath();
QString VoiceWorkFilePath();

// Exactly seconds of samples from a capture: a capture may start with a burst of buffered data, so the
// latest samples are kept; a capture that delivered too little is filled up with silence.
QByteArray ExactSeconds(const QByteArray& captured, int seconds);

// Saves a recording as the work file and then copies it over the voice file. The voice file is replaced
// only when the work file was written, so a failed save keeps the previous voice message; the failure
// names the file and why (a link, a folder or a FIFO at its path is not written).
CResult StoreVoiceRecording(const WavAudio& audio);

// Reads a voice file when it is a regular file of at most VoiceFileLimit bytes.
kalvo::FileError ReadVoiceFile(const QString& path, QByteArray& bytes);
