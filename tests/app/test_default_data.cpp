/*
 * Checks the backup of the working database to the default copy, and the restore in the other
 * direction. The paths are relative, so a test creates its CWorkFolder before it touches a file;
 * it then writes known contents, runs a copy and compares files, result texts and often the
 * listing of DB. The failure tests want the old data kept, and the listings show that no temporary
 * file stays behind.
 */
#include "app/default_data.h"
#include "recording_sink.h"
#include "not_a_file.h"
#include "work_folder.h"

#include <QtTest>


namespace {

const QString Working = QStringLiteral("DB/VeVovoro.rev");
const QString Default = QStringLiteral("DB/Default.mdb");

// A failed check in here marks the test as failed but returns only from this helper; the calling
// test runs on.
void Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// A file that is missing or cannot be opened reads as "<missing>", so a comparison tells it from
// an empty file.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden and system entries are included, so that a leftover temporary file, a FIFO or a broken
// link would show up. The order by name lets the tests compare whole lists.
QStringList DbFolder()
{
    return QDir(QStringLiteral("DB"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestDefaultData : public QObject
{
    Q_OBJECT

private slots:
    void backupReplacesTheDefaultCopy()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Working, "first");
        QVERIFY(DefaultData::Backup());
        QCOMPARE(Read(Default), QByteArray("first"));
        // The second backup finds a Default.mdb in place and has to replace it; the first had
        // none.
        Write(Working, "second, longer");
        const CResult backup = DefaultData::Backup();
        QVERIFY(backup);
        QCOMPARE(Read(Default), QByteArray("second, longer"));
        // Success is reported in the result alone: the sink must receive neither a question nor a
        // warning.
        QCOMPARE(backup.Messages(), (QList<UserMessage>{{UserMessage::Kind::Information, QStringLiteral("备份成功")}}));
        QVERIFY(sink.questions.isEmpty());
        QVERIFY(sink.warnings.isEmpty());
    }

    void restoreCopiesTheDefaultBack()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        // The two contents differ, so the comparison below also proves the direction of the copy.
        Write(Working, "current");
        Write(Default, "default data");
        const CResult restore = DefaultData::Restore();
        QVERIFY(restore);
        QCOMPARE(Read(Working), QByteArray("default data"));
        QCOMPARE(restore.Messages(), (QList<UserMessage>{{UserMessage::Kind::Information, QStringLiteral("恢复成功")}}));
        QVERIFY(sink.questions.isEmpty());
        QVERIFY(sink.warnings.isEmpty());
    }

    void backupWithoutWorkingDatabaseKeepsTheOldDefault()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Default, "old default");
        // The working database was never written, so the source is missing. The result holds the
        // summary first and the reason second.
        const CResult failed = DefaultData::Backup();
        QVERIFY(!failed);
        QCOMPARE(Read(Default), QByteArray("old default"));
        QCOMPARE(failed.Texts(), QStringList({QStringLiteral("备份失败，原有的默认数据未改变"),
                                              QStringLiteral("找不到文件：./DB/VeVovoro.rev")}));
        QVERIFY(sink.warnings.isEmpty());
        // Neither a working database nor a temporary file may appear.
        QCOMPARE(DbFolder(), QStringList{QStringLiteral("Default.mdb")});
    }

    void restoreWithoutDefaultKeepsTheWorkingDatabase()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Working, "current");
        const CResult failed = DefaultData::Restore();
        QVERIFY(!failed);
        QCOMPARE(Read(Working), QByteArray("current"));
        // A missing default gives a single text, without the second line that a backup with a
        // missing source adds.
        QCOMPARE(failed.Texts(), QStringList{QStringLiteral("恢复失败，没有找到默认数据")});
        QVERIFY(sink.warnings.isEmpty());
    }

    void restoreThatCannotReadTheDefaultKeepsTheWorkingDatabase()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Working, "current");
        // Makes a folder with the name of the default file: the source exists but cannot be read
        // as a file. This must give the reason, not the text for missing default data.
        QVERIFY(QDir().mkpath(Default));
        const CResult failed = DefaultData::Restore();
        QVERIFY(!failed);
        QCOMPARE(Read(Working), QByteArray("current"));
        QCOMPARE(failed.Texts(), QStringList({QStringLiteral("恢复失败，当前数据未改变"),
                                              QStringLiteral("./DB/Default.mdb 是文件夹，不是文件")}));
        QVERIFY(sink.warnings.isEmpty());
        QCOMPARE(DbFolder(), (QStringList{QStringLiteral("Default.mdb"), QStringLiteral("VeVovoro.rev")}));
    }

    void failedCopyLeavesTheTargetAndNoTemporaryFile()
    {
        CWorkFolder folder;
        Write(QStringLiteral("DB/target"), "kept");
        QVERIFY(QDir().mkpath(QStringLiteral("DB/folder")));
        // Four failures in turn: the source is missing, the source is a folder, the target is a
        // folder, and the target's folder does not exist. DB/target is the target in the first two
        // and the source in the last two, and must keep its content in both roles.
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/missing"), QStringLiteral("DB/target")));
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/folder"), QStringLiteral("DB/target")));
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/target"), QStringLiteral("DB/folder")));
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/target"), QStringLiteral("nowhere/target")));
        QCOMPARE(Read(QStringLiteral("DB/target")), QByteArray("kept"));
        QCOMPARE(DbFolder(), (QStringList{QStringLiteral("folder"), QStringLiteral("target")}));
    }

    // The column "at" names the path that is replaced by a link, FIFO or folder. Whether that is
    // the source or the target depends on the direction: a backup reads Working and writes
    // Default, a restore does the reverse.
    void neitherCopyWritesThroughALinkNorWaitsOnAFifo_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const QString linkedDefault = QStringLiteral("./DB/Default.mdb 是符号链接，不会通过它写入");
        const QString linkedWorking = QStringLiteral("./DB/VeVovoro.rev 是符号链接，不会通过它写入");
        QTest::newRow("backup over a link") << false << Default << QStringLiteral("link") << linkedDefault;
        QTest::newRow("backup over a FIFO")
            << false << Default << QStringLiteral("fifo") << QStringLiteral("./DB/Default.mdb 不是普通文件");
        QTest::newRow("backup from a FIFO")
            << false << Working << QStringLiteral("fifo") << QStringLiteral("./DB/VeVovoro.rev 不是普通文件");
        QTest::newRow("restore over a link") << true << Working << QStringLiteral("link") << linkedWorking;
        QTest::newRow("restore over a folder")
            << true << Working << QStringLiteral("folder") << QStringLiteral("./DB/VeVovoro.rev 是文件夹，不是文件");
        QTest::newRow("restore from a FIFO")
            << true << Default << QStringLiteral("fifo") << QStringLiteral("./DB/Default.mdb 不是普通文件");
    }

    // The file a link points to is not the installation's to replace, and a FIFO would wait for ever: each
    // copy fails at once, says why, and leaves everything as it was.
    void neitherCopyWritesThroughALinkNorWaitsOnAFifo()
    {
        QFETCH(bool, restore);
        QFETCH(QString, at);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        CWorkFolder folder;
        Write(Working, "current");
        Write(Default, "default data");
        // Stands beside DB and not in it, so the listing at the end does not contain it.
        Write(QStringLiteral("outside"), "not the installation's");
        // Comes after the writes above, because it takes the place of one of the files they made.
        QVERIFY(PutInsteadOfAFile(at, kind, folder.File(QStringLiteral("outside"))));

        const CResult failed = restore ? DefaultData::Restore() : DefaultData::Backup();
        QVERIFY(!failed);
        const QString summary = restore ? QStringLiteral("恢复失败，当前数据未改变")
                                        : QStringLiteral("备份失败，原有的默认数据未改变");
        QCOMPARE(failed.Texts(), QStringList({summary, reason}));
        QCOMPARE(Read(QStringLiteral("outside")), QByteArray("not the installation's"));
        // The content of "outside" would also survive if the copy had replaced the link by a plain
        // file, so the link itself is checked too.
        if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(at).isSymLink());
        // Only a path that still holds its plain file is read back: opening a FIFO for reading
        // would block, and a link would give the content of "outside".
        if (at != Working)
            QCOMPARE(Read(Working), QByteArray("current"));
        if (at != Default)
            QCOMPARE(Read(Default), QByteArray("default data"));
        QCOMPARE(DbFolder(), (QStringList{QStringLiteral("Default.mdb"), QStringLiteral("VeVovoro.rev")}));
    }

    void copyHandlesFilesLargerThanOneChunk()
    {
        CWorkFolder folder;
        QByteArray content;
        // 7 and 256 have no common factor, so each run of 256 bytes holds every byte value once,
        // zero bytes and line ends included. A copy that treated the data as text would show.
        for (int i = 0; i < 300000; ++i)
            content.append(char(i * 7));
        Write(QStringLiteral("DB/big"), content);
        QVERIFY(DefaultData::CopyReplacing(QStringLiteral("DB/big"), QStringLiteral("DB/copy")));
        QCOMPARE(Read(QStringLiteral("DB/copy")), content);
    }
};

QTEST_GUILESS_MAIN(TestDefaultData)
#include "test_default_data.moc"
