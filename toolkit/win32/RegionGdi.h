// Regions as the platform's region handles. Windows only.
#pragma once

#include <windows.h>

#include "toolkit/base/Region.h"

// A new region handle with the region's rectangles (the caller deletes it);
// null when the platform refuses. The platform joins bands that agree, so
// a round rectangle's rows come back from the handle joined.
HRGN RegionToHandle(const TRegion& region);
// The rectangles of a region handle as the platform stores them; false
// (out left alone) for a null or invalid handle.
bool RegionFromHandle(HRGN handle, TRegion& out);
