/*
 * Builds configuration stores in memory, assembles them into a 327680-byte panel image on disk and
 * checks the resulting bytes or the reported failure. Expected images are mostly put together by
 * hand from literal offsets, so a wrong offset in the assembly cannot hide behind shared code. A
 * device's index is communicator * 128 + device number, and a zone's is device index * 8 + zone
 * number - 1. Links and buzzers lie in planes: slot s of zone z is element s * 3072 + z, position
 * p of device d is element p * 384 + d. An element without a record holds 0xFF bytes.
 */
#include "assembly/image_assembly.h"
#include "base/gbk_text.h"
#include "image/config_image.h"
#include "store/config_store.h"

#include "image_file.h"
#include "recording_sink.h"
#include "store_builder.h"
#include "work_folder.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace StoreBuilder;

// The assembly of the store into the image: every record's elements at their offsets, and nothing of
// records the store no longer has.
class TestImageAssembly : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryRecordAtItsOffsets();
    void deletedRecordsLeaveNothingBehind();
    void keyboardPasswordsSharedWithDevicePasswordsStay();
    void nothingIsWrittenWhenTheImageCannotBeOpened();
    void aFifoAtTheImagePathFailsAtOnce();
    void fullCapacityStore();
    void numbersOutsideThePanelRangesWriteNothing();
    void textsWithoutGbkCodesLeaveTheirElementsEmpty();
};

