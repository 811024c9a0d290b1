// The standard palettes' fixed tables against the platform's palettes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/base/SystemPalettes.h"

namespace {

// Reads up to 256 entries (GetPaletteEntries returns how many it copied) and renders each as
// "red,green,blue,flags", so two palettes compare as lists of strings and a mismatch prints
// readably.
std::vector<std::string> Entries(HPALETTE palette) {
  PALETTEENTRY e[256];
  UINT count = GetPaletteEntries(palette, 0, 256, e);
  std::vector<std::string> out;
  for (UINT i = 0; i < count; i++)
    out.push_back(std::to_string(e[i].peRed) + "," + std::to_string(e[i].peGreen) + "," + std::to_string(e[i].peBlue) +
                  "," + std::to_string(e[i].peFlags));
  return out;
}

// The same rendering for the toolkit's palette, so its entries line up one to one with the
// platform's.
std::vector<std::string> Entries(const TPaletteHandle& palette) {
  std::vector<std::string> out;
  for (const TPaletteEntry& e : palette->Entries)
    out.push_back(std::to_string(e.Red) + "," + std::to_string(e.Green) + "," + std::to_string(e.Blue) + "," +
                  std::to_string(e.Flags));
  return out;
}

TEST(SystemPalettesGdi, TablesEqualThePlatformsPalettes) {
  // The stock default palette must hold exactly 20 entries; both the standard table and
  // DefaultPalette() must equal it entry for entry, flags included.
  std::vector<std::string> def = Entries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  ASSERT_EQ(def.size(), 20u);
  EXPECT_EQ(Entries(StandardDefaultPalette()), def);
  EXPECT_EQ(Entries(DefaultPalette()), def);

  HDC screen = GetDC(nullptr);
  // The halftone palette is made for the screen's DC, which is released at once; the palette
  // itself is deleted only after its 256 entries have been read.
  HPALETTE halftone = CreateHalftonePalette(screen);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(halftone, nullptr);
  std::vector<std::string> half = Entries(halftone);
  DeleteObject(halftone);
  ASSERT_EQ(half.size(), 256u);
  EXPECT_EQ(Entries(StandardHalftonePalette()), half);
  EXPECT_EQ(Entries(HalftonePalette()), half);
}

}  // namespace
