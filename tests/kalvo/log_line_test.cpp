/*
 * Compares the bytes kalvo::logLine returns for a fixed date and time, with varying milliseconds
 * and messages, against a table. The data slot fills the table, and Qt Test calls the check once
 * per row.
 */
#include "log_line.h"

#include <QTest>

// Checks the stored form of one log line.
class LogLineTest : public QObject
{
    Q_OBJECT

private slots:
    void lineHasStampMessageAndLineEnd_data();
    void lineHasStampMessageAndLineEnd();
};

void LogLineTest::lineHasStampMessageAndLineEnd_data()
{
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("7 ms") << 7 << QStringLiteral("abc") << QByteArray("2024-01-02 09:05:03 007abc\r\n");
    QTest::newRow("42 ms") << 42 << QStringLiteral("abc") << QByteArray("2024-01-02 09:05:03 042abc\r\n");
    QTest::newRow("456 ms") << 456 << QStringLiteral("abc") << QByteArray("2024-01-02 09:05:03 456abc\r\n");
    QTest::newRow("0 ms, empty") << 0 << QString() << QByteArray("2024-01-02 09:05:03 000\r\n");
    // Each line feed in the message becomes CR LF, and the closing CR LF still follows, so this
    // line ends in two pairs.
    QTest::newRow("line feeds inside")
        << 100 << QStringLiteral("a\nb\n") << QByteArray("2024-01-02 09:05:03 100a\r\nb\r\n\r\n");
    // The text is stored as UTF-8, here three bytes for each character.
    QTest::newRow("Chinese text")
        << 999 << QStringLiteral("报警") << QByteArray("2024-01-02 09:05:03 999\xe6\x8a\xa5\xe8\xad\xa6\r\n");
}

void LogLineTest::lineHasStampMessageAndLineEnd()
{
    QFETCH(int, milliseconds);
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    const QDateTime at(QDate(2024, 1, 2), QTime(9, 5, 3, milliseconds));
    QCOMPARE(kalvo::logLine(at, message), line);
}

QTEST_APPLESS_MAIN(LogLineTest)
#include "log_line_test.moc"
