/*
 * Turns a file error into a message for the user, with the path in the platform's own separators;
 * no error gives an empty text.
 */
#include "base/file_errors.h"

#include <QDir>

QString FileErrorText(kalvo::FileError error, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (error) {
    case kalvo::FileError::None:
        return {};
    case kalvo::FileError::Missing:
        return QStringLiteral("找不到文件：") + shown;
    case kalvo::FileError::Link:
        return QStringLiteral("%1 是符号链接，不会通过它写入").arg(shown);
    case kalvo::FileError::Folder:
        return QStringLiteral("%1 是文件夹，不是文件").arg(shown);
    case kalvo::FileError::NotRegular:
        return QStringLiteral("%1 不是普通文件").arg(shown);
    case kalvo::FileError::TooLarge:
        return QStringLiteral("%1 太大，不是有效的文件").arg(shown);
    case kalvo::FileError::ReadFailed:
        return QStringLiteral("读取失败：") + shown;
    case kalvo::FileError::WriteFailed:
        // Leaves the switch for the text below, which also serves a value outside the listed ones.
        break;
    }
    return QStringLiteral("写入失败：") + shown;
}
