#pragma once

#include <QString>

// The folder the program works in: the working folder, unless that is the root folder or one the user
// cannot write, as when a desktop menu starts the program; the home folder then.
QString StartFolder(const QString& workingFolder, bool workingFolderWritable, const QString& homeFolder);

// Changes the working folder to StartFolder() of this process; false when that change failed.
bool EnterStartFolder();
