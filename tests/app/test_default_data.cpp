#include "app/default_data.h"
#include "recording_sink.h"
#include "work_folder.h"

#include <QtTest>

namespace {

const QString Working = QStringLiteral("DB/VeVovoro.rev");
const QString Default = QStringLiteral("DB/Default.mdb");

void Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList DbFolder()
{
    return QDir(QStringLiteral("DB")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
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
        Write(Working, "second, longer");
        const CResult backup = DefaultData::Backup();
        QVERIFY(backup);
        QCOMPARE(Read(Default), QByteArray("second, longer"));
        QCOMPARE(backup.Messages(), (QList<UserMessage>{{UserMessage::Kind::Information, QStringLiteral("备份成功")}}));
        QVERIFY(sink.questions.isEmpty());
        QVERIFY(sink.warnings.isEmpty());
    }

    void restoreCopiesTheDefaultBack()
    {
        CWorkFolder folder;
        CRecordingSink sink;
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
        const CResult failed = DefaultData::Backup();
        QVERIFY(!failed);
        QCOMPARE(Read(Default), QByteArray("old default"));
        QCOMPARE(failed.Texts(), QStringList{QStringLiteral("备份失败，原有的默认数据未改变")});
        QVERIFY(sink.warnings.isEmpty());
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
        QCOMPARE(failed.Texts(), QStringList{QStringLiteral("恢复失败，没有找到默认数据")});
        QVERIFY(sink.warnings.isEmpty());
    }

    void restoreThatCannotReadTheDefaultKeepsTheWorkingDatabase()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Working, "current");
        QVERIFY(QDir().mkpath(Default));
        const CResult failed = DefaultData::Restore();
        QVERIFY(!failed);
        QCOMPARE(Read(Working), QByteArray("current"));
        QCOMPARE(failed.Texts(), QStringList{QStringLiteral("恢复失败，当前数据未改变")});
        QVERIFY(sink.warnings.isEmpty());
        QCOMPARE(DbFolder(), (QStringList{QStringLiteral("Default.mdb"), QStringLiteral("VeVovoro.rev")}));
    }

    void failedCopyLeavesTheTargetAndNoTemporaryFile()
    {
        CWorkFolder folder;
        Write(QStringLiteral("DB/target"), "kept");
        QVERIFY(QDir().mkpath(QStringLiteral("DB/folder")));
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/missing"), QStringLiteral("DB/target")));
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/folder"), QStringLiteral("DB/target")));
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/target"), QStringLiteral("DB/folder")));
        QVERIFY(!DefaultData::CopyReplacing(QStringLiteral("DB/target"), QStringLiteral("nowhere/target")));
        QCOMPARE(Read(QStringLiteral("DB/target")), QByteArray("kept"));
        QCOMPARE(DbFolder(), (QStringList{QStringLiteral("folder"), QStringLiteral("target")}));
    }

    void copyHandlesFilesLargerThanOneChunk()
    {
        CWorkFolder folder;
        QByteArray content;
        for (int i = 0; i < 300000; ++i)
            content.append(char(i * 7));
        Write(QStringLiteral("DB/big"), content);
        QVERIFY(DefaultData::CopyReplacing(QStringLiteral("DB/big"), QStringLiteral("DB/copy")));
        QCOMPARE(Read(QStringLiteral("DB/copy")), content);
    }
};

QTEST_GUILESS_MAIN(TestDefaultData)
#include "test_default_data.moc"
