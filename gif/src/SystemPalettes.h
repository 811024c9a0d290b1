// The platform's fixed palettes that colour reduction builds on, from the
// toolkit.
#pragma once

#include "toolkit/base/Graphics.h"

enum TSystemPalette {
  spDefault20,  // the 20 colours every palette screen keeps ("static" colours)
  spHalftone    // the 256-colour halftone palette of the screen
};

// The entries of a system palette, in the platform's order: the default
// palette's first ten colours are the dark ones, its last ten the light ones.
TPaletteHandle SystemPaletteEntries(TSystemPalette which);
