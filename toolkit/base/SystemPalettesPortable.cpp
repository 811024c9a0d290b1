// Without the platform, its standard palettes are the fixed tables.
#include "toolkit/base/SystemPalettes.h"

TPaletteHandle DefaultPalette() { return StandardDefaultPalette(); }
TPaletteHandle HalftonePalette() { return StandardHalftonePalette(); }
