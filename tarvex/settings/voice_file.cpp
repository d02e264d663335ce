/*
 * Turns voice samples into WAV bytes and back, and keeps a recording on disk as a work file and a
 * voice file. WavFileBytes writes a fixed header through the little-endian append helpers, while
 * ParseWav finds its two chunks with FindChunk and so accepts extra chunks around them.
 * StoreVoiceRecording writes the work file, reads it back through ReadVoiceFile and then replaces
 * the voice file with those bytes.
 */
#include "settings/voice_file.h"

#include "base/file_errors.h"

#include <QtEndian>

namespace {

constexpr int PcmFormat = 1;
constexpr int FmtChunkSize = 16;

void AppendLe32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void AppendLe16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// Does no bounds check: the caller must know that 4 bytes exist at this position, as FindChunk and
// ParseWav make sure.
quint32 Le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 Le16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Where the chunk with this identifier starts (its identifier), or -1; walks the chunks after "WAVE".
qsizetype FindChunk(const QByteArray& bytes, const char* id)
{
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        if (bytes.mid(at, 4) == id)
            return at;
        const quint32 size = Le32(bytes, at + 4);
        // A chunk is an 8-byte head, its data and a padding byte when the size is odd: size 5
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + qsizetype(size) + (size & 1);
    }
    return -1;
}

} // namespace

QByteArray WavFileBytes(const WavAudio& audio)
{
    const int blockAlign = audio.channels * audio.bitsPerSample / 8;
    QByteArray bytes("RIFF");
    // The RIFF size leaves out its own 8-byte head: 40000 bytes of samples give 4 + 8 + 16 + 8 +
    // 40000 = 40036 in a file of 40044 bytes.
    AppendLe32(bytes, quint32(4 + 8 + FmtChunkSize + 8 + audio.samples.size()));
    bytes.append("WAVEfmt ");
    AppendLe32(bytes, FmtChunkSize);
    AppendLe16(bytes, PcmFormat);
    AppendLe16(bytes, quint16(audio.channels));
    AppendLe32(bytes, quint32(audio.sampleRate));
    AppendLe32(bytes, quint32(audio.sampleRate * blockAlign));
    AppendLe16(bytes, quint16(blockAlign));
    AppendLe16(bytes, quint16(audio.bitsPerSample));
    bytes.append("data");
    AppendLe32(bytes, quint32(audio.samples.size()));
    bytes.append(audio.samples);
    return bytes;
}

std::optional<WavAudio> ParseWav(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    const qsizetype fmt = FindChunk(bytes, "fmt ");
    const qsizetype data = FindChunk(bytes, "data");
    if (fmt < 0 || data < 0 || fmt + 8 + FmtChunkSize > bytes.size() || Le16(bytes, fmt + 8) != PcmFormat)
        return std::nullopt;
    WavAudio audio;
    audio.channels = Le16(bytes, fmt + 10);
    audio.sampleRate = int(Le32(bytes, fmt + 12));
    audio.bitsPerSample = Le16(bytes, fmt + 22);
    const qsizetype available = bytes.size() - (data + 8);
    // A stated size beyond the end of the file is cut to the bytes present, so a truncated file
    // still yields its samples.
    audio.samples = bytes.mid(data + 8, qMin(qsizetype(Le32(bytes, data + 4)), available));
    return audio;
}

QString VoiceFilePath()
{
    return QStringLiteral("PanelAlarmAudio.wav");
}

QString VoiceWorkFilePath()
{
    return QStringLiteral("a");
}

QByteArray ExactSeconds(const QByteArray& captured, int seconds)
{
    const qsizetype wanted = qsizetype(seconds) * VoiceBytesPerSecond;
    // For 5 seconds wanted is 40000: of 41000 captured bytes the first 1000 are dropped, while
    // 39000 get 1000 bytes of silence at the end.
    if (captured.size() >= wanted)
        return captured.right(wanted);
    return captured + QByteArray(wanted - captured.size(), VoiceSilence);
}

// The copy over the voice file goes through a new file that replaces the old one at once, so the voice
// file is never left half written; neither file is written through a link.
CResult StoreVoiceRecording(const WavAudio& audio)
{
    QByteArray copied;
    kalvo::FileError error = kalvo::replaceRegularFile(VoiceWorkFilePath(), WavFileBytes(audio));
    QString failedPath = VoiceWorkFilePath();
    if (error == kalvo::FileError::None)
        error = ReadVoiceFile(VoiceWorkFilePath(), copied);
    if (error == kalvo::FileError::None) {
        failedPath = VoiceFilePath();
        error = kalvo::replaceRegularFile(VoiceFilePath(), copied);
    }
    if (error == kalvo::FileError::None)
        return {};
    return CResult::Failure(FileErrorText(error, failedPath));
}

kalvo::FileError ReadVoiceFile(const QString& path, QByteArray& bytes)
{
    return kalvo::readRegularFile(path, VoiceFileLimit, bytes);
}
