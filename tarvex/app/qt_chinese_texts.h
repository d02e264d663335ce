#pragma once

class QCoreApplication;

// Gives Qt's own dialogs and buttons (message box buttons, file and print dialogs) their Chinese texts
// from Qt's translation qtbase_zh_CN in Qt's translations folder. The translation stays installed as long
// as the application lives; false when it is not there, and the texts stay English.
bool InstallQtChineseTexts(QCoreApplication& application);
