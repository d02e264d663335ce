// Every program of the package answers --version with its name and the release's version, without a
// display: the package check of CI starts the unpacked programs that way.
#include <QProcess>
#include <QTest>

class TestProgramVersions : public QObject
{
    Q_OBJECT

private slots:
    void printsTheReleaseVersion_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        // The paths are macros set by the build; the second column is the name each program must
        // print.
        QTest::newRow("tarvex") << QStringLiteral(TARVEX_GUI) << QStringLiteral("tarvex");
        QTest::newRow("tarvex-cli") << QStringLiteral(TARVEX_CLI) << QStringLiteral("tarvex-cli");
        QTest::newRow("tarvex-panel-sim") << QStringLiteral(TARVEX_PANEL_SIM) << QStringLiteral("tarvex-panel-sim");
        QTest::newRow("kalvo-sheet") << QStringLiteral(KALVO_SHEET) << QStringLiteral("kalvo-sheet");
    }

    void printsTheReleaseVersion()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With both display variables gone and xcb demanded, a program that creates its
        // QGuiApplication before it answers --version aborts, because that platform plugin finds
        // no display. The answer therefore has to come earlier.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("--version")});
        // This is also false when the program could not be started at all.
        QVERIFY(process.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The output must be this one line and nothing more, so stray text on standard output
        // fails as well.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
                 name + QLatin1Char(' ') + QStringLiteral(TARVEX_PROJECT_VERSION) + QLatin1Char('\n'));
    }
};

QTEST_GUILESS_MAIN(TestProgramVersions)
#include "test_program_versions.moc"
