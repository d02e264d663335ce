/*
 * Turns a frame list into the set that Contains searches, or into a flag that matches every
 * number.
 */
#include "frame_numbers.h"

#include <QStringList>

bool CFrameNumbers::Parse(const QString& text)
{
    if (text == QLatin1String("all")) {
        m_all = true;
        return true;
    }
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList bounds = part.split(QLatin1Char('-'));
        bool firstOk = false;
        bool lastOk = false;
        // A part without a dash is both its own bounds: "3" inserts 3, while "5-9" inserts 5 to 9.
        const int first = bounds.first().toInt(&firstOk);
        const int last = bounds.last().toInt(&lastOk);
        if (bounds.size() > 2 || !firstOk || !lastOk || first < 1 || last < first || last - first > 1000000)
            return false;
        for (int n = first; n <= last; ++n)
            m_numbers.insert(n);
    }
    return true;
}
