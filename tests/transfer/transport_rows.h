#pragma once

#include <QTest>

// The rows of a test that holds over both transports and both readings of the panel's answers
// ([Panel] StrictAnswers 1 and 0): the columns "udp" and "strict".
inline void AddTransportAndReadingRows()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<bool>("strict");
    QTest::newRow("serial") << false << true;
    QTest::newRow("serial, StrictAnswers=0") << false << false;
    QTest::newRow("udp") << true << true;
    QTest::newRow("udp, StrictAnswers=0") << true << false;
}
