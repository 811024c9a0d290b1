/*
 * Converts between TRegion and GDI region handles through GDI's region-data byte layout. The first
 * direction feeds TRegion::Data to ExtCreateRegion; the other asks GDI for the size, fills a
 * buffer and parses it with TRegion::ReadData.
 */
#include "toolkit/win32/RegionGdi.h"

#include <vector>

HRGN RegionToHandle(const TRegion& region) {
  std::vector<std::uint8_t> data = region.Data();
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

bool RegionFromHandle(HRGN handle, TRegion& out) {
  DWORD size = handle ? GetRegionData(handle, 0, nullptr) : 0;
  if (size == 0) return false;
  // DWORD elements keep the header aligned for the platform.
  std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
  // A count other than the asked size is treated as failure.
  if (GetRegionData(handle, size, reinterpret_cast<RGNDATA*>(buffer.data())) != size) return false;
  return TRegion::ReadData(reinterpret_cast<const std::uint8_t*>(buffer.data()), size, out);
}
