/*
 * Checks a four-field address input from outside: an address set and read back as one number,
 * clearing, the limit on a field, the focus moving on while typing, and the accessible names. The
 * tests reach the fields as child line edits, so they rely on the widget having just these four
 * and creating them in reading order. Values go in through SetAddress or as key clicks, so that
 * the input's own key handling takes part.
 */
#include "widgets/ipv4_edit.h"

#include "base/ipv4_address.h"

#include <QLineEdit>
#include <QtTest>

namespace {

QList<QLineEdit*> FieldsOf(CIpv4Edit& edit)
{
    // findChildren lists sibling widgets in the order they were added to their parent, which is
    // what makes index 0 the first field and index 3 the last.
    return edit.findChildren<QLineEdit*>();
}

QStringList TextsOf(CIpv4Edit& edit)
{
    QStringList texts;
    for (const QLineEdit* field : FieldsOf(edit))
        texts << field->text();
    return texts;
}

} // namespace

class TestIpv4Edit : public QObject
{
    Q_OBJECT

private slots:
    void anAddressShowsInItsFourFieldsAndComesBack_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("the lowest") << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                                   QStringLiteral("0")};
        QTest::newRow("a private address")
            << QStringList{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("1"), QStringLiteral("10")};
        // Four times 255 sets all 32 bits of a signed number, so the way there and back must not
        // depend on the sign.
        QTest::newRow("the highest") << QStringList{QStringLiteral("255"), QStringLiteral("255"), QStringLiteral("255"),
                                                    QStringLiteral("255")};
    }

    void anAddressShowsInItsFourFieldsAndComesBack()
    {
        QFETCH(QStringList, fields);
        const qint32 address = Ipv4::FromParts(
            {fields.at(0).toInt(), fields.at(1).toInt(), fields.at(2).toInt(), fields.at(3).toInt()});
        CIpv4Edit edit;
        edit.SetAddress(address);
        // The texts are compared as well as the number, because fields swapped in both directions
        // would still give the same address back.
        QCOMPARE(TextsOf(edit), fields);
        QCOMPARE(edit.Address(), address);
    }

    void aBlankInputHandsOverZero()
    {
        CIpv4Edit edit;
        edit.SetAddress(Ipv4::FromParts({10, 0, 0, 1}));
        edit.Clear();
        // A cleared input shows four empty texts, not four zeros, though its address still reads
        // as 0.
        QCOMPARE(TextsOf(edit), QStringList(4, QString()));
        QCOMPARE(edit.Address(), 0);
    }

    void aFieldTakesNoNumberAbove255_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("255 is taken") << QStringLiteral("255") << QStringLiteral("255");
        // The keys arrive one at a time: 2 and 25 are accepted, then the 6 would make 256 and is
        // dropped.
        QTest::newRow("256 is not") << QStringLiteral("256") << QStringLiteral("25");
        QTest::newRow("300 is not") << QStringLiteral("300") << QStringLiteral("30");
        QTest::newRow("no letters") << QStringLiteral("1a") << QStringLiteral("1");
    }

    void aFieldTakesNoNumberAbove255()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        CIpv4Edit edit;
        QLineEdit* field = FieldsOf(edit).constFirst();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), kept);
    }

    // Three digits or a full stop move on to the next field, as address inputs do.
    void typingMovesOnFromField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("fields");
        // Leading zeros stay as typed. They count as digits, so 001 fills its field and moves the
        // focus on.
        QTest::newRow("three digits each")
            << QStringLiteral("192168001010")
            << QStringList{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("001"), QStringLiteral("010")};
        QTest::newRow("full stops") << QStringLiteral("10.0.0.1")
                                    << QStringList{QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"),
                                                   QStringLiteral("1")};
        // The third digit of 192 has already moved the focus, so the full stop lands in an empty
        // field and must not skip it.
        QTest::newRow("a full stop after three digits is swallowed")
            << QStringLiteral("192.168.1.2")
            << QStringList{QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("1"), QStringLiteral("2")};
        QTest::newRow("a full stop in an empty field stays")
            << QStringLiteral(".5") << QStringList{QStringLiteral("5"), QString(), QString(), QString()};
    }

    void typingMovesOnFromField()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, fields);
        CIpv4Edit edit;
        edit.show();
        edit.activateWindow();
        // Only an active window gives a field the keyboard focus. Without the wait, focusWidget
        // below could return null.
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        FieldsOf(edit).constFirst()->setFocus();
        // The focused widget is asked for again before each key, since the key before may have
        // moved the focus.
        for (const QChar c : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCOMPARE(TextsOf(edit), fields);
    }

    void eachFieldIsNamedAfterTheCaption()
    {
        CIpv4Edit edit;
        edit.SetCaption(QStringLiteral("网关"));
        QCOMPARE(edit.accessibleName(), QStringLiteral("网关"));
        // The number in the name counts from 1, so index 3 is the fourth part.
        QCOMPARE(FieldsOf(edit).at(3)->accessibleName(), QStringLiteral("网关 第4段"));
    }
};

QTEST_MAIN(TestIpv4Edit)
#include "test_ipv4_edit.moc"
