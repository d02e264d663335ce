/*
 * Checks the memory map text and CMemoryMap::Find, which turns a region name into an address, two
 * counts and an element size. The text is a run of entries, each a name, a colon, four numbers
 * separated by commas and a closing dot. The tests compare the text with the figures in
 * PanelContract, look up the names taken from the text itself, and compare selected entries with
 * literal numbers. Find matches by prefix in text order, so the order of the entries is part of
 * what must be kept.
 */
#include "image/config_image.h"
#include "image/memory_map.h"

#include "panel_contract.h"

#include <QList>
#include <QTest>

#include <cstring>

// The map text the panel shares with the tool, and the lookup every region write goes through.
class TestMemoryMap : public QObject
{
    Q_OBJECT

private slots:
    void textIsTheBootText();
    void everyEntryIsFoundUnderItsOwnName();
    void regionsFitTheImage();
    // Qt Test runs the slot with the _data suffix first and then calls the slot of the same name
    // once for each row, so the two names have to stay paired.
    void findReadsTheEntry_data();
    void findReadsTheEntry();
    void findTakesTheFirstEntryWithThePrefix();
    void findFailsForUnknownNames_data();
    void findFailsForUnknownNames();
};

namespace {

// The names come from the text, in its order. Splitting at the dots leaves an empty piece behind
// the closing dot of the last entry, which is skipped.
QList<QByteArray> EntryNames()
{
    QList<QByteArray> names;
    const QList<QByteArray> entries = QByteArray(CMemoryMap::Text()).split('.');
    for (const QByteArray& entry : entries)
        if (!entry.isEmpty())
            names << entry.left(entry.indexOf(':'));
    return names;
}

} // namespace

void TestMemoryMap::textIsTheBootText()
{
    const QByteArray text(CMemoryMap::Text());
    QCOMPARE(text.size(), PanelContract::MapTextCharacters);
    const auto& [first, second] = PanelContract::FirstMapEntries;
    QVERIFY(text.startsWith(QByteArray(PanelContract::MapEntryText(first) + PanelContract::MapEntryText(second))));
    QVERIFY(text.endsWith(PanelContract::MapEntryText(PanelContract::LastMapEntry)));
    QCOMPARE(text.count('.'), PanelContract::RegionCount);
    QCOMPARE(text.count(':'), PanelContract::RegionCount);
    QCOMPARE(text.count(','), 3 * PanelContract::RegionCount);
    QVERIFY(!text.contains(' '));

    const QByteArray boot = CMemoryMap::BootText();
    // The size is checked first: a failing QCOMPARE leaves the function, so the at() call below is
    // not reached with an index past the end. The boot text is the map text followed by a zero
    // byte and more bytes up to its fixed size.
    QCOMPARE(boot.size(), PanelContract::BootTextBytes);
    QCOMPARE(boot.left(PanelContract::MapTextCharacters), text);
    QCOMPARE(boot.at(PanelContract::MapTextCharacters), '\0');
}

void TestMemoryMap::everyEntryIsFoundUnderItsOwnName()
{
    const QList<QByteArray> names = EntryNames();
    QCOMPARE(names.size(), PanelContract::RegionCount);
    for (const QByteArray& name : names) {
        MemoryRegion region;
        QVERIFY2(CMemoryMap::Find(QString::fromLatin1(name), region), name.constData());
        // Because Find takes the first entry with the given prefix, a name that also begins an
        // earlier entry would return that one. Comparing the names catches this: LD-DISP must
        // stand before LD-DISP-ATTR.
        QCOMPARE(region.name, QString::fromLatin1(name));
        QVERIFY(region.name.size() <= 19);
        QVERIFY(region.count1 > 0 && region.count2 > 0 && region.size > 0);
    }
}

void TestMemoryMap::regionsFitTheImage()
{
    quint32 highest = 0;
    quint32 previousAddress = 0;
    for (const QByteArray& name : EntryNames()) {
        MemoryRegion region;
        QVERIFY(CMemoryMap::Find(QString::fromLatin1(name), region));
        // Only the starts have to ascend; regions may overlap. P-PWU covers 4100 to 4867, while
        // P-AL8X already starts at 4800.
        QVERIFY2(region.address >= previousAddress, name.constData());
        previousAddress = region.address;
        // The last byte of a region is address + span - 1 in unsigned arithmetic, which needs a
        // span of at least 1. For IC-GROUP it is 306200 + 128 - 1 = 306327.
        highest = std::max(highest, region.address + region.Span() - 1);
    }
    QCOMPARE(highest, PanelContract::HighestMapAddress);
    QVERIFY(highest < quint32(CConfigImage::ImageSize));
}

