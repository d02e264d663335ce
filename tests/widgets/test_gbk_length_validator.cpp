/*
 * Checks a validator that limits a line edit by encoded bytes, first by calling validate directly
 * and then through a real QLineEdit. validate takes the text and the cursor by reference, so the
 * direct tests read the corrected values back from the same variables. Excess is taken away just
 * before the cursor, where typed or pasted text ends, and if that cannot make the text fit, the
 * edit is refused.
 */
#include "widgets/gbk_length_validator.h"

#include <QLineEdit>
#include <QtTest>

// Names are held to GBK bytes as the panel stores them: ASCII takes one byte, a Chinese character two.
class TestGbkLengthValidator : public QObject
{
    Q_OBJECT

private slots:
    void textIsCutAtTheCursorToItsBytes_data()
    {
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("keptPos");
        QTest::newRow("sixteen letters fill sixteen bytes")
            << 16 << QStringLiteral("abcdefghijklmnop") << 16 << QStringLiteral("abcdefghijklmnop") << 16;
        QTest::newRow("a seventeenth letter is not taken")
            << 16 << QStringLiteral("abcdefghijklmnopq") << 17 << QStringLiteral("abcdefghijklmnop") << 16;
        QTest::newRow("eight Chinese characters fill sixteen bytes")
            << 16 << QStringLiteral("防区一二三四五六") << 8 << QStringLiteral("防区一二三四五六") << 8;
        QTest::newRow("a ninth Chinese character is not taken")
            << 16 << QStringLiteral("防区一二三四五六七") << 9 << QStringLiteral("防区一二三四五六") << 8;
        // Fifteen letters and a two-byte character make 17 bytes. The character goes whole and the
        // sixteenth byte stays unused.
        QTest::newRow("a character that would need a seventeenth byte is not taken")
            << 16 << QStringLiteral("abcdefghijklmno防") << 16 << QStringLiteral("abcdefghijklmno") << 15;
        // The input takes 2 + 4 + 2 = 8 bytes against 6. The cursor at 4 stands after 区, so that
        // character goes and the cursor steps back to 3.
        QTest::newRow("text pasted in the middle is cut, the text after it stays")
            << 6 << QStringLiteral("ab防区cd") << 4 << QStringLiteral("ab防cd") << 3;
        QTest::newRow("an empty text fits") << 16 << QString() << 0 << QString() << 0;
    }

    void textIsCutAtTheCursorToItsBytes()
    {
        QFETCH(int, maxBytes);
        QFETCH(QString, input);
        QFETCH(int, pos);
        QFETCH(QString, kept);
        QFETCH(int, keptPos);
        const CGbkLengthValidator validator(maxBytes);
        QCOMPARE(validator.validate(input, pos), QValidator::Acceptable);
        QCOMPARE(input, kept);
        QCOMPARE(pos, keptPos);
    }

    // The text after the cursor is never cut: when it alone is too long, the edit is refused.
    void textAfterTheCursorThatDoesNotFitIsRefused()
    {
        const CGbkLengthValidator validator(4);
        // The cursor stands after x. The text behind it takes 2 + 2 + 1 = 5 bytes, over the limit
        // of 4 even with x removed.
        QString input = QStringLiteral("x防区a");
        int pos = 1;
        QCOMPARE(validator.validate(input, pos), QValidator::Invalid);
    }

    void typingIntoAFullEditKeepsItsText()
    {
        QLineEdit edit;
        edit.setValidator(new CGbkLengthValidator(4, &edit));
        edit.insert(QStringLiteral("防区"));
        QCOMPARE(edit.text(), QStringLiteral("防区"));
        edit.insert(QStringLiteral("一"));
        QCOMPARE(edit.text(), QStringLiteral("防区"));
        // From position 0 the four bytes already there lie behind the cursor, so the cut takes the
        // new letter itself.
        edit.setCursorPosition(0);
        edit.insert(QStringLiteral("a"));
        QCOMPARE(edit.text(), QStringLiteral("防区"));
    }
};

QTEST_MAIN(TestGbkLengthValidator)
#include "test_gbk_length_validator.moc"
