#include "cli_run.h"
#include "file_bytes.h"
#include "panel_contract.h"
#include "serial_pair.h"
#include "simulator_process.h"
#include "store_builder.h"
#include "work_folder.h"

#include "base/file_errors.h"
#include "store/config_database.h"
#include "transfer/panel_copy.h"
#include "transfer/transfer_session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

const QByteArray LinkTargetContent("the file a link points to");

// Puts a link (to a file of the test's own folder), a FIFO or a folder at the path.
bool PutAt(const QString& path, const QString& kind)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    if (kind == QLatin1String("link"))
        return FileBytes::Write(QStringLiteral("target.bin"), LinkTargetContent)
               && QFile::link(QDir::current().filePath(QStringLiteral("target.bin")), path);
    if (kind == QLatin1String("link to a fifo"))
        return ::mkfifo("target.fifo", 0600) == 0
               && QFile::link(QDir::current().filePath(QStringLiteral("target.fifo")), path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return QDir().mkpath(path) && FileBytes::Write(path + QStringLiteral("/inside"), "kept");
}

// Whether what PutAt put there is still there as it was.
bool StillThere(const QString& path, const QString& kind)
{
    if (kind.startsWith(QLatin1String("link")))
        return kalvo::pathKind(path) == kalvo::PathKind::Link
               && (kind != QLatin1String("link") || FileBytes::Read(QStringLiteral("target.bin")) == LinkTargetContent);
    if (kind == QLatin1String("fifo"))
        return kalvo::pathKind(path) == kalvo::PathKind::Other;
    return kalvo::pathKind(path) == kalvo::PathKind::Folder
           && FileBytes::Read(path + QStringLiteral("/inside")) == "kept";
}

kalvo::FileError RefusalOf(const QString& kind)
{
    if (kind == QLatin1String("link"))
        return kalvo::FileError::Link;
    return kind == QLatin1String("folder") ? kalvo::FileError::Folder : kalvo::FileError::NotRegular;
}

// A run of tarvex-cli that must end by itself well before any test timer: a FIFO waited on would hold it.
CliResult RunPromptly(const QStringList& arguments, const QString& program = QStringLiteral(TARVEX_CLI))
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, "did not end"};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

