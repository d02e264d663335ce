#include "store/config_database.h"

#include "work_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

namespace {

constexpr int Runs = 25;
constexpr quint32 Seed = 20261218;

int RunToEnd(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TARVEX_CLI), arguments);
    process.waitForFinished(60000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// How long one undisturbed run takes here, so that the kills fall all over it whatever the machine.
qint64 RunTimeUs(const QStringList& arguments, const std::function<void()>& before)
{
    before();
    QElapsedTimer timer;
    timer.start();
    RunToEnd(arguments);
    return timer.nsecsElapsed() / 1000;
}

// In a sanitizer build the leak check at exit stops the program's threads; a kill that lands then leaves
// the checker's complaint about a vanished thread, which says nothing of the program. Runs killed on
// purpose are therefore not checked for leaks; the runs to the end still are.
QProcessEnvironment WithoutLeakCheck()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options + (options.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
    return environment;
}

// Starts the command and kills it with SIGKILL after delayUs, or lets it end when it is quicker.
void KillAfter(const QStringList& arguments, qint64 delayUs)
{
    QProcess process;
    process.setProcessEnvironment(WithoutLeakCheck());
    process.start(QStringLiteral(TARVEX_CLI), arguments);
    QVERIFY(process.waitForStarted());
    QThread::usleep(quint64(delayUs));
    process.kill();
    process.waitForFinished(10000);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

QString IntegrityOf(const QString& path)
{
    CDbConnection connection;
    QSqlDatabase db = connection.Database();
    db.setDatabaseName(path);
    if (!db.open())
        return QStringLiteral("cannot open");
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() ? query.value(0).toString()
                                                                                  : QStringLiteral("no answer");
}

int DeviceRows(const QString& path)
{
    CDbConnection connection;
    QSqlDatabase db = connection.Database();
    db.setDatabaseName(path);
    QSqlQuery query(db);
    return db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM tb_Ter")) && query.next() ? query.value(0).toInt()
                                                                                                 : -1;
}

void SetDeviceName(const QString& name)
{
    CDbConnection c;
    QVERIFY(CConfigDatabase::Connect(c));
    QVERIFY(CConfigDatabase::Execute(c, QStringLiteral("UPDATE tb_Ter SET TerName=? WHERE TerID=1"), {name}));
}

} // namespace

// The real programs killed at random moments (seeded, so a failure can be repeated) never leave a file
// half written: a database is complete or absent, an image is its old or its new content.
class TestCrashConsistency : public QObject
{
    Q_OBJECT

private slots:
    void initDbKilledLeavesACompleteDatabaseOrNone()
    {
        const QStringList initDemo{QStringLiteral("init-db"), QStringLiteral("--demo")};
        const QString path = CConfigDatabase::DatabasePath();
        const qint64 runTime = [&] {
            CWorkFolder folder;
            return RunTimeUs(initDemo, [] {});
        }();
        QRandomGenerator random(Seed);
        int absent = 0;
        for (int run = 0; run < Runs; ++run) {
            CWorkFolder folder;
            KillAfter(initDemo, random.bounded(runTime + runTime / 5));
            if (!QFile::exists(path)) {
                ++absent;
            } else {
                QCOMPARE(IntegrityOf(path), QStringLiteral("ok"));
                QVERIFY(CConfigDatabase::MissingParts(path).isEmpty());
                QCOMPARE(DeviceRows(path), 5);
            }
            // The next run is neither blocked nor fooled by what the killed one left behind.
            QCOMPARE(RunToEnd(initDemo), 0);
            QCOMPARE(DeviceRows(path), 5);
            QVERIFY(CConfigDatabase::MissingParts(CConfigDatabase::DefaultDataPath()).isEmpty());
        }
        qInfo("%d of %d killed runs left no database", absent, Runs);
    }

    void assembleKilledLeavesTheOldOrTheNewImage()
    {
        CWorkFolder folder;
        QCOMPARE(RunToEnd({QStringLiteral("init-db"), QStringLiteral("--demo")}), 0);
        QCOMPARE(RunToEnd({QStringLiteral("assemble")}), 0);
        const QString image = QStringLiteral("PanelCfgV30.pel");
        const QByteArray oldImage = FileBytes(image);
        SetDeviceName(QStringLiteral("新的名称"));
        QCOMPARE(RunToEnd({QStringLiteral("assemble")}), 0);
        const QByteArray newImage = FileBytes(image);
        QVERIFY(oldImage != newImage);

        const QByteArray oldCopy = oldImage;
        const qint64 runTime = RunTimeUs({QStringLiteral("assemble")}, [&] { QFile::remove(image); });
        QRandomGenerator random(Seed);
        int kept = 0;
        for (int run = 0; run < Runs; ++run) {
            QFile::remove(image);
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(oldCopy);
            file.close();
            KillAfter({QStringLiteral("assemble")}, random.bounded(runTime + runTime / 5));
            const QByteArray after = FileBytes(image);
            QVERIFY2(after == oldImage || after == newImage, qPrintable(QStringLiteral("run %1").arg(run)));
            kept += after == oldImage;
        }
        qInfo("%d of %d killed runs kept the old image", kept, Runs);
    }
};

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "test_crash_consistency.moc"
