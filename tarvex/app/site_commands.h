#pragma once

#include <QString>

class QWidget;

// The commands of the 工程 menu, each through its dialog over the site unit. Those that move to another
// site return its folder, where the program then restarts; an empty folder when the user cancelled or the
// step failed (its messages shown).
namespace SiteCommands {

QString NewSite(QWidget* parent);
QString OpenSite(QWidget* parent);
// A copy of the open site under a new name.
QString SaveAs(QWidget* parent);
QString ImportPackage(QWidget* parent);
void Pack(QWidget* parent);
// Edits site.ini of the open site; true when it was saved.
bool EditProperties(QWidget* parent);
// The choice of a start without a database: a new site, another site, a package or a recent site.
QString OfferChoice(QWidget* parent);

// Where a package is unpacked: a folder named after it among the user's sites, numbered when that name
// is taken, since an existing site is never overwritten.
QString ImportFolderFor(const QString& packagePath);

} // namespace SiteCommands
