// The system palettes come from the toolkit: the platform's own on Windows,
// its fixed tables elsewhere (toolkit/base/SystemPalettes.h says where those
// come from).
#include "gif/src/SystemPalettes.h"

#include "toolkit/base/SystemPalettes.h"

TPaletteHandle SystemPaletteEntries(TSystemPalette which) {
  return which == spDefault20 ? DefaultPalette() : HalftonePalette();
}
