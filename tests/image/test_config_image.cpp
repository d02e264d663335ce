/*
 * Runs CConfigImage against real files in a work folder, which is the current directory while it
 * lives, so CWorkFolder comes first and the bare file name is enough. A typical test writes a
 * known starting file through ImageFile, opens the image, writes regions and closes it. It then
 * compares the file on disk and the messages noted on the way. The messages are taken, not just
 * read, so a look covers only what happened since the look before it. The tables of region writes
 * hold the call itself as a function, which one shared test body runs.
 */
#include "assembly/image_assembly.h"
#include "image/config_image.h"
#include "store/config_store.h"

#include "file_modes_apply.h"
#include "image_file.h"
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using ImageWrite = std::function<bool(CConfigImage&)>;
// Test data columns keep their values by meta type; with this one declared, a table row can carry
// a whole write operation and QFETCH can give it back.
Q_DECLARE_METATYPE(ImageWrite)

// The image file: its creation, exclusive opening, the batch that replaces the file on Close, and the
// bytes each region write puts at its offset.
class TestConfigImage : public QObject
{
    Q_OBJECT

private slots:
    void ensureExistsCreatesAFilledImageOnFirstStart();
    void ensureExistsKeepsAnExistingImage();
    void openFailsForAMissingFile();
    void openForWriteNeedsWriteAccess();
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // every row it made.
    void onlyRegularFilesAreOpened_data();
    void onlyRegularFilesAreOpened();
    void aLinkAtTheImagePathIsNeverWrittenThrough();
    void wrongSizedFileIsReportedAndNotWritten_data();
    void wrongSizedFileIsReportedAndNotWritten();
    void openIsExclusive();
    void otherProgramsHoldingTheImageBlockOpening();
    void heldImageBlocksOtherPrograms();
    void writesReachTheFileOnlyOnClose();
    void aSaveWritesOnlyItsOwnElements();
    void secondOpenClosesAndReopens();
    void writeOperationsPutTheirBytes_data();
    void writeOperationsPutTheirBytes();
    void failedWritesChangeNothing_data();
    void failedWritesChangeNothing();
    void writesNeedTheImageOpenForWriting();
    void readReturnsTheImageBytes();
    void failedReplacementIsReported();
    void replacementKeepsOwnerAndMode_data();
    void replacementKeepsOwnerAndMode();
    void folderWithoutRoomIsWrittenInPlace();
    void ownerThatCannotBeKeptIsWrittenInPlace();
};

namespace {

// Noted for a refused open. A second text follows it when the path holds something other than a
// regular file, while a file of the wrong size gets a text of its own instead.
const QString OpenFailed = QStringLiteral("打开文件失败!");

// What EnsureExists puts into a new image. As a starting content it also makes zero padding
// visible, since a padding byte that was not written would still read FF.
QByteArray Filled()
{
    return QByteArray(CConfigImage::ImageSize, char(0xFF));
}

// Only EnsureExists notes this, after the text of the open that failed first.
const QString CreateFailed = QStringLiteral("创建文件失败!");

// The file's status without following a link; a failing look gives mode 0, which no test expects.
struct stat StatusOf(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// The image with one byte of ZONE-SORT changed, as a batch writing only that element leaves it.
QByteArray PatternWithZoneSort()
{
    QByteArray expected = ImageFile::Pattern();
    // ZONE-SORT takes one byte per index from 81200, so {0, 0} lands here and {0, 5} at 81205.
    expected[81200] = char(1);
    return expected;
}

QByteArray Ip(int a, int b, int c, int d)
{
    const char bytes[] = {char(a), char(b), char(c), char(d)};
    return QByteArray(bytes, 4);
}

// What the image noted for the user since the last look (a core image shows nothing itself).
QStringList Noted(CConfigImage& image)
{
    // Taking empties the image's list, so a bare call of Noted throws away what earlier steps left
    // and the next comparison starts afresh.
    return image.TakeMessages().Texts();
}

} // namespace

void TestConfigImage::ensureExistsCreatesAFilledImageOnFirstStart()
{
    CWorkFolder folder;
    CConfigImage image;
    QVERIFY(image.EnsureExists());
    // Making the missing image is what was asked: no "打开文件失败!" on a first start.
    QVERIFY(Noted(image).isEmpty());
    // EnsureExists only prepares the file; the caller still has to open it.
    QVERIFY(!image.IsOpen());
    QCOMPARE(ImageFile::Content(), Filled());

    // This time the file is there, so the call must accept it as it is. The open and Close after
    // it run a batch with no writes, which must succeed as well.
    QVERIFY(image.EnsureExists());
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Close());
    QVERIFY(Noted(image).isEmpty());
    // Neither a lock nor a half-written copy is left beside the image.
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{ImageFile::Name});
}

