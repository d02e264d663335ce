/*
 * Checks how panel messages are cut out of serial byte streams and UDP datagrams. Message and
 * Datagram build well-formed input, the data tables damage or surround it, and the tests compare
 * what is handed on with the count of ignored input. Bytes of an unfinished message stay in the
 * reader between calls, so the order of appending and taking decides the result.
 */
#include "transfer/panel_frames.h"
#include "transfer/panel_messages.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// FF FF, length, code, filler bytes, checksum.
QByteArray Message(quint8 code, int length = 5)
{
    QByteArray message;
    message.append(char(0xFF)).append(char(0xFF)).append(char(length)).append(char(code));
    // Filler sits between the four header bytes and the checksum: none at length 5, 95 bytes at
    // length 100. The checksum goes in last because it covers what is already in the array.
    for (int i = 4; i < length - 1; ++i)
        message.append(char(i * 37));
    message.append(char(PanelFrames::Checksum(message)));
    return message;
}

QByteArray Datagram(const QByteArray& message)
{
    return PanelFrames::UdpForm(PanelFrames::Envelope(QByteArray::fromHex("0a000014")), message);
}

const QByteArray Answer = Message(0xEA);

} // namespace

class TestPanelMessages : public QObject
{
    Q_OBJECT

private slots:
    void stream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<int>("ignored");
        const QByteArray panelMessage = Message(0xE2);
        const QByteArray longMessage = Message(0x33, 100);
        QTest::newRow("answer") << Answer << 64 << QList<QByteArray>{Answer} << 0;
        QTest::newRow("answer a byte at a time") << Answer << 1 << QList<QByteArray>{Answer} << 0;
        QTest::newRow("stray byte before the answer") << QByteArray::fromHex("13") + Answer << 64 << QList<QByteArray>{Answer} << 1;
        QTest::newRow("stray 0xFF before the answer") << QByteArray::fromHex("ff") + Answer << 64 << QList<QByteArray>{Answer} << 1;
        QTest::newRow("stream of 0xEA") << QByteArray(40, char(0xEA)) << 64 << QList<QByteArray>{} << 1;
        // The third 0xFF doubles as a length of 255, which 300 bytes can satisfy, so this row
        // reaches the checksum test and fails there. The tail too short for 255 bytes falls into
        // the same single count.
        QTest::newRow("only 0xFF") << QByteArray(300, char(0xFF)) << 64 << QList<QByteArray>{} << 1;
        QTest::newRow("two messages in one read") << panelMessage + Answer << 64 << QList<QByteArray>{panelMessage, Answer} << 0;
        QTest::newRow("long message in pieces of 7") << longMessage << 7 << QList<QByteArray>{longMessage} << 0;
        // The right checksum for ff ff 05 ea is 12: the low byte of the sum is ed, and its
        // complement is 12.
        QTest::newRow("bad checksum") << QByteArray::fromHex("ffff05ea00") + Answer << 64 << QList<QByteArray>{Answer} << 1;
        QTest::newRow("length below five") << QByteArray::fromHex("ffff04ea") + Answer << 64 << QList<QByteArray>{Answer} << 1;
        QTest::newRow("one count for each stretch of noise")
            << Answer + QByteArray::fromHex("1234") + Answer + QByteArray::fromHex("56") << 3 << QList<QByteArray>{Answer, Answer} << 2;
        // 0x40 claims 64 bytes where five are left, so the header can be dropped only once the
        // stream ends. In the next row the same claim swallows a good answer, which must be found
        // by rereading.
        QTest::newRow("incomplete message given up") << Answer + QByteArray::fromHex("ffff400102") << 64 << QList<QByteArray>{Answer} << 1;
        QTest::newRow("answer behind a broken header") << QByteArray::fromHex("ffff400102") + Answer << 64
                                                       << QList<QByteArray>{Answer} << 1;
        QTest::newRow("nothing") << QByteArray() << 64 << QList<QByteArray>{} << 0;
    }
    void stream()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pieceSize);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(int, ignored);
        const PanelMessages::StreamReading reading = PanelMessages::ReadStream(bytes, pieceSize);
        QCOMPARE(reading.messages, messages);
        QCOMPARE(reading.ignored, ignored);
    }

    // A message is handed on only when it is whole; until then its first bytes wait.
    void incompleteMessageWaitsForItsRest()
    {
        const QByteArray message = Message(0x33, 100);
        CPanelMessageReader reader;
        reader.Append(message.left(60));
        QVERIFY(reader.TakeMessages().isEmpty());
        QCOMPARE(reader.PendingBytes(), 60);
        // The 40 missing bytes arrive with the first two of the next message. Those two must
        // survive the take, or the last three could not complete the answer.
        reader.Append(message.mid(60) + Answer.left(2));
        QCOMPARE(reader.TakeMessages(), QList<QByteArray>{message});
        reader.Append(Answer.mid(2));
        QCOMPARE(reader.TakeMessages(), QList<QByteArray>{Answer});
        QCOMPARE(reader.Ignored(), 0);
        QCOMPARE(reader.PendingBytes(), 0);
    }

    void datagram_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("message");
        const QByteArray answer = Datagram(Answer);
        QByteArray badChecksum = answer;
        badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);
        QByteArray noise(40, '\x5A');
        // Byte 11 is where the code stands behind an eight-byte envelope, so a check of the code
        // alone would accept this noise.
        noise[11] = char(0xEA);
        // The expected message keeps the datagram's own length byte and checksum: its length reads
        // 0d, not 05.
        QTest::newRow("answer") << answer << answer.mid(8);
        QTest::newRow("long panel message") << Datagram(Message(0xE2, 120)) << Datagram(Message(0xE2, 120)).mid(8);
        QTest::newRow("a byte more than its length") << answer + '\0' << QByteArray();
        QTest::newRow("a byte less") << answer.chopped(1) << QByteArray();
        QTest::newRow("bad checksum") << badChecksum << QByteArray();
        QTest::newRow("no marker") << QByteArray::fromHex("0a00001400000000fffe0dea") + char(0) << QByteArray();
        QTest::newRow("shorter than 12 bytes") << QByteArray::fromHex("01020304000000004455") << QByteArray();
        QTest::newRow("noise with 0xEA at byte 11") << noise << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // The length byte reads 255 here, one less than the size.
        QTest::newRow("256 bytes") << QByteArray(256, char(0xFF)) << QByteArray();
    }
    void datagram()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, message);
        QByteArray taken;
        QCOMPARE(PanelMessages::FromDatagram(datagram, taken), !message.isEmpty());
        QCOMPARE(taken, message);
        // The reader must agree with FromDatagram and count one ignored item for a refused
        // datagram, the empty one included.
        CPanelMessageReader reader;
        QCOMPARE(reader.TakeDatagram(datagram, taken), !message.isEmpty());
        QCOMPARE(reader.Ignored(), message.isEmpty() ? 1 : 0);
    }

    // Whatever comes, only checked messages are handed on and the reader keeps at most one message's
    // worth of bytes.
    void randomBytes()
    {
        // A fixed seed makes a failing run repeatable.
        QRandomGenerator random(1031);
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes(int(random.bounded(1, 3000)), '\0');
            // About one byte in eight is forced to 0xFF, so that FF FF markers turn up often
            // enough to exercise the header checks.
            for (char& byte : bytes)
                byte = char(random.bounded(8) == 0 ? 0xFF : random.bounded(256));
            CPanelMessageReader reader;
            for (qsizetype at = 0; at < bytes.size(); at += 97) {
                reader.Append(bytes.mid(at, 97));
                for (const QByteArray& message : reader.TakeMessages()) {
                    QVERIFY(message.startsWith("\xFF\xFF"));
                    QCOMPARE(int(quint8(message.at(2))), int(message.size()));
                    QCOMPARE(PanelFrames::Checksum(message.chopped(1)), quint8(message.back()));
                }
                // A length byte holds at most 255, so an unfinished message can have at most 254
                // bytes waiting.
                QVERIFY(reader.PendingBytes() < 255);
            }
            reader.TakeMessagesEndingWait();
            QVERIFY(reader.PendingBytes() < 255);
        }
    }
};

QTEST_GUILESS_MAIN(TestPanelMessages)
#include "test_panel_messages.moc"
