/*
 * Drives a panel writer through whole transfers without hardware or real time. A request arms the
 * fake host's timer; the tests then step the writer by timer, serial data or datagram, and read
 * back what the fakes recorded: frames, timer waits, status texts and message boxes. The first
 * timer step opens the link and sends, an accepted answer brings the next frame, and a wait that
 * runs out repeats the current one. The fixture is rebuilt for each test, and settings or voice
 * files must be written before the request that uses them.
 */
#include "fake_transports.h"
#include "panel_contract.h"
#include "recording_sink.h"
#include "transport_rows.h"
#include "work_folder.h"

#include "assembly/image_assembly.h"
#include "image/config_image.h"
#include "image/memory_map.h"
#include "store/config_store.h"
#include "transfer/panel_writer.h"

#include <QFile>
#include <QTest>

#include <memory>

using Source = CPanelWriter::StepSource;
using Transport = IPanelLink::Kind;
using Mode = WriteRequest::Mode;

namespace {

// Builds a five-byte message with a valid checksum; FF and EA give ff ff 05 ea 12, the usual
// acceptance. The length is fixed at 5 because nothing stands between code and checksum.
QByteArray ShortMessage(quint8 first, quint8 code)
{
    QByteArray message;
    message.append(char(first)).append(char(0xFF)).append(char(5)).append(char(code));
    message.append(char(PanelFrames::Checksum(message)));
    return message;
}

// Reads the four address bytes, highest first, from behind the ten bytes of marker, length,
// command and code text: 00 00 0f a0 gives 4000. For a datagram the offset is 8, the size of its
// envelope.
quint32 FrameAddress(const QByteArray& frame, int offset = 0)
{
    quint32 address = 0;
    for (int i = 0; i < 4; ++i)
        address = (address << 8) | quint8(frame.at(offset + 10 + i));
    return address;
}

// Fifteen bytes of a frame are not data: fourteen before it and the checksum after it. A 21-byte
// frame therefore yields 6 bytes.
QByteArray FrameData(const QByteArray& frame, int offset = 0)
{
    return frame.mid(offset + 14, frame.size() - offset - 15);
}

// Replaces the settings file in the current directory. A failed QVERIFY in a helper such as this
// leaves the helper, not the test that called it, though the test is still marked as failed.
void WriteSettings(const QByteArray& text)
{
    QFile ini(QStringLiteral("Tarvex.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(text);
}

// What the writer put on the line, one word each: "ack" for an acknowledgement, else the frame's address.
QStringList Described(const std::vector<QByteArray>& written)
{
    // Looks at byte 3 for the command, so it fits the serial form; a datagram has its command at
    // byte 11.
    QStringList words;
    for (const QByteArray& bytes : written)
        words << (quint8(bytes.at(3)) == PanelFrames::AckCommand ? QStringLiteral("ack") : QString::number(FrameAddress(bytes)));
    return words;
}

// The pattern repeats after 256 bytes, so neighbouring 128-byte frames differ and a frame sent
// twice or left out shows up in a comparison of the data.
void WriteVoiceFile(qint64 length)
{
    QFile file(QStringLiteral("PanelAlarmAudio.wav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes(length, '\0');
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char(i * 7);
    file.write(bytes);
}

} // namespace

// Holds one writer with its fakes and the image it reads. The helpers turn a test into a short
// script of requests, timer steps and replies, and the checks look at the recordings of m_host,
// m_serial and m_udp.
class TestPanelWriter : public QObject
{
    Q_OBJECT

private:
    // Created first and released last, so the image and the writer come and go while the folder
    // exists.
    std::unique_ptr<CWorkFolder> m_folder;
    std::unique_ptr<CRecordingSink> m_sink;
    std::unique_ptr<CConfigImage> m_image;
    std::unique_ptr<CFakeHost> m_host;
    std::unique_ptr<CFakeSerial> m_serial;
    std::unique_ptr<CFakeUdp> m_udp;
    // Constructed from *m_host and *m_image, so both have to outlive it; cleanup drops it before
    // the image.
    std::unique_ptr<CPanelWriter> m_writer;

    // Fills in the request directly instead of going through WriteRequest::Of, so a test can pair
    // any mode with any groups and link. It leaves assembling the store aside: that is a separate
    // call, tested on its own below.
    void Request(Mode mode, SendGroups::GroupSet groups = {}, Transport transport = Transport::Serial)
    {
        WriteRequest request;
        request.mode = mode;
        request.groups = groups;
        // The cast gives both branches of the conditional a common type; the two fakes are
        // unrelated pointer types otherwise.
        request.link = transport == Transport::Udp ? static_cast<IPanelLink*>(m_udp.get()) : m_serial.get();
        m_serial->portNumber = 4;
        m_writer->Request(request);
    }
    // Stands for the timer running out. A negative value in armed means no timer is set, and
    // firing then would test a step the host could not cause.
    void Fire()
    {
        QVERIFY(m_host->armed >= 0);
        m_writer->Step(Source::Timer);
    }
    // Frames the writer sent, in the form of the transport, repetitions included.
    std::vector<QByteArray> Frames(Transport transport) const
    {
        std::vector<QByteArray> frames;
        // The command is byte 3 of a frame, and byte 11 once eight envelope bytes stand before it.
        // Filtering on the write command keeps acknowledgements out of the result.
        const int command = transport == Transport::Udp ? 11 : 3;
        for (const QByteArray& bytes : transport == Transport::Udp ? m_udp->sent : m_serial->written)
            if (bytes.size() > command && quint8(bytes.at(command)) == PanelFrames::WriteCommand)
                frames.push_back(bytes);
        return frames;
    }
    // Delivers bytes as the chosen transport would. UDP hands the writer a complete datagram, with
    // length and checksum made anew for the envelope; serial bytes are added to whatever is still
    // unread in the port, and the step merely tells the writer to look.
    void Reply(Transport transport, const QByteArray& message)
    {
        if (transport == Transport::Udp) {
            m_writer->Step(Source::Datagram, PanelFrames::UdpForm(PanelFrames::Envelope(QByteArray(4, '\1')), message));
            return;
        }
        m_serial->incoming += message;
        m_writer->Step(Source::SerialData);
    }
    // Answers every new frame at once, after the given bytes, and fires the timer otherwise, until the
    // timer is idle.
    void RunAnswering(Transport transport, const QByteArray& before = {})
    {
        // Holds the number of frames already answered. It is raised before the reply because the
        // reply can send the next frame at once, and that frame has to count as new on the
        // following pass. A frame that was sent before this helper started is answered too.
        size_t answered = 0;
        // The limit turns a transfer that never goes idle into a failure instead of a hanging
        // test.
        for (int step = 0; step < 100000; ++step) {
            const size_t frames = Frames(transport).size();
            if (frames > answered) {
                answered = frames;
                Reply(transport, before + ShortMessage(0xFF, 0xEA));
            } else if (m_host->armed >= 0) {
                Fire();
            } else {
                return;
            }
        }
        QFAIL("the transfer did not end");
    }
    // Closes the image again after filling it, so the writer finds it closed when it starts.
    void SetImageBytes(quint32 address, int count, char value)
    {
        QVERIFY(m_image->OpenForWrite());
        QVERIFY(m_image->Fill(address, count, value));
        QVERIFY(m_image->Close());
    }

private slots:
    // Builds everything anew, so that recordings, settings and image contents of one test cannot
    // reach the next. The writer comes last because it needs the host and the image.
    void init()
    {
        m_folder = std::make_unique<CWorkFolder>();
        m_sink = std::make_unique<CRecordingSink>();
        m_image = std::make_unique<CConfigImage>();
        QVERIFY(m_image->EnsureExists());
        // A new image is made without a word.
        QVERIFY(m_image->TakeMessages().Texts().isEmpty());
        m_host = std::make_unique<CFakeHost>();
        m_serial = std::make_unique<CFakeSerial>();
        m_udp = std::make_unique<CFakeUdp>();
        m_writer = std::make_unique<CPanelWriter>(*m_host, *m_image);
    }
    // Releases the writer before the image it refers to. Host and transports stay until init
    // replaces them, by which time no writer uses them any more.
    void cleanup()
    {
        m_writer.reset();
        m_image.reset();
        m_sink.reset();
        m_folder.reset();
    }

    // Selected items and all items send the store, so the store goes into the image first; a store whose
    // load failed refuses them before anything is sent. The other writes leave the image as it is.
    void onlyWritesThatSendTheStoreAssembleIt_data()
    {
        // Enum values travel through the table as int, which needs no metatype registration, and
        // are cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sendsStore");
        QTest::addColumn<int>("mode");
        QTest::newRow("names") << int(WriteRequest::Kind::Names) << false << int(WriteRequest::Mode::Regions);
        QTest::newRow("selected items") << int(WriteRequest::Kind::SelectedItems) << true << int(WriteRequest::Mode::Regions);
        QTest::newRow("all") << int(WriteRequest::Kind::All) << true << int(WriteRequest::Mode::Regions);
        QTest::newRow("boot text") << int(WriteRequest::Kind::BootText) << false << int(WriteRequest::Mode::BootText);
        QTest::newRow("voice file") << int(WriteRequest::Kind::VoiceFile) << false << int(WriteRequest::Mode::VoiceFile);
    }
    void onlyWritesThatSendTheStoreAssembleIt()
    {
        QFETCH(int, kind);
        QFETCH(bool, sendsStore);
        QFETCH(int, mode);
        SendGroups::GroupSet selected;
        // The set is passed for all five kinds, but only the selected items are expected to take
        // it over; names bring a set of their own.
        selected.set(11);
        const WriteRequest request = WriteRequest::Of(WriteRequest::Kind(kind), selected);
        QCOMPARE(request.sendsStore, sendsStore);
        QCOMPARE(int(request.mode), mode);
        if (WriteRequest::Kind(kind) == WriteRequest::Kind::SelectedItems)
            QCOMPARE(request.groups, selected);
        if (WriteRequest::Kind(kind) == WriteRequest::Kind::Names)
            QCOMPARE(request.groups, SendGroups::NameGroups());

        // A fill of 0x5A makes any byte that assembling clears or rewrites visible in the
        // comparison at the end.
        SetImageBytes(0, CConfigImage::ImageSize, char(0x5A));
        CConfigStore notLoaded;
        notLoaded.MarkLoadFailed();
        // Runs against a store marked as failed: a write that sends the store must be refused with
        // exactly one text, while the others succeed without a word because they don't depend on
        // it.
        const CResult refused = AssembleBeforeWrite(request.sendsStore, notLoaded, *m_image);
        QCOMPARE(refused.Ok(), !sendsStore);
        QCOMPARE(refused.Texts().size(), sendsStore ? 1 : 0);
        CConfigStore empty;
        // A store that is empty but not failed is a valid one, so this call succeeds for each
        // kind. The image is compared after both calls; for writes that don't send the store,
        // neither may have touched a byte.
        const CResult assembled = AssembleBeforeWrite(request.sendsStore, empty, *m_image);
        QVERIFY(assembled);
        QVERIFY(assembled.Messages().isEmpty());
        QByteArray bytes;
        QVERIFY(m_image->OpenForRead());
        QVERIFY(m_image->Read(0, CConfigImage::ImageSize, bytes));
        m_image->Close();
        // The empty store clears the device and zone regions; the other writes leave every byte.
        QCOMPARE(bytes == QByteArray(CConfigImage::ImageSize, char(0x5A)), !sendsStore);
        QVERIFY(m_sink->warnings.isEmpty());
    }

    // Pins the byte layout to literal values, so the helpers above, which cut frames apart by
    // fixed offsets, rest on something checked independently of the writer.
    void frameLayout()
    {
        // The length 0x11 is 17: fourteen bytes before the data, two of data and the checksum. The
        // bytes before the checksum add up to 0x58e; the complement of 8e is 71.
        const QByteArray frame = PanelFrames::WriteFrame("AB12cd", 0x0102A0B0, QByteArray::fromHex("0a0b"));
        QCOMPARE(frame.toHex(), QByteArray("ffff116a4142313263640102a0b00a0b71"));
        const QByteArray datagram = PanelFrames::UdpForm(PanelFrames::Envelope(QByteArray::fromHex("0a000005")), frame);
        QCOMPARE(datagram.size(), frame.size() + 8);
        // The length byte counts the envelope as well: 17 + 8 = 25. The checksum likewise runs
        // over the envelope, so a frame cannot be put behind one without recomputing both.
        QCOMPARE(quint8(datagram.at(10)), quint8(25));
        QCOMPARE(PanelFrames::Checksum(datagram.left(datagram.size() - 1)), quint8(datagram.back()));
        QCOMPARE(PanelFrames::ReportAck(char(0xFF), char(0xFF)), QByteArray::fromHex("ffff057c80"));
        // 143 bytes is a full frame, 128 of data and 15 around it. At ten bits a byte that is 1430
        // bits, or 148.96 ms at 9600 baud, which comes out as 149.
        QCOMPARE(PanelFrames::LineTimeMs(143, 9600), 149);
    }

    // The bytes and frames of every region group as the panel's documentation lists them.
    void sendGroupSizes_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("frames");
        for (int g = 0; g < SendGroups::RegionGroupCount; ++g)
            QTest::addRow("group %d", g) << g << PanelContract::RegionsOfGroup(g)
                                         << qint64(PanelContract::GroupBytes[size_t(g)])
                                         << PanelContract::GroupFrames[size_t(g)];
    }
    // Recomputes the totals from the memory map and holds them against the contract's tables, so a
    // region that is moved, resized or added without changing the tables fails here.
    void sendGroupSizes()
    {
        QFETCH(int, group);
        QFETCH(int, entries);
        QFETCH(qint64, bytes);
        QFETCH(int, frames);
        const QStringList& regions = SendGroups::Regions(group);
        QCOMPARE(int(regions.size()), entries);
        qint64 total = 0;
        int frameCount = 0;
        for (const QString& name : regions) {
            MemoryRegion region;
            QVERIFY2(CMemoryMap::Find(name, region), qPrintable(name));
            total += region.Span();
            // Rounds up for each region by itself, because a frame doesn't run across a region's
            // end: 6 bytes take one frame, 128 one, 129 two. Rounding the group's total instead
            // would give too few.
            frameCount += int((region.Span() + 127) / 128);
        }
        QCOMPARE(total, bytes);
        QCOMPARE(frameCount, frames);
    }

    // Follows one group from request to second frame and checks bytes, waits, progress and
    // acceptance at each point.
    void firstFramesOfGroupZero()
    {
        WriteSettings("[Panel]\nGuardCode=AB12cd\n");
        SetImageBytes(4000, 6, 'p');
        Request(Mode::Regions, SendGroups::GroupSet().set(0));
        // The request itself does no more than arm the timer with 300 ms; port and baud rate are
        // checked after the step that follows.
        QCOMPARE(m_host->arms, std::vector<int>{300});
        Fire();
        QCOMPARE(m_serial->openedPort, 4);
        QCOMPARE(m_serial->baud, 9600);
        QCOMPARE(m_serial->written.size(), size_t(1));
        const QByteArray first = m_serial->written[0];
        // 0x15 is 21, six data bytes and fifteen others; 6a is the write command, then come the
        // guard code from the settings as text and the address 4000 as 00000fa0.
        QCOMPARE(first.left(14).toHex(), QByteArray("ffff156a414231326364") + "00000fa0");
        QCOMPARE(FrameData(first), QByteArray(6, 'p'));
        QCOMPARE(PanelFrames::Checksum(first.left(20)), quint8(first.back()));
        // The text names group and entry, then how much of that entry is sent: six of six bytes
        // make 100.
        QCOMPARE(m_host->statuses.last(), QStringLiteral("00.0-->100"));
        // The wait for an answer allows for the time the frame needs on the line: 21 bytes take 22
        // ms at 9600 baud, so 172 ms in all.
        QCOMPARE(m_host->armed, 150 + PanelFrames::LineTimeMs(21, 9600));
        // The rest of the group's frames to go, each with its header and the panel's answer, at the line rate.
        QCOMPARE(m_host->progress.sentFrames, 1);
        // The total counts the frames of the requested group alone, not of all groups.
        QCOMPARE(m_host->progress.totalFrames, PanelContract::GroupFrames[0]);
        QCOMPARE(m_host->progress.msLeft,
                 PanelContract::LineMs(PanelContract::GroupBytes[0] - PanelContract::GroupRegions[0][0].Span(),
                                       PanelContract::GroupFrames[0] - 1));

        Reply(Transport::Serial, ShortMessage(0xFF, 0xEA));
        QCOMPARE(m_serial->written.size(), size_t(2));
        const QByteArray second = m_serial->written[1];
        // 0x6F is 111, the 96 data bytes of the second entry plus 15. Its address, 0x0FAA, is
        // 4010, so the entry doesn't follow directly on the six bytes at 4000.
        QCOMPARE(quint8(second.at(2)), quint8(0x6F));
        QCOMPARE(FrameAddress(second), quint32(0x0FAA));
        QCOMPARE(FrameData(second).size(), 96);
        QCOMPARE(m_host->statuses.last(), QStringLiteral("00.1-->100"));
        // Only the answered frame is taken as what the panel holds.
        QCOMPARE(m_host->accepted.size(), size_t(1));
        QCOMPARE(m_host->accepted[0].first, quint32(4000));
        QCOMPARE(m_host->accepted[0].second, QByteArray(6, 'p'));
    }

    // A request names the link it goes over; one naming none is not taken, and nothing is armed or opened.
    void requestWithoutALinkIsNotTaken()
    {
        // Built by hand because the helper Request fills in a link for either transport.
        WriteRequest request;
        request.mode = Mode::BootText;
        m_writer->Request(request);
        QVERIFY(m_host->arms.empty());
        QVERIFY(!m_writer->IsRunning());
        QVERIFY(!m_serial->open);
    }

    // Checks that the boot text goes out complete and in order, starting at address 0, and that
    // the transfer leaves nothing open or running.
    void bootText()
    {
        Request(Mode::BootText);
        RunAnswering(Transport::Serial);
        const auto frames = Frames(Transport::Serial);
        QCOMPARE(frames.size(), size_t(PanelContract::BootTextFrames));
        QByteArray sent;
        // Frame i must start at i * 128, which rules out gaps, overlaps and repetitions; the
        // joined data is compared with the source further down.
        for (size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE(FrameAddress(frames[i]), quint32(i * 128));
            sent += FrameData(frames[i]);
        }
        using namespace PanelContract;
        const int lastFrameAddress = (BootTextFrames - 1) * FrameBytes;
        // The last frame carries just the remainder and its length byte says so; it is not padded
        // to a full frame.
        QCOMPARE(quint8(frames.back().at(2)), quint8(BootTextBytes - lastFrameAddress + FrameBytesBesidesData));
        // The byte before the checksum is the last data byte, so the zero at the end of the text
        // is sent too.
        QCOMPARE(frames.back().at(frames.back().size() - 2), '\0');
        QCOMPARE(sent, CMemoryMap::BootText());
        // Every answered frame is reported with its group, so the boot text goes into its own copy.
        QCOMPARE(m_host->acceptedGroups, std::vector<int>(BootTextFrames, SendGroups::BootTextGroup));
        QCOMPARE(m_host->accepted.back().first, quint32(lastFrameAddress));
        QCOMPARE(m_host->statuses.last(), QStringLiteral("写完毕!"));
        // Comparing with a one-element list also proves that no second message box appeared, and
        // one enable shows that the end was handled once.
        QCOMPARE(m_host->messages, QStringList{QStringLiteral("写完成!")});
        QCOMPARE(m_host->enables, 1);
        QVERIFY(!m_serial->open);
        QVERIFY(!m_writer->IsRunning());
        QCOMPARE(m_host->sent, qint64(PanelContract::BootTextBytes));
        QCOMPARE(m_host->total, qint64(PanelContract::BootTextBytes));
    }

    void voiceFile_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("message");
        // 65535 is the longest length accepted: 511 full frames cover 65408 bytes and one more
        // carries the other 127. One byte more is refused before a frame is sent.
        QTest::newRow("65535 bytes") << qint64(65535) << 512 << QStringLiteral("写完成!");
        QTest::newRow("empty") << qint64(0) << 0 << QStringLiteral("写完成!");
        QTest::newRow("65536 bytes") << qint64(65536) << 0 << QStringLiteral("语音文件PanelAlarmAudio.wav长度应小于64K!");
        // A length of -1 stands for no file at all, as distinct from an empty one, which counts as
        // a completed write with no frames.
        QTest::newRow("missing") << qint64(-1) << 0 << QStringLiteral("语音文件PanelAlarmAudio.wav不存在!请核实文件及名称");
    }
    void voiceFile()
    {
        QFETCH(qint64, length);
        QFETCH(int, frames);
        QFETCH(QString, message);
        if (length >= 0)
            WriteVoiceFile(length);
        Request(Mode::VoiceFile);
        RunAnswering(Transport::Serial);
        const auto sent = Frames(Transport::Serial);
        QCOMPARE(int(sent.size()), frames);
        QCOMPARE(m_host->messages, QStringList{message});
        QCOMPARE(m_host->enables, 1);
        QVERIFY(!m_serial->open);
        // Leaves before front() and back() are used, which are undefined on an empty vector.
        if (frames == 0)
            return;
        // The file starts at address 480000 on the panel. The last frame lies 511 * 128 = 65408
        // further, at 545408.
        QCOMPARE(FrameAddress(sent.front()), quint32(480000));
        QCOMPARE(FrameAddress(sent.back()), quint32(545408));
        QCOMPARE(FrameData(sent.back()).size(), 127);
        QFile file(QStringLiteral("PanelAlarmAudio.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(FrameData(sent.back()), file.readAll().right(127));
    }

    // The file is cut short or emptied after its first frame went: the panel still gets the file as the
    // write found it, whole frames of it, the last one short as the length byte says.
    void voiceFileShrinkingDuringTheWrite_data()
    {
        QTest::addColumn<qint64>("shrunk");
        QTest::newRow("to fewer bytes than one read takes") << qint64(100);
        QTest::newRow("to nothing") << qint64(0);
    }
    void voiceFileShrinkingDuringTheWrite()
    {
        QFETCH(qint64, shrunk);
        WriteVoiceFile(65535);
        const QString path = QStringLiteral("PanelAlarmAudio.wav");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        Request(Mode::VoiceFile);
        // Steps just far enough to get the first frame out, with a limit of three steps so that a
        // writer that never sends can't loop here.
        for (int step = 0; step < 3 && Frames(Transport::Serial).empty(); ++step)
            Fire();
        QCOMPARE(Frames(Transport::Serial).size(), size_t(1));
        // The file changes while the first frame still waits for its answer, so later frames can
        // match only if their data doesn't depend on the file's present contents.
        QVERIFY(QFile::resize(path, shrunk));
        // Starts by answering the frame already sent, as the helper's own count begins at zero.
        RunAnswering(Transport::Serial);
        const auto sent = Frames(Transport::Serial);
        QCOMPARE(int(sent.size()), 512);
        QByteArray data;
        for (const QByteArray& frame : sent)
            data += FrameData(frame);
        QCOMPARE(data.size(), original.size());
        QVERIFY(data == original);
        QCOMPARE(m_host->messages, QStringList{QStringLiteral("写完成!")});
    }

    void noItemTicked()
    {
        // An empty set is a valid request: it still opens the port and reports completion like any
        // other write, then closes port and image.
        Request(Mode::Regions, {});
        RunAnswering(Transport::Serial);
        QVERIFY(Frames(Transport::Serial).empty());
        // The request's wait is the only one: the empty groups are passed in the first step.
        QCOMPARE(m_host->arms, std::vector<int>{300});
        QCOMPARE(m_host->armed, -1);
        QCOMPARE(m_host->statuses, QStringList{QStringLiteral("写完毕!")});
        QCOMPARE(m_host->messages, QStringList{QStringLiteral("写完成!")});
        QCOMPARE(m_serial->openedPort, 4);
        QVERIFY(!m_serial->open);
        QVERIFY(!m_image->IsOpen());
    }

    // Every wait of a single-item write is the answer wait of a frame just sent: the groups before and
    // after the item and the empty fifth entry of a four-entry group hold the transfer for nothing.
    void singleItemWaitsOnlyForAnswers_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("frames");
        QTest::newRow("passwords, the first group") << 0 << PanelContract::GroupFrames[0];
        QTest::newRow("centre parameters, four entries") << 2 << PanelContract::GroupFrames[2];
        QTest::newRow("telephone ringing, the last group") << 15 << PanelContract::GroupFrames[15];
    }
    void singleItemWaitsOnlyForAnswers()
    {
        QFETCH(int, group);
        QFETCH(int, frames);
        Request(Mode::Regions, SendGroups::GroupSet().set(size_t(group)));
        RunAnswering(Transport::Serial);
        const auto sent = Frames(Transport::Serial);
        QCOMPARE(int(sent.size()), frames);
        // The expected waits are the request's 300 ms and one per frame. Since each frame is
        // answered at once, a repetition wait or an extra step between groups would show as a
        // surplus entry.
        std::vector<int> expected{300};
        for (const QByteArray& frame : sent)
            expected.push_back(150 + PanelFrames::LineTimeMs(int(frame.size()), 9600));
        QCOMPARE(m_host->arms, expected);
        QCOMPARE(m_host->messages, QStringList{QStringLiteral("写完成!")});
    }

    void ipItemSendsGroupsElevenAndTwelve()
    {
        Request(Mode::Regions, SendGroups::GroupSet().set(11).set(12), Transport::Udp);
        RunAnswering(Transport::Udp);
        const auto frames = Frames(Transport::Udp);
        std::vector<quint32> addresses;
        // The offset of 8 skips the envelope.
        for (const QByteArray& frame : frames)
            addresses.push_back(FrameAddress(frame, 8));
        // 305900 and 306028 are 128 apart, two frames of one longer stretch; the other addresses
        // begin anew. The inner parentheses keep the preprocessor from splitting the macro
        // argument at the commas between the braces.
        QCOMPARE(addresses, (std::vector<quint32>{14500, 14504, 14508, 14520, 14532, 14556, 305900, 306028, 14563}));
        QCOMPARE(m_host->messages, QStringList{QStringLiteral("写完成!")});
    }

    void acceptanceCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("0xEA") << 0xEA;
        QTest::newRow("0xFC") << 0xFC;
    }
    // Both codes must bring the next frame, at address 128. The count of writes shows that an
    // acceptance, unlike a panel message, is not acknowledged.
    void acceptanceCodes()
    {
        QFETCH(int, code);
        Request(Mode::BootText);
        Fire();
        Reply(Transport::Serial, ShortMessage(0xFF, quint8(code)));
        QCOMPARE(Frames(Transport::Serial).size(), size_t(2));
        QCOMPARE(FrameAddress(Frames(Transport::Serial).back()), quint32(128));
        QCOMPARE(m_serial->written.size(), size_t(2));
    }

    // Panel messages are acknowledged, whatever their code, and never put off the end of the frame's wait:
    // one read on arrival leaves the wait running as it was, and the answer within it brings the next frame
    // without a repetition; one read as the wait ends is acknowledged and the wait counts as a silence.
    void panelMessage_data()
    {
        QTest::addColumn<bool>("readByTimer");
        QTest::addColumn<int>("code");
        QTest::newRow("0xE2 on arrival") << false << 0xE2;
        QTest::newRow("0x33 on arrival") << false << 0x33;
        QTest::newRow("0xE0 on arrival") << false << 0xE0;
        QTest::newRow("0xF1 on arrival") << false << 0xF1;
        QTest::newRow("0xF2 on arrival") << false << 0xF2;
        QTest::newRow("0xE1 on arrival") << false << 0xE1;
        QTest::newRow("0xE2 read by the timer") << true << 0xE2;
        QTest::newRow("0xF1 read by the timer") << true << 0xF1;
        QTest::newRow("0x33 read by the timer") << true << 0x33;
        QTest::newRow("0xDF read by the timer") << true << 0xDF;
    }
    void panelMessage()
    {
        QFETCH(bool, readByTimer);
        QFETCH(int, code);
        Request(Mode::BootText);
        Fire();
        // Taken after the first frame is out, so that a later comparison reveals any rearming of
        // the timer caused by the panel message.
        const std::vector<int> armsOfTheFrame = m_host->arms;
        // Puts the bytes into the port without a step, leaving it to the row whether the data
        // event or the end of the wait reads them.
        m_serial->incoming += ShortMessage(0xFF, quint8(code));
        if (readByTimer)
            Fire();
        else
            m_writer->Step(Source::SerialData);
        // The acknowledgement is the same for each code in the table, as it carries the message's
        // first two bytes and not its code.
        QCOMPARE(m_serial->written[1], QByteArray::fromHex("ffff057c80"));
        if (readByTimer) {
            // Read by the timer, the message is acknowledged first and the frame repeated after
            // it; the repetition then waits by the longer repeat time.
            QCOMPARE(Described(m_serial->written),
                     QStringList({QStringLiteral("0"), QStringLiteral("ack"), QStringLiteral("0")}));
            QCOMPARE(m_host->armed,
                     CPanelWriter::RepeatWaitMs + PanelFrames::LineTimeMs(143, CPanelWriter::SerialBaudRate));
        } else {
            QCOMPARE(m_serial->written.size(), size_t(2));
            QCOMPARE(m_host->arms, armsOfTheFrame);
        }
        Reply(Transport::Serial, ShortMessage(0xFF, 0xEA));
        QCOMPARE(FrameAddress(Frames(Transport::Serial).back()), quint32(128));
        // With the timer the frames are the first, its repetition and the next one; on arrival
        // there is no repetition, so two.
        QCOMPARE(Frames(Transport::Serial).size(), size_t(readByTimer ? 3 : 2));
    }

    // However many panel messages arrive while a frame waits, the tenth silence ends the transfer: each
    // wait ends at its time and counts.
    void panelMessagesDoNotHoldTheFrame_data() { AddTransportAndReadingRows(); }
    void panelMessagesDoNotHoldTheFrame()
    {
        QFETCH(bool, udp);
        QFETCH(bool, strict);
        // An empty settings file leaves the strict reading in force, which is the default; the
        // number 0 selects the loose one.
        WriteSettings(strict ? "" : "[Panel]\nStrictAnswers=0\n");
        const Transport transport = udp ? Transport::Udp : Transport::Serial;
        Request(Mode::BootText, {}, transport);
        // The first step sends the frame and the next ten each end a wait, so ending takes eleven
        // steps, which is what the inclusive bound allows. The check of armed stops the loop as
        // soon as the transfer is over.
        for (int i = 0; i <= PanelContract::SilencesBeforeGivingUp && m_host->armed >= 0; ++i) {
            Fire();
            // Stops replying when the writer stops.
            for (int message = 0; message < 5 && m_writer->IsRunning(); ++message)
                Reply(transport, ShortMessage(0xFF, 0xE2));
        }
        QVERIFY(!m_writer->IsRunning());
        QCOMPARE(m_host->messages,
                 QStringList{QStringLiteral("通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!")});
        const auto frames = Frames(transport);
        QCOMPARE(frames.size(), size_t(PanelContract::SilencesBeforeGivingUp));
        for (const QByteArray& frame : frames)
            QCOMPARE(frame, frames.front());
        // One arm for the request and one for each sending: the panel messages between them, up to
        // five per wait, add none.
        QCOMPARE(m_host->arms.size(), size_t(1 + PanelContract::SilencesBeforeGivingUp));
    }

    void udpAcknowledgementFromTenZeroZeroFive()
    {
        m_udp->localAddress = QByteArray::fromHex("0a000005");
        Request(Mode::BootText, {}, Transport::Udp);
        Fire();
        // The envelope is the local address followed by four zero bytes.
        QCOMPARE(m_udp->sent[0].left(8), QByteArray::fromHex("0a00000500000000"));
        Reply(Transport::Udp, ShortMessage(0xFF, 0xE2));
        QCOMPARE(m_udp->sent.size(), size_t(2));
        // Compared with the serial acknowledgement ff ff 05 7c 80, the length grows by 8 to 0d,
        // and the checksum drops by 0x17, which is 0a + 05 from the address plus those 8.
        QCOMPARE(m_udp->sent[1], QByteArray::fromHex("0a00000500000000ffff0d7c69"));
    }

    void shortDatagramIsCodeZeroWhenLoose()
    {
        WriteSettings("[Panel]\nStrictAnswers=0\n");
        Request(Mode::BootText, {}, Transport::Udp);
        Fire();
        const int frameWait = m_host->armed;
        // Ten bytes: eight of envelope, then 44 55 and no code at all.
        m_writer->Step(Source::Datagram, QByteArray::fromHex("01020304000000004455"));
        QCOMPARE(m_udp->sent.size(), size_t(2));
        // The acknowledgement repeats the two bytes that did arrive in place of FF FF. The
        // envelope is left out of the comparison, but the checksum still covers it, so the
        // expected value is built with the same one.
        QCOMPARE(m_udp->sent[1].mid(8), PanelFrames::UdpForm(m_udp->Envelope(), PanelFrames::ReportAck('\x44', '\x55')).mid(8));
        // The wait keeps its old value and the frame is not repeated: the short datagram counts
        // neither as an answer nor as a silence.
        QCOMPARE(m_host->armed, frameWait);
        QCOMPARE(Frames(Transport::Udp).size(), size_t(1));
    }

    void answerSplitAcrossReads()
    {
        Request(Mode::BootText);
        Fire();
        const QByteArray answer = ShortMessage(0xFF, 0xEA);
        // Three of five bytes are no message yet, so the first step must write nothing; the
        // remaining two complete it, and the next frame goes out without the timer.
        m_serial->incoming += answer.left(3);
        m_writer->Step(Source::SerialData);
        QCOMPARE(m_serial->written.size(), size_t(1));
        m_serial->incoming += answer.mid(3);
        m_writer->Step(Source::SerialData);
        QCOMPARE(Frames(Transport::Serial).size(), size_t(2));
    }

    void floodIsDiscardedWhenLoose()
    {
        WriteSettings("[Panel]\nStrictAnswers=0\n");
        Request(Mode::BootText);
        Fire();
        // 315 bytes are waiting. The single timer step removes 215 of them and leaves 100 in the
        // port, and it causes exactly one further write however much was there.
        m_serial->incoming = QByteArray(15, char(0xEA)) + QByteArray(300, char(0x55));
        Fire();
        QCOMPARE(m_serial->incoming.size(), 100);
        QCOMPARE(m_serial->written.size(), size_t(2));
    }

    void garbledBytesAreATimeOut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbled") << QByteArray::fromHex("ff13");
        // This is the acceptance without its checksum 12. It must not pass on the strength of its
        // code.
        QTest::newRow("answer one byte short") << QByteArray::fromHex("ffff05ea");
    }
    void garbledBytesAreATimeOut()
    {
        QFETCH(QByteArray, bytes);
        Request(Mode::BootText);
        Fire();
        m_serial->incoming = bytes;
        // On arrival the bytes could still be the start of a message, so nothing is written until
        // the wait ends.
        m_writer->Step(Source::SerialData);
        QCOMPARE(m_serial->written.size(), size_t(1));
        Fire();
        QVERIFY(m_serial->incoming.isEmpty());
        // The end of the wait empties the port and sends the same frame again, byte for byte, so
        // the leftovers can't be joined to a later answer.
        QCOMPARE(m_serial->written.size(), size_t(2));
        QCOMPARE(m_serial->written[1], m_serial->written[0]);
    }

    // Only the number 0 gives the loose reading, which takes the first bytes of a stream of 0xEA for an
    // answer; the reading by framing takes nothing from it.
    void streamOfEaAcceptedOnlyWhenLoose_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("StrictAnswers=0") << QByteArray("[Panel]\nStrictAnswers=0\n") << true;
        QTest::newRow("no setting") << QByteArray() << false;
        QTest::newRow("StrictAnswers=1") << QByteArray("[Panel]\nStrictAnswers=1\n") << false;
        // Text that is not a number must not switch to the loose reading, or a mistyped setting
        // would weaken the checks on answers.
        QTest::newRow("StrictAnswers=no") << QByteArray("[Panel]\nStrictAnswers=no\n") << false;
    }
    void streamOfEaAcceptedOnlyWhenLoose()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, accepted);
        WriteSettings(settings);
        Request(Mode::BootText);
        Fire();
        m_serial->incoming = QByteArray(40, char(0xEA));
        Fire();
        QCOMPARE(Described(m_serial->written), QStringList({QStringLiteral("0"), accepted ? QStringLiteral("128") : QStringLiteral("0")}));
        // The framed reading counts the 40 bytes as one ignored stretch. The loose reading has
        // taken them for an answer and counts nothing.
        QCOMPARE(m_writer->IgnoredMessages(), accepted ? 0 : 1);
    }

    // At the end of the wait the loose reading takes five bytes for an answer, and four for none.
    void looseAnswerIsFiveBytes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("second");
        QTest::newRow("four bytes: the frame again") << 4 << QStringLiteral("0");
        QTest::newRow("five bytes: the next frame") << 5 << QStringLiteral("128");
    }
    void looseAnswerIsFiveBytes()
    {
        QFETCH(int, count);
        QFETCH(QString, second);
        WriteSettings("[Panel]\nStrictAnswers=0\n");
        Request(Mode::BootText);
        Fire();
        // Exactly the bytes a real answer would fill, or one less: with five the second write is
        // the frame at 128, with four it is the first frame again.
        m_serial->incoming = QByteArray(count, char(0xEA));
        Fire();
        QCOMPARE(Described(m_serial->written), QStringList({QStringLiteral("0"), second}));
    }

    // Noise is not acknowledged and leaves the wait as it was; its count ends up in the status box.
    void noiseIsIgnoredAndCounted_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::newRow("serial") << false;
        QTest::newRow("udp") << true;
    }
    void noiseIsIgnoredAndCounted()
    {
        QFETCH(bool, udp);
        const Transport transport = udp ? Transport::Udp : Transport::Serial;
        Request(Mode::BootText, {}, transport);
        for (int i = 0; i <= PanelContract::SilencesBeforeGivingUp && m_host->armed >= 0; ++i) {
            Fire();
            const size_t sent = udp ? m_udp->sent.size() : m_serial->written.size();
            // Recorded after the step and before the noise, so the comparisons below see just what
            // the noise itself causes.
            const std::vector<int> arms = m_host->arms;
            QByteArray noise(20, char(0xEA));
            // The marker makes the noise look like a header whose length and code are both 0xEA.
            // That claims 234 bytes: a datagram of 20 is refused at once, while on the serial line
            // the 12 bytes from the marker on wait for more and are given up when the wait ends.
            noise[8] = noise[9] = char(0xFF);
            if (udp)
                m_writer->Step(Source::Datagram, noise);
            else
                Reply(transport, noise.mid(8));
            QCOMPARE(udp ? m_udp->sent.size() : m_serial->written.size(), sent);
            QCOMPARE(m_host->arms, arms);
        }
        QCOMPARE(Frames(transport).size(), size_t(PanelContract::SilencesBeforeGivingUp));
        QCOMPARE(m_host->statuses.last(),
                 QStringLiteral("通讯失败!（忽略了%1个无效的主机数据）").arg(PanelContract::SilencesBeforeGivingUp));
        // One count for each wait. The loop also sends noise after the last step has ended the
        // transfer, and that must no longer be counted.
        QCOMPARE(m_writer->IgnoredMessages(), PanelContract::SilencesBeforeGivingUp);
    }

    void completionShowsTheIgnoredCount()
    {
        Request(Mode::BootText);
        // A stray 0x13 goes before each answer, so the number ignored equals the number of frames
        // while no frame needs repeating. The count appears in the status text and not in the
        // message box.
        RunAnswering(Transport::Serial, QByteArray::fromHex("13"));
        QCOMPARE(Frames(Transport::Serial).size(), size_t(PanelContract::BootTextFrames));
        QCOMPARE(m_host->statuses.last(),
                 QStringLiteral("写完毕!（忽略了%1个无效的主机数据）").arg(PanelContract::BootTextFrames));
        QCOMPARE(m_host->messages, QStringList{QStringLiteral("写完成!")});
        QCOMPARE(m_writer->IgnoredMessages(), PanelContract::BootTextFrames);
    }

    // Messages read together are handled in order; a second answer among them came before the next frame
    // went out and is not taken for its answer.
    void messagesInOneRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("written");
        const QByteArray message = ShortMessage(0xFF, 0xE2);
        const QByteArray answer = ShortMessage(0xFF, 0xEA);
        QTest::newRow("panel message, answer") << message + answer << QStringList{QStringLiteral("0"), QStringLiteral("ack"), QStringLiteral("128")};
        QTest::newRow("answer, panel message") << answer + message << QStringList{QStringLiteral("0"), QStringLiteral("128"), QStringLiteral("ack")};
        // If the second answer were taken as well, a frame at 256 would follow the one at 128, and
        // the panel would never have confirmed 128.
        QTest::newRow("two answers") << answer + answer << QStringList{QStringLiteral("0"), QStringLiteral("128")};
    }
    void messagesInOneRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, written);
        Request(Mode::BootText);
        Fire();
        Reply(Transport::Serial, bytes);
        // The order of the words matters: an acknowledgement goes out where its message stood in
        // the read, before or after the next frame.
        QCOMPARE(Described(m_serial->written), written);
        // None of the three reads may end the transfer, as more frames of the boot text are still
        // to go.
        QVERIFY(m_writer->IsRunning());
    }

    // When the wait ends, a message that is not yet whole is given up and the bytes behind it are read
    // again: an answer behind a stray 0xFF or a broken header is taken then, without repeating the frame.
    void incompleteMessageAtTheEndOfTheWait_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("stray 0xFF") << QByteArray::fromHex("ff");
        // 0x40 promises 64 bytes but ten are there including the answer. In the row above, the
        // stray byte shifts the header so that an 0xFF is read as a length of 255.
        QTest::newRow("broken header") << QByteArray::fromHex("ffff400102");
    }
    void incompleteMessageAtTheEndOfTheWait()
    {
        QFETCH(QByteArray, before);
        Request(Mode::BootText);
        Fire();
        Reply(Transport::Serial, before + ShortMessage(0xFF, 0xEA));
        // The good answer is already in, yet hidden inside what looks like a longer message, so
        // nothing may happen before the wait ends.
        QCOMPARE(m_serial->written.size(), size_t(1));
        Fire();
        QCOMPARE(Described(m_serial->written), QStringList({QStringLiteral("0"), QStringLiteral("128")}));
        // What was given up counts once; the answer behind it does not.
        QCOMPARE(m_writer->IgnoredMessages(), 1);
    }

    // With no answer the frame goes out ten times, then the transfer fails and closes everything.
    void tenSilences_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::addColumn<int>("lineTime");
        // The first frame of group 0 has 21 bytes, 22 ms on the line at 9600 baud. UDP adds no
        // line time.
        QTest::newRow("serial") << false << 22;
        QTest::newRow("udp") << true << 0;
    }
    void tenSilences()
    {
        QFETCH(bool, udp);
        QFETCH(int, lineTime);
        const Transport transport = udp ? Transport::Udp : Transport::Serial;
        Request(Mode::Regions, SendGroups::GroupSet().set(0), transport);
        // One step to send, nine to repeat and one to give up. The limit of eleven makes a writer
        // that goes on repeating fail the frame count instead of looping.
        for (int i = 0; i < 11 && m_host->armed >= 0; ++i)
            Fire();
        const auto frames = Frames(transport);
        QCOMPARE(frames.size(), size_t(PanelContract::SilencesBeforeGivingUp));
        for (const QByteArray& frame : frames)
            QCOMPARE(frame, frames.front());
        std::vector<int> expected{300, 150 + lineTime};
        expected.insert(expected.end(), 9, 300 + lineTime);
        QCOMPARE(m_host->arms, expected);
        QCOMPARE(m_host->armed, -1);
        QCOMPARE(m_host->statuses.last(), QStringLiteral("通讯失败!"));
        QCOMPARE(m_host->messages, QStringList{QStringLiteral("通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!")});
        QCOMPARE(m_host->enables, 1);
        QVERIFY(!m_serial->open);
        QVERIFY(!m_image->IsOpen());
        QVERIFY(!m_writer->IsRunning());
    }

    // A frame sent on an answer's arrival gets a whole wait of its own.
    void answerStartsFreshWait()
    {
        Request(Mode::BootText, {}, Transport::Udp);
        Fire();
        // Marks the running wait so that it can be told from a new one: had the writer left it
        // alone, 7 would still stand there after the answer.
        m_host->armed = 7;
        Reply(Transport::Udp, ShortMessage(0xFF, 0xEA));
        // 150 is the first-sending wait without line time, as this is UDP; a repetition would have
        // set 300.
        QCOMPARE(m_host->armed, 150);
    }

    void startFailures_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::addColumn<QString>("message");
        QTest::newRow("serial port refused") << false
                                             << QStringLiteral("串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序");
        QTest::newRow("udp not started") << true << QStringLiteral("请先启动UDP");
    }
    void startFailures()
    {
        QFETCH(bool, udp);
        QFETCH(QString, message);
        // Both links are made to fail in either row, and the expected message shows that the
        // writer tried the one named in the request.
        m_serial->refuseOpen = true;
        m_udp->started = false;
        Request(Mode::Regions, SendGroups::AllRegionGroups(), udp ? Transport::Udp : Transport::Serial);
        Fire();
        QCOMPARE(m_host->messages, QStringList{message});
        QCOMPARE(m_host->enables, 1);
        QVERIFY(!m_image->IsOpen());
        QVERIFY(!m_writer->IsRunning());
        // The outcome sets a failure to start apart from a transfer that began and then got no
        // answers.
        QCOMPARE(m_writer->LastOutcome(), CPanelWriter::Outcome::StoppedAtStart);
        QVERIFY(m_serial->written.empty() && m_udp->sent.empty());
    }

    void progressStatus()
    {
        Request(Mode::Regions, SendGroups::GroupSet().set(7), Transport::Udp);
        while (Frames(Transport::Udp).empty() && m_host->armed >= 0)
            Fire();
        // The first frame is already out, so 69 answers bring the number sent to 70.
        for (int frame = 1; frame < 70; ++frame)
            Reply(Transport::Udp, ShortMessage(0xFF, 0xEA));
        // 12 is the progress within the current entry, not of the whole request: 8960 of 150528
        // bytes would be about 6 percent.
        QCOMPARE(m_host->statuses.last(), QStringLiteral("07.0-->12"));
        QCOMPARE(m_host->sent, qint64(70 * 128));
        // 1176 full frames of 128 bytes make 150528, so no frame in this group is short.
        QCOMPARE(m_host->total, qint64(150528));
        QCOMPARE(m_host->progress.sentFrames, 70);
        QCOMPARE(m_host->progress.totalFrames, 1176);
        QVERIFY(m_host->progress.msLeft >= 0);
    }

    // Aborting while a frame waits for its answer must close port and image and stop the timer,
    // and it does so without a message box.
    void abortEndsTransfer()
    {
        Request(Mode::Regions, SendGroups::GroupSet().set(0));
        Fire();
        QVERIFY(m_writer->IsRunning());
        m_writer->Abort();
        QVERIFY(!m_writer->IsRunning());
        QVERIFY(!m_serial->open);
        QVERIFY(!m_image->IsOpen());
        QCOMPARE(m_host->armed, -1);
        // A timer event can still arrive after the abort, and it must send nothing. Step is called
        // directly because Fire insists on an armed timer.
        m_writer->Step(Source::Timer);
        QCOMPARE(m_serial->written.size(), size_t(1));
        QVERIFY(m_host->messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPanelWriter)
#include "test_panel_writer.moc"