void TestConfigImage::ensureExistsKeepsAnExistingImage()
{
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage image;
    QVERIFY(image.EnsureExists());
    QVERIFY(Noted(image).isEmpty());
    // The whole content is compared, so a single byte changed by the check fails the test.
    QCOMPARE(ImageFile::Content(), ImageFile::Pattern());
}

void TestConfigImage::openFailsForAMissingFile()
{
    CWorkFolder folder;
    CConfigImage image;
    QVERIFY(!image.OpenForRead());
    QVERIFY(!image.OpenForWrite());
    // One text for the read and one for the write attempt.
    QCOMPARE(Noted(image), QStringList({OpenFailed, OpenFailed}));
    QVERIFY(!image.IsOpen());
    // Opening for writing does not create the file either; that is left to EnsureExists.
    QVERIFY(!QFile::exists(ImageFile::Name));
}

// A write-protected image fails already at the open for writing, and the start-up never replaces it.
void TestConfigImage::openForWriteNeedsWriteAccess()
{
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    QVERIFY(QFile::setPermissions(ImageFile::Name, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Root passes over mode bits, so without this the open below could succeed in a run as root
    // despite mode 0444.
    const CFileModesApply modes;
    CConfigImage image;
    QVERIFY(!image.OpenForWrite());
    QCOMPARE(Noted(image), QStringList{OpenFailed});
    QVERIFY(!image.IsOpen());
    QVERIFY(!image.Write(Region::ZoneSort, {0, 0}, 1));

    // Drops the text the refused Write above has noted, so the next comparison sees only what
    // EnsureExists says.
    Noted(image);
    QVERIFY(!image.EnsureExists());
    // EnsureExists tries to open first and to create second, and each failed step leaves its text.
    QCOMPARE(Noted(image), QStringList({OpenFailed, CreateFailed}));

    Noted(image);
    // Reading needs no write permission, so the same file still opens here.
    QVERIFY(image.OpenForRead());
    QVERIFY(image.Close());
    QVERIFY(Noted(image).isEmpty());
    QCOMPARE(ImageFile::Content(), ImageFile::Pattern());
    QCOMPARE(StatusOf(ImageFile::Name).st_mode & 07777, mode_t(0444));
}

void TestConfigImage::onlyRegularFilesAreOpened_data()
{
    QTest::addColumn<QString>("kind");
    // The reason expected after OpenFailed; it depends on whether the image was opened for reading
    // or for writing.
    QTest::addColumn<QString>("readRefusal");
    QTest::addColumn<QString>("writeRefusal");
    const QString notRegular = QStringLiteral("PanelCfgV30.pel 不是普通文件");
    const QString link = QStringLiteral("PanelCfgV30.pel 是符号链接，不会通过它写入");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << notRegular << notRegular;
    // Reading follows the link and meets the FIFO, while writing stops at the link itself, so the
    // two opens give different reasons.
    QTest::newRow("link to a FIFO") << QStringLiteral("link") << notRegular << link;
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("PanelCfgV30.pel 是文件夹，不是文件")
                            << QStringLiteral("PanelCfgV30.pel 是文件夹，不是文件");
}

// Opening a FIFO would wait for a writer for ever: each open fails at once instead, saying what stands at
// the path, and the start-up leaves it as it is.
void TestConfigImage::onlyRegularFilesAreOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, readRefusal);
    QFETCH(QString, writeRefusal);
    CWorkFolder folder;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(ImageFile::Name));
    } else if (kind == QLatin1String("link")) {
        // The FIFO stands under another name, so that the image path holds only the link.
        QCOMPARE(::mkfifo("panel.fifo", 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("panel.fifo"), ImageFile::Name));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(ImageFile::Name).constData(), 0644), 0);
    }
    // The type is taken without following a link, so the check at the end can tell a kept link
    // from one replaced by a file.
    const mode_t type = StatusOf(ImageFile::Name).st_mode & S_IFMT;

    CConfigImage image;
    QVERIFY(!image.OpenForRead());
    QVERIFY(!image.OpenForWrite());
    QVERIFY(!image.EnsureExists());
    // Seven texts from three calls: two from OpenForRead, two from OpenForWrite, and three from
    // EnsureExists, which opens for writing and then notes that it could not create the file.
    QCOMPARE(Noted(image),
             QStringList({OpenFailed, readRefusal, OpenFailed, writeRefusal, OpenFailed, writeRefusal, CreateFailed}));
    QVERIFY(!image.IsOpen());
    QCOMPARE(StatusOf(ImageFile::Name).st_mode & S_IFMT, type);
    // The link surviving is not enough; what it points to must still be a FIFO too.
    if (kind == QLatin1String("link"))
        QVERIFY(S_ISFIFO(StatusOf(QStringLiteral("panel.fifo")).st_mode));
}

