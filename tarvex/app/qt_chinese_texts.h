#pragma once

class QCoreApplication;

// Gives Qt's own dialogs and buttons (message box buttons, file and print dialogs) their Chinese texts
// from Qt's translation qtbase_zh_CN in Qt's translations folder, and the few file kinds ("Folder") that
// translation leaves English. The translations stay installed as long as the application lives; false
// when Qt's is not there, and its texts stay English.
bool InstallQtChineseTexts(QCoreApplication& application);

// Qt's file dialog writes its dates as the system's time locale says, which Qt reads once from the
// environment: called before the application is made, it writes them the Chinese way. A locale forced
// for everything (LC_ALL) is left as it is.
void ChooseChineseDates();
