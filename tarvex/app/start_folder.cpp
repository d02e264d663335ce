/*
 * Picks the folder to work in from plain arguments, then applies that choice to the process.
 */
#include "app/start_folder.h"

#include <QDir>
#include <QFileInfo>

QString StartFolder(const QString& workingFolder, bool workingFolderWritable, const QString& homeFolder)
{
    if (QDir(workingFolder).isRoot() || !workingFolderWritable)
        return homeFolder;
    return workingFolder;
}

bool EnterStartFolder()
{
    const QString working = QDir::currentPath();
    const QString folder = StartFolder(working, QFileInfo(working).isWritable(), QDir::homePath());
    // Staying in place counts as success without calling setCurrent().
    return folder == working || QDir::setCurrent(folder);
}
