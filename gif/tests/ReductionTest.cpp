// Colour lookups on their boundary values, the fixed palettes, TDIBReader
// and ReduceColors' choice of palette and result.
#include "ReductionSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An input colour, the palette index the lookup must return, and the colour it must report through
// its out parameter.
struct TLookupCase {
  const char* Name;
  TRGB In;
  int Index;
  TRGB Chosen;
};

// Calls NearestIndex for each case and checks both the returned index and the colour written to
// chosen.
void Check(TColorLookup& lookup, const std::vector<TLookupCase>& cases) {
  for (const TLookupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFColor chosen;
    EXPECT_EQ(lookup.NearestIndex(c.In.R, c.In.G, c.In.B, chosen), c.Index);
    EXPECT_EQ((TRGB{chosen.Red, chosen.Green, chosen.Blue}), c.Chosen);
  }
}

// The weights sum to 256. Grey 127 gives 32512 and is black; (0, 216, 4) gives 32400 + 116 = 32516
// and is white, which pins the split between those two sums.
TEST(Lookup, MonochromeSplitsAtTheWeightedSum) {
  TMonochromeLookup lookup;
  EXPECT_EQ(lookup.Colors(), 2);
  Check(lookup, {{"mid grey is white", {128, 128, 128}, 1, {255, 255, 255}},
                 {"just below is black", {127, 127, 127}, 0, {0, 0, 0}},
                 {"77R+150G+29B = 32516", {0, 216, 4}, 1, {255, 255, 255}},
                 {"77R+150G+29B = 32400", {0, 216, 0}, 0, {0, 0, 0}},
                 {"white", {255, 255, 255}, 1, {255, 255, 255}},
                 {"black", {0, 0, 0}, 0, {0, 0, 0}}});
}

// Index is 36 r + 6 g + b over levels 51 apart. The cases agree with level = (v + 3) / 51: 47
// gives 0, 48 gives 1. In the mixed case 255, 48, 100 give levels 5, 1, 2.
TEST(Lookup, NetscapeStepsAtThreeBelowEachMultipleOf51) {
  TNetscapeColorLookup lookup;
  EXPECT_EQ(lookup.Colors(), 216);
  Check(lookup, {{"47 is 0", {47, 47, 47}, 0, {0, 0, 0}},
                 {"48 is 51", {48, 0, 0}, 36, {51, 0, 0}},
                 {"48 in green", {0, 48, 0}, 6, {0, 51, 0}},
                 {"48 in blue", {0, 0, 48}, 1, {0, 0, 51}},
                 {"255 is 255", {255, 255, 255}, 215, {255, 255, 255}},
                 {"252 is 255", {252, 0, 0}, 180, {255, 0, 0}},
                 {"mixed", {255, 48, 100}, 36 * 5 + 6 * 1 + 2, {255, 51, 102}}});
}

// The sum is truncated: blue alone gives 29 * 255 = 7395, and 7395 / 256 = 28.9, which becomes 28.
// Green alone gives 38250 / 256 = 149.4, which becomes 149.
TEST(Lookup, GrayScaleIsTheWeightedSumOver256) {
  TGrayScaleLookup lookup;
  EXPECT_EQ(lookup.Colors(), 256);
  Check(lookup, {{"white", {255, 255, 255}, 255, {255, 255, 255}},
                 {"mid grey", {128, 128, 128}, 128, {128, 128, 128}},
                 {"blue alone", {0, 0, 255}, 28, {28, 28, 28}},
                 {"green alone", {0, 255, 0}, 149, {149, 149, 149}},
                 {"black", {0, 0, 0}, 0, {0, 0, 0}}});
}

// Wraps the colours in a shared palette with every entry's flags at 0.
TPaletteHandle Palette(std::initializer_list<TRGB> colours) {
  auto p = std::make_shared<TPaletteData>();
  for (const TRGB& c : colours) p->Entries.push_back({c.R, c.G, c.B, 0});
  return p;
}

TEST(Lookup, FastLookupTakesLeastChannelSumAndKeepsItForTheCell) {
  {
    // By channel sums (90,0,0) is nearer black than (40,40,40) is, though
    // not by straight-line distance.
    TFastColorLookup lookup(Palette({{90, 0, 0}, {40, 40, 40}}));
    Check(lookup, {{"channel sums", {0, 0, 0}, 0, {90, 0, 0}}});
  }
  {
    TFastColorLookup lookup(Palette({{200, 0, 0}, {0, 200, 0}, {0, 0, 0}}));
    // (100, 100, 0) has channel sum 200 to every one of the three entries, so the tie goes to
    // index 0.
    Check(lookup, {{"first of equal distances", {100, 100, 0}, 0, {200, 0, 0}}});
  }
  {
    // (8,8,8) and (15,15,15) share a cell: whatever the first question
    // found answers the second, though (24,24,24) is nearer to it.
    TFastColorLookup lookup(Palette({{0, 0, 0}, {24, 24, 24}}));
    Check(lookup, {{"first in the cell", {8, 8, 8}, 0, {0, 0, 0}}, {"same cell", {15, 15, 15}, 0, {0, 0, 0}}});
  }
  {
    // An entry owns its cell from the start; a later entry in the same cell
    // is never chosen through it, not even for its own colour.
    TFastColorLookup lookup(Palette({{10, 10, 10}, {12, 12, 12}, {12, 12, 12}}));
    EXPECT_EQ(lookup.Colors(), 3);
    Check(lookup, {{"claimed by the first", {12, 12, 12}, 0, {10, 10, 10}}});
  }
  {
    // An empty handle gives a lookup with no colours; NearestIndex is never called on it.
    TFastColorLookup lookup{TPaletteHandle()};
    EXPECT_EQ(lookup.Colors(), 0);
  }
}