namespace {

// The pattern image with the store's regions back at the fill, except the first 12 device passwords,
// whose bytes the keyboard passwords share.
QByteArray ClearedPattern()
{
    // A run of bytes in the image: start is an offset from the beginning of the file, length a
    // number of bytes. The ranges listed below do not overlap, so the order in which they are
    // filled does not matter.
    struct Range
    {
        int start;
        int length;
    };
    // The first range begins at 4872 because the keyboard passwords end at 4100 + 768 = 4868.
    // Device 11 has its password at 4866 to 4871 and still overlaps them by two bytes, while
    // device 12 begins at 4872, clear of them. Bytes 4800 to 4871 therefore keep the pattern
    // unless a device in the store writes there.
    static const Range storeRegions[] = {
        {4800 + 12 * 6, 2304 - 12 * 6}, {13600, 384},   {75000, 6144},  {284000, 6144}, {296600, 6144},
        {293500, 3072},                 {305900, 256},  {25000, 49152}, {81200, 3072},  {302800, 3072},
        {84500, 73728},                 {159000, 24576}, {234000, 49152},
    };
    QByteArray image = ImageFile::Pattern();
    for (const Range& range : storeRegions)
        image.replace(range.start, range.length, QByteArray(range.length, char(0xFF)));
    return image;
}

// Each value is cut to its low eight bits by the cast, so callers split larger numbers themselves,
// either as value >> 8 and value & 0xFF or, for buzzer times, as value >> 7 and value & 0x7F.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

// Replaces exactly as many bytes as it is given, so within the image the size stays the same and
// nothing behind the element moves.
void Put(QByteArray& image, int offset, const QByteArray& bytes)
{
    image.replace(offset, bytes.size(), bytes);
}

// An element text is its GBK bytes cut to size and padded with zero bytes. An empty text gives
// zeros only, which tells a record with an empty name from a missing record, whose element stays
// at 0xFF.
QByteArray Text(const QString& text, int size)
{
    QByteArray bytes = Gbk::Encode(text).left(size);
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// The first offset at which the two images differ, or -1; a readable failure for 327680-byte images.
int FirstDifference(const QByteArray& actual, const QByteArray& expected)
{
    // Images of different size count as differing at the end of the shorter one. The empty array
    // that AssembledFromPattern returns after a failure gives 0 against a full image, so a
    // comparison with -1 fails.
    if (actual.size() != expected.size())
        return int(std::min(actual.size(), expected.size()));
    for (int i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return i;
    return -1;
}

// Overwrites the image file with the pattern before it assembles, so the result depends on the
// store alone. A test that still needs the content of an earlier assembly has to read it before
// calling this.
QByteArray AssembledFromPattern(const CConfigStore& store)
{
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage image;
    // An assembly that failed or had anything to say gives no content, which no expectation matches.
    const CResult assembled = AssembleImage(store, image);
    if (!assembled || !assembled.Messages().isEmpty())
        return {};
    return ImageFile::Content();
}

} // namespace

void TestImageAssembly::writesEveryRecordAtItsOffsets()
{
    // The references returned by AddDevice are used after further devices have been added, so the
    // records must keep their addresses while the store grows.
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
    DeviceRecord& linked = AddDevice(store, 1, 7,
        {.name = QStringLiteral("B"), .type = 1, .password = QStringLiteral("7"), .checkTime = 5});
    DeviceRecord& device = AddDevice(store, 2, 5,
        {.name = QStringLiteral("大门"), .type = 3, .password = QStringLiteral("1234"), .checkTime = 60});
    // Only communicator 2 has check times in the image: the 128 two-byte elements at 305900 belong
    // to indexes 256 to 383. The 99 here and the 5 of the linked device must therefore appear
    // nowhere.
    AddDevice(store, 0, 5, {.checkTime = 99});
    ZoneRecord& zone = AddZone(device, 3, {.name = QStringLiteral("一二三四五六七八"), .type = 2, .sound = 1});
    AddLink(zone, 2, &linked, {.type = 1, .outputPos = 12, .resetTime = 300});
    // A link without a target device writes nothing, not even its type or reset time, so the
    // expected image has no bytes for slot 3.
    AddLink(zone, 3, nullptr, {.type = 1, .outputPos = 9, .resetTime = 9});
    AddBuzzer(device, &linked, 300, 1);

    QByteArray expected = ClearedPattern();
    // Communicator 1, device 7 (index 135).
    Put(expected, 4800 + 6 * 135, Text(QStringLiteral("7"), 6));
    Put(expected, 13600 + 135, QByteArray::fromHex("01"));
    Put(expected, 75000 + 16 * 135, Text(QStringLiteral("B"), 16));
    // Communicator 2, device 5 (index 261) and its zone 3 (index 2090).
    Put(expected, 6366, QByteArray::fromHex("313233340000"));
    Put(expected, 13861, QByteArray::fromHex("03"));
    Put(expected, 79176, QByteArray::fromHex("b4f3c3c5000000000000000000000000"));
    Put(expected, 284522, QByteArray::fromHex("0107"));
    // Buzzer times are stored in two groups of seven bits: 300 = 2 * 128 + 44 gives 02 2c. The
    // reset time of the link further down is also 300 but is split at eight bits, 1 * 256 + 44,
    // and gives 01 2c.
    Put(expected, 297122, QByteArray::fromHex("022c"));
    Put(expected, 293761, QByteArray::fromHex("01"));
    Put(expected, 305910, QByteArray::fromHex("003c"));
    Put(expected, 58440, QByteArray::fromHex("d2bbb6fec8fdcbc4cee5c1f9c6dfb0cb"));
    Put(expected, 83290, QByteArray::fromHex("02"));
    Put(expected, 304890, QByteArray::fromHex("01"));
    // Slot 2 is plane 1, so the element is 3072 + 2090 = 5162. At three bytes each that is 84500 +
    // 15486 = 99986, and the bytes are the target's communicator 1, its device number 7 and output
    // 12. The link type at 159000 + 5162 and the reset time at 234000 + 2 * 5162 use the same
    // element number.
    Put(expected, 99986, QByteArray::fromHex("01070c"));
    Put(expected, 164162, QByteArray::fromHex("01"));
    Put(expected, 244324, QByteArray::fromHex("012c"));
    // Communicator 0, device 5 (index 5): no IP-EQU-TIME element, and its password shares P-PWU bytes.
    Put(expected, 4830, QByteArray(6, '\0'));
    Put(expected, 13605, QByteArray::fromHex("00"));
    Put(expected, 75080, QByteArray(16, '\0'));

    QCOMPARE(FirstDifference(AssembledFromPattern(store), expected), -1);
    QVERIFY(sink.warnings.isEmpty());
}

void TestImageAssembly::deletedRecordsLeaveNothingBehind()
{
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
    DeviceRecord& first = AddDevice(store, 0, 20, {.name = QStringLiteral("一"), .password = QStringLiteral("1")});
    DeviceRecord& second = AddDevice(store, 2, 5,
        {.name = QStringLiteral("二"), .type = 2, .password = QStringLiteral("2"), .checkTime = 60});
    DeviceRecord& third = AddDevice(store, 1, 3, {.name = QStringLiteral("三"), .password = QStringLiteral("3")});
    ZoneRecord& kept = AddZone(first, 1, {.name = QStringLiteral("保留")});
    LinkRecord& dropped = AddLink(kept, 2, &second, {.type = 1, .outputPos = 12, .resetTime = 30});
    AddLink(kept, 3, &third, {.type = 2, .outputPos = 1});
    AddZone(first, 4, {.name = QStringLiteral("删除")});
    for (int i = 0; i < 3; ++i)
        AddBuzzer(first, &third, 10 + i, 1);
    AddZone(second, 8, {.name = QStringLiteral("去掉")});

    // The first assembly fills the elements that the deletions must clear later. The second one
    // runs over this file without a fresh pattern; otherwise leftovers could not show up.
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage image;
    const CResult assembled = AssembleImage(store, image);
    QVERIFY(assembled);
    QVERIFY(assembled.Messages().isEmpty());

    // The link to the second device goes before the device itself, so no link or buzzer in this
    // test still refers to that device when it is removed.
    CConfigStore::RemoveLink(&dropped);
    store.RemoveZone(CConfigStore::FindZone(first, 4));
    CConfigStore::RemoveBuzzerLink(first, 2);
    store.RemoveDevice(&second);
    const CResult reassembled = AssembleImage(store, image);
    QVERIFY(reassembled);
    QVERIFY(reassembled.Messages().isEmpty());
    // Read now, because the AssembledFromPattern call at the end writes the same file again.
    const QByteArray afterDeletes = ImageFile::Content();

    // Linkage slot 1 of zone 160, buzzer position 2 of device 20, zone 163 and device 261 are gone.
    QCOMPARE(afterDeletes.mid(84500 + (3072 + 160) * 3, 3), QByteArray(3, char(0xFF)));
    QCOMPARE(afterDeletes.mid(284000 + (2 * 384 + 20) * 2, 2), QByteArray(2, char(0xFF)));
    QCOMPARE(afterDeletes.mid(25000 + 163 * 16, 16), QByteArray(16, char(0xFF)));
    QCOMPARE(afterDeletes.mid(305910, 2), QByteArray(2, char(0xFF)));
    // The link in slot 3 stays in its own plane when slot 2 is emptied: communicator 1, device 3,
    // output 1.
    QCOMPARE(afterDeletes.mid(84500 + (2 * 3072 + 160) * 3, 3), QByteArray::fromHex("010301"));
    // Assembling over the old image must give the same bytes as assembling the reduced store onto
    // a fresh pattern, which covers the elements not checked one by one above.
    QCOMPARE(FirstDifference(afterDeletes, AssembledFromPattern(store)), -1);
    QVERIFY(sink.warnings.isEmpty());
}

void TestImageAssembly::keyboardPasswordsSharedWithDevicePasswordsStay()
{
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
    AddDevice(store, 0, 3, {.password = QStringLiteral("99")});
    AddDevice(store, 0, 12, {.password = QStringLiteral("88")});

    QByteArray expected = ClearedPattern();
    Put(expected, 4818, QByteArray::fromHex("393900000000"));
    Put(expected, 4872, QByteArray::fromHex("383800000000"));
    Put(expected, 13603, QByteArray::fromHex("00"));
    Put(expected, 13612, QByteArray::fromHex("00"));
    Put(expected, 75048, QByteArray(16, '\0'));
    Put(expected, 75192, QByteArray(16, '\0'));
    const QByteArray assembled = AssembledFromPattern(store);
    QCOMPARE(FirstDifference(assembled, expected), -1);
    // Devices 10 and 11 are not in the store, and their 12 password bytes hold the pattern rather
    // than 0xFF: the assembly does not clear an unused password element in the shared part.
    QCOMPARE(assembled.mid(4860, 12), ImageFile::Pattern().mid(4860, 12));
}

void TestImageAssembly::nothingIsWrittenWhenTheImageCannotBeOpened()
{
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
    AddZone(AddDevice(store, 0, 1, {.password = QStringLiteral("1")}), 1, {.name = QStringLiteral("防区")});
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage holder;
    // The holder keeps the image open during the attempt, which makes the assembly's own opening
    // fail. The failure has to arrive as the result's text, with nothing sent to the warnings sink
    // and the second image object left closed.
    QVERIFY(holder.OpenForRead());

    CConfigImage image;
    const CResult assembled = AssembleImage(store, image);
    QVERIFY(!assembled);
    QCOMPARE(assembled.Texts(), QStringList{QStringLiteral("打开文件失败!")});
    QVERIFY(sink.warnings.isEmpty());
    QVERIFY(!image.IsOpen());
    holder.Close();
    QCOMPARE(ImageFile::Content(), ImageFile::Pattern());
}

// Opening a FIFO for writing would wait for a reader for ever; the assembly fails instead.
void TestImageAssembly::aFifoAtTheImagePathFailsAtOnce()
{
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
    AddZone(AddDevice(store, 0, 1, {.password = QStringLiteral("1")}), 1, {.name = QStringLiteral("防区")});
    // No pattern is written first, since mkfifo fails when the path already exists.
    QCOMPARE(::mkfifo(QFile::encodeName(ImageFile::Name).constData(), 0644), 0);

    CConfigImage image;
    const CResult assembled = AssembleImage(store, image);
    QVERIFY(!assembled);
    QCOMPARE(assembled.Texts(),
             QStringList({QStringLiteral("打开文件失败!"), QStringLiteral("PanelCfgV30.pel 不是普通文件")}));
    QVERIFY(sink.warnings.isEmpty());
    QVERIFY(!image.IsOpen());
    // The check uses lstat because opening the FIFO to look at it could block as well. It shows
    // that the failed assembly left the FIFO in place instead of replacing it with a regular file.
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(ImageFile::Name).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

// Fills the 384 devices with 8 buzzers and 8 zones each, and the 3072 zones with 8 links each, so
// no element of the store's regions keeps its fill. Values are derived from the indexes with
// differing moduli, so that an element written to the wrong place tends to show up as a
// difference.
void TestImageAssembly::fullCapacityStore()
{
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore store;
    std::vector<DeviceRecord*> devices;
    // The devices are all created before the links, because targets wrap round the whole range:
    // device 383 links to device 0 in slot 1, and device 0 already links to device 1.
    for (int d = 0; d < 384; ++d)
        devices.push_back(&AddDevice(store, d / 128, d % 128,
                                     {.name = QStringLiteral("设备%1").arg(d),
                                      .type = d % 8,
                                      .password = QString::number(100000 + d),
                                      .checkTime = 1000 + d}));

    QByteArray expected = ClearedPattern();
    for (int d = 0; d < 384; ++d) {
        DeviceRecord& device = *devices[std::size_t(d)];
        Put(expected, 4800 + 6 * d, Text(device.TerPsw, 6));
        Put(expected, 13600 + d, QByteArray(1, char(d % 8)));
        Put(expected, 75000 + 16 * d, Text(device.TerName, 16));
        // Device 256 is the first one of communicator 2 and takes the first element. Its time 1256
        // is stored as 04 e8.
        if (d >= 256)
            Put(expected, 305900 + 2 * (d - 256), Bytes({(1000 + d) >> 8, (1000 + d) & 0xFF}));
        for (int p = 0; p < 8; ++p) {
            const int target = (d + p + 7) % 384;
            const int beep = d * 8 + p;
            AddBuzzer(device, devices[std::size_t(target)], beep, p % 2);
            Put(expected, 284000 + (p * 384 + d) * 2, Bytes({target / 128, target % 128}));
            Put(expected, 296600 + (p * 384 + d) * 2, Bytes({beep >> 7, beep & 0x7F}));
            Put(expected, 293500 + p * 384 + d, QByteArray(1, char(p % 2)));
        }
        for (int zoneId = 1; zoneId <= 8; ++zoneId) {
            const int z = d * 8 + zoneId - 1;
            ZoneRecord& zone = AddZone(device, zoneId,
                                       {.name = QStringLiteral("防区%1").arg(z), .type = z % 7, .sound = z % 5});
            Put(expected, 25000 + 16 * z, Text(zone.ZoneName, 16));
            Put(expected, 81200 + z, QByteArray(1, char(z % 7)));
            Put(expected, 302800 + z, QByteArray(1, char(z % 5)));
            for (int s = 0; s < 8; ++s) {
                const int target = (d + s + 1) % 384;
                // Outputs run from 1 to 64 and reset times from 0 to 5000. The highest reset time,
                // 5000, is stored as 13 88.
                const int output = (z + s) % 64 + 1;
                const int reset = (z * 8 + s) % 5001;
                AddLink(zone, s + 1, devices[std::size_t(target)],
                        {.type = s, .outputPos = output, .resetTime = reset});
                Put(expected, 84500 + (s * 3072 + z) * 3,
                    Bytes({target / 128, target % 128, output}));
                Put(expected, 159000 + s * 3072 + z, QByteArray(1, char(s)));
                Put(expected, 234000 + (s * 3072 + z) * 2, Bytes({reset >> 8, reset & 0xFF}));
            }
        }
    }

    QCOMPARE(FirstDifference(AssembledFromPattern(store), expected), -1);
    QVERIFY(sink.warnings.isEmpty());
}

// A name from outside the program with a character GBK has no code for would show on the panel with "?"
// in its place: the element stays empty instead, and the names beside it are written as ever.
void TestImageAssembly::textsWithoutGbkCodesLeaveTheirElementsEmpty()
{
    CWorkFolder folder;
    CConfigStore store;
    DeviceRecord& device = AddDevice(store, 0, 5,
                                     {.name = QStringLiteral("设备\U0001F600"), .password = QStringLiteral("1")});
    AddZone(device, 1, {.name = QStringLiteral("门\U0001F600")});
    AddZone(device, 2, {.name = QStringLiteral("窗")});
    const QByteArray image = AssembledFromPattern(store);
    // A full-sized image also shows that the assembly succeeded without any message, since
    // AssembledFromPattern returns an empty array otherwise.
    QCOMPARE(image.size(), CConfigImage::ImageSize);
    // The whole element is zero: the two characters in front of the one without a code are dropped
    // too, not kept as a shortened name. Device 5 has its zones 1 and 2 at indexes 40 and 41.
    QCOMPARE(image.mid(75000 + 16 * 5, 16), QByteArray(16, '\0'));
    QCOMPARE(image.mid(25000 + 16 * 40, 16), QByteArray(16, '\0'));
    QCOMPARE(image.mid(25000 + 16 * 41, 16), Text(QStringLiteral("窗"), 16));
}

QTEST_GUILESS_MAIN(TestImageAssembly)
#include "test_image_assembly.moc"

// A database from another tool may hold numbers the editors never allow; such records must not land on
// the elements of other devices, zones or regions.
void TestImageAssembly::numbersOutsideThePanelRangesWriteNothing()
{
    CWorkFolder folder;
    CRecordingSink sink;
    CConfigStore reference;
    DeviceRecord& refDevice = AddDevice(reference, 0, 1,
                                        {.name = QStringLiteral("好"), .password = QStringLiteral("1")});
    AddZone(refDevice, 1, {.name = QStringLiteral("门")});
    const QByteArray expected = AssembledFromPattern(reference);

    CConfigStore store;
    DeviceRecord& device = AddDevice(store, 0, 1, {.name = QStringLiteral("好"), .password = QStringLiteral("1")});
    AddZone(device, 1, {.name = QStringLiteral("门")});
    // Without a range check, zone 9 of device 1 would get index 8 + 9 - 1 = 16, which is zone 1 of
    // device 2, and zone 0 would get index 7, which is zone 8 of device 0.
    AddZone(device, 9, {.name = QStringLiteral("九")});
    AddZone(device, 0, {.name = QStringLiteral("零")});
    // Index 200 would be device 72 of communicator 1, so neither the device nor its valid zone
    // number 1 may reach the image.
    DeviceRecord& farDevice = AddDevice(store, 0, 200, {.name = QStringLiteral("远"), .password = QStringLiteral("2")});
    AddZone(farDevice, 1, {.name = QStringLiteral("远区")});
    // One past the last device number: its index would be the next communicator's device 0, or lie past
    // the end of the regions for the last communicator.
    for (int commId = 0; commId < 3; ++commId) {
        DeviceRecord& pastLast = AddDevice(store, commId, 128,
                                           {.name = QStringLiteral("越"), .password = QStringLiteral("3"), .checkTime = 77});
        AddZone(pastLast, 1, {.name = QStringLiteral("越区")});
    }
    // Slot 9 would land at 84500 + (8 * 3072 + 8) * 3 = 158252, behind the link region that ends
    // at 158228. Slot 0 would land at 75308, among the device names. The third link has a valid
    // slot but a target out of range, as has the buzzer, and these must be left out as well.
    AddLink(*CConfigStore::FindZone(device, 1), 9, &device, {.type = 1, .outputPos = 1, .resetTime = 10});
    AddLink(*CConfigStore::FindZone(device, 1), 0, &device, {.type = 1, .outputPos = 1, .resetTime = 10});
    AddLink(*CConfigStore::FindZone(device, 1), 1, &farDevice, {.type = 1, .outputPos = 1, .resetTime = 10});
    AddBuzzer(device, &farDevice, 10, 1);

    QCOMPARE(FirstDifference(AssembledFromPattern(store), expected), -1);
    QVERIFY(sink.warnings.isEmpty());
}
