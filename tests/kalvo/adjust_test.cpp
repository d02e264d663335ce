/*
 * Checks how windows, controls and fonts are scaled from a design size to the screen's work area,
 * as switched by the keys of KyAdjust.ini. The tests place widgets at design coordinates, call the
 * adjusting functions and compare rectangles and fonts. The factors are 1280 / 1024 = 1.25 across
 * and 984 / 738 = 1.333 down. The adjusting functions keep state between calls: AdjustMainWnd has
 * to come before the calls for other windows, and cleanup() ends each test with AdjustRelease.
 */
#include "kalvo.h"

#include "test_files.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Runs on a 1280 x 984 primary screen, the design size being 1024 x 738.
class AdjustTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Qt Test runs the slots in the order of their declaration, so this place in the list is what
    // makes it the first test.
    void callsBeforeMainWindowDoNothing();
    void adjustmentOffKeepsDesign_data();
    void adjustmentOffKeepsDesign();
    void mainWindowControlsScaleToWorkArea();
    void comboBoxKeepsItsHeight();
    void fontFollowsAdjustFont_data();
    void fontFollowsAdjustFont();
    void keptFontControlKeepsItsFont_data();
    void keptFontControlKeepsItsFont();
    void popupWindowFollowsPopAdjustAtEachCall();
    void childWindowFollowsChildAdjust_data();
    void childWindowFollowsChildAdjust();
    void nestedControlsKeepTheirGeometry();
    void groupBoxContentsAreScaled();
    void releaseEndsAdjustment();

private:
    void writeSettings(const QByteArray &text);
    void startAdjusting(const QByteArray &text);
    static std::unique_ptr<QDialog> dialogWithControl(QWidget *&control);

    QTemporaryDir m_dir;
    // Owns the controls that tests create as its children; they go away with it in cleanup().
    std::unique_ptr<QDialog> m_mainWindow;
};

void AdjustTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The expected rectangles are worked out for this work area. A failure here stops the whole
    // run instead of failing test by test.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 984));
    // The settings are named by a relative path, so the process has to stand in the temporary
    // folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void AdjustTest::init()
{
    // The folder is shared by all tests; a file left from the one before would be read by a test
    // that writes none, such as the "no file" row.
    QFile::remove(QStringLiteral("KyAdjust.ini"));
    m_mainWindow = std::make_unique<QDialog>();
    m_mainWindow->setGeometry(30, 40, 1024, 738);
}

void AdjustTest::cleanup()
{
    // The scaling state must not reach the next test. After releaseEndsAdjustment() this is a
    // second release in a row.
    AdjustRelease();
    m_mainWindow.reset();
}

void AdjustTest::writeSettings(const QByteArray &text)
{
    writeTestFile(QStringLiteral("KyAdjust.ini"), text);
}

void AdjustTest::startAdjusting(const QByteArray &text)
{
    writeSettings(text);
    // The path has a backslash while writeSettings() creates the plain file name in the current
    // folder; both must lead to the same file.
    AdjustMainWnd(m_mainWindow.get(), 1024, 738, QStringLiteral(".\\KyAdjust.ini"));
}

std::unique_ptr<QDialog> AdjustTest::dialogWithControl(QWidget *&control)
{
    // The dialog owns the control, so the pointer handed out is valid only while the returned
    // dialog lives.
    auto dialog = std::make_unique<QDialog>();
    dialog->setGeometry(200, 100, 400, 300);
    control = new QLineEdit(dialog.get());
    control->setGeometry(100, 50, 80, 14);
    return dialog;
}

// Must stay the first test: nothing may have called AdjustMainWnd yet in this process.
void AdjustTest::callsBeforeMainWindowDoNothing()
{
    // All switches are on, so only the absence of an AdjustMainWnd call can keep the dialog as it
    // is.
    writeSettings("[KyAdjust]\nUseAdjust=1\nAdjustFont=1\nPopAdjust=1\nChildAdjust=1\n");
    QWidget *control = nullptr;
    auto dialog = dialogWithControl(control);
    const QFont font = control->font();
    AdjustPopSubWnd(dialog.get());
    AdjustChldSubWnd(dialog.get());
    AdjustRelease();
    QCOMPARE(dialog->geometry(), QRect(200, 100, 400, 300));
    QCOMPARE(control->geometry(), QRect(100, 50, 80, 14));
    QCOMPARE(control->font(), font);
}

