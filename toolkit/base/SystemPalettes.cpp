/*
 * Builds the platform's two standard palettes from fixed tables and hands each one out as a shared
 * handle. The default palette is the twenty static colours. The halftone palette puts those twenty
 * at its two ends and fills the 236 entries between them from the bits of the index.
 */
#include "toolkit/base/SystemPalettes.h"

#include <memory>

namespace {

// The static colours: entries 0..9 and 246..255 of the system palette.
const TPaletteEntry kStaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

TPaletteHandle MakeDefault() {
  auto p = std::make_shared<TPaletteData>();
  p->Entries.assign(std::begin(kStaticColors), std::end(kStaticColors));
  return p;
}

// Between the static colours, entry i holds red (i & 7) * 32, green
// ((i >> 3) & 7) * 32 and blue (i >> 6) * 64.
TPaletteHandle MakeHalftone() {
  auto p = std::make_shared<TPaletteData>();
  p->Entries.resize(256);
  for (int i = 0; i < 256; i++) {
    // Entries 0..9 take static colours 0..9, and entries 246..255 take 10..19 (246 - 236 = 10).
    // For example, entry 75 gives red 3*32 = 96, green 1*32 = 32 and blue 1*64 = 64.
    if (i < 10) p->Entries[i] = kStaticColors[i];
    else if (i >= 246) p->Entries[i] = kStaticColors[i - 236];
    else p->Entries[i] = TPaletteEntry{std::uint8_t((i & 7) * 32), std::uint8_t(((i >> 3) & 7) * 32),
                                       std::uint8_t((i >> 6) * 64), 0};
  }
  return p;
}

}  // namespace

TPaletteHandle StandardDefaultPalette() {
  // Made on the first call only, so every call returns this same handle.
  static const TPaletteHandle palette = MakeDefault();
  return palette;
}

TPaletteHandle StandardHalftonePalette() {
  // Made on the first call only, so every call returns this same handle.
  static const TPaletteHandle palette = MakeHalftone();
  return palette;
}
