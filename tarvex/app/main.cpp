#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/qt_chinese_texts.h"
#include "app/start_folder.h"
#include "app/window_fit.h"
#include "site/site_folder.h"
#include "tarvex_version.h"

#include <QApplication>

namespace {

// tarvex --site DIR works on the site in DIR: it is entered before anything of the installation is read,
// so the window, its restarts and every file it writes stay in that site. Without it the program works in
// the folder it was started in, or in the home folder when started from a menu.
bool EnterSiteOfArguments(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--site"));
    if (at < 0) {
        EnterStartFolder();
        return true;
    }
    const CResult entered = Site::Enter(arguments.value(at + 1));
    ShowMessages(entered);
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