void AdjustTest::adjustmentOffKeepsDesign_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("other section") << QByteArray("[Other]\nUseAdjust=1\nPopAdjust=1\n");
    // A section without UseAdjust counts as switched off, although its other keys are on.
    QTest::newRow("no key") << QByteArray("[KyAdjust]\nAdjustFont=1\nPopAdjust=1\n");
    QTest::newRow("zero") << QByteArray("[KyAdjust]\nUseAdjust=0\nAdjustFont=1\nPopAdjust=1\n");
    QTest::newRow("not a number") << QByteArray("[KyAdjust]\nUseAdjust=yes\nPopAdjust=1\n");
    // The length is passed because the data begins with a zero byte, where a construction from a
    // plain C string would stop.
    QTest::newRow("garbled") << QByteArray("\x00\xff[KyAd\x01just\nUse\x00Adjust=1\n\xfe\xfe", 22);
}

void AdjustTest::adjustmentOffKeepsDesign()
{
    QFETCH(QByteArray, settings);
    // A null array stands for no file at all; writing it would create an empty file instead.
    if (!settings.isNull())
        writeSettings(settings);
    auto *control = new QLineEdit(m_mainWindow.get());
    control->setGeometry(100, 50, 80, 14);
    const QFont font = control->font();
    // Called directly because startAdjusting() would write a settings file in the "no file" row
    // too.
    AdjustMainWnd(m_mainWindow.get(), 1024, 738, QStringLiteral(".\\KyAdjust.ini"));
    QWidget *dialogControl = nullptr;
    auto dialog = dialogWithControl(dialogControl);
    // PopAdjust is 1 in several rows, yet the dialog must stay: without an adjusted main window
    // there is no scale to apply.
    AdjustPopSubWnd(dialog.get());
    QCOMPARE(m_mainWindow->geometry(), QRect(30, 40, 1024, 738));
    QCOMPARE(control->geometry(), QRect(100, 50, 80, 14));
    QCOMPARE(control->font(), font);
    QCOMPARE(dialog->geometry(), QRect(200, 100, 400, 300));
    QCOMPARE(dialogControl->geometry(), QRect(100, 50, 80, 14));
}

void AdjustTest::mainWindowControlsScaleToWorkArea()
{
    auto *control = new QLabel(m_mainWindow.get());
    control->setGeometry(100, 50, 80, 14);
    auto *negative = new QLabel(m_mainWindow.get());
    negative->setGeometry(-10, -7, 3, 2);
    // These settings have CR LF line ends, the other tests use LF alone, so both forms are
    // covered.
    startAdjusting("[KyAdjust]\r\nUseAdjust=1\r\nAdjustFont=1\r\n");
    // Results are cut, not rounded: 50 * 1.333 = 66.67 gives 66 and 14 * 1.333 = 18.67 gives 18.
    QCOMPARE(control->geometry(), QRect(125, 66, 100, 18));
    // Negative positions are cut towards zero: -10 * 1.25 = -12.5 gives -12 and -7 * 1.333 = -9.33
    // gives -9. The size 3 x 2 becomes 3.75 x 2.67 and so stays 3 x 2.
    QCOMPARE(negative->geometry(), QRect(-12, -9, 3, 2));
    QCOMPARE(m_mainWindow->pos(), QPoint(0, 0));
    QCOMPARE(m_mainWindow->size(), QSize(1280, 984));
    QCOMPARE(m_mainWindow->font().family(), QStringLiteral("宋体"));
    // At a scale of one the font has 9 points (see the unit scale test); 9 * 1.25 = 11.25 is
    // expected as 11.2.
    QCOMPARE(m_mainWindow->font().pointSizeF(), 11.2);
    QCOMPARE(control->font().pointSizeF(), 11.2);
}

