#pragma once

#include <QDialog>

// "关于 Tarvex": the program icon, its version line and an OK button.
class CAboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDialog(QWidget* parent = nullptr);

    static QString VersionLine();
};
