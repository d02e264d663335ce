#include "regular_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using kalvo::FileError;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Everything but the named files: the replacements a writer left behind show here.
QStringList leftovers(const QDir &dir, const QStringList &expected)
{
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : expected)
        names.removeAll(name);
    return names;
}

} // namespace

class RegularFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Each kind of path that is not a plain file is refused at once, for reading and for replacing, and
    // the thing at the path stays as it was.
    void refusesWhatIsNotARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("readError");
        QTest::addColumn<int>("replaceError");
        QTest::newRow("link to a file") << "link" << int(FileError::None) << int(FileError::Link);
        QTest::newRow("link to a fifo") << "link-fifo" << int(FileError::NotRegular) << int(FileError::Link);
        QTest::newRow("dangling link") << "dangling" << int(FileError::Missing) << int(FileError::Link);
        QTest::newRow("fifo") << "fifo" << int(FileError::NotRegular) << int(FileError::NotRegular);
        QTest::newRow("folder") << "folder" << int(FileError::Folder) << int(FileError::Folder);
        QTest::newRow("device") << "device" << int(FileError::NotRegular) << int(FileError::NotRegular);
    }

    void refusesWhatIsNotARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, readError);
        QFETCH(int, replaceError);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString fifo = dir.filePath(QStringLiteral("fifo-target"));
        const QString path = dir.filePath(QStringLiteral("copy.pel"));
        writeFile(target, "kept");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("link-fifo"))
            QVERIFY(QFile::link(fifo, path));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");

        QByteArray content;
        QCOMPARE(int(kalvo::readRegularFile(path, 100, content)), readError);
        QCOMPARE(int(kalvo::replaceRegularFile(path, "new content")), replaceError);
        QCOMPARE(contentOf(target), QByteArray("kept"));
        QCOMPARE(leftovers(QDir(dir.path()), {QStringLiteral("target"), QStringLiteral("fifo-target"),
                                               QStringLiteral("copy.pel")}),
                 QStringList());
    }

    // The size limit passes a file of exactly that size and refuses one byte more, without reading it.
    void readsUpToTheSizeOfTheKind()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("image.pel"));
        writeFile(path, QByteArray(16, 'x'));
        QByteArray content;
        QCOMPARE(kalvo::readRegularFile(path, 16, content), FileError::None);
        QCOMPARE(content, QByteArray(16, 'x'));
        QCOMPARE(kalvo::readRegularFile(path, 15, content), FileError::TooLarge);
        QVERIFY(content.size() <= 16);
        QCOMPARE(kalvo::readRegularFile(dir.filePath(QStringLiteral("none")), 16, content), FileError::Missing);
    }

    // A replacement keeps the mode of the file it replaces and leaves nothing beside it.
    void replacesWholeAndKeepsTheMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeFile(path, "old");
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        QCOMPARE(kalvo::replaceRegularFile(path, "new"), FileError::None);
        QCOMPARE(contentOf(path), QByteArray("new"));
        struct stat status {};
        QCOMPARE(::stat(name.constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QCOMPARE(leftovers(QDir(dir.path()), {QStringLiteral("report.pdf")}), QStringList());
    }

    // Until commit the path holds the old file; a discarded or failed replacement leaves it as it was.
    void oldFileStaysUntilCommit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.xls"));
        writeFile(path, "old");
        {
            kalvo::ReplacingFile file(path);
            QCOMPARE(file.open(), FileError::None);
            file.file().write("half");
            QCOMPARE(contentOf(path), QByteArray("old"));
        }
        QCOMPARE(contentOf(path), QByteArray("old"));
        QCOMPARE(leftovers(QDir(dir.path()), {QStringLiteral("sheet.xls")}), QStringList());

        // A link put at the path while the new file is written is not written through either.
        kalvo::ReplacingFile file(path);
        QCOMPARE(file.open(), FileError::None);
        file.file().write("new");
        QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("moved"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("moved")), path));
        QCOMPARE(file.commit(), FileError::Link);
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("moved"))), QByteArray("old"));
    }

    // A writer that writes to the new file's path by itself gets its bytes committed.
    void writerByPathIsCommitted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        kalvo::ReplacingFile file(path);
        QCOMPARE(file.open(), FileError::None);
        writeFile(file.temporaryPath(), "by path");
        QCOMPARE(file.commit(), FileError::None);
        QCOMPARE(contentOf(path), QByteArray("by path"));
    }

    // A new file that must replace nothing lands only where nothing stands; a file that appeared at the
    // path meanwhile keeps its bytes, and the new one is gone.
    void newFileNeverReplacesOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("made.db"));
        kalvo::ReplacingFile first(path);
        QCOMPARE(first.open(), FileError::None);
        first.file().write("first");
        QCOMPARE(first.commitNew(), FileError::None);
        QCOMPARE(contentOf(path), QByteArray("first"));

        kalvo::ReplacingFile second(path);
        QCOMPARE(second.open(), FileError::None);
        writeFile(second.temporaryPath(), "second");
        QCOMPARE(second.commitNew(), FileError::WriteFailed);
        QCOMPARE(contentOf(path), QByteArray("first"));
        QVERIFY(leftovers(QDir(dir.path()), {QStringLiteral("made.db")}).isEmpty());
    }

    // A full disk (here a file size limit, with the signal it raises ignored) fails the replacement and
    // keeps the old file.
    void fullDiskKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        writeFile(path, "old");
        struct rlimit previous {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = previous;
        small.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const FileError result = kalvo::replaceRegularFile(path, QByteArray(64 * 1024, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(result, FileError::WriteFailed);
        QCOMPARE(contentOf(path), QByteArray("old"));
        QCOMPARE(leftovers(QDir(dir.path()), {QStringLiteral("big.bin")}), QStringList());
    }

    // Only a regular file is moved, and only over what may be replaced; a refused move changes nothing.
    void movesARegularFileOverTheOldOne()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("new.csv"));
        const QString path = dir.filePath(QStringLiteral("old.csv"));
        const QString link = dir.filePath(QStringLiteral("link.csv"));
        writeFile(from, "new");
        writeFile(path, "old");
        QVERIFY(QFile::link(from, link));
        QCOMPARE(kalvo::moveOver(link, path), FileError::NotRegular);
        QCOMPARE(kalvo::moveOver(dir.filePath(QStringLiteral("none")), path), FileError::NotRegular);
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("folder"))));
        QCOMPARE(kalvo::moveOver(from, dir.filePath(QStringLiteral("folder"))), FileError::Folder);
        QCOMPARE(contentOf(path), QByteArray("old"));
        QCOMPARE(contentOf(from), QByteArray("new"));
        QCOMPARE(kalvo::moveOver(from, path), FileError::None);
        QCOMPARE(contentOf(path), QByteArray("new"));
        QVERIFY(!QFile::exists(from));
    }

    // Replacements left by a killed writer are removed; one of a live writer stays.
    void removesStaleReplacements()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VeVovoro.rev"));
        const QString stale = dir.filePath(QStringLiteral(".VeVovoro.rev.new-999999999-1"));
        const QString live = dir.filePath(QStringLiteral(".VeVovoro.rev.new-%1-2").arg(::getpid()));
        writeFile(stale, "x");
        writeFile(live, "y");
        kalvo::removeStaleReplacements(path);
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(live));
    }
};

QTEST_GUILESS_MAIN(RegularFileTest)
#include "regular_file_test.moc"
