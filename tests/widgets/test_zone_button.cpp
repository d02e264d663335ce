/*
 * Checks a numbered button that sends its number when clicked, opens an attached menu, lightens
 * its background under the mouse and draws a picture with one see-through colour. The function
 * that opens the menu can be replaced, so the tests record the call and no popup waits for input.
 * Hovering is driven by events sent to the button, and the picture is checked in a grabbed image.
 */
#include "widgets/zone_button.h"

#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

class TestZoneButton : public QObject
{
    Q_OBJECT

private slots:
    // A click tells the choice first, then opens the attached menu below the button.
    void aClickChoosesThenOpensTheMenuBelow()
    {
        CZoneButton button(7);
        button.resize(60, 40);
        QMenu menu;
        button.SetMenu(&menu);
        // Both callbacks append to this one list, so a single comparison covers their order and
        // what they were given.
        QStringList order;
        connect(&button, &CZoneButton::Chosen, &button,
                [&](int number) { order << QStringLiteral("chosen %1").arg(number); });
        QPoint openedAt;
        button.SetMenuOpener([&](QMenu& opened, const QPoint& position) {
            order << (&opened == &menu ? QStringLiteral("menu") : QStringLiteral("another menu"));
            openedAt = position;
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(order, (QStringList{QStringLiteral("chosen 7"), QStringLiteral("menu")}));
        // The button is 40 pixels high, rows 0 to 39, so y = 40 at the left edge is the first
        // point below it.
        QCOMPARE(openedAt, button.mapToGlobal(QPoint(0, 40)));
    }

    void aClickWithoutAMenuOnlyChooses()
    {
        CZoneButton button(3);
        button.resize(60, 40);
        bool opened = false;
        // The opener is set even though there is no menu, to show that the click does not call it.
        button.SetMenuOpener([&](QMenu&, const QPoint&) { opened = true; });
        QSignalSpy chosen(&button, &CZoneButton::Chosen);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), 3);
        QVERIFY(!opened);
    }

    void lighteningStopsAtWhite_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("lightened");
        QTest::newRow("grey") << QColor(200, 100, 0) << QColor(230, 130, 30);
        QTest::newRow("225 reaches 255") << QColor(225, 225, 225) << QColor(255, 255, 255);
        // Each channel stops by itself: 240 + 30 and 226 + 30 are both held at 255, while 10
        // becomes 40.
        QTest::newRow("past 255 stays 255") << QColor(240, 226, 10) << QColor(255, 255, 40);
    }
    void lighteningStopsAtWhite()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, lightened);
        QCOMPARE(CZoneButton::Lightened(colour, 30), lightened);
    }

    void theBackgroundIsLightWhileTheMouseIsOver()
    {
        CZoneButton button(1);
        QPalette palette = button.palette();
        palette.setColor(QPalette::Button, QColor(100, 110, 120));
        button.setPalette(palette);
        QCOMPARE(button.BackgroundColour(), QColor(100, 110, 120));
        // sendEvent delivers before it returns, so the colour can be read at once and does not
        // depend on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(button.BackgroundColour(), QColor(130, 140, 150));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(button.BackgroundColour(), QColor(100, 110, 120));
    }

    // The picture's transparent colour shows the button's background through it.
    void thePicturesTransparentColourShowsTheBackground()
    {
        // This format has no alpha, so the transparency can come only from the colour handed to
        // SetPicture.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // One blue pixel marks the top left corner, which shows both where the picture lies and
        // that its other colours stay.
        image.setPixel(0, 0, qRgb(0, 0, 255));
        CZoneButton button(1);
        button.SetPicture(QStringLiteral("zone.bmp"), QPixmap::fromImage(image), Qt::magenta);
        QCOMPARE(button.PictureName(), QStringLiteral("zone.bmp"));
        button.resize(button.sizeHint());
        QPalette palette = button.palette();
        palette.setColor(QPalette::Button, QColor(10, 200, 10));
        button.setPalette(palette);
        const QImage shown = button.grab().toImage();
        // The picture is expected in the centre: a button 24 pixels wide would start it at (24 -
        // 8) / 2 = 8.
        const QPoint pictureAt((button.width() - 8) / 2, (button.height() - 8) / 2);
        QCOMPARE(QColor(shown.pixel(pictureAt)), QColor(0, 0, 255));
        // Four pixels in from the corner is still inside the picture but on magenta, so the
        // button's own colour must appear.
        QCOMPARE(QColor(shown.pixel(pictureAt + QPoint(4, 4))), QColor(10, 200, 10));
    }
};

QTEST_MAIN(TestZoneButton)
#include "test_zone_button.moc"
