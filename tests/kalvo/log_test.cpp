/*
 * Exercises InitLogModule, PushLogMsg and CloseLogModule through what they leave on disk: log
 * files below the current folder and the CurFile entry in log.ini. The usual test writes settings,
 * starts the module, pushes messages, closes it and reads the files back. The module keeps state
 * between calls, so init() and cleanup() give each test its own folder and a closed module.
 * messagesIn() reduces a log file to its messages, and lockedElsewhere() probes whether a file is
 * held.
 */
#include "kalvo.h"

#include "test_files.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

// Drives the log module over real files in a fresh folder per test.
class LogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callsWithoutInitDoNothing();
    void switchedOffCreatesNothing_data();
    void switchedOffCreatesNothing();
    void defaultsWriteLatestLineToAbcOne();
    void levelZeroWritesLevelZeroAndBelow();
    void levelOneShowsStartLines();
    void existingFileIsContinued();
    void settingTextsAreCut();
    void backslashDirectoryNamesWork();
    void ringRotation_data();
    void ringRotation();
    void closeWritesOnlyCurFileBack_data();
    void closeWritesOnlyCurFileBack();
    void currentFileIsHeldExclusively();
    void failedRotationSwitchesOff();
    void unopenableFileReportsFailure();

private:
    static QStringList messagesIn(const QString &path);
    static bool lockedElsewhere(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

// The tests name log.ini and the log folders by relative paths, so the temporary folder has to
// become the current one.
void LogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void LogTest::cleanup()
{
    // A failed QCOMPARE leaves a test before its own close, and a module still open would carry
    // its file into the next test. This comes before the folder change because the settings path
    // is relative.
    CloseLogModule();
    // Leave the folder before m_dir deletes it.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

// Reads the messages of a log file, checking that each starts with a time stamp and that every line ends
// in CR LF; a line without a stamp continues the message before it.
QStringList LogTest::messagesIn(const QString &path)
{
    // Group 1 is what follows the milliseconds, with no separator between them: 007abc gives abc.
    static const QRegularExpression line(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}(.*)$"));
    const QByteArray bytes = readTestFile(path);
    // A file emptied by a rotation gives no messages, not an error.
    if (bytes.isEmpty())
        return {};
    // Format errors come back as a marker text that fails the caller's comparison and shows in its
    // output. QCOMPARE returns without a value, so it does not fit in a function with a result.
    if (!bytes.endsWith("\r\n"))
        return {QStringLiteral("<no CR LF at the end>")};
    QStringList messages;
    // Cutting off the final CR LF keeps split() from yielding an extra empty text.
    for (const QString &text : QString::fromUtf8(bytes.chopped(2)).split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch match = line.match(text);
        // A text without a stamp is joined to the previous message by a line feed, which undoes
        // the CR LF of the stored form. It is an error if no message precedes it or if it contains
        // a bare line feed.
        if (match.hasMatch())
            messages.append(match.captured(1));
        else if (!messages.isEmpty() && !text.contains(QLatin1Char('\n')))
            messages.last() += QLatin1Char('\n') + text;
        else
            return {QStringLiteral("<bad line> ") + text};
    }
    return messages;
}

// Tries to lock the file through a second open. flock() ties a lock to the open file description,
// not to the process, so a lock held by the module in this same process still blocks the attempt.
// The result is also false when the file cannot be opened.
bool LogTest::lockedElsewhere(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (descriptor < 0)
        return false;
    // LOCK_NB fails at once where a plain request would wait for a lock that this very process
    // holds. A lock obtained here ends with the close below.
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return locked;
}

void LogTest::callsWithoutInitDoNothing()
{
    PushLogMsg(QStringLiteral("abc"), 0);
    CloseLogModule();
    // AllEntries includes folders, so even an empty log folder would fail the test.
    QCOMPARE(QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void LogTest::switchedOffCreatesNothing_data()
{
    QTest::addColumn<QByteArray>("settings");
    // A default-constructed QByteArray is null, which tells the test to write no settings file at
    // all.
    QTest::newRow("no settings file") << QByteArray();
    QTest::newRow("UseKyLog missing") << QByteArray("[KyLogConf]\nLevel=1\n");
    QTest::newRow("UseKyLog 0") << QByteArray("[KyLogConf]\nUseKyLog=0\nLevel=1\n");
    QTest::newRow("other section") << QByteArray("[Other]\nUseKyLog=1\n");
}

void LogTest::switchedOffCreatesNothing()
{
    QFETCH(QByteArray, settings);
    if (!settings.isNull())
        writeTestFile(QStringLiteral("log.ini"), settings);
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 0);
    PushLogMsg(QStringLiteral("abc"), 0);
    CloseLogModule();
    QVERIFY(!QFileInfo::exists(QStringLiteral("abc")));
    // Closing must not add CurFile when the log was never on.
    QCOMPARE(readTestFile(QStringLiteral("log.ini")), settings);
}

// The defaults make a ring of the single file abc/abc1.log that holds only the latest line.
void LogTest::defaultsWriteLatestLineToAbcOne()
{
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\n");
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    PushLogMsg(QStringLiteral("level zero"), 0);
    PushLogMsg(QStringLiteral("level one"), 1);
    CloseLogModule();
    PushLogMsg(QStringLiteral("after close"), 0);
    QCOMPARE(messagesIn(QStringLiteral("abc/abc1.log")), QStringList({QStringLiteral("level zero")}));
    // The stamp is 23 characters long: 10 for the date, 8 for the time, 3 for the milliseconds and
    // 2 spaces.
    const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(readTestFile(QStringLiteral("abc/abc1.log")).left(23)),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss zzz"));
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime());
    QCOMPARE(readTestFile(QStringLiteral("log.ini")), QByteArray("[KyLogConf]\nUseKyLog=1\nCurFile=1\n"));
}

void LogTest::levelZeroWritesLevelZeroAndBelow()
{
    // The large FileSize keeps all lines; with the default only the latest would remain to be
    // checked.
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\nFileSize=100000\n");
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    PushLogMsg(QStringLiteral("level zero"), 0);
    PushLogMsg(QStringLiteral("level one"), 1);
    // A message is written if its level does not exceed Level, which is 0 by default, so -3 passes
    // and 1 does not.
    PushLogMsg(QStringLiteral("below zero"), -3);
    CloseLogModule();
    QCOMPARE(messagesIn(QStringLiteral("abc/abc1.log")),
             QStringList({QStringLiteral("level zero"), QStringLiteral("below zero")}));
}

void LogTest::levelOneShowsStartLines()
{
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\nLevel=1\nFileSize=100000\nFileName=run\nDirName=logs\n");
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    PushLogMsg(QStringLiteral("two\nlines"), 1);
    PushLogMsg(QStringLiteral("too detailed"), 2);
    CloseLogModule();
    const QString blank = QStringLiteral(" ");
    // At Level=1 the start itself is logged, as four lines holding one space and then a heading.
    QCOMPARE(messagesIn(QStringLiteral("logs/run1.log")),
             QStringList({blank, blank, blank, blank, QStringLiteral("   --------InitLogModule-------"),
                          QStringLiteral("two\nlines")}));
}

void LogTest::existingFileIsContinued()
{
    // CurFile=2 makes the module start in abc2.log. Each close writes the 2 back, so the second
    // start opens the same file and must append to it.
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\nFileSize=100000\nFileNum=2\nCurFile=2\n");
    QVERIFY(QDir().mkdir(QStringLiteral("abc")));
    for (const QString &message : {QStringLiteral("first run"), QStringLiteral("second run")}) {
        QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
        PushLogMsg(message, 0);
        CloseLogModule();
    }
    QCOMPARE(messagesIn(QStringLiteral("abc/abc2.log")),
             QStringList({QStringLiteral("first run"), QStringLiteral("second run")}));
}

void LogTest::settingTextsAreCut()
{
    const QByteArray name(40, 'n');
    const QByteArray directory(40, 'd');
    writeTestFile(QStringLiteral("log.ini"),
                  "[KyLogConf]\nUseKyLog=1\nFileName=" + name + "\nDirName=" + directory + '\n');
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    PushLogMsg(QStringLiteral("cut"), 0);
    CloseLogModule();
    // Both names are cut to 31 characters before the number and the extension are added.
    const QString path = QString::fromLatin1(directory.left(31) + '/' + name.left(31) + "1.log");
    QCOMPARE(messagesIn(path), QStringList({QStringLiteral("cut")}));
}

// A backslash is an ordinary file name character on Unix, so unless it is converted, the whole
// text would name a single entry instead of a path. This covers both DirName and the settings
// path.
void LogTest::backslashDirectoryNamesWork()
{
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\nDirName=.\\logs\n");
    QCOMPARE(InitLogModule(QStringLiteral(".\\log.ini")), 1);
    PushLogMsg(QStringLiteral("here"), 0);
    CloseLogModule();
    QCOMPARE(messagesIn(QStringLiteral("logs/abc1.log")), QStringList({QStringLiteral("here")}));
}

void LogTest::ringRotation_data()
{
    QTest::addColumn<QByteArray>("ring");
    // Entry i holds the expected messages of file i + 1, empty for an emptied file; lastFile is
    // CurFile after the close.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("lastFile");
    // Every message fills a file of 100 bytes on its own; files start out holding "old".
    QTest::newRow("FileSize 0, FileNum 1: only the latest line")
        << QByteArray("FileSize=0\nFileNum=1") << QStringList({QStringLiteral("m3")}) << 1;
    QTest::newRow("FileSize 0, FileNum 0: only the latest line")
        << QByteArray("FileSize=0\nFileNum=0") << QStringList({QStringLiteral("m3")}) << 1;
    QTest::newRow("FileNum 1 keeps lines until full")
        << QByteArray("FileSize=100000\nFileNum=1")
        << QStringList({QStringLiteral("old m1 m2 m3")}) << 1;
    // After m2 the file has 28 + 117 + 117 = 262 bytes and is full. A single file is emptied only
    // when the next line arrives, which is why the latest line can still be read after a close.
    QTest::newRow("FileNum 1 is emptied before the line after it filled up")
        << QByteArray("FileSize=250\nFileNum=1")
        << QStringList({QStringLiteral("m3")}) << 1;
    // With several files the switch follows the write at once. File 3 reaches 145 bytes with m1,
    // so file 1 is emptied and takes m2, file 2 takes m3, and file 3 is emptied as the new current
    // file.
    QTest::newRow("FileNum 3 from CurFile 3 goes to 1, 2, 3")
        << QByteArray("FileSize=100\nFileNum=3\nCurFile=3")
        << QStringList({QStringLiteral("m2"), QStringLiteral("m3"), QString()}) << 3;
    // Writing starts in file 1 and moves on after each line, so the third switch returns to file 1
    // and empties it.
    QTest::newRow("FileSize 0, FileNum 3")
        << QByteArray("FileSize=0\nFileNum=3")
        << QStringList({QString(), QStringLiteral("m2"), QStringLiteral("m3")}) << 1;
    // File 5 is full after m1, and the next number is 1, not 6. File 4 is outside the ring and
    // keeps its old line.
    QTest::newRow("CurFile beyond FileNum is used until the first rotation")
        << QByteArray("FileSize=100\nFileNum=3\nCurFile=5")
        << QStringList({QStringLiteral("m2"), QStringLiteral("m3"), QString(), QStringLiteral("old"),
                        QStringLiteral("old m1")}) << 3;
    // "old" and m1 together are 28 + 117 = 145 bytes.
    QTest::newRow("a file exactly FileSize long is rotated")
        << QByteArray("FileSize=145\nFileNum=2")
        << QStringList({QString(), QStringLiteral("m2 m3")}) << 1;
    // After m1 the 145 bytes are still below 146, so m2 joins them, and m3 is the first line in
    // file 2.
    QTest::newRow("a file one byte short of FileSize is kept")
        << QByteArray("FileSize=146\nFileNum=2")
        << QStringList({QStringLiteral("old m1 m2"), QStringLiteral("m3")}) << 2;
    // Any length exceeds -1, so a plain comparison would rotate after each line; a negative size
    // has to mean no limit.
    QTest::newRow("negative FileSize never rotates")
        << QByteArray("FileSize=-1\nFileNum=3")
        << QStringList({QStringLiteral("old m1 m2 m3")}) << 1;
}

void LogTest::ringRotation()
{
    QFETCH(QByteArray, ring);
    QFETCH(QStringList, files);
    QFETCH(int, lastFile);
    QVERIFY(QDir().mkdir(QStringLiteral("abc")));
    // An untouched file still reads "old", which tells it apart from an emptied one.
    for (int number = 1; number <= files.size(); ++number)
        writeTestFile(QStringLiteral("abc/abc%1.log").arg(number), "2024-01-02 09:05:03 007old\r\n");
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\n" + ring + '\n');
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    // Each line takes 23 + 2 + 90 + 2 = 117 bytes: stamp, text, padding and line end.
    const QString padding(90, QLatin1Char('.'));
    for (int i = 1; i <= 3; ++i)
        PushLogMsg(QStringLiteral("m%1").arg(i) + padding, 0);
    CloseLogModule();
    for (int number = 1; number <= files.size(); ++number) {
        QStringList messages = messagesIn(QStringLiteral("abc/abc%1.log").arg(number));
        for (QString &message : messages)
            message.remove(padding);
        const QString old = QStringLiteral("2024-01-02 09:05:03 007old");
        QCOMPARE(messages.join(QLatin1Char(' ')).replace(old, QStringLiteral("old")), files.at(number - 1));
    }
    // A ring running past its last number would have created this file.
    QVERIFY(!QFileInfo::exists(QStringLiteral("abc/abc%1.log").arg(files.size() + 1)));
    QVERIFY(readTestFile(QStringLiteral("log.ini")).contains(QByteArray("CurFile=" + QByteArray::number(lastFile))));
}

void LogTest::closeWritesOnlyCurFileBack_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Section and key match in any letter case, and the matching line is rewritten whole.
    // CurFile=7 in the other section, the comments and the missing last line end stay.
    QTest::newRow("value replaced")
        << QByteArray("; log settings\r\n[Other]\r\nCurFile=7\r\n\r\n[kylogconf]\r\nUseKyLog=1 ; on\r\n"
                      "curfile = 2\r\nFileName=x\r\n\r\n[Tail]\r\nA=b")
        << QByteArray("; log settings\r\n[Other]\r\nCurFile=7\r\n\r\n[kylogconf]\r\nUseKyLog=1 ; on\r\n"
                      "CurFile=2\r\nFileName=x\r\n\r\n[Tail]\r\nA=b");
    // The new line goes before the blank line that separates the sections.
    QTest::newRow("key added at the end of its section")
        << QByteArray("[KyLogConf]\nUseKyLog=1\n\n[Tail]\nA=b\n")
        << QByteArray("[KyLogConf]\nUseKyLog=1\nCurFile=1\n\n[Tail]\nA=b\n");
    // The last line is given its CR LF first, or the new key would run into it.
    QTest::newRow("key added to a last line without line end")
        << QByteArray("[KyLogConf]\r\nUseKyLog=1")
        << QByteArray("[KyLogConf]\r\nUseKyLog=1\r\nCurFile=1\r\n");
    // If the mark were read as part of the heading, the section would not be found and the start
    // would return 0.
    QTest::newRow("UTF-8 byte order mark kept")
        << QByteArray("\xEF\xBB\xBF[KyLogConf]\r\nUseKyLog=1\r\nCurFile=4\r\n")
        << QByteArray("\xEF\xBB\xBF[KyLogConf]\r\nUseKyLog=1\r\nCurFile=4\r\n");
    QTest::newRow("carriage return that ends the file kept")
        << QByteArray("[KyLogConf]\r\nUseKyLog=1\r\nCurFile=4\r\n[Tail]\r\nA=b\r")
        << QByteArray("[KyLogConf]\r\nUseKyLog=1\r\nCurFile=4\r\n[Tail]\r\nA=b\r");
}

void LogTest::closeWritesOnlyCurFileBack()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    writeTestFile(QStringLiteral("log.ini"), before);
    // No message is pushed, so no rotation changes the number: the value read is written back, or
    // 1 if there was none.
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    CloseLogModule();
    QCOMPARE(readTestFile(QStringLiteral("log.ini")), after);
}

