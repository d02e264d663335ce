#pragma once

#include "image/config_image.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// The image file of the working folder as the tests read and prepare it.
namespace ImageFile {

inline const QString Name = QStringLiteral("PanelCfgV30.pel");

inline QByteArray Content()
{
    QFile file(Name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void Write(const QByteArray& content)
{
    QFile file(Name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// An image in which no byte is the fill and neighbours differ, so stray, cleared and kept bytes all show.
inline QByteArray Pattern()
{
    QByteArray content(CConfigImage::ImageSize, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 7 + 3) % 251);
    return content;
}

} // namespace ImageFile
