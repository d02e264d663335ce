// Shows one dialog of Tarvex over its main window, as the program shows it, for a picture taken from the
// screen: "keyboards" the keyboard settings, "exit" the question on leaving. It runs in a program folder
// and until it is ended.
#include "app/gui_message_sink.h"
#include "app/main_window.h"
#include "app/qt_chinese_texts.h"
#include "image/config_image.h"
#include "settings/keyboard_dialog.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString dialog = arguments.value(1);
    if (arguments.size() != 2 || (dialog != QStringLiteral("keyboards") && dialog != QStringLiteral("exit"))) {
        std::fputs("usage: tarvex-dialog-shot keyboards|exit\n", stderr);
        return 2;
    }
    InstallQtChineseTexts(application);
    CGuiMessageSink sink;
    SetMessageSink(&sink);
    CMainWindow window;
    window.Initialise();
    window.show();
    CConfigImage image;
    if (dialog == QStringLiteral("keyboards"))
        CKeyboardDialog(image, window.Store(), &window).exec();
    else
        window.reject();
    return 0;
}