// A link at the image path to a file elsewhere is read through, but never written through: the file it
// points to is not the image's to change, whatever it is.
void TestConfigImage::aLinkAtTheImagePathIsNeverWrittenThrough()
{
    CWorkFolder folder;
    QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
    const QString target = QStringLiteral("elsewhere/other.pel");
    {
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(ImageFile::Pattern());
    }
    QVERIFY(QFile::link(target, ImageFile::Name));
    const QString refusal = QStringLiteral("PanelCfgV30.pel 是符号链接，不会通过它写入");

    CConfigImage image;
    QVERIFY(!image.OpenForWrite());
    QCOMPARE(Noted(image), QStringList({OpenFailed, refusal}));
    QVERIFY(!image.EnsureExists());
    // The start-up check must not take the refused open as a missing file and put a new image in
    // the link's place.
    QCOMPARE(Noted(image), QStringList({OpenFailed, refusal, CreateFailed}));
    CConfigStore store;
    // Assembling a whole image meets the same refusal, and a failed assembly must not leave the
    // image open.
    QVERIFY(!AssembleImage(store, image));
    QVERIFY(!image.IsOpen());

    QVERIFY(image.OpenForRead());
    QByteArray bytes;
    QVERIFY(image.Read(81200, 4, bytes));
    QCOMPARE(bytes, ImageFile::Pattern().mid(81200, 4));
    QVERIFY(image.Close());

    // Still a link: neither the refused opens nor the read has replaced it with a regular file.
    QVERIFY(S_ISLNK(StatusOf(ImageFile::Name).st_mode));
    QFile other(target);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), ImageFile::Pattern());
    // Hidden files are listed as well, so a temporary copy left beside the target would show.
    QCOMPARE(QDir(QStringLiteral("elsewhere")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("other.pel")});
}

void TestConfigImage::wrongSizedFileIsReportedAndNotWritten_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    // One byte too few here and one too many below: only the exact size is accepted.
    QTest::newRow("cut short") << CConfigImage::ImageSize - 1;
    QTest::newRow("too long") << CConfigImage::ImageSize + 1;
}

void TestConfigImage::wrongSizedFileIsReportedAndNotWritten()
{
    QFETCH(int, size);
    CWorkFolder folder;
    const QByteArray content(size, 'x');
    ImageFile::Write(content);
    CConfigImage image;
    QVERIFY(!image.OpenForWrite());
    QVERIFY(!image.OpenForRead());
    QVERIFY(!image.EnsureExists());
    // One text for each of the three calls. EnsureExists adds no CreateFailed, because a file of
    // the wrong size is kept and never refilled.
    QCOMPARE(Noted(image), QStringList(3, QStringLiteral("文件大小错误!")));
    QVERIFY(!image.Write(Region::ZoneSort, {0, 0}, 1));
    // The content is as it was written, so even an empty file has not been filled.
    QCOMPARE(ImageFile::Content(), content);
}

void TestConfigImage::openIsExclusive()
{
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage holder;
    // An open for reading is enough to hold the image: below, a second reader is refused just like
    // a writer.
    QVERIFY(holder.OpenForRead());

    CConfigImage other;
    QVERIFY(!other.OpenForWrite());
    QVERIFY(!other.OpenForRead());
    QCOMPARE(Noted(other), QStringList({OpenFailed, OpenFailed}));
    // The refusals belong to the image that asked; the holder is told nothing.
    QVERIFY(Noted(holder).isEmpty());

    // A held image is never emptied by the start-up check of a second program.
    QVERIFY(!other.EnsureExists());
    QCOMPARE(Noted(other), QStringList({OpenFailed, QStringLiteral("创建文件失败!")}));
    QCOMPARE(ImageFile::Content(), ImageFile::Pattern());

    // Closing gives up the hold, and the second image then opens the same file without any further
    // step.
    holder.Close();
    QVERIFY(other.OpenForWrite());
    QVERIFY(Noted(other).isEmpty());
}

