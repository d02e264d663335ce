/*
 * Decodes a picture file into a caller's QImage and paints a QImage stretched into a rectangle.
 */
#include "kalvo.h"

#include "ini_document.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

void LoadPicDataToHandle(QString path, QImage &picture)
{
    QFile file(kalvo::localFilePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Clearing comes after the open succeeded, which is what separates an unreadable path (old
    // picture kept) from a failed decode (null picture).
    picture = QImage();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    QImage loaded;
    if (reader.read(&loaded))
        picture = std::move(loaded);
}

void ShowPicture(const QImage &picture, int left, int top, int right, int bottom, QPainter *surface)
{
    if (picture.isNull() || !surface)
        return;
    // The right and bottom edges are exclusive: left 10 and right 110 give a width of 100.
    surface->drawImage(QRect(left, top, right - left, bottom - top), picture);
}
