#include "app/main_window.h"
#include "app/window_fit.h"
#include "image/config_image.h"
#include "settings/ic_card_dialog.h"
#include "settings/network_dialog.h"
#include "store/config_database.h"

#include "recording_sink.h"
#include "work_folder.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The screens the tool is tried on, each with a task bar along its bottom edge. The offscreen platform
// knows no task bar, so the work area is handed to the fitting as a desktop would report it.
const QRect WorkArea1366(0, 0, 1366, 742);
const QRect WorkArea1024(0, 0, 1024, 728);

using Maker = std::function<std::unique_ptr<QWidget>(CConfigImage&)>;

// The program folder the windows open in.
struct Folder
{
    CWorkFolder folder;
    CRecordingSink sink;
    bool created = CConfigDatabase::CreateEmpty(QStringLiteral("DB/VeVovoro.rev")).Ok();
    CConfigImage image;
};

QString Where(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    return QStringLiteral("%1 at %2,%3 %4 x %5")
        .arg(QString::fromLatin1(window.metaObject()->className()))
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768)); }

    // The main window, 系统相关配置 and IC卡/录音 are taller than a work area with a task bar: each is
    // fitted, its title bar on the screen, with no KyAdjust.ini at all.
    void windowsTallerThanTheWorkAreaAreFitted_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QRect>("workArea");
        const Maker main = [](CConfigImage&) {
            auto window = std::make_unique<CMainWindow>();
            window->Initialise();
            return window;
        };
        const Maker system = [](CConfigImage& image) { return std::make_unique<CNetworkDialog>(image); };
        const Maker icCard = [](CConfigImage& image) { return std::make_unique<CIcCardDialog>(image); };
        for (const auto& [name, workArea] : {std::pair{"1366", WorkArea1366}, std::pair{"1024", WorkArea1024}}) {
            QTest::newRow(qPrintable(QStringLiteral("main window %1").arg(QString::fromLatin1(name))))
                << main << workArea;
            QTest::newRow(qPrintable(QStringLiteral("system %1").arg(QString::fromLatin1(name)))) << system << workArea;
            QTest::newRow(qPrintable(QStringLiteral("ic card %1").arg(QString::fromLatin1(name))))
                << icCard << workArea;
        }
    }
    void windowsTallerThanTheWorkAreaAreFitted()
    {
        QFETCH(Maker, make);
        QFETCH(QRect, workArea);
        Folder folder;
        QVERIFY(folder.created && folder.image.EnsureExists());
        const std::unique_ptr<QWidget> window = make(folder.image);
        window->move(0, -20);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        WindowFit::FitWithin(*window, workArea);
        QVERIFY2(workArea.contains(window->frameGeometry()), qPrintable(Where(*window)));
        QVERIFY2(window->geometry().top() > workArea.top(), qPrintable(Where(*window)));
    }

    // A window within the work area stays where and as large as it is.
    void aWindowThatFitsIsLeftAlone()
    {
        QWidget window;
        window.setGeometry(200, 100, 640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect before = window.geometry();
        WindowFit::FitWithin(window, WorkArea1024);
        QCOMPARE(window.geometry(), before);
    }

    // Installed as the program installs it, the fitting reaches every window when it is shown, a dialog
    // of Qt's own too, and a window that cannot be made smaller is still moved onto the screen.
    void everyShownWindowIsFitted()
    {
        WindowFit::InstallForEveryWindow(*qApp);
        const QRect workArea = QApplication::primaryScreen()->availableGeometry();
        QDialog tall;
        tall.resize(800, 1000);
        tall.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tall));
        QVERIFY2(workArea.contains(tall.frameGeometry()), qPrintable(Where(tall)));

        QWidget rigid;
        rigid.setMinimumSize(600, 900);
        rigid.move(100, -50);
        rigid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rigid));
        QCOMPARE(rigid.frameGeometry().top(), workArea.top());
    }
};

// The screen is chosen before the application starts: the offscreen platform of 1366 x 768 pixels.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TARVEX_SCREEN_CONFIG);
    QApplication application(argc, argv);
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_fit.moc"