// Another program that locks the file the usual way (flock of util-linux) keeps the image from opening.
void TestConfigImage::otherProgramsHoldingTheImageBlockOpening()
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    QVERIFY2(!flock.isEmpty(), "flock (util-linux) is missing: run scripts/install-deps.sh");
    CWorkFolder folder;
    ImageFile::Write(Filled());
    // With -n flock gives up at once instead of waiting, and with -o the shell it starts does not
    // inherit the locked descriptor, so the flock process alone holds the lock.
    QProcess holder;
    // The holder keeps the lock until its input is closed.
    holder.start(flock, {QStringLiteral("-n"), QStringLiteral("-o"), ImageFile::Name, QStringLiteral("sh"),
                         QStringLiteral("-c"), QStringLiteral("echo held; read line")});
    // The shell runs only once flock has the lock, so its "held" line proves the lock is in place.
    // Opening the image before that would be a race.
    QVERIFY(holder.waitForReadyRead(10000));

    CConfigImage image;
    QVERIFY(!image.OpenForWrite());
    QCOMPARE(Noted(image), QStringList{OpenFailed});

    // The end of its input finishes "read line"; the shell exits, then flock, and the lock goes
    // with it.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    Noted(image);
    QVERIFY(image.OpenForWrite());
    QVERIFY(Noted(image).isEmpty());
}

// While the image is open here, another program cannot lock it, also after a batch replaced the file.
void TestConfigImage::heldImageBlocksOtherPrograms()
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    QVERIFY2(!flock.isEmpty(), "flock (util-linux) is missing: run scripts/install-deps.sh");
    CWorkFolder folder;
    ImageFile::Write(Filled());
    // True when flock got the lock and "true" ran. A flock that fails to start also counts as not
    // locking, so the last check, which expects a lock, shows that the program does work here.
    const auto otherProgramLocks = [&flock] {
        return QProcess::execute(flock, {QStringLiteral("-n"), ImageFile::Name, QStringLiteral("true")}) == 0;
    };
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(!otherProgramLocks());
    QVERIFY(image.Write(Region::ZoneSort, {0, 1}, 2));
    // Opening again ends the batch first, which puts a new file at the path. A lock left on the
    // old file would no longer keep others out, so the new one has to be locked as well.
    QVERIFY(image.OpenForRead());
    QVERIFY(!otherProgramLocks());
    QVERIFY(image.Close());
    QVERIFY(otherProgramLocks());
    QVERIFY(Noted(image).isEmpty());
}

void TestConfigImage::writesReachTheFileOnlyOnClose()
{
    CWorkFolder folder;
    ImageFile::Write(Filled());
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::ZoneSort, {0, 5}, 3));
    QVERIFY(image.Write(Region::ZoneName, {0, 5}, QStringLiteral("大厅")));
    // Both writes have succeeded, yet the file still holds its old bytes while the batch is open.
    QCOMPARE(ImageFile::Content(), Filled());

    QVERIFY(image.Close());
    QByteArray expected = Filled();
    expected[81205] = char(3);
    // ZONE-NAME entries are 16 bytes from 25000, so index 5 is at 25080. The two characters take
    // four GBK bytes, B4F3 CCFC, and zeros fill the other twelve.
    expected.replace(25080, 16, QByteArray::fromHex("b4f3ccfc000000000000000000000000"));
    QCOMPARE(ImageFile::Content(), expected);
    QVERIFY(Noted(image).isEmpty());
}

void TestConfigImage::aSaveWritesOnlyItsOwnElements()
{
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::AlarmTime, {3}, 300));
    QVERIFY(image.Write(Region::PPwp, {1}, QStringLiteral("1234")));
    QVERIFY(image.Close());

    QByteArray expected = ImageFile::Pattern();
    // Words go high byte first: 300 is 012C. With two bytes per entry from 7200, index 3 is at
    // 7206.
    expected.replace(7206, 2, QByteArray::fromHex("012c"));
    // P-PWP entries are six bytes from 4010, so index 1 is at 4016; the four digits are followed
    // by two zeros.
    expected.replace(4016, 6, QByteArray::fromHex("313233340000"));
    QCOMPARE(ImageFile::Content(), expected);
}

void TestConfigImage::secondOpenClosesAndReopens()
{
    CWorkFolder folder;
    ImageFile::Write(Filled());
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::IpEquTime, {0, 5}, 60));
    // No Close before this: the second open must finish the running batch, or the 60 would be
    // lost.
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.IsOpenForWrite());
    QVERIFY(Noted(image).isEmpty());
    // 60 is 003C, and index 5 of two-byte entries from 305900 is at 305910.
    QCOMPARE(ImageFile::Content().mid(305910, 2), QByteArray::fromHex("003c"));

    QVERIFY(image.Write(Region::IpEquTime, {0, 5}, 61));
    // Changing from writing to reading finishes the batch in the same way, and the image then no
    // longer counts as open for writing.
    QVERIFY(image.OpenForRead());
    QVERIFY(!image.IsOpenForWrite());
    QCOMPARE(ImageFile::Content().mid(305910, 2), QByteArray::fromHex("003d"));
    QVERIFY(Noted(image).isEmpty());
}