// The files a write reads and replaces: a link, a FIFO or a folder at a panel copy's path, the voice
// file's or the image's is refused at once with a message naming it, never written through nor waited on,
// and a copy that could not be saved is believed by no later write.
class TestTransferFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CWorkFolder> m_folder;
    std::unique_ptr<CSerialPair> m_pty;

    QString CopyPath(CPanelCopy::Content content) const
    {
        return CPanelCopy::Beside(CTransferSession::SerialCopyPath(1), content);
    }
    std::unique_ptr<CSimulatorProcess> StartSimulator()
    {
        return std::make_unique<CSimulatorProcess>(QStringList{QStringLiteral("--serial"), m_pty->Second()});
    }
    static QStringList Write(const QString& what)
    {
        return {QStringLiteral("write"), QStringLiteral("--serial"), QStringLiteral("1"), what};
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<CWorkFolder>();
        m_pty = std::make_unique<CSerialPair>();
        QVERIFY(m_pty->IsReady());
        QVERIFY(FileBytes::Write(QStringLiteral("Tarvex.ini"), "[Serial]\nCOM1=" + m_pty->First().toUtf8() + "\n"));
        QVERIFY(FileBytes::Write(QStringLiteral("PanelAlarmAudio.wav"), QByteArray(300, 'v')));
        QVERIFY(CConfigImage().EnsureExists());
        QVERIFY(CConfigDatabase::CreateEmpty(CConfigDatabase::DatabasePath()));
    }
    void cleanup()
    {
        m_pty.reset();
        m_folder.reset();
    }

    // The write goes to the panel; the copy is neither written through nor waited on, and says why.
    void copyPathIsRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("frames");
        const struct
        {
            const char* what;
            CPanelCopy::Content content;
            int frames;
        } writes[] = {{"--names", CPanelCopy::Content::Image, 48 + 384},
                      {"--boot", CPanelCopy::Content::BootText, PanelContract::BootTextFrames},
                      {"--voice", CPanelCopy::Content::VoiceFile, 3}};
        for (const auto& write : writes)
            for (const char* kind : {"link", "fifo", "folder"})
                QTest::addRow("%s, %s", write.what, kind) << QString::fromLatin1(write.what) << int(write.content)
                                                          << QString::fromLatin1(kind) << write.frames;
    }
    void copyPathIsRefused()
    {
        QFETCH(QString, what);
        QFETCH(int, content);
        QFETCH(QString, kind);
        QFETCH(int, frames);
        const QString path = CopyPath(CPanelCopy::Content(content));
        QVERIFY(PutAt(path, kind));
        auto simulator = StartSimulator();
        QVERIFY(simulator->IsReady());
        const CliResult written = RunPromptly(Write(what));
        QVERIFY2(written.code == 0, written.err.constData());
        const QString refusal = FileErrorText(RefusalOf(kind), path);
        QVERIFY2(QString::fromUtf8(written.out).contains(refusal), written.out.constData());
        QVERIFY(StillThere(path, kind));
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), frames);

        const CliResult listed = RunPromptly(
            {QStringLiteral("changes"), QStringLiteral("--serial"), QStringLiteral("1")});
        QCOMPARE(listed.code, 0);
        QVERIFY2(QString::fromUtf8(listed.err).contains(refusal), listed.err.constData());
        QCOMPARE(listed.out, QByteArray("没有主机记录\n"));
        QVERIFY(StillThere(path, kind));
    }

    // What the write sends is read only from a regular file: the write stops at once and sends nothing.
    void sourceIsNotWaitedOn_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"fifo", "folder", "link to a fifo"}) {
            QTest::addRow("voice file, %s", kind)
                << QStringLiteral("--voice") << QStringLiteral("PanelAlarmAudio.wav") << QString::fromLatin1(kind);
            QTest::addRow("image, %s", kind)
                << QStringLiteral("--names") << QStringLiteral("PanelCfgV30.pel") << QString::fromLatin1(kind);
        }
    }
    void sourceIsNotWaitedOn()
    {
        QFETCH(QString, what);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QVERIFY(QFile::remove(path));
        QVERIFY(PutAt(path, kind));
        auto simulator = StartSimulator();
        QVERIFY(simulator->IsReady());
        const CliResult written = RunPromptly(Write(what));
        QCOMPARE(written.code, 1);
        QVERIFY(!written.err.isEmpty());
        if (what == QLatin1String("--voice"))
            QVERIFY2(QString::fromUtf8(written.err).contains(path), written.err.constData());
        QVERIFY(StillThere(path, kind));
        QVERIFY(simulator->Stop());
        QCOMPARE(simulator->Count("good frames"), 0);
    }

    // Clearing the record removes a link itself, never its target; what is neither file nor link is named.
    void clearingTheRecordRemovesTheLinkOnly()
    {
        const QString image = CopyPath(CPanelCopy::Content::Image);
        const QString bootText = CopyPath(CPanelCopy::Content::BootText);
        const QString voice = CopyPath(CPanelCopy::Content::VoiceFile);
        QVERIFY(PutAt(image, QStringLiteral("link")));
        QVERIFY(PutAt(bootText, QStringLiteral("fifo")));
        QVERIFY(CPanelCopy(CPanelCopy::Content::VoiceFile).Save(voice));
        CTransferSession session;
        WriteRequest request = WriteRequest::Of(WriteRequest::Kind::Changed);
        const CResult forgotten = session.ForgetPanelCopy(request);
        QVERIFY(!forgotten);
        QCOMPARE(forgotten.Texts(), QStringList{FileErrorText(kalvo::FileError::NotRegular, bootText)});
        QCOMPARE(kalvo::pathKind(image), kalvo::PathKind::Missing);
        QCOMPARE(FileBytes::Read(QStringLiteral("target.bin")), LinkTargetContent);
        QCOMPARE(kalvo::pathKind(voice), kalvo::PathKind::Missing);
        QVERIFY(StillThere(bootText, QStringLiteral("fifo")));
    }

    // A copy save that fails (here a file-size limit too small for the copy, not for the image) removes
    // the copy from before: the next changes and write --changed know no record and say so.
    void failedSaveLeavesNoRecord()
    {
        CConfigStore store;
        DeviceRecord& device = StoreBuilder::AddSavedDevice(store, 0, 3, {QStringLiteral("前厅")});
        ZoneRecord& zone = StoreBuilder::AddSavedZone(store, device, 2, {QStringLiteral("大门")});
        auto simulator = StartSimulator();
        QVERIFY(simulator->IsReady());
        QCOMPARE(RunPromptly(Write(QStringLiteral("--changed"))).code, 0);
        const QStringList changes{QStringLiteral("changes"), QStringLiteral("--serial"), QStringLiteral("1")};
        QCOMPARE(RunPromptly(changes).out, QByteArray("没有改动\n"));

        zone.ZoneName = QStringLiteral("后门");
        QVERIFY(CConfigDatabase(store).SaveZone(zone, true).Ok());
        const QString copy = CopyPath(CPanelCopy::Content::Image);
        const QString limited =
            QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(CConfigImage::ImageSize / 1024 + 8);
        const CliResult failed = RunPromptly(QStringList{QStringLiteral("-c"), limited, QStringLiteral(TARVEX_CLI)}
                                                 + Write(QStringLiteral("--changed")),
                                             QStringLiteral("bash"));
        QVERIFY2(failed.code == 0, failed.err.constData());
        const QString output = QString::fromUtf8(failed.out);
        QVERIFY2(
            output.contains(QStringLiteral("主机记录保存失败!") + FileErrorText(kalvo::FileError::WriteFailed, copy)),
            failed.out.constData());
        QCOMPARE(kalvo::pathKind(copy), kalvo::PathKind::Missing);

        QCOMPARE(RunPromptly(changes).out, QByteArray("没有主机记录\n"));
        const CliResult again = RunPromptly(Write(QStringLiteral("--changed")));
        QCOMPARE(again.code, 0);
        QVERIFY(QString::fromUtf8(again.out).contains(CTransferSession::NoPanelCopyText()));
        QCOMPARE(RunPromptly(changes).out, QByteArray("没有改动\n"));
        QVERIFY(simulator->Stop());
        // Everything with the boot text and the voice file, the one changed frame, then every region again:
        // the copies of the boot text and the voice file were not touched by the failed save.
        QCOMPARE(simulator->Count("good frames"),
                 (PanelContract::FullWriteWithBootTextFrames + 3) + 1 + PanelContract::FullWriteFrames);
    }
};

QTEST_GUILESS_MAIN(TestTransferFiles)
#include "test_transfer_files.moc"
