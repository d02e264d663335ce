// The voice file reader on any file: what it reads is samples of the file itself, and a sound in a format
// a player takes reads back the same after it is written as a file; the writer and the reader agree.

#include "fuzz_check.h"
#include "settings/voice_file.h"

#include <QtEndian>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// "RIFF", its size and "WAVE", then the "data" chunk's identifier and size: the least before any sample.
constexpr qsizetype HeadersBeforeSamples = 12 + 8;

bool Playable(const WavAudio& audio)
{
    const bool sampleSize = audio.bitsPerSample == 8 || audio.bitsPerSample == 16 || audio.bitsPerSample == 24
                            || audio.bitsPerSample == 32;
    return sampleSize && audio.channels >= 1 && audio.channels <= 8 && audio.sampleRate >= 1
           && audio.sampleRate <= 384000;
}

bool Same(const WavAudio& a, const WavAudio& b)
{
    return a.sampleRate == b.sampleRate && a.bitsPerSample == b.bitsPerSample && a.channels == b.channels
           && a.samples == b.samples;
}

void CheckWrittenReadsBack(const WavAudio& audio)
{
    const QByteArray file = WavFileBytes(audio);
    FUZZ_CHECK(qFromLittleEndian<quint32>(file.constData() + 4) == quint32(file.size() - 8));
    const std::optional<WavAudio> read = ParseWav(file);
    FUZZ_CHECK(read && Same(*read, audio));
}

WavAudio MadeAudio(FuzzedDataProvider& input)
{
    WavAudio audio;
    audio.sampleRate = input.ConsumeIntegralInRange(1, 384000);
    audio.bitsPerSample = 8 * input.ConsumeIntegralInRange(1, 4);
    audio.channels = input.ConsumeIntegralInRange(1, 8);
    const std::string samples = input.ConsumeRandomLengthString(1000);
    audio.samples = QByteArray(samples.data(), qsizetype(samples.size()));
    return audio;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<WavAudio> audio = ParseWav(bytes)) {
        FUZZ_CHECK(audio->samples.size() <= bytes.size() - HeadersBeforeSamples);
        FUZZ_CHECK(bytes.contains(audio->samples));
        if (Playable(*audio))
            CheckWrittenReadsBack(*audio);
    }
    FuzzedDataProvider input(data, size);
    CheckWrittenReadsBack(MadeAudio(input));
    return 0;
}
