// The standard palettes as the platform hands them out, read once.
#include <windows.h>

#include <memory>

#include "toolkit/base/SystemPalettes.h"

namespace {

TPaletteHandle ReadPalette(HPALETTE palette) {
  auto p = std::make_shared<TPaletteData>();
  PALETTEENTRY entries[256];
  // A null handle gives an empty palette; at most 256 entries are read.
  UINT count = palette ? GetPaletteEntries(palette, 0, 256, entries) : 0;
  for (UINT i = 0; i < count; i++)
    p->Entries.push_back(TPaletteEntry{entries[i].peRed, entries[i].peGreen, entries[i].peBlue, entries[i].peFlags});
  return p;
}

TPaletteHandle ReadHalftone() {
  HDC screen = GetDC(nullptr);
  HPALETTE palette = CreateHalftonePalette(screen);
  ReleaseDC(nullptr, screen);
  TPaletteHandle p = ReadPalette(palette);
  if (palette) DeleteObject(palette);
  // An empty halftone palette falls back to the toolkit's own.
  return p->Entries.empty() ? StandardHalftonePalette() : p;
}

}  // namespace

TPaletteHandle DefaultPalette() {
  // Function-local statics are initialised once, on the first call, and C++11 makes that
  // initialisation thread-safe.
  static const TPaletteHandle palette = ReadPalette(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  return palette;
}

TPaletteHandle HalftonePalette() {
  static const TPaletteHandle palette = ReadHalftone();
  return palette;
}
