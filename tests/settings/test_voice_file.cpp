/*
 * Follows a recording from captured samples to the alarm voice file and back. Samples are cut or
 * padded to whole seconds, given a 44-byte WAV header, stored under both a work name and the voice
 * name, and read again under a size limit. The first tests work on byte arrays alone; those that
 * store or read files create a work folder object first and keep it alive to the end. Slots ending
 * in _data supply the rows for the test of the same name.
 */
#include "settings/voice_file.h"

#include "not_a_file.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

#include <utility>

class TestVoiceFile : public QObject
{
    Q_OBJECT

private slots:
    void exactSeconds_data()
    {
        // A second is 8000 one-byte samples. The first row drops the leading 20175 - 8000 = 12175
        // bytes and keeps the newest; the third keeps its 3000 bytes and gains 5000 of silence. A
        // silence of 0 means that the tail of the capture is expected.
        QTest::addColumn<int>("captured");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("silence");
        QTest::newRow("burst at the start") << 20175 << 1 << 0;
        QTest::newRow("exact") << 40000 << 5 << 0;
        QTest::newRow("too little") << 3000 << 1 << 5000;
        QTest::newRow("nothing") << 0 << 2 << 16000;
    }
    void exactSeconds()
    {
        QFETCH(int, captured);
        QFETCH(int, seconds);
        QFETCH(int, silence);
        QByteArray capture;
        // The pattern length 251 does not divide 8000, so a window cut at the wrong place shows:
        // in the first row the kept part must begin with 12175 % 251 = 127, not 0.
        for (int i = 0; i < captured; ++i)
            capture.append(char(i % 251));
        const QByteArray samples = ExactSeconds(capture, seconds);
        QCOMPARE(samples.size(), seconds * 8000);
        // Padding follows the captured bytes and is 0x80, because unsigned 8-bit audio has its
        // zero level at 128.
        if (silence == 0)
            QCOMPARE(samples, capture.right(seconds * 8000));
        else
            QCOMPARE(samples, capture + QByteArray(silence, char(0x80)));
    }