void LogTest::currentFileIsHeldExclusively()
{
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\n");
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    QVERIFY(lockedElsewhere(QStringLiteral("abc/abc1.log")));
    // Starting again without a close must cope with the lock from the first start, which conflicts
    // with a new open even within one process.
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    QVERIFY(lockedElsewhere(QStringLiteral("abc/abc1.log")));
    CloseLogModule();
    QVERIFY(!lockedElsewhere(QStringLiteral("abc/abc1.log")));
}

void LogTest::failedRotationSwitchesOff()
{
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\nFileSize=1\nFileNum=3\n");
    // A folder with the name of the second log file makes the rotation fail, as it cannot be
    // opened for writing.
    QVERIFY(QDir().mkpath(QStringLiteral("abc/abc2.log")));
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 1);
    PushLogMsg(QStringLiteral("last"), 0);
    // One line reaches FileSize=1 and triggers the rotation. CurFile=2 is already stored before
    // any close, although file 2 could not be opened.
    QCOMPARE(readTestFile(QStringLiteral("log.ini")), QByteArray("[KyLogConf]\nUseKyLog=1\nFileSize=1\nFileNum=3\nCurFile=2\n"));
    PushLogMsg(QStringLiteral("lost"), 0);
    QCOMPARE(messagesIn(QStringLiteral("abc/abc1.log")), QStringList({QStringLiteral("last")}));
    // The failed rotation also gives up the file that was in use before it.
    QVERIFY(!lockedElsewhere(QStringLiteral("abc/abc1.log")));
}

void LogTest::unopenableFileReportsFailure()
{
    writeTestFile(QStringLiteral("log.ini"), "[KyLogConf]\nUseKyLog=1\nDirName=taken\n");
    // A plain file takes the folder's name, so no log file can be created below it.
    writeTestFile(QStringLiteral("taken"), "a file, not a folder");
    QCOMPARE(InitLogModule(QStringLiteral("log.ini")), 0);
    PushLogMsg(QStringLiteral("lost"), 0);
    CloseLogModule();
    // After a failed start, closing adds no CurFile to the settings.
    QCOMPARE(readTestFile(QStringLiteral("log.ini")), QByteArray("[KyLogConf]\nUseKyLog=1\nDirName=taken\n"));
    QCOMPARE(readTestFile(QStringLiteral("taken")), QByteArray("a file, not a folder"));
}

QTEST_GUILESS_MAIN(LogTest)
#include "log_test.moc"
