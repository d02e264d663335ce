#pragma once

#include "base/result.h"

class CConfigImage;
class CConfigStore;
struct DeviceRecord;
struct ZoneRecord;

// Writes every store-derived region (devices, zones, zone linkages, buzzer linkages) into the image.
// Fails when the image could not be opened or its new content not stored, or when the store's load
// failed: an empty store would clear every device and zone. The result carries the image's messages.
CResult AssembleImage(const CConfigStore& store, CConfigImage& image);
void AssembleDevice(const DeviceRecord* device, CConfigImage& image);
void AssembleZone(const ZoneRecord* zone, CConfigImage& image);