void AdjustTest::comboBoxKeepsItsHeight()
{
    auto *combo = new QComboBox(m_mainWindow.get());
    combo->setGeometry(100, 50, 80, 14);
    startAdjusting("[KyAdjust]\nUseAdjust=1\n");
    // Position and width are scaled as for other controls, but the height stays 14 instead of
    // becoming 18.
    QCOMPARE(combo->geometry(), QRect(125, 66, 100, 14));
}

void AdjustTest::fontFollowsAdjustFont_data()
{
    QTest::addColumn<QByteArray>("adjustFont");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("1") << QByteArray("1") << true;
    // Text after the digit is ignored, so this still reads as 1. The next row shows that 2 does
    // not count as on.
    QTest::newRow("1 with text after it") << QByteArray("1 ; on") << true;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("0") << QByteArray("0") << false;
}

void AdjustTest::fontFollowsAdjustFont()
{
    QFETCH(QByteArray, adjustFont);
    QFETCH(bool, scaled);
    auto *control = new QLabel(m_mainWindow.get());
    const QFont designFont = control->font();
    startAdjusting("[KyAdjust]\nUseAdjust=1\nPopAdjust=1\nAdjustFont=" + adjustFont + '\n');
    QWidget *dialogControl = nullptr;
    auto dialog = dialogWithControl(dialogControl);
    // Taken before the adjusting call, as the value to expect when the font is not scaled.
    const QFont dialogDesignFont = dialogControl->font();
    AdjustPopSubWnd(dialog.get());
    // When fonts are scaled, the pop-up's control gets the same font as the main window; otherwise
    // each control keeps the one it had.
    const QFont wanted = scaled ? m_mainWindow->font() : designFont;
    QCOMPARE(control->font(), wanted);
    QCOMPARE(dialog->font().family() == QStringLiteral("宋体"), scaled);
    QCOMPARE(dialogControl->font(), scaled ? wanted : dialogDesignFont);
}

void AdjustTest::keptFontControlKeepsItsFont_data()
{
    QTest::addColumn<bool>("inGroupBox");
    QTest::newRow("direct child") << false;
    QTest::newRow("inside a group box") << true;
}

void AdjustTest::keptFontControlKeepsItsFont()
{
    QFETCH(bool, inGroupBox);
    QWidget *parent = m_mainWindow.get();
    if (inGroupBox) {
        parent = new QGroupBox(m_mainWindow.get());
        parent->setGeometry(0, 0, 400, 300);
    }
    auto *address = new QLineEdit(parent);
    // The property has to be set before the adjusting call, which is when fonts are handed out.
    address->setProperty("kalvoKeepFont", true);
    address->setGeometry(100, 50, 80, 14);
    const QFont font = address->font();
    startAdjusting("[KyAdjust]\nUseAdjust=1\nAdjustFont=1\n");
    QCOMPARE(m_mainWindow->font().family(), QStringLiteral("宋体"));
    // A Qt widget without a font of its own takes its parent's. The parent has changed here, so
    // the next check shows that the control does not inherit the new font either.
    QCOMPARE(parent->font().family(), QStringLiteral("宋体"));
    QCOMPARE(address->font(), font);
    // The property protects the font only; the geometry is scaled. Coordinates are relative to the
    // parent, so both rows expect the same rectangle.
    QCOMPARE(address->geometry(), QRect(125, 66, 100, 18));
}

