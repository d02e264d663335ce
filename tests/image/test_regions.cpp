/*
 * Compares the region table with the memory map text and with the image's write calls. MapNames()
 * splits the map text on its own, so names and order are checked against a second reading of it.
 * WriteSample() chooses a value by the region's encoding and gives the bytes that must appear. The
 * last test then writes that value into a patterned file and compares the bytes at the region's
 * address with them.
 */
#include "image/config_image.h"
#include "image/memory_map.h"
#include "image/regions.h"

#include "image_file.h"
#include "panel_contract.h"
#include "work_folder.h"

#include <QTest>

// The regions as the program names them: each one a complete entry of the map, in the map's order, and
// each one the tool writes reachable through the image's writes in its own encoding.
class TestRegions : public QObject
{
    Q_OBJECT

private slots:
    void everyEntryOfTheMapIsOneRegionInOrder();
    void namesAreLookedUpWhole_data();
    void namesAreLookedUpWhole();
    void everyWrittenRegionHasAWriter();
};

namespace {

// The entry names of the map text, read here from the text itself.
QStringList MapNames()
{
    // Entries of the map text are separated by dots, and the name is what stands before the first
    // colon of an entry. Empty parts are dropped, so a dot at the end adds no nameless entry.
    QStringList names;
    for (const QString& entry : QString::fromLatin1(CMemoryMap::Text()).split(u'.', Qt::SkipEmptyParts))
        names << entry.section(u':', 0, 0);
    return names;
}

// A value of the region's own encoding written at element [0][0], with the bytes it must leave there;
// for the panel's records, which the tool never writes, the attempt that must be refused.
bool WriteSample(CConfigImage& image, Region region, QByteArray& bytes)
{
    const int size = Regions::Layout(region)->size;
    switch (Regions::EncodingOf(region)) {
    case Encoding::Text:
        // The rest of the region must be zero: for a size of 8 the bytes are '7' and seven zeros,
        // so remains of the earlier content would show.
        bytes = QByteArray("7") + QByteArray(size - 1, '\0');
        return image.Write(region, {}, QStringLiteral("7"));
    case Encoding::Byte:
    case Encoding::BitMask:
        // Only the low eight bits may reach the file: 0x15a becomes 5a.
        bytes = QByteArray::fromHex("5a");
        return image.Write(region, {}, 0x15a);
    case Encoding::Word:
        // 300 is 0x012c, stored with the high byte first.
        bytes = QByteArray::fromHex("012c");
        return image.Write(region, {}, 300);
    case Encoding::SplitWord:
        // Here 300 is stored as 2 * 128 + 44, which gives the bytes 02 and 2c.
        bytes = QByteArray::fromHex("022c");
        return image.Write(region, {}, 300);
    case Encoding::LinkTarget:
        // 135 is split as 1 * 128 + 7 into 01 07, and 12 follows as 0c.
        bytes = QByteArray::fromHex("01070c");
        return image.WriteLinkTarget(region, {}, 135, 12);
    case Encoding::Ipv4:
        bytes = QByteArray::fromHex("c0a80101");
        return image.Write(region, {}, bytes);
    case Encoding::CardRange:
        // The high word 1 and the low word 2000 (0x07d0) follow each other, both with the high
        // byte first.
        bytes = QByteArray::fromHex("000107d0");
        return image.Write(region, {}, 1 * 65536 + 2000);
    case Encoding::Record:
        break;
    }
    return image.Write(region, {}, 1);
}

} // namespace

void TestRegions::everyEntryOfTheMapIsOneRegionInOrder()
{
    // The two counts are checked before the loop because it indexes both lists up to RegionCount.
    QCOMPARE(int(Regions::All().size()), PanelContract::RegionCount);
    const QStringList names = MapNames();
    QCOMPARE(names.size(), PanelContract::RegionCount);
    for (int r = 0; r < PanelContract::RegionCount; ++r) {
        const Region region = Regions::All()[std::size_t(r)];
        QCOMPARE(Regions::Name(region), names[r]);
        QVERIFY2(Regions::Layout(region), qPrintable(names[r]));
        QCOMPARE(Regions::Layout(region)->name, names[r]);
    }
}

void TestRegions::namesAreLookedUpWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("region");
    QTest::newRow("first") << QStringLiteral("P-PWS") << true << int(Region::PPws);
    QTest::newRow("last") << QStringLiteral("IC-GROUP") << true << int(Region::IcGroup);
    // LD-DISP is also the beginning of LD-DISP-ATTR; each must give its own region, so a search by
    // prefix fails in one of these two rows.
    QTest::newRow("prefix of a longer name") << QStringLiteral("LD-DISP") << true << int(Region::LdDisp);
    QTest::newRow("the longer name") << QStringLiteral("LD-DISP-ATTR") << true << int(Region::LdDispAttr);
    // Where found is false the region column is only a filler; the test compares the region after
    // a hit alone.
    QTest::newRow("partial") << QStringLiteral("P-PW") << false << 0;
    QTest::newRow("partial of a setting") << QStringLiteral("TEL-RING") << false << 0;
    QTest::newRow("lower case") << QStringLiteral("ip-addr") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
}

void TestRegions::namesAreLookedUpWhole()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(int, region);
    Region looked = Region::PPws;
    QCOMPARE(Regions::FromName(name, looked), found);
    if (found)
        QCOMPARE(int(looked), region);
}

void TestRegions::everyWrittenRegionHasAWriter()
{
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage image;
    for (const Region region : Regions::All()) {
        const MemoryRegion* layout = Regions::Layout(region);
        QVERIFY(image.OpenForWrite());
        QByteArray expected;
        const bool written = WriteSample(image, region, expected);
        // The image is closed before the file is read, so the comparison sees the result of the
        // whole open, write and close sequence.
        QVERIFY(image.Close());
        const QByteArray content = ImageFile::Content();
        if (Regions::EncodingOf(region) == Encoding::Record) {
            QVERIFY2(!written, qPrintable(Regions::Name(region)));
            QCOMPARE(image.TakeMessages().Texts(), QStringList{QStringLiteral("文件错误!")});
            QVERIFY(content == ImageFile::Pattern());
            continue;
        }
        QVERIFY2(written, qPrintable(Regions::Name(region)));
        QCOMPARE(content.mid(layout->address, layout->size).toHex(), expected.toHex());
        // The next region starts from the pattern again. The refused records skip this because
        // their file was just shown to be unchanged.
        ImageFile::Write(ImageFile::Pattern());
    }
}

QTEST_GUILESS_MAIN(TestRegions)
#include "test_regions.moc"