    void headerFields_data()
    {
        // Byte rate is rate * channels * bits / 8 and block align is channels * bits / 8, so the
        // second row gives 22050 * 2 * 2 = 88200 and 4.
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<quint32>("byteRate");
        QTest::addColumn<quint16>("blockAlign");
        QTest::newRow("the alarm voice: 8000 Hz, 8 bits, mono") << 8000 << 8 << 1 << 8000u << quint16(1);
        QTest::newRow("22050 Hz, 16 bits, stereo") << 22050 << 16 << 2 << 88200u << quint16(4);
    }
    void headerFields()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(quint32, byteRate);
        QFETCH(quint16, blockAlign);
        WavAudio audio;
        audio.sampleRate = sampleRate;
        audio.bitsPerSample = bits;
        audio.channels = channels;
        audio.samples = QByteArray(8000, char(0x80));
        const QByteArray file = WavFileBytes(audio);
        QCOMPARE(file.size(), 44 + 8000);
        QCOMPARE(file.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own tag and size field, hence 8044 - 8 = 8036, while the
        // data size at offset 40 counts the 8000 sample bytes alone.
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 4), quint32(file.size() - 8));
        QCOMPARE(file.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 16), 16u);
        QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 22), quint16(channels));
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 24), quint32(sampleRate));
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 28), byteRate);
        QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 32), blockAlign);
        QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 34), quint16(bits));
        QCOMPARE(file.mid(36, 4), QByteArray("data"));
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 40), 8000u);
    }

    void fiveSecondsStayWithinWhatThePanelTakes()
    {
        WavAudio audio;
        // An empty capture still becomes five full seconds, so the file is 44 + 40000 = 40044
        // bytes.
        audio.samples = ExactSeconds({}, 5);
        QVERIFY(WavFileBytes(audio).size() <= 65535);
    }

    void parseReadsBackWhatWasWritten()
    {
        WavAudio audio;
        audio.sampleRate = 22050;
        audio.bitsPerSample = 16;
        audio.channels = 2;
        // Four bytes make one 16-bit stereo frame, and a parser that assumed 8000 Hz, 8 bits, mono
        // would fail here.
        audio.samples = QByteArray("\x01\x02\x03\x04", 4);
        const std::optional<WavAudio> read = ParseWav(WavFileBytes(audio));
        QVERIFY(read);
        QCOMPARE(read->sampleRate, 22050);
        QCOMPARE(read->bitsPerSample, 16);
        QCOMPARE(read->channels, 2);
        QCOMPARE(read->samples, audio.samples);
    }

    void parseRefusesWhatIsNoWavFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("hello, this is not a sound file at all");
        QTest::newRow("header cut short") << WavFileBytes(WavAudio{}).left(30);
        // The length is given because the literal holds zero bytes, at which a plain C string
        // would end.
        QTest::newRow("riff without data") << QByteArray("RIFF\x04\0\0\0WAVE", 12);
    }
    void parseRefusesWhatIsNoWavFile()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!ParseWav(bytes));
    }

    void storeWritesTheWorkFileAndReplacesTheVoiceFile()
    {
        CWorkFolder folder;
        {
            // The old content is longer than the new 8044-byte file, so a write without truncation
            // would leave a visible tail. The inner scope closes and flushes it before the store.
            QFile old(VoiceFilePath());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'x'));
        }
        WavAudio audio;
        audio.samples = ExactSeconds(QByteArray(10, char(0x10)), 1);
        QVERIFY(StoreVoiceRecording(audio));
        QFile work(VoiceWorkFilePath());
        QFile voice(VoiceFilePath());
        QVERIFY(work.open(QIODevice::ReadOnly));
        QVERIFY(voice.open(QIODevice::ReadOnly));
        const QByteArray expected = WavFileBytes(audio);
        QCOMPARE(work.readAll(), expected);
        QCOMPARE(voice.readAll(), expected);
    }

    void neitherFileIsWrittenThroughALinkOrAFifo_data()
    {
        QTest::addColumn<bool>("atWorkFile");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("voice file a link") << false << QStringLiteral("link")
                                           << QStringLiteral("PanelAlarmAudio.wav 是符号链接，不会通过它写入");
        QTest::newRow("voice file a FIFO") << false << QStringLiteral("fifo") << QStringLiteral("PanelAlarmAudio.wav 不是普通文件");
        QTest::newRow("work file a link") << true << QStringLiteral("link") << QStringLiteral("a 是符号链接，不会通过它写入");
        QTest::newRow("work file a folder") << true << QStringLiteral("folder") << QStringLiteral("a 是文件夹，不是文件");
    }
    // A recording saved over a link would replace the file it points to; over a FIFO it would wait for a
    // reader. The save fails at once instead, names the file, and the previous voice message stays.
    void neitherFileIsWrittenThroughALinkOrAFifo()
    {
        QFETCH(bool, atWorkFile);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        CWorkFolder folder;
        const QByteArray old = WavFileBytes(WavAudio{8000, 8, 1, QByteArray(100, char(0x7F))});
        const QByteArray outside("not a voice of this installation");
        for (const auto& [name, content] : {std::pair{VoiceFilePath(), old}, std::pair{QStringLiteral("outside"), outside}}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QString path = atWorkFile ? VoiceWorkFilePath() : VoiceFilePath();
        QVERIFY(PutInsteadOfAFile(path, kind, folder.File(QStringLiteral("outside"))));

        WavAudio audio;
        audio.samples = ExactSeconds({}, 1);
        const CResult stored = StoreVoiceRecording(audio);
        QVERIFY(!stored);
        QCOMPARE(stored.Texts(), QStringList{reason});
        QFile kept(QStringLiteral("outside"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), outside);
        // In the other rows the link or FIFO has taken the place of the old recording itself, so
        // there is nothing left to compare.
        if (atWorkFile) {
            QFile voice(VoiceFilePath());
            QVERIFY(voice.open(QIODevice::ReadOnly));
            QCOMPARE(voice.readAll(), old);
        }
    }

    void readingTakesOnlyARegularFileWithinThePanelsLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("the most the panel takes") << qsizetype(65535) << true;
        QTest::newRow("one byte more") << qsizetype(65536) << false;
    }
    void readingTakesOnlyARegularFileWithinThePanelsLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, read);
        CWorkFolder folder;
        {
            QFile file(VoiceFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'v'));
        }
        QByteArray bytes;
        // The content has no WAV header, so a successful read here says nothing about the format.
        // A refused one must leave the buffer empty.
        QCOMPARE(ReadVoiceFile(VoiceFilePath(), bytes) == kalvo::FileError::None, read);
        QCOMPARE(bytes.size(), read ? size : 0);
        // mkfifo fails on an existing name, so the file goes first. Opening a FIFO without a
        // writer normally blocks a reader, so this result also shows that the call returns.
        QFile::remove(VoiceFilePath());
        QCOMPARE(::mkfifo(QFile::encodeName(VoiceFilePath()).constData(), 0644), 0);
        QCOMPARE(ReadVoiceFile(VoiceFilePath(), bytes), kalvo::FileError::NotRegular);
    }
};

QTEST_GUILESS_MAIN(TestVoiceFile)
#include "test_voice_file.moc"