void TestConfigImage::writeOperationsPutTheirBytes_data()
{
    QTest::addColumn<ImageWrite>("write");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");

    // The values are streamed in the order the columns were added; another order would not match
    // their types.
    auto row = [](const char* tag, int offset, const char* hex, ImageWrite write) {
        QTest::newRow(tag) << write << offset << QByteArray::fromHex(hex);
    };
    using I = CConfigImage;
    // P-PWS is a field of six bytes. The three rows take it shorter, equal and longer: "1234" is
    // padded with zeros and "1234567" loses its last digit.
    row("P-PWS short", 4000, "313233340000", [](I& i) { return i.Write(Region::PPws, {}, QStringLiteral("1234")); });
    row("P-PWS full", 4000, "313233343536", [](I& i) { return i.Write(Region::PPws, {}, QStringLiteral("123456")); });
    row("P-PWS cut", 4000, "313233343536", [](I& i) { return i.Write(Region::PPws, {}, QStringLiteral("1234567")); });
    row("P-PWP", 4022, "383800000000", [](I& i) { return i.Write(Region::PPwp, {2}, QStringLiteral("88")); });
    // Only the low eight bits of the index count here: 259 becomes 3, and 4010 + 6 * 3 = 4028.
    row("P-PWP 8-bit", 4028, "370000000000", [](I& i) { return i.Write(Region::PPwp, {259}, QStringLiteral("7")); });
    // 4010 + 6 * 15 = 4100, where the P-PWU entries begin. The index is not stopped at the end of
    // its own region.
    row("P-PWP 15 is P-PWU 0 0", 4100, "350000000000",
        [](I& i) { return i.Write(Region::PPwp, {15}, QStringLiteral("5")); });
    row("P-PWU", 4160, "310000000000", [](I& i) { return i.Write(Region::PPwu, {1, 2}, QStringLiteral("1")); });
    row("P-PWU 8-bit", 4160, "310000000000", [](I& i) {
        return i.Write(Region::PPwu, {257, 258}, QStringLiteral("1"));
    });
    row("P-AL8X", 6366, "343332310000", [](I& i) { return i.Write(Region::PAl8x, {0, 261}, QStringLiteral("4321")); });
    row("PWU-DISARM-EN", 14603, "85", [](I& i) { return i.Write(Region::PwuDisarmEn, {2, 0}, 0x85); });
    row("ALARM-TIME", 7206, "012c", [](I& i) { return i.Write(Region::AlarmTime, {3}, 300); });
    // A value wider than its field loses its high bits: 1ABCD is written as ABCD.
    row("EXIT-TIME low 16 bits", 7232, "abcd", [](I& i) { return i.Write(Region::ExitTime, {0}, 0x1ABCD); });
    row("ENTER-TIME", 7294, "003c", [](I& i) { return i.Write(Region::EnterTime, {15}, 60); });
    row("FOLLOW-ALARM", 7297, "01", [](I& i) { return i.Write(Region::FollowAlarm, {1}, 1); });
    row("FOLLOW-OPT low byte", 7354, "02", [](I& i) { return i.Write(Region::FollowOpt, {4}, 0x102); });
    row("ZDSB-KEYPAD", 8468, "01", [](I& i) { return i.Write(Region::ZdsbKeypad, {2, 300}, 1); });
    row("ZDSB-ATTR", 13983, "07", [](I& i) { return i.Write(Region::ZdsbAttr, {0, 383}, 7); });
    // Telephone numbers have 15 bytes: eleven digits and four zeros here, while the row below
    // fills the field and drops the last three of its 18 digits.
    row("TEL-NUM", 14150, "313338303030303030303000000000", [](I& i) {
        return i.Write(Region::TelNum, {0, 10}, QStringLiteral("13800000000"));
    });
    row("MOB-NUM cut", 14405, "313233343536373839303132333435", [](I& i) {
        return i.Write(Region::MobNum, {0, 7}, QStringLiteral("123456789012345678"));
    });
    row("TEL-RING-NUM", 14200, "05", [](I& i) { return i.Write(Region::TelRingNum, {}, 5); });
    row("BAT-TRL-EN", 14800, "01", [](I& i) { return i.Write(Region::BatTrlEn, {}, 0x101); });
    row("TEL-ALARM-ID", 14204, "abcd", [](I& i) { return i.Write(Region::TelAlarmId, {}, 0xABCD); });
    row("PRN-TEST-TIME", 14585, "0018", [](I& i) { return i.Write(Region::PrnTestTime, {}, 24); });
    row("GATE-ADDR", 14504, "c0a80101", [](I& i) { return i.Write(Region::GateAddr, {}, Ip(192, 168, 1, 1)); });
    row("CENTER-IP-ADDR", 14552, "0a000007", [](I& i) {
        return i.Write(Region::CenterIpAddr, {0, 5}, Ip(10, 0, 0, 7));
    });
    row("UDP-S-PORT", 14510, "1388", [](I& i) { return i.Write(Region::UdpSPort, {0, 1}, 5000); });
    row("UDP-D-PORT", 14520, "1770", [](I& i) { return i.Write(Region::UdpDPort, {0, 0}, 6000); });
    row("COMM-ADDR", 14562, "09", [](I& i) { return i.Write(Region::CommAddr, {0, 2}, 9); });
    row("IP-CEN-SPEC", 14568, "02", [](I& i) { return i.Write(Region::IpCenSpec, {0, 5}, 2); });
    // Index 261 is used whole here, unlike in the 8-bit rows: 75000 + 16 * 261 = 79176. Five
    // characters make ten GBK bytes and leave six zeros.
    row("ZDSB-NAME GBK", 79176, "b7c0c7f8c3fbb3c6a3ad000000000000", [](I& i) {
        return i.Write(Region::ZdsbName, {0, 261}, QStringLiteral("防区名称－"));
    });
    // Eight characters of two bytes fill the field exactly, so no zero ends the name.
    row("ZONE-NAME 16 bytes", 58440, "d2bbb6fec8fdcbc4cee5c1f9c6dfb0cb", [](I& i) {
        return i.Write(Region::ZoneName, {0, 2090}, QStringLiteral("一二三四五六七八"));
    });
    row("ZONE-SORT", 84271, "06", [](I& i) { return i.Write(Region::ZoneSort, {0, 3071}, 6); });
    row("AUDIO-ZONE", 302800, "04", [](I& i) { return i.Write(Region::AudioZone, {0, 0}, 4); });
    // The first number of a link target is split by 128, not by 256: 135 = 1 * 128 + 7 gives 01
    // 07. The second, 12, follows as the single byte 0C.
    row("ZONE-LD", 99986, "01070c", [](I& i) { return i.WriteLinkTarget(Region::ZoneLd, {1, 2090}, 135, 12); });
    // Slot 257 keeps its low eight bits and becomes 1, so the offset is that of the row above.
    row("ZONE-LD 8-bit slot", 99986, "01070c", [](I& i) {
        return i.WriteLinkTarget(Region::ZoneLd, {257, 2090}, 135, 12);
    });
    row("LD-ATTR", 183575, "07", [](I& i) { return i.Write(Region::LdAttr, {7, 3071}, 7); });
    row("LD-TIME", 234010, "012c", [](I& i) { return i.Write(Region::LdTime, {0, 5}, 300); });
    // The value is split by 128 as in a link target: 135 gives 01 07, where a plain word would be
    // 00 87.
    row("LD-DISP", 284522, "0107", [](I& i) { return i.Write(Region::LdDisp, {0, 261}, 135); });
    // Split by 128 again: 300 = 2 * 128 + 44 gives 02 2C, while LD-TIME above stores the same 300
    // as the plain word 012C.
    row("LD-BEEP-TIME", 298156, "022c", [](I& i) { return i.Write(Region::LdBeepTime, {2, 10}, 300); });
    row("LD-DISP-ATTR", 296571, "01", [](I& i) { return i.Write(Region::LdDispAttr, {7, 383}, 1); });
    // 261 becomes 5 in eight bits, so this lands at 305910, the offset of index 5.
    row("IP-EQU-TIME 8-bit", 305910, "003c", [](I& i) { return i.Write(Region::IpEquTime, {0, 261}, 60); });
    // Two words in one number, the high half first: 1 * 65536 + 2000 is written as 0001 07D0.
    row("IC-GROUP", 306200, "000107d0", [](I& i) { return i.Write(Region::IcGroup, {0, 0}, 1 * 65536 + 2000); });
    // The value does not fit a positive int, so it arrives negative; its four bytes must come out
    // unchanged. With four bytes per entry, index 14 is at 306200 + 56.
    row("IC-GROUP high start", 306256, "9c400001", [](I& i) {
        return i.Write(Region::IcGroup, {0, 14}, int(0x9C400001u));
    });
}

