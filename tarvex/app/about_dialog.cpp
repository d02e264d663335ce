/*
 * Lays out the icon and the version text in one row above an OK button that closes the dialog. The
 * constructor takes its text from the static VersionLine, which can also be called without a
 * dialog.
 */
#include "app/about_dialog.h"

#include "tarvex_version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于 Tarvex"));
    auto* icon = new QLabel(this);
    // Scaling keeps the proportions, so an image of 64 by 32 pixels becomes 32 by 16.
    icon->setPixmap(QPixmap(QStringLiteral(":/tarvex/tarvex.png")).scaled(32, 32, Qt::KeepAspectRatio,
                                                                           Qt::SmoothTransformation));
    auto* version = new QLabel(VersionLine(), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* line = new QHBoxLayout;
    line->addWidget(icon);
    line->addSpacing(12);
    line->addWidget(version, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

QString CAboutDialog::VersionLine()
{
    return QStringLiteral("Tarvex %1 版").arg(QString::fromLatin1(TarvexVersion));
}
