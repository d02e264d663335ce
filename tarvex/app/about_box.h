#pragma once

#include <QDialog>

// "关于 Tarvex": the program icon, its version line and an OK button.
class CAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutBox(QWidget* parent = nullptr);

    static QString VersionLine();
};
