/*
 * Shows the built-in Markdown tour in a text browser with a single Close button.
 */
#include "app/tour_dialog.h"

#include "widgets/dialog_kit.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// Resources of a static library must be registered by name, outside any namespace.
static void InitTourResources()
{
    Q_INIT_RESOURCE(tour);
}

CTourDialog::CTourDialog(QWidget* parent) : QDialog(parent)
{
    InitTourResources();
    setWindowTitle(QStringLiteral("使用说明"));
    auto* text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("tourText"));
    text->setAccessibleName(windowTitle());
    // Relative names in the Markdown, such as pictures, are looked up under this resource folder.
    text->setSearchPaths({QStringLiteral(":/tarvex/tour")});
    text->setMarkdown(TourText());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // Close has the reject role, so the box emits rejected() for it, never accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(820, 640);
    DialogKit::FitToScreen(this);
}

QString CTourDialog::TourText()
{
    // TourText() is static and can run before any dialog exists, so it registers the resources
    // itself.
    InitTourResources();
    QFile tour(QStringLiteral(":/tarvex/tour/tour.md"));
    // A resource that cannot be opened gives an empty text.
    return tour.open(QIODevice::ReadOnly) ? QString::fromUtf8(tour.readAll()) : QString();
}