void TestConfigImage::writeOperationsPutTheirBytes()
{
    QFETCH(ImageWrite, write);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    CWorkFolder folder;
    ImageFile::Write(Filled());
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(write(image));
    QVERIFY(image.Close());

    QByteArray expected = Filled();
    expected.replace(offset, bytes.size(), bytes);
    const QByteArray written = ImageFile::Content();
    // Compares the written bytes with one neighbour on either side, as hex, so a failure shows the
    // bytes and a write one byte too long or too early.
    QCOMPARE(written.mid(offset - 1, bytes.size() + 2).toHex(), expected.mid(offset - 1, bytes.size() + 2).toHex());
    // Then the whole image, since a stray byte could be anywhere.
    QVERIFY(written == expected);
    QVERIFY(Noted(image).isEmpty());
}

void TestConfigImage::failedWritesChangeNothing_data()
{
    QTest::addColumn<ImageWrite>("write");
    using I = CConfigImage;
    // A region takes one kind of value. The rows down to the link targets pair a region with
    // another kind, which is refused instead of being converted.
    QTest::newRow("text into a byte region") << ImageWrite([](I& i) {
        return i.Write(Region::ZoneSort, {0, 0}, QStringLiteral("1"));
    });
    QTest::newRow("number into a text region") << ImageWrite([](I& i) { return i.Write(Region::ZoneName, {0, 0}, 1); });
    QTest::newRow("number into an address region") << ImageWrite([](I& i) { return i.Write(Region::IpAddr, {}, 1); });
    QTest::newRow("address into a word region")
        << ImageWrite([](I& i) { return i.Write(Region::TelTestTime, {}, Ip(1, 2, 3, 4)); });
    QTest::newRow("link target into a byte region") << ImageWrite([](I& i) {
        return i.WriteLinkTarget(Region::LdAttr, {0, 0}, 135, 12);
    });
    QTest::newRow("number into a link target region") << ImageWrite([](I& i) {
        return i.Write(Region::ZoneLd, {0, 0}, 1);
    });
    QTest::newRow("panel records") << ImageWrite([](I& i) { return i.Write(Region::AlarmRecord, {}, 1); });
    // An address must be exactly four bytes; a shorter one is not padded the way text is.
    QTest::newRow("three address bytes") << ImageWrite(
        [](I& i) { return i.Write(Region::IpAddr, {}, QByteArray(3, 'a')); });
    // The entry would start at 25000 + 16 * 20000 = 345000.
    QTest::newRow("index past the file") << ImageWrite([](I& i) {
        return i.Write(Region::ZoneName, {0, 20000}, QStringLiteral("x"));
    });
    // Index -1 would name the byte just before the region.
    QTest::newRow("negative index") << ImageWrite([](I& i) { return i.Write(Region::ZdsbAttr, {0, -1}, 1); });
}