TEST(Palettes, FixedPalettes) {
  TPaletteHandle web = WebPalette();
  ASSERT_EQ(web->Entries.size(), 216u);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        // Entries are ordered red-major: index 36 r + 6 g + b holds 51 r, 51 g, 51 b, with flags
        // 0.
        const TPaletteEntry& e = web->Entries[static_cast<std::size_t>(36 * r + 6 * g + b)];
        EXPECT_EQ((TRGB{e.Red, e.Green, e.Blue}), (TRGB{std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)}));
        EXPECT_EQ(e.Flags, 0);
      }
  struct TGreyCase {
    const char* Name;
    TPaletteHandle Palette;
    std::vector<int> Levels;
  };
  std::vector<int> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(i);
  // Each grey palette is checked against its exact levels; the 4-grey one is 0, 128, 192, 255.
  for (const TGreyCase& c : {TGreyCase{"256 greys", GrayScalePalette(), ramp},
                             TGreyCase{"4 greys", WindowsGrayPalette(), {0, 128, 192, 255}},
                             TGreyCase{"black and white", MonochromePalette(), {0, 255}}}) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(c.Palette->Entries.size(), c.Levels.size());
    for (std::size_t i = 0; i < c.Levels.size(); ++i) {
      const TPaletteEntry& e = c.Palette->Entries[i];
      auto v = static_cast<std::uint8_t>(c.Levels[i]);
      EXPECT_EQ((TRGB{e.Red, e.Green, e.Blue}), (TRGB{v, v, v}));
      EXPECT_EQ(e.Flags, 4);  // no-collapse
    }
  }
}

// One bitmap of each format holding the same colours.
std::unique_ptr<TBitmap> Sample(TPixelFormat format) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(7, 3);
  // Pixel (x, y) gets colours[(x + y) % 7], so each row is shifted one place. A 1-bit bitmap gets
  // a black and white checkerboard instead.
  const TColor colours[] = {clBlack, clWhite, clRed, clLime, clBlue, clNavy, clTeal};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) b->SetPixelColor(x, y, format == pf1bit ? ((x + y) % 2 ? clWhite : clBlack) : colours[(x + y) % 7]);
  return b;
}

TEST(DIBReader, GivesEveryFormatAsBlueGreenRed) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(f);
    auto b = Sample(f);
    for (TPixelFormat want : {pf24bit, pf32bit}) {
      // The reader gives rows in the requested 24- or 32-bit layout, n bytes per pixel, in blue,
      // green, red order; the fourth 32-bit byte is not checked.
      TDIBReader reader(*b, want);
      int n = want == pf24bit ? 3 : 4;
      for (int y = 0; y < 3; ++y) {
        const std::uint8_t* row = reader.ScanLine(y);
        for (int x = 0; x < 7; ++x) {
          TColor c = b->PixelColor(x, y);
          EXPECT_EQ(row[n * x], BlueOf(c));
          EXPECT_EQ(row[n * x + 1], GreenOf(c));
          EXPECT_EQ(row[n * x + 2], RedOf(c));
        }
      }
    }
  }
  auto b = Sample(pf24bit);
  // Any requested format other than 24 or 32 bits raises at construction.
  EXPECT_THROW(TDIBReader(*b, pf8bit), GIFException);
  TDIBReader reader(*b, pf24bit);
  // Row 3 is past the last row of a 3-row bitmap.
  EXPECT_THROW(reader.ScanLine(3), EInvalidGraphic);
}

