#pragma once

#include <QtCore/qglobal.h>

// Marks what the library Kalvo exports; its own build defines KALVO_LIBRARY, its users do not.
#if defined(KALVO_LIBRARY)
#define KALVO_EXPORT Q_DECL_EXPORT
#else
#define KALVO_EXPORT Q_DECL_IMPORT
#endif
