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
        QVERIFY(DefaultData::Backup());
        QCOMPARE(Read(Default), QByteArray("second, longer"));
        QCOMPARE(sink.questions, QStringList(2, QStringLiteral("确定要备份作默认数据吗？")));
        QCOMPARE(sink.warnings, QStringList(2, QStringLiteral("备份成功")));
    }

    void restoreCopiesTheDefaultBack()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Working, "current");
        Write(Default, "default data");
        QVERIFY(DefaultData::Restore());
        QCOMPARE(Read(Working), QByteArray("default data"));
        QCOMPARE(sink.questions,
                 QStringList{QStringLiteral("如果恢复默认数据则当前数据将丢失，且软件自动重启，确定要恢复默认数据吗？")});
        QCOMPARE(sink.warnings, QStringList{QStringLiteral("恢复成功")});
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup") << false;
        QTest::newRow("restore") << true;
    }

    void cancelChangesNothing()
    {
        QFETCH(bool, restore);
        CWorkFolder folder;
        CRecordingSink sink;
        sink.defaultAnswer = false;
        Write(Working, "current");
        Write(Default, "default data");
        QVERIFY(!(restore ? DefaultData::Restore() : DefaultData::Backup()));
        QCOMPARE(Read(Working), QByteArray("current"));
        QCOMPARE(Read(Default), QByteArray("default data"));
        QCOMPARE(sink.questions.size(), 1);
        QVERIFY(sink.warnings.isEmpty());
    }

    void backupWithoutWorkingDatabaseKeepsTheOldDefault()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Default, "old default");
        QVERIFY(!DefaultData::Backup());
        QCOMPARE(Read(Default), QByteArray("old default"));
        QCOMPARE(sink.warnings, QStringList{QStringLiteral("备份失败，原有的默认数据未改变")});
        QCOMPARE(DbFolder(), QStringList{QStringLiteral("Default.mdb")});
    }

    void restoreWithoutDefaultKeepsTheWorkingDatabase()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Working, "current");
        QVERIFY(!DefaultData::Restore());
        QCOMPARE(Read(Working), QByteArray("current"));
        QCOMPARE(sink.warnings, QStringList{QStringLiteral("恢复失败，没有找到默认数据")});
    }

    void restoreThatCannotReadTheDefaultKeepsTheWorkingDatabase()
    {
        CWorkFolder folder;
        CRecordingSink sink;
        Write(Working, "current");
        QVERIFY(QDir().mkpath(Default));
        QVERIFY(!DefaultData::Restore());
        QCOMPARE(Read(Working), QByteArray("current"));
        QCOMPARE(sink.warnings, QStringList{QStringLiteral("恢复失败，当前数据未改变")});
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