void TestConfigImage::failedWritesChangeNothing()
{
    QFETCH(ImageWrite, write);
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(!write(image));
    QCOMPARE(Noted(image), QStringList{QStringLiteral("文件错误!")});
    // A refused write does not spoil the batch: this one is still taken, and it is the only change
    // Close brings to the file.
    QVERIFY(image.Write(Region::ZoneSort, {0, 0}, 1));
    QVERIFY(image.Close());

    QByteArray expected = ImageFile::Pattern();
    expected[81200] = char(1);
    QCOMPARE(ImageFile::Content(), expected);
}

void TestConfigImage::writesNeedTheImageOpenForWriting()
{
    CWorkFolder folder;
    ImageFile::Write(Filled());
    CConfigImage image;
    QVERIFY(!image.Write(Region::ZoneSort, {0, 0}, 1));
    QVERIFY(image.OpenForRead());
    QVERIFY(!image.Write(Region::ZoneSort, {0, 0}, 1));
    QVERIFY(!image.Fill(0, 10, 0));
    QVERIFY(image.Close());
    // One text for each refusal: the write while closed, the write while open for reading, and the
    // Fill.
    QCOMPARE(Noted(image), QStringList(3, QStringLiteral("文件错误!")));
    QCOMPARE(ImageFile::Content(), Filled());
}

void TestConfigImage::readReturnsTheImageBytes()
{
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    CConfigImage image;
    QByteArray bytes;
    // A closed image gives no bytes.
    QVERIFY(!image.Read(0, 4, bytes));

    QVERIFY(image.OpenForRead());
    QVERIFY(image.Read(306200, 128, bytes));
    QCOMPARE(bytes, ImageFile::Pattern().mid(306200, 128));
    // The last two bytes can be read, but three from the same offset would pass the end, and such
    // a read fails instead of returning fewer.
    QVERIFY(image.Read(CConfigImage::ImageSize - 2, 2, bytes));
    QVERIFY(!image.Read(CConfigImage::ImageSize - 2, 3, bytes));

    // Open for writing, a read sees the writes of the batch before they reach the file.
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::LdTime, {0, 5}, 300));
    QVERIFY(image.Read(234010, 2, bytes));
    QCOMPARE(bytes, QByteArray::fromHex("012c"));
    QVERIFY(image.Close());
    // Close ends reading too, though the file now holds the value.
    QVERIFY(!image.Read(234010, 2, bytes));
    // Refused reads are silent, unlike refused writes, which note a text.
    QVERIFY(Noted(image).isEmpty());
}

