#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/qt_chinese_texts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtChineseTexts(application);
    CGuiMessageSink sink;
    SetMessageSink(&sink);
    CMainWindow window;
    const int result = window.Run();
    SetMessageSink(nullptr);
    return result;
}
