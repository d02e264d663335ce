/*
 * Checks the arithmetic and wording behind a transfer's remaining time, with no panel or serial
 * line involved. Each test reads rows from its _data partner, builds a TransferProgress by
 * position and compares one result. Two estimates are covered, one from bytes and baud rate, one
 * from the pace of frames already sent. The text tests then feed times in directly, so a wrong
 * estimate can't disturb them. Throughout, -1 means the time is unknown, while 0 means nothing is
 * left.
 */
#include "transfer/transfer_progress.h"

#include "panel_contract.h"

#include <QTest>

class TestTransferProgress : public QObject
{
    Q_OBJECT

private slots:
    void lineEstimate_data()
    {
        QTest::addColumn<qint64>("bytesLeft");
        QTest::addColumn<int>("framesLeft");
        QTest::addColumn<qint64>("msLeft");
        QTest::newRow("nothing left") << qint64(0) << 0 << qint64(0);
        // 960 bytes are one second at 9600 baud: 8 frames of 100 data bytes, 15 header and 5 answer bytes.
        QTest::newRow("one second") << qint64(800) << 8 << qint64(1000);
        QTest::newRow("all regions") << qint64(PanelContract::FullWriteBytes) << PanelContract::FullWriteFrames
                                     << PanelContract::LineMs(PanelContract::FullWriteBytes,
                                                              PanelContract::FullWriteFrames);
    }
    void lineEstimate()
    {
        QFETCH(qint64, bytesLeft);
        QFETCH(int, framesLeft);
        QFETCH(qint64, msLeft);
        // Starting from 100 bytes and 3 frames already sent proves that only the difference
        // counts: taking the totals in the "one second" row would give 900 + 11 * 20 = 1120 bytes,
        // about 1167 ms.
        TransferProgress progress{100, 100 + bytesLeft, 3, 3 + framesLeft, -1};
        QCOMPARE(TransferEstimate::LineMsLeft(progress, 9600), msLeft);
    }

    void pacedEstimate_data()
    {
        QTest::addColumn<int>("sentFrames");
        QTest::addColumn<int>("totalFrames");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("msLeft");
        QTest::newRow("no frame sent yet") << 0 << 10 << qint64(500) << qint64(-1);
        // No frame is sent here either, yet the answer is 0 and not -1, so an empty transfer must
        // be told apart from one that has not started.
        QTest::newRow("nothing to send") << 0 << 0 << qint64(500) << qint64(0);
        // 5 frames in 1000 ms make 200 ms a frame, and the 15 left need 3000 ms.
        QTest::newRow("a quarter in a second") << 5 << 20 << qint64(1000) << qint64(3000);
        QTest::newRow("all sent") << 20 << 20 << qint64(4000) << qint64(0);
    }
    void pacedEstimate()
    {
        QFETCH(int, sentFrames);
        QFETCH(int, totalFrames);
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, msLeft);
        TransferProgress progress{0, 0, sentFrames, totalFrames, -1};
        QCOMPARE(TransferEstimate::PacedMsLeft(progress, elapsedMs), msLeft);
    }

    void text_data()
    {
        QTest::addColumn<qint64>("msLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << qint64(-1) << QStringLiteral("12/%1帧 剩余--:--");
        QTest::newRow("done") << qint64(0) << QStringLiteral("12/%1帧 剩余0:00");
        QTest::newRow("part of a second counts whole") << qint64(1) << QStringLiteral("12/%1帧 剩余0:01");
        QTest::newRow("minutes") << qint64(278000) << QStringLiteral("12/%1帧 剩余4:38");
    }
    void text()
    {
        QFETCH(qint64, msLeft);
        QFETCH(QString, text);
        QCOMPARE(ProgressText(TransferProgress{0, 0, 12, PanelContract::FullWriteFrames, msLeft}),
                 text.arg(PanelContract::FullWriteFrames));
    }

    void planText_data()
    {
        QTest::addColumn<qint64>("msLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("no estimate") << qint64(-1) << QStringLiteral("将发送12帧");
        QTest::newRow("part of a second counts whole") << qint64(1500) << QStringLiteral("将发送12帧，约0:02");
        // 284001 ms rounds up to 285 s, which is 4:45; rounding down would show 4:44.
        QTest::newRow("minutes") << qint64(284001) << QStringLiteral("将发送12帧，约4:45");
    }
    void planText()
    {
        QFETCH(qint64, msLeft);
        QFETCH(QString, text);
        QCOMPARE(PlanText(TransferProgress{0, 1200, 0, 12, msLeft}), text);
    }
};

QTEST_GUILESS_MAIN(TestTransferProgress)
#include "test_transfer_progress.moc"
