/*
 * Checks the borderline case where the work area equals the design size and both factors are
 * exactly 1. Controls and a pop-up dialog must keep their rectangles to the pixel, while the main
 * window still fills the work area and the font is still replaced.
 */
#include "kalvo.h"

#include "test_files.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Runs on a primary screen of exactly the design size 1024 x 738.
class AdjustUnitScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void scalesOfOneKeepControlsAndFillWorkArea();
};

void AdjustUnitScaleTest::scalesOfOneKeepControlsAndFillWorkArea()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 738));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("KyAdjust.ini"));
    writeTestFile(settings, "[KyAdjust]\nUseAdjust=1\nAdjustFont=1\nPopAdjust=1\n");
    QDialog mainWindow;
    // Neither the position nor the size is that of the work area, so filling it is a visible
    // change even at a scale of one.
    mainWindow.setGeometry(50, 60, 800, 600);
    auto *control = new QLabel(&mainWindow);
    control->setGeometry(100, 50, 80, 14);
    AdjustMainWnd(&mainWindow, 1024, 738, settings);
    QCOMPARE(control->geometry(), QRect(100, 50, 80, 14));
    QCOMPARE(mainWindow.geometry(), QRect(0, 0, 1024, 738));
    QCOMPARE(control->font().family(), QStringLiteral("宋体"));
    QCOMPARE(control->font().pointSizeF(), 9.0);

    QDialog dialog;
    // Odd sizes would reveal a pixel lost in the calculation.
    dialog.setGeometry(200, 100, 401, 299);
    AdjustPopSubWnd(&dialog);
    QCOMPARE(dialog.geometry(), QRect(200, 100, 401, 299));
    AdjustRelease();
}

QTEST_MAIN(AdjustUnitScaleTest)
#include "adjust_unit_scale_test.moc"
