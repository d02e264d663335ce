#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/qt_chinese_texts.h"
#include "app/start_folder.h"
#include "tarvex_version.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (PrintVersionWhenAsked(argc, argv, "tarvex"))
        return 0;
    QApplication application(argc, argv);
    EnterStartFolder();
    InstallQtChineseTexts(application);
    CGuiMessageSink sink;
    SetMessageSink(&sink);
    CMainWindow window;
    const int result = window.Run();
    SetMessageSink(nullptr);
    return result;
}
