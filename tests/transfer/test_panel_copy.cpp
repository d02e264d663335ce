/*
 * Checks the stored copy of what a panel was sent and the list of differences drawn from it.
 * Record stores bytes and marks them known, Holds accepts a range only if its bytes are both known
 * and equal, and Save and Load carry content and marks through a file. PanelChanges::Describe then
 * compares an image with such a copy and returns a heading for an item, followed by indented lines
 * for its changed fields. Much of the testing is about the marks, because an unknown byte must
 * count as different whatever value the copy happens to contain.
 */
#include "panel_contract.h"
#include "work_folder.h"

#include "transfer/panel_changes.h"
#include "transfer/panel_copy.h"

#include <QFile>
#include <QTest>

#include <memory>

class TestPanelCopy : public QObject
{
    Q_OBJECT

private:
    // Renewed for each test, and for each data row, so that files saved under the relative panels/
    // path do not carry over to the next.
    std::unique_ptr<CWorkFolder> m_folder;

private slots:
    void init() { m_folder = std::make_unique<CWorkFolder>(); }
    void cleanup() { m_folder.reset(); }

    void pathFor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        // Slashes, backslashes and colons each become an underscore, while letters, digits and
        // dots stay. The dots of ../.. are harmless once no separator is left between them.
        QTest::newRow("serial device") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("panels/_dev_ttyUSB0.pel");
        QTest::newRow("windows port") << QStringLiteral("COM3") << QStringLiteral("panels/COM3.pel");
        QTest::newRow("udp target") << QStringLiteral("10.0.0.20:4017") << QStringLiteral("panels/10.0.0.20_4017.pel");
        QTest::newRow("no way out of the folder") << QStringLiteral("../..\\x") << QStringLiteral("panels/.._.._x.pel");
        // One underscore stands for each character, not each UTF-8 byte: two characters give two
        // underscores, not six.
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
        // Address 99 was never recorded, so the range fails on its first byte although the other
        // three match.
        QVERIFY(!copy.Holds(99, QByteArray::fromHex("ff010203")));
        // The range 101 to 104 runs one byte past the recorded 100 to 103.
        QVERIFY(!copy.Holds(101, QByteArray::fromHex("02030405")));
        // Only two of the three bytes fit before the end of the image. Those two are kept and the
        // third is dropped, and a question reaching past the end is answered with no.
        copy.Record(CConfigImage::ImageSize - 2, QByteArray::fromHex("aabbcc"));
        QVERIFY(copy.Holds(CConfigImage::ImageSize - 2, QByteArray::fromHex("aabb")));
        QVERIFY(!copy.Holds(CConfigImage::ImageSize - 2, QByteArray::fromHex("aabbcc")));
    }

    // Eight bytes that start a mask byte are compared at once: held only when every one of them is known,
    // and forgotten bytes are unknown again.
    void eightBytesAreHeldOnlyWhenAllAreKnown()
    {
        CPanelCopy copy;
        copy.Record(0x4000, QByteArray(4, 'z'));
        // The second half equals the copy's filling, so comparing contents alone would accept it;
        // the marks must refuse it. 0x4000 is a multiple of 8, so these eight bytes share one mask
        // byte.
        const QByteArray halfKnown = QByteArray(4, 'z') + QByteArray(4, char(0xFF));
        QVERIFY(!copy.Holds(0x4000, halfKnown));
        copy.Record(0x4004, QByteArray(4, char(0xFF)));
        QVERIFY(copy.Holds(0x4000, halfKnown));
        // Clears one mark out of eight. The full range is refused again, while the first seven
        // bytes are still held.
        copy.Forget(0x4007, 1);
        QVERIFY(!copy.Holds(0x4000, halfKnown));
        QVERIFY(copy.Holds(0x4000, halfKnown.left(7)));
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
        // The marks must survive the file too: the byte just before the recorded block is still
        // unknown after loading.
        QVERIFY(!loaded.Holds(0x3FFF, QByteArray(1, char(0xFF))));
    }

    // A file of another size is no panel copy: the copy then knows nothing, so everything is sent.
    void foreignFileKnowsNothing()
    {
        CPanelCopy copy;
        copy.Record(0, QByteArray(16, 'a'));
        QVERIFY(copy.Save(QStringLiteral("panels/x.pel")));
        QFile file(QStringLiteral("panels/x.pel"));
        // Cut to the bare image length, the file has no room for the marks that follow the
        // content.
        QVERIFY(file.resize(CConfigImage::ImageSize));
        const CResult loaded = copy.Load(QStringLiteral("panels/x.pel"));
        QVERIFY(!loaded);
        QCOMPARE(loaded.Texts(), QStringList{QStringLiteral("panels/x.pel 不是主机记录文件")});
        // A failed Load also drops what the copy knew before, here the 16 bytes recorded at
        // address 0.
        QVERIFY(!copy.KnowsAny());
        const CResult missing = copy.Load(QStringLiteral("panels/missing.pel"));
        QVERIFY(!missing);
        // A missing file fails as well, but without a message, unlike a file of the wrong size.
        QVERIFY(missing.Texts().isEmpty());
    }

    // Bits of the last mask byte beyond the content stand for no byte: set alone, they claim nothing.
    void bitsBeyondTheContentKnowNothing()
    {
        CPanelCopy bootText(CPanelCopy::Content::BootText);
        const QString path = QStringLiteral("panels/x.boot");
        QVERIFY(bootText.Save(path));
        QFile file(path);
        // The marks end the file, lowest bit first, so its last byte covers the tail of the
        // content. The shift clears the bits in use and sets the rest: with a remainder of 3, 0xFF
        // << 3 cut to one byte is 0xF8, bits 3 to 7. This needs a content length that is no
        // multiple of 8, or the bits set would stand for real bytes.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() - 1)
                && file.putChar(char(0xFF << (PanelContract::BootTextBytes % 8))));
        // Closing writes out the buffered byte before Load reads the file.
        file.close();
        QVERIFY(bootText.Load(path));
        QVERIFY(!bootText.KnowsAny());
    }

    // The copies of the boot text and the voice file hold their own addresses only.
    void bootTextAndVoiceFileCopies()
    {
        CPanelCopy voice(CPanelCopy::Content::VoiceFile);
        // The voice content starts at 480000, so 01 falls just before it and is dropped, while 02
        // becomes its first byte.
        voice.Record(479999, QByteArray::fromHex("0102"));
        QVERIFY(voice.Holds(480000, QByteArray::fromHex("02")));
        QVERIFY(!voice.KnowsAnyOf(0, 479999));
        const QString path = CPanelCopy::Beside(CPanelCopy::PathFor(QStringLiteral("COM3")), CPanelCopy::Content::VoiceFile);
        QCOMPARE(path, QStringLiteral("panels/COM3.voice"));
        QVERIFY(voice.Save(path));
        // 65535 content bytes plus one mark bit for each: 65535 / 8 is 8191.875, rounded up to
        // 8192.
        QCOMPARE(QFile(path).size(), qint64(65535 + 8192));
        // A copy of one content is no copy of another.
        QVERIFY(!CPanelCopy(CPanelCopy::Content::BootText).Load(path));
        QVERIFY(!CPanelCopy().Load(path));
        CPanelCopy loaded(CPanelCopy::Content::VoiceFile);
        QVERIFY(loaded.Load(path));
        QVERIFY(loaded.Holds(480000, QByteArray::fromHex("02")));
    }

    // One byte of the image changed against a copy that holds all the rest: the item, record and field
    // that byte belongs to, in the dialogs' words.
    void describesTheChangedField_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QStringList>("lines");
        // Names take 16 bytes, eight zones to a device. Index 25 is 3 * 8 + 1, so device 3,
        // counted from 0, and zone 2, counted from 1.
        QTest::newRow("zone name") << quint32(25000 + 25 * 16 + 3) << QStringList{QStringLiteral("防区名称"), QStringLiteral("  通讯机1 设备3 防区2 名称")};
        QTest::newRow("linkage target") << quint32(99986 + 1) << QStringList{QStringLiteral("防区联动/语音"), QStringLiteral("  通讯机3 设备5 防区3 联动2 联动设备")};
        QTest::newRow("linkage output") << quint32(99986 + 2) << QStringList{QStringLiteral("防区联动/语音"), QStringLiteral("  通讯机3 设备5 防区3 联动2 输出点")};
        QTest::newRow("administrator password") << quint32(4005) << QStringList{QStringLiteral("密码"), QStringLiteral("  管理员密码")};
        QTest::newRow("operator password") << quint32(4160) << QStringList{QStringLiteral("密码"), QStringLiteral("  从键盘1 操作密码3")};
        // Two fields share this address, so one changed byte must give two lines under a single
        // heading.
        QTest::newRow("device password over keyboard bytes")
            << quint32(4800) << QStringList{QStringLiteral("密码"), QStringLiteral("  从键盘14 操作密码5"), QStringLiteral("  通讯机1 设备0 设备密码")};
        QTest::newRow("disarm flags of a keyboard") << quint32(14587 + 2 * 8 + 7) << QStringList{QStringLiteral("密码"), QStringLiteral("  从键盘2 操作密码撤防允许")};
        // Groups take four bytes and are numbered from 1: index 3 is group 4, and offset 3 lies in
        // its end number.
        QTest::newRow("IC card end") << quint32(306200 + 3 * 4 + 3) << QStringList{QStringLiteral("中心参数/IC卡"), QStringLiteral("  IC卡 组4 终止编号")};
        QTest::newRow("check time") << quint32(305910) << QStringList{QStringLiteral("IP参数配置"), QStringLiteral("  通讯机3 设备5 在线检测时间")};
        QTest::newRow("center port") << quint32(14520 + 2 * 5) << QStringList{QStringLiteral("IP参数配置"), QStringLiteral("  IP中心6 目的端口")};
        // Each keyboard has 384 bytes, 128 for each communicator. Offset 130 is 128 + 2, so device
        // 2 of the second communicator.
        QTest::newRow("keyboard device") << quint32(7400 + 2 * 384 + 130) << QStringList{QStringLiteral("键盘设备分配"), QStringLiteral("  从键盘2 键盘含有设备 通讯机2 设备2")};
        QTest::newRow("user number") << quint32(14000 + 4 * 15) << QStringList{QStringLiteral("电话/短信号码"), QStringLiteral("  用户号码2")};
        // Entries take two bytes. Index 389 is 384 + 5, so it falls in the second buzzer's block,
        // at device 5 of the first communicator.
        QTest::newRow("buzzer time") << quint32(296600 + (384 + 5) * 2) << QStringList{QStringLiteral("设备联动显示/提醒"), QStringLiteral("  通讯机1 设备5 蜂鸣器联动2 蜂鸣器响时间")};
        QTest::newRow("sms setting") << quint32(14423) << QStringList{QStringLiteral("电话振铃/恢复上报"), QStringLiteral("  短信设置 允许撤布防上报")};
        QTest::newRow("never sent, never listed") << quint32(15000) << QStringList{};
    }
    void describesTheChangedField()
    {
        QFETCH(quint32, address);
        QFETCH(QStringList, lines);
        QByteArray image(CConfigImage::ImageSize, '\0');
        // A varied pattern makes neighbouring bytes differ, so a field read from a slightly wrong
        // address is less likely to match by chance.
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 7);
        CPanelCopy copy;
        copy.Record(0, image);
        // The copy was recorded before this line, and inverting all eight bits makes the byte
        // differ whatever its value was.
        image[address] = char(~image.at(address));
        QCOMPARE(PanelChanges::Describe(image, copy), lines);
    }

    // Bytes the panel was never sent differ; an item of which it was sent nothing is one line.
    void neverSentItems()
    {
        const QByteArray image(CConfigImage::ImageSize, 'x');
        CPanelCopy copy;
        // This covers the whole of the device attributes, which therefore must not be listed
        // below.
        copy.Record(13600, image.mid(13600, 384));
        // Only the first zone name is known. The item is then partly sent, so its fields are
        // listed one by one, starting with zone 2, instead of one line for the whole item.
        copy.Record(25000, image.mid(25000, 16));
        const QStringList lines = PanelChanges::Describe(image, copy);
        QCOMPARE(lines.mid(0, 4), (QStringList{QStringLiteral("密码"), QStringLiteral("  从未写入主机"), QStringLiteral("打印机参数"),
                                               QStringLiteral("  从未写入主机")}));
        QVERIFY(!lines.contains(QStringLiteral("设备属性")));
        const qsizetype zones = lines.indexOf(QStringLiteral("防区名称"));
        QCOMPARE(lines.value(zones + 1), QStringLiteral("  通讯机1 设备0 防区2 名称"));
        // Counts the items of which nothing was recorded; the two touched above are not among
        // them.
        QCOMPARE(lines.count(QStringLiteral("  从未写入主机")), 13);
    }
};

QTEST_GUILESS_MAIN(TestPanelCopy)
#include "test_panel_copy.moc"
