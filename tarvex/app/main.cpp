#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/qt_chinese_texts.h"
#include "app/recent_sites.h"
#include "app/start_folder.h"
#include "app/window_fit.h"
#include "site/site_folder.h"
#include "tarvex_version.h"

#include <QApplication>
#include <QDir>

namespace {

// Started from a menu, the program opens the site the user had open last; with none it stays in the home
// folder, where the window offers the choice of a site.
void EnterStartSite()
{
    const QString working = QDir::currentPath();
    EnterStartFolder();
    if (QDir::currentPath() == working)
        return;
    if (const QString last = RecentSites::Last(); !last.isEmpty())
        Site::Enter(last);
}

// tarvex --site DIR works on the site in DIR: it is entered before anything of the installation is read,
// so the window, its restarts and every file it writes stay in that site. Without it the program works in
// the folder it was started in, or, started from a menu, in the last site.
bool EnterSiteOfArguments(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--site"));
    if (at < 0) {
        EnterStartSite();
        return true;
    }
    const CResult entered = Site::Enter(arguments.value(at + 1));
    ShowMessages(entered);
    if (entered)
        RecentSites::Add(QDir::currentPath());
    return entered.Ok();
}

} // namespace

int main(int argc, char** argv)
{
    if (PrintVersionWhenAsked(argc, argv, "tarvex"))
        return 0;
    ChooseChineseDates();
    QApplication application(argc, argv);
    InstallQtChineseTexts(application);
    WindowFit::InstallForEveryWindow(application);
    CGuiMessageSink sink;
    SetMessageSink(&sink);
    int result = 1;
    if (EnterSiteOfArguments(application.arguments())) {
        CMainWindow window;
        result = window.Run();
    }
    SetMessageSink(nullptr);
    return result;
}