TEST(ReduceColors, NoneCopiesAs24Bits) {
  auto source = Sample(pf8bit);
  // rmNone ignores the dither mode and bit count and copies the 8-bit source into a 24-bit bitmap
  // with the same colours.
  auto result = ReduceColors(*source, rmNone, dmFloydSteinberg, 8);
  EXPECT_EQ(result->PixelFormat(), pf24bit);
  ASSERT_EQ(result->GetWidth(), 7);
  ASSERT_EQ(result->GetHeight(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(result->PixelColor(x, y), source->PixelColor(x, y));
}

TEST(ReduceColors, PaletteOfEachReduction) {
  auto source = MakeBitmap24(RandomPixels(33, 21, 3, false));
  // The caller's palette is passed to every reduction, but only the rmPalette row expects it back.
  auto caller = std::make_shared<TPaletteData>();
  caller->Entries = {{1, 2, 3, 0}, {200, 100, 50, 0}, {9, 9, 9, 0}};
  struct TCase {
    TColorReduction Reduction;
    int Bits;
    TPaletteHandle Expected;  // null: only the size is known
    std::size_t Size;
  };
  const TCase cases[] = {{rmWindowsGray, 8, WindowsGrayPalette(), 4},
                         {rmMonochrome, 8, MonochromePalette(), 2},
                         {rmGrayScale, 8, GrayScalePalette(), 256},
                         {rmNetscape, 8, WebPalette(), 216},
                         {rmPalette, 8, caller, 3},
                         {rmWindows20, 8, nullptr, 20},
                         {rmWindows256, 8, nullptr, 256},
                         {rmQuantize, 3, CreateOptimizedPaletteFromSingleBitmap(*source, 8, 8, false), 8},
                         {rmQuantize, 8, CreateOptimizedPaletteFromSingleBitmap(*source, 256, 8, false), 256},
                         {rmQuantizeWindows, 8, CreateOptimizedPaletteFromSingleBitmap(*source, 236, 8, true), 256}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Reduction) + " bits " + std::to_string(c.Bits));
    // dmNearest keeps dithering out of it, so only the palette choice and the index range are
    // compared.
    auto result = ReduceColors(*source, c.Reduction, dmNearest, c.Bits, caller);
    EXPECT_EQ(result->PixelFormat(), pf8bit);
    EXPECT_EQ(result->GetWidth(), 33);
    EXPECT_EQ(result->GetHeight(), 21);
    ASSERT_EQ(result->Palette()->Entries.size(), c.Size);
    if (c.Expected) {
      for (std::size_t i = 0; i < c.Size; ++i) {
        const TPaletteEntry &a = result->Palette()->Entries[i], &e = c.Expected->Entries[i];
        EXPECT_EQ((TRGB{a.Red, a.Green, a.Blue}), (TRGB{e.Red, e.Green, e.Blue})) << i;
      }
    }
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 33; ++x) ASSERT_LT(result->ScanLine(y)[x], c.Size);
  }
}

// Colours in cells of their own come back exactly from their quantised
// palette.
TEST(ReduceColors, QuantizeKeepsFewColoursExactly) {
  TPixels p{12, 10, {}};
  // The red, green and blue levels cycle with periods 5, 3 and 7, so the 120 pixels hold 105
  // distinct colours, which fit in 7 bits.
  for (int i = 0; i < 120; ++i) p.Data.push_back({std::uint8_t(i % 5 * 40), std::uint8_t(i % 3 * 80), std::uint8_t(i % 7 * 32)});
  auto result = ReduceColors(*MakeBitmap24(p), rmQuantize, dmFloydSteinberg, 7);
  // Seven bits give 128 entries even though fewer colours are used.
  ASSERT_EQ(result->Palette()->Entries.size(), 128u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const TRGB& c = p.At(x, y);
      EXPECT_EQ(result->PixelColor(x, y), RGBColor(c.R, c.G, c.B)) << x << "," << y;
    }
}

TEST(ReduceColors, NothingToMapGivesAnEmptyBitmap) {
  auto source = Sample(pf24bit);
  auto empty = std::make_shared<TPaletteData>();
  struct TCase {
    const char* Name;
    TColorReduction Reduction;
    TDitherMode Dither;
    TPaletteHandle Palette;
  };
  // Unknown enum values, and a missing or empty palette for rmPalette, give an empty bitmap
  // instead of raising.
  for (const TCase& c : {TCase{"unknown reduction", static_cast<TColorReduction>(10), dmNearest, nullptr},
                         TCase{"unknown dither", rmNetscape, static_cast<TDitherMode>(7), nullptr},
                         TCase{"no palette", rmPalette, dmNearest, nullptr},
                         TCase{"empty palette", rmPalette, dmFloydSteinberg, empty}}) {
    SCOPED_TRACE(c.Name);
    auto result = ReduceColors(*source, c.Reduction, c.Dither, 8, c.Palette);
    // The result is never null, even when nothing can be mapped.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->GetEmpty());
  }
}

// Other source formats are read through their colours; an empty source
// gives an empty result of the palette's format.
TEST(ReduceColors, ReadsAnySourceFormat) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf16bit, pf32bit}) {
    SCOPED_TRACE(f);
    auto source = Sample(f);
    // The expected index for each pixel comes from the Netscape lookup applied to the source
    // pixel's colour.
    auto result = ReduceColors(*source, rmNetscape, dmNearest, 8);
    TNetscapeColorLookup web;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) {
        TColor c = source->PixelColor(x, y);
        TGIFColor expected;
        EXPECT_EQ(result->ScanLine(y)[x], web.NearestIndex(RedOf(c), GreenOf(c), BlueOf(c), expected));
      }
  }
  TBitmap none;
  // An empty source still gives an 8-bit result, the format of the reduced output.
  auto result = ReduceColors(none, rmQuantize, dmStucki, 8);
  EXPECT_TRUE(result->GetEmpty());
  EXPECT_EQ(result->PixelFormat(), pf8bit);
}

}  // namespace
