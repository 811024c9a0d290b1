// The platform's two standard palettes.
#pragma once

#include "toolkit/base/Graphics.h"

// The default palette: the 20 colours the system palette always holds, its
// first ten entries followed by its last ten. On Windows it is read from the
// platform; elsewhere it is StandardDefaultPalette.
TPaletteHandle DefaultPalette();
// The halftone palette, 256 entries, for drawing true colour on a palette
// device. On Windows it is made by the platform; elsewhere it is
// StandardHalftonePalette.
TPaletteHandle HalftonePalette();

// The same palettes as fixed tables, on every platform. The default
// palette's colours are the platform's documented static colours; the
// halftone palette was read off the platform under Wine (other versions of
// the platform may hand out a different halftone palette).
TPaletteHandle StandardDefaultPalette();
TPaletteHandle StandardHalftonePalette();
