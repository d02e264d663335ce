/*
 * Drives the card dialog's record and listen buttons against a live sound server and checks the
 * voice files that result. main sees to the server's environment variables first, then creates the
 * application and runs the slots. Tests that need a finished recording wait for the record
 * button's caption to change back, then go on to the stored bytes or to playback. The others
 * reject the dialog while the timer is still running.
 */
#include "settings/ic_card_dialog.h"
#include "settings/voice_file.h"

#include "dialog_controls.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QAudioDevice>
#include <QComboBox>
#include <QMediaDevices>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>

namespace {

// A file that cannot be opened reads as empty, so a missing voice file fails a comparison with
// real content.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records with the dialog and waits until the timer has stored the voice file.
void Record(CIcCardDialog& dialog, int position)
{
    Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->setCurrentIndex(position);
    Find<QPushButton>(dialog, QStringLiteral("record"))->click();
    // This has to precede the wait: had nothing started, a button still showing 录音 would satisfy
    // it at once. A failing check returns from this helper only, so the calling test carries on.
    QVERIFY(Find<QTimer>(dialog, QStringLiteral("recordTimer"))->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(Find<QPushButton>(dialog, QStringLiteral("record"))->text(), QStringLiteral("录音"), 20000);
}

} // namespace

class TestVoiceRecording : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the others and skips them all if it fails, so a machine
    // without an input device gives one clear message.
    void initTestCase()
    {
        QVERIFY2(!QMediaDevices::defaultAudioInput().isNull(),
                 "no sound input: run scripts/start-pulseaudio.sh and export what it prints");
    }

    void oneSecondGivesExactlyOneSecondOfVoiceFormat()
    {
        CSettingsFolder f;
        CIcCardDialog dialog(f.image);
        Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->setCurrentIndex(0);
        Find<QPushButton>(dialog, QStringLiteral("record"))->click();
        QCOMPARE(Find<QPushButton>(dialog, QStringLiteral("record"))->text(), QStringLiteral("正在录音"));
        QVERIFY(!Find<QPushButton>(dialog, QStringLiteral("record"))->isEnabled());
        QVERIFY(!Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->isEnabled());
        QVERIFY(!Find<QPushButton>(dialog, QStringLiteral("listen"))->isEnabled());
        QCOMPARE(Find<QTimer>(dialog, QStringLiteral("recordTimer"))->interval(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(Find<QPushButton>(dialog, QStringLiteral("record"))->text(), QStringLiteral("录音"), 20000);
        QVERIFY(Find<QPushButton>(dialog, QStringLiteral("record"))->isEnabled());
        QVERIFY(Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->isEnabled());
        QVERIFY(Find<QPushButton>(dialog, QStringLiteral("listen"))->isEnabled());
        QVERIFY(f.sink.warnings.isEmpty());

        const QByteArray voice = FileBytes(VoiceFilePath());
        // The size is fixed at 8044 bytes however much the device delivered within the second.
        QCOMPARE(voice.size(), 44 + 8000);
        QCOMPARE(voice.left(4), QByteArray("RIFF"));
        QCOMPARE(qFromLittleEndian<quint32>(voice.constData() + 4), quint32(voice.size() - 8));
        QCOMPARE(voice.mid(8, 4), QByteArray("WAVE"));
        const std::optional<WavAudio> audio = ParseWav(voice);
        QVERIFY(audio);
        QCOMPARE(audio->sampleRate, 8000);
        QCOMPARE(audio->bitsPerSample, 8);
        QCOMPARE(audio->channels, 1);
        QCOMPARE(audio->samples.size(), 8000);
        QCOMPARE(FileBytes(VoiceWorkFilePath()), voice);
    }

    void fiveSecondsAreChosenAsFiveThousandMilliseconds()
    {
        CSettingsFolder f;
        CIcCardDialog dialog(f.image);
        // Position 4 means five seconds, as position 0 means one. Rejecting at once stops the
        // timer, so the test need not sit through the recording.
        Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->setCurrentIndex(4);
        Find<QPushButton>(dialog, QStringLiteral("record"))->click();
        QCOMPARE(Find<QTimer>(dialog, QStringLiteral("recordTimer"))->interval(), 5000);
        dialog.reject();
        QVERIFY(!Find<QTimer>(dialog, QStringLiteral("recordTimer"))->isActive());
    }

    void closingDropsARunningRecordingAndKeepsTheOldVoice()
    {
        CSettingsFolder f;
        // These 1234 samples make a file of 1278 bytes, which cannot be mistaken for a new
        // one-second recording of 8044.
        const QByteArray old = WavFileBytes(WavAudio{8000, 8, 1, QByteArray(1234, char(0x7F))});
        {
            QFile voice(VoiceFilePath());
            QVERIFY(voice.open(QIODevice::WriteOnly));
            voice.write(old);
        }
        {
            CIcCardDialog dialog(f.image);
            Find<QComboBox>(dialog, QStringLiteral("选择录音时间"))->setCurrentIndex(0);
            Find<QPushButton>(dialog, QStringLiteral("record"))->click();
            QVERIFY(Find<QTimer>(dialog, QStringLiteral("recordTimer"))->isActive());
            dialog.reject();
            QVERIFY(!Find<QTimer>(dialog, QStringLiteral("recordTimer"))->isActive());
            // The wait runs the event loop past the 1000 ms interval while the dialog still
            // exists, so a recording that was not really dropped would have time to write its
            // files.
            QTest::qWait(1500);
        }
        QCOMPARE(FileBytes(VoiceFilePath()), old);
        QVERIFY(!QFile::exists(VoiceWorkFilePath()));
    }

    void listeningPlaysAndStopsTheVoice()
    {
        CSettingsFolder f;
        CIcCardDialog dialog(f.image);
        // Playback needs a stored voice. The second click below comes straight after the first,
        // while that second of sound is still playing.
        Record(dialog, 0);
        Find<QPushButton>(dialog, QStringLiteral("listen"))->click();
        QCOMPARE(Find<QPushButton>(dialog, QStringLiteral("listen"))->text(), QStringLiteral("停止"));
        QVERIFY(!Find<QPushButton>(dialog, QStringLiteral("record"))->isEnabled());
        Find<QPushButton>(dialog, QStringLiteral("listen"))->click();
        QCOMPARE(Find<QPushButton>(dialog, QStringLiteral("listen"))->text(), QStringLiteral("播放"));
        QVERIFY(Find<QPushButton>(dialog, QStringLiteral("record"))->isEnabled());
    }
};

// The recording runs against a real audio server; without one in the environment the project's script
// starts a PulseAudio server with a null source and names it before Qt looks for sound devices.
static void UseTestAudioServer()
{
    if (qEnvironmentVariableIsSet("PULSE_SERVER"))
        return;
    QProcess script;
    script.start(QStringLiteral(TARVEX_PULSE_SCRIPT), QStringList{});
    if (!script.waitForFinished(30000))
        return;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        // Cuts the seven characters of the export prefix and splits at the first equals sign, so a
        // value may contain more of them. For PULSE_SERVER=unix:/tmp/p the sign is at 12; other
        // lines give -1 and are passed over.
        const QByteArray assignment = line.startsWith("export ") ? line.mid(7) : QByteArray();
        const qsizetype equals = assignment.indexOf('=');
        if (equals > 0)
            qputenv(assignment.left(equals).constData(), assignment.mid(equals + 1));
    }
}

// Written out because QTEST_MAIN would create the application before the variables could be set.
int main(int argc, char** argv)
{
    UseTestAudioServer();
    QApplication app(argc, argv);
    TestVoiceRecording test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_voice_recording.moc"
