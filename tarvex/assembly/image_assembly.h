#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

class CConfigImage;
class CConfigStore;
struct DeviceRecord;
struct ZoneRecord;

// Writes every store-derived region (devices, zones, zone linkages, buzzer linkages) into the image.
// Fails when the image could not be opened or its new content not stored, or when the store's load
// failed: an empty store would clear every device and zone. The result carries the image's messages.
CResult AssembleImage(const CConfigStore& store, CConfigImage& image);
// Before a write, the same when the write sends the store; nothing for the boot text or the voice file. A
// failed result means the write must not start: an image that did not take the store would send what it
// held before, and a store whose load failed would clear the panel's devices.
CResult AssembleBeforeWrite(bool sendsStore, const CConfigStore& store, CConfigImage& image);
// The image as a write of the store sends it: the image file's content with the store assembled into
// it, in a copy of the file, so that the image itself stays as it is. A missing image counts as a new one.
CResult AssembledImage(const CConfigStore& store, const QString& imagePath, QByteArray& content);
void AssembleDevice(const DeviceRecord* device, CConfigImage& image);
void AssembleZone(const ZoneRecord* zone, CConfigImage& image);
