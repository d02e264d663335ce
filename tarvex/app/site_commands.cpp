#include "app/site_commands.h"

#include "app/recent_sites.h"
#include "app/site_dialogs.h"
#include "base/message_sink.h"
#include "site/site_package.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace SiteCommands {

namespace {

// The folder of a new site to be made by a copy: Qt's own save dialog, a name that is not there yet.
QString ChooseNewFolder(QWidget* parent)
{
    QFileDialog chooser(parent, QStringLiteral("另存为"), RecentSites::DefaultSitesFolder());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().first();
}

// The folder when the step succeeded, its messages shown either way.
QString FolderIf(const CResult& result, const QString& folder)
{
    ShowMessages(result);
    return result ? folder : QString();
}

} // namespace

QString NewSite(QWidget* parent)
{
    CSiteDetailsDialog dialog(CSiteDetailsDialog::Purpose::NewSite, {}, parent);
    while (dialog.exec() == QDialog::Accepted) {
        const QString folder = dialog.Folder();
        if (folder.isEmpty()) {
            ShowWarning(QStringLiteral("请输入工程名称"));
            continue;
        }
        return FolderIf(Site::Create(folder, dialog.Details(), dialog.Content()), folder);
    }
    return {};
}

QString OpenSite(QWidget* parent)
{
    const QString folder = ChooseSiteFolder(parent, QStringLiteral("打开工程"));
    return folder.isEmpty() ? QString() : FolderIf(Site::CheckFolder(folder), folder);
}

QString SaveAs(QWidget* parent)
{
    const QString folder = ChooseNewFolder(parent);
    return folder.isEmpty() ? QString() : FolderIf(Site::CopyAs(QDir::currentPath(), folder), folder);
}

QString ImportFolderFor(const QString& packagePath)
{
    const QDir sites(RecentSites::DefaultSitesFolder());
    const QString name = QFileInfo(packagePath).completeBaseName();
    QString folder = sites.filePath(name);
    for (int n = 2; QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(); ++n)
        folder = sites.filePath(QStringLiteral("%1-%2").arg(name).arg(n));
    return folder;
}

QString ImportPackage(QWidget* parent)
{
    const QString package = ChoosePackage(parent, false);
    if (package.isEmpty())
        return {};
    const QString folder = ImportFolderFor(package);
    // The user's sites folder is made with the first site that goes there.
    QDir().mkpath(RecentSites::DefaultSitesFolder());
    return FolderIf(SitePackage::Unpack(package, folder), folder);
}

void Pack(QWidget* parent)
{
    if (const QString package = ChoosePackage(parent, true); !package.isEmpty())
        ShowMessages(SitePackage::Pack(QDir::currentPath(), package));
}

bool EditProperties(QWidget* parent)
{
    const QString site = QDir::currentPath();
    Site::Details details;
    if (const CResult read = Site::ReadDetails(site, details); !read) {
        ShowMessages(read);
        return false;
    }
    CSiteDetailsDialog dialog(CSiteDetailsDialog::Purpose::Properties, details, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const CResult written = Site::WriteDetails(site, dialog.Details());
    ShowMessages(written);
    return written.Ok();
}

namespace {

// The site the choice leads to, through the dialog of that choice.
QString FolderOfChoice(const CSiteChoiceDialog& dialog, QWidget* parent)
{
    switch (dialog.Chosen()) {
    case CSiteChoiceDialog::Choice::None:
        return {};
    case CSiteChoiceDialog::Choice::NewSite:
        return NewSite(parent);
    case CSiteChoiceDialog::Choice::OpenSite:
        return OpenSite(parent);
    case CSiteChoiceDialog::Choice::ImportPackage:
        return ImportPackage(parent);
    case CSiteChoiceDialog::Choice::Recent:
        return dialog.RecentFolder();
    }
    return {};
}

} // namespace

// A step cancelled or failed comes back to the choice; only 退出 leaves without a site.
QString OfferChoice(QWidget* parent)
{
    CSiteChoiceDialog dialog(parent);
    while (dialog.exec() == QDialog::Accepted)
        if (const QString folder = FolderOfChoice(dialog, parent); !folder.isEmpty())
            return folder;
    return {};
}

} // namespace SiteCommands