void TestConfigImage::failedReplacementIsReported()
{
    CWorkFolder folder;
    ImageFile::Write(Filled());
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::ZoneSort, {0, 0}, 1));
    // Something else puts a folder where the image was; the batch cannot replace it.
    QVERIFY(QFile::remove(ImageFile::Name));
    // A file cannot be renamed over a folder, so the replacement on Close has to fail.
    QVERIFY(QDir().mkdir(ImageFile::Name));
    QVERIFY(!image.Close());
    QCOMPARE(Noted(image), QStringList{QStringLiteral("写入文件失败!")});
    // A failed Close still closes the image; the batch is not kept for another try.
    QVERIFY(!image.IsOpen());
}

void TestConfigImage::replacementKeepsOwnerAndMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
    // A usual umask takes group and other write permission from a new file, so this mode survives
    // only if it is set on purpose.
    QTest::newRow("0666") << 0666;
    QTest::newRow("0660 set-group-id") << 02660;
}

// The batch still replaces the image by a new file, and that file keeps the image's mode, and its owner
// (given away first when the test may do so, as an image copied by an administrator is).
void TestConfigImage::replacementKeepsOwnerAndMode()
{
    QFETCH(int, mode);
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    const QByteArray name = QFile::encodeName(ImageFile::Name);
    if (::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), 4321, 4322), 0);
    // The mode is set after the owner, because a change of owner can clear the set-id bits.
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    const struct stat before = StatusOf(ImageFile::Name);

    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::ZoneSort, {0, 0}, 1));
    QVERIFY(image.Close());
    QVERIFY(Noted(image).isEmpty());
    const struct stat after = StatusOf(ImageFile::Name);
    // Another inode shows that a new file took the image's place, so the mode and owner checked
    // next were carried over to it.
    QVERIFY(after.st_ino != before.st_ino);
    // The mask covers the special bits as well, which the set-group-id row needs.
    QCOMPARE(after.st_mode & 07777, mode_t(mode));
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(ImageFile::Content(), PatternWithZoneSort());
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{ImageFile::Name});
}

// An image in a folder the installer may not add files to, as under a system-wide program folder.
void TestConfigImage::folderWithoutRoomIsWrittenInPlace()
{
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    const ino_t inode = StatusOf(ImageFile::Name).st_ino;
    // The folder can be read and entered but takes no new files, while the image in it stays
    // writable. A replacement cannot be made beside it.
    QVERIFY(QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::ExeOwner));
    // Runs also when a check fails and returns early; without write permission the work folder
    // could not be emptied.
    const auto restore = qScopeGuard([&folder] {
        QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Declared after the guard, so it goes first: permissions are restored and the folder cleared
    // with the thread's full rights back.
    const CFileModesApply modes;
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::ZoneSort, {0, 0}, 1));
    QVERIFY(image.Close());
    QVERIFY(Noted(image).isEmpty());
    QCOMPARE(ImageFile::Content(), PatternWithZoneSort());
    // The same inode: the bytes went into the existing file.
    QCOMPARE(StatusOf(ImageFile::Name).st_ino, inode);
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{ImageFile::Name});
}

// A writable image of another account: a new file would be this account's, so the image is written in
// place and stays the other account's.
void TestConfigImage::ownerThatCannotBeKeptIsWrittenInPlace()
{
    if (::geteuid() != 0)
        QSKIP("giving the image to another account needs root");
    CWorkFolder folder;
    ImageFile::Write(ImageFile::Pattern());
    const QByteArray name = QFile::encodeName(ImageFile::Name);
    QCOMPARE(::chown(name.constData(), 4321, 4321), 0);
    // Writable for everyone, since this thread counts as neither owner nor group once its
    // capabilities are lowered.
    QCOMPARE(::chmod(name.constData(), 0666), 0);
    const struct stat before = StatusOf(ImageFile::Name);

    // Without the right to give files away, the thread cannot hand a new file to account 4321;
    // lowering it only now let the chown above succeed.
    const CFileModesApply modes;
    CConfigImage image;
    QVERIFY(image.OpenForWrite());
    QVERIFY(image.Write(Region::ZoneSort, {0, 0}, 1));
    QVERIFY(image.Close());
    QVERIFY(Noted(image).isEmpty());
    const struct stat after = StatusOf(ImageFile::Name);
    // The same file as before, and therefore still the other account's.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, uid_t(4321));
    QCOMPARE(after.st_mode & 07777, mode_t(0666));
    QCOMPARE(ImageFile::Content(), PatternWithZoneSort());
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{ImageFile::Name});
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestConfigImage)
#include "test_config_image.moc"
