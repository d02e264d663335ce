#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/qt_chinese_texts.h"
#include "app/window_fit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ChooseChineseDates();
    QApplication application(argc, argv);
    InstallQtChineseTexts(application);
    WindowFit::InstallForEveryWindow(application);
    CGuiMessageSink sink;
    SetMessageSink(&sink);
    CMainWindow window;
    const int result = window.Run();
    SetMessageSink(nullptr);
    return result;
}