void AdjustTest::popupWindowFollowsPopAdjustAtEachCall()
{
    startAdjusting("[KyAdjust]\nUseAdjust=1\nPopAdjust=0\n");
    QCOMPARE(m_mainWindow->size(), QSize(1280, 984));
    QWidget *control = nullptr;
    auto kept = dialogWithControl(control);
    AdjustPopSubWnd(kept.get());
    QCOMPARE(kept->geometry(), QRect(200, 100, 400, 300));
    QCOMPARE(control->geometry(), QRect(100, 50, 80, 14));

    // The file is rewritten after AdjustMainWnd. PopAdjust must be read again at the next call,
    // while the new UseAdjust=0 no longer has an effect on the scaling already begun.
    writeSettings("[KyAdjust]\nUseAdjust=0\nPopAdjust=1\n");
    auto adjusted = dialogWithControl(control);
    AdjustPopSubWnd(adjusted.get());
    // The dialog keeps its position and only its size is scaled: 400 * 1.25 = 500 and 300 * 1.333
    // = 400.
    QCOMPARE(adjusted->geometry(), QRect(200, 100, 500, 400));
    QCOMPARE(control->geometry(), QRect(125, 66, 100, 18));
}

void AdjustTest::childWindowFollowsChildAdjust_data()
{
    QTest::addColumn<QByteArray>("childAdjust");
    QTest::addColumn<QRect>("childGeometry");
    QTest::addColumn<QRect>("controlGeometry");
    QTest::newRow("1: scaled and moved to the parent's corner")
        << QByteArray("1") << QRect(0, 0, 500, 400) << QRect(125, 66, 100, 18);
    QTest::newRow("0: kept") << QByteArray("0") << QRect(40, 30, 400, 300) << QRect(100, 50, 80, 14);
}

void AdjustTest::childWindowFollowsChildAdjust()
{
    QFETCH(QByteArray, childAdjust);
    QFETCH(QRect, childGeometry);
    QFETCH(QRect, controlGeometry);
    // PopAdjust is on in both rows, so the row with ChildAdjust=0 shows that it has no say over
    // child windows.
    startAdjusting("[KyAdjust]\nUseAdjust=1\nPopAdjust=1\nChildAdjust=" + childAdjust + '\n');
    QWidget parent;
    auto *child = new QFrame(&parent);
    child->setGeometry(40, 30, 400, 300);
    auto *control = new QLabel(child);
    control->setGeometry(100, 50, 80, 14);
    AdjustChldSubWnd(child);
    QCOMPARE(child->geometry(), childGeometry);
    QCOMPARE(control->geometry(), controlGeometry);
}

void AdjustTest::nestedControlsKeepTheirGeometry()
{
    // Scaling goes down one level only for a plain frame: the frame itself is scaled, the label
    // inside it is not. A group box is the exception, as the next test shows.
    auto *container = new QFrame(m_mainWindow.get());
    container->setGeometry(100, 50, 80, 14);
    auto *nested = new QLabel(container);
    nested->setGeometry(4, 3, 20, 6);
    startAdjusting("[KyAdjust]\nUseAdjust=1\n");
    QCOMPARE(container->geometry(), QRect(125, 66, 100, 18));
    QCOMPARE(nested->geometry(), QRect(4, 3, 20, 6));
}

void AdjustTest::groupBoxContentsAreScaled()
{
    auto *group = new QGroupBox(m_mainWindow.get());
    group->setGeometry(8, 6, 400, 300);
    auto *control = new QLabel(group);
    control->setGeometry(100, 50, 80, 14);
    startAdjusting("[KyAdjust]\nUseAdjust=1\n");
    QCOMPARE(group->geometry(), QRect(10, 8, 500, 400));
    // The control is scaled by its own coordinates within the group, independently of where the
    // group was moved.
    QCOMPARE(control->geometry(), QRect(125, 66, 100, 18));
}

void AdjustTest::releaseEndsAdjustment()
{
    startAdjusting("[KyAdjust]\nUseAdjust=1\nAdjustFont=1\nPopAdjust=1\n");
    AdjustRelease();
    QWidget *control = nullptr;
    auto dialog = dialogWithControl(control);
    const QFont font = control->font();
    // PopAdjust=1 is still in the file, so the dialog can stay unchanged only because the release
    // dropped the scale.
    AdjustPopSubWnd(dialog.get());
    QCOMPARE(dialog->geometry(), QRect(200, 100, 400, 300));
    QCOMPARE(control->font(), font);
}

QTEST_MAIN(AdjustTest)
#include "adjust_test.moc"
