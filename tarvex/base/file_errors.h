#pragma once

#include "regular_file.h"

#include <QString>

// The installer's words for why a file of the site could not be read or replaced.
QString FileErrorText(kalvo::FileError error, const QString& path);