// The span column is count1 * count2 * size, for example 8 * 3072 * 3 = 73728 for ZONE-LD, written
// out as a number so that Span() is checked independently.
void TestMemoryMap::findReadsTheEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("count1");
    QTest::addColumn<uint>("count2");
    QTest::addColumn<int>("size");
    QTest::addColumn<uint>("span");

    QTest::newRow("P-PWS") << "P-PWS" << 4000u << 1 << 1u << 6 << 6u;
    QTest::newRow("P-PWU") << "P-PWU" << 4100u << 16 << 8u << 6 << 768u;
    QTest::newRow("P-AL8X") << "P-AL8X" << 4800u << 1 << 384u << 6 << 2304u;
    QTest::newRow("ZDSB-KEYPAD") << "ZDSB-KEYPAD" << 7400u << 16 << 384u << 1 << 6144u;
    QTest::newRow("TEL-NUM") << "TEL-NUM" << 14000u << 1 << 11u << 15 << 165u;
    QTest::newRow("PWU-DISARM-EN") << "PWU-DISARM-EN" << 14587u << 16 << 8u << 1 << 128u;
    QTest::newRow("ALARM-RECORD") << "ALARM-RECORD" << 15000u << 1 << 500u << 9 << 4500u;
    QTest::newRow("ZONE-NAME") << "ZONE-NAME" << 25000u << 1 << 3072u << 16 << 49152u;
    QTest::newRow("ZONE-LD") << "ZONE-LD" << 84500u << 8 << 3072u << 3 << 73728u;
    QTest::newRow("LD-DISP") << "LD-DISP" << 284000u << 8 << 384u << 2 << 6144u;
    QTest::newRow("LD-DISP-ATTR") << "LD-DISP-ATTR" << 293500u << 8 << 384u << 1 << 3072u;
    QTest::newRow("LD-BEEP-TIME") << "LD-BEEP-TIME" << 296600u << 8 << 384u << 2 << 6144u;
    QTest::newRow("IP-EQU-TIME") << "IP-EQU-TIME" << 305900u << 1 << 128u << 2 << 256u;
    QTest::newRow("IC-GROUP") << "IC-GROUP" << 306200u << 1 << 32u << 4 << 128u;
}

void TestMemoryMap::findReadsTheEntry()
{
    QFETCH(QString, name);
    MemoryRegion region;
    QVERIFY(CMemoryMap::Find(name, region));
    QCOMPARE(region.name, name);
    // QTEST fetches the column with the type of its first argument, so the casts here have to
    // match the types declared in addColumn.
    QTEST(uint(region.address), "address");
    QTEST(int(region.count1), "count1");
    QTEST(uint(region.count2), "count2");
    QTEST(int(region.size), "size");
    QTEST(uint(region.Span()), "span");
}

void TestMemoryMap::findTakesTheFirstEntryWithThePrefix()
{
    MemoryRegion region;
    QVERIFY(CMemoryMap::Find(QStringLiteral("LD-DISP"), region));
    QCOMPARE(region.name, QStringLiteral("LD-DISP"));
    QCOMPARE(region.address, 284000u);

    // A partial name matches the first entry that begins with it and reads its numbers one character too
    // early, as the panel's own lookup does: the address comes out wrong.
    QVERIFY(CMemoryMap::Find(QStringLiteral("P-PW"), region));
    // The lookup succeeds and returns the entry's full name, not the one asked for, so a caller
    // can tell a partial match by comparing the two.
    QCOMPARE(region.name, QStringLiteral("P-PWS"));
    QVERIFY(region.address != 4000u);
}

void TestMemoryMap::findFailsForUnknownNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown") << "NO-SUCH-REGION";
    QTest::newRow("lower case") << "p-pws";
    // The name asked for has to be a prefix of the entry, not the other way round: IC-GROUPS
    // begins with IC-GROUP but still matches nothing. An empty name would be a prefix of any
    // entry, yet must fail too.
    QTest::newRow("longer than any entry") << "IC-GROUPS";
    QTest::newRow("empty") << "";
    QTest::newRow("not Latin-1") << "防区";
}

void TestMemoryMap::findFailsForUnknownNames()
{
    QFETCH(QString, name);
    MemoryRegion region;
    QVERIFY(!CMemoryMap::Find(name, region));
}

QTEST_GUILESS_MAIN(TestMemoryMap)
#include "test_memory_map.moc"
