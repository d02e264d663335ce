/*
 * Writes small picture files into a temporary folder once, then checks what LoadPicDataToHandle
 * makes of them and what ShowPicture paints. The loading tests compare the loaded image with the
 * four-colour source, so lost or swapped pixels show. The drawing tests paint onto a black
 * in-memory surface and read single pixels back.
 */
#include "kalvo.h"

#include "test_files.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Loads real picture files and reads back the pixels of drawn pictures.
class PictureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsByContent_data();
    void loadsByContent();
    void missingFileKeepsPicture();
    void nonPictureEmptiesPicture();
    void drawsStretchedUprightNotMirrored();
    void drawsNothingWithoutPictureOrSurface();

private:
    static QImage quadrants();
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// A 2 x 2 picture whose corners tell up from down and left from right.
QImage PictureTest::quadrants()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(255, 255, 255));
    return image;
}

// Runs once before the tests, which share these files. If a check fails here, Qt Test skips the
// test functions.
void PictureTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(quadrants().save(path(QStringLiteral("square.png")), "PNG"));
    QVERIFY(quadrants().save(path(QStringLiteral("square.bmp")), "BMP"));
    // The explicit format wins over the suffix, so this .jpg file holds PNG bytes.
    QVERIFY(quadrants().save(path(QStringLiteral("png_named.jpg")), "PNG"));
    writeTestFile(path(QStringLiteral("text.png")), "this is not a picture\n");
}

void PictureTest::loadsByContent_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("PNG") << QStringLiteral("square.png");
    QTest::newRow("BMP") << QStringLiteral("square.bmp");
    QTest::newRow("PNG under another extension") << QStringLiteral("png_named.jpg");
}

void PictureTest::loadsByContent()
{
    QFETCH(QString, file);
    QImage picture;
    LoadPicDataToHandle(path(file), picture);
    // QImage compares unequal when formats differ, so the loaded image is first brought to the
    // format of quadrants().
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), quadrants());
}

void PictureTest::missingFileKeepsPicture()
{
    QImage picture;
    LoadPicDataToHandle(path(QStringLiteral("square.png")), picture);
    LoadPicDataToHandle(path(QStringLiteral("missing.png")), picture);
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), quadrants());
}

void PictureTest::nonPictureEmptiesPicture()
{
    QImage picture;
    LoadPicDataToHandle(path(QStringLiteral("square.png")), picture);
    LoadPicDataToHandle(path(QStringLiteral("text.png")), picture);
    QVERIFY(picture.isNull());
}

void PictureTest::drawsStretchedUprightNotMirrored()
{
    QImage picture;
    LoadPicDataToHandle(path(QStringLiteral("square.png")), picture);
    QImage surface(240, 120, QImage::Format_RGB32);
    surface.fill(Qt::black);
    {
        // The inner block ends the painter before the surface's pixels are read.
        QPainter painter(&surface);
        ShowPicture(picture, 20, 10, 220, 110, &painter);
    }
    // The target is 200 x 100, so each source pixel covers 100 x 50. The red one spans x 20 to 119
    // and y 10 to 59, with (70, 35) near its middle.
    QCOMPARE(surface.pixel(70, 35), qRgb(255, 0, 0));
    QCOMPARE(surface.pixel(170, 35), qRgb(0, 255, 0));
    QCOMPARE(surface.pixel(70, 85), qRgb(0, 0, 255));
    QCOMPARE(surface.pixel(170, 85), qRgb(255, 255, 255));
    QCOMPARE(surface.pixel(21, 11), qRgb(255, 0, 0));
    QCOMPARE(surface.pixel(218, 108), qRgb(255, 255, 255));
    // Right and bottom are exclusive: columns 19 and 220 and rows 9 and 110 stay black.
    QCOMPARE(surface.pixel(19, 60), qRgb(0, 0, 0));
    QCOMPARE(surface.pixel(220, 60), qRgb(0, 0, 0));
    QCOMPARE(surface.pixel(120, 9), qRgb(0, 0, 0));
    QCOMPARE(surface.pixel(120, 110), qRgb(0, 0, 0));
}

void PictureTest::drawsNothingWithoutPictureOrSurface()
{
    QImage surface(40, 40, QImage::Format_RGB32);
    surface.fill(Qt::black);
    // Shares its pixels with surface until a write to surface detaches them, so it keeps the black
    // state.
    const QImage untouched = surface;
    {
        QPainter painter(&surface);
        ShowPicture(QImage(), 0, 0, 40, 40, &painter);
    }
    ShowPicture(quadrants(), 0, 0, 40, 40, nullptr);
    QCOMPARE(surface, untouched);
}

QTEST_GUILESS_MAIN(PictureTest)
#include "picture_test.moc"
