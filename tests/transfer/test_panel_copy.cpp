#include "work_folder.h"

#include "transfer/panel_copy.h"

#include <QFile>
#include <QTest>

#include <memory>

class TestPanelCopy : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CWorkFolder> m_folder;

private slots:
    void init() { m_folder = std::make_unique<CWorkFolder>(); }
    void cleanup() { m_folder.reset(); }

    void pathFor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        QTest::newRow("serial device") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("panels/_dev_ttyUSB0.pel");
        QTest::newRow("windows port") << QStringLiteral("COM3") << QStringLiteral("panels/COM3.pel");
        QTest::newRow("udp target") << QStringLiteral("10.0.0.20:4017") << QStringLiteral("panels/10.0.0.20_4017.pel");
        QTest::newRow("no way out of the folder") << QStringLiteral("../..\\x") << QStringLiteral("panels/.._.._x.pel");
        QTest::newRow("non-ascii") << QStringLiteral("端口") << QStringLiteral("panels/__.pel");
    }
    void pathFor()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QCOMPARE(CPanelCopy::PathFor(target), path);
    }

    // A byte the panel was never sent is unknown, even where the copy's filling would match it.
    void holdsOnlyWhatWasRecorded()
    {
        CPanelCopy copy;
        QVERIFY(!copy.KnowsAny());
        QVERIFY(!copy.Holds(100, QByteArray(4, char(0xFF))));
        copy.Record(100, QByteArray::fromHex("01020304"));
        QVERIFY(copy.KnowsAny());
        QVERIFY(copy.Holds(100, QByteArray::fromHex("01020304")));
        QVERIFY(copy.Holds(101, QByteArray::fromHex("0203")));
        QVERIFY(!copy.Holds(100, QByteArray::fromHex("01020305")));
        QVERIFY(!copy.Holds(99, QByteArray::fromHex("ff010203")));
        QVERIFY(!copy.Holds(101, QByteArray::fromHex("02030405")));
        copy.Record(CConfigImage::ImageSize - 2, QByteArray::fromHex("aabbcc"));
        QVERIFY(copy.Holds(CConfigImage::ImageSize - 2, QByteArray::fromHex("aabb")));
        QVERIFY(!copy.Holds(CConfigImage::ImageSize - 2, QByteArray::fromHex("aabbcc")));
    }

    void saveAndLoad()
    {
        CPanelCopy copy;
        copy.Record(0x4000, QByteArray(128, 'z'));
        const QString path = CPanelCopy::PathFor(QStringLiteral("10.0.0.20:4017"));
        QVERIFY(copy.Save(path));
        QCOMPARE(QFile(path).size(), qint64(CPanelCopy::FileSize));
        CPanelCopy loaded;
        QVERIFY(loaded.Load(path));
        QVERIFY(loaded.Holds(0x4000, QByteArray(128, 'z')));
        QVERIFY(!loaded.Holds(0x3FFF, QByteArray(1, char(0xFF))));
    }

    // A file of another size is no panel copy: the copy then knows nothing, so everything is sent.
    void foreignFileKnowsNothing()
    {
        CPanelCopy copy;
        copy.Record(0, QByteArray(16, 'a'));
        QVERIFY(copy.Save(QStringLiteral("panels/x.pel")));
        QFile file(QStringLiteral("panels/x.pel"));
        QVERIFY(file.resize(CConfigImage::ImageSize));
        QVERIFY(!copy.Load(QStringLiteral("panels/x.pel")));
        QVERIFY(!copy.KnowsAny());
        QVERIFY(!copy.Load(QStringLiteral("panels/missing.pel")));
    }
};

QTEST_GUILESS_MAIN(TestPanelCopy)
#include "test_panel_copy.moc"
