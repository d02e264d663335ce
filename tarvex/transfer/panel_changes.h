#pragma once

#include "base/result.h"
#include "image/regions.h"
#include "transfer/panel_copy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace PanelChanges {

// What differs between the image and the panel copy, in the words of the write dialog and the editors:
// for each write item with a difference its caption, then a line per record and field
// ("  通讯机1 设备3 防区2 名称"). A byte the panel was never sent differs; an item none of whose bytes
// it was sent is the one line NeverSentText().
QStringList Describe(const QByteArray& image, const CPanelCopy& copy);
QString NeverSentText();
// The words of each field of element [i][j] of a region, as Describe lists them; none for the panel's records.
QStringList ElementWords(Region region, int i, int j);

} // namespace PanelChanges
