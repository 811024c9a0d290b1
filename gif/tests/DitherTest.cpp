// Every ditherer against a plain error diffusion over a whole-image error
// buffer, written here from the weight tables alone.
#include "ReductionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// One share of a pixel's error: Row counts rows down, Offset counts columns ahead along the scan
// direction, and Weight is the numerator over the kernel's Divisor.
struct TWeight {
  int Row, Offset, Weight;
};

// One diffusion kernel, keyed by the mode that ReduceColors and CreateDitherer take; Name only
// labels the trace output.
struct TKernelCase {
  TDitherMode Mode;
  const char* Name;
  int Divisor;
  std::vector<TWeight> Weights;
};

// In each table the weights add up to its Divisor (Floyd-Steinberg 7+3+5+1 = 16, Stucki 42, Sierra
// 32, JaJuNi 48, SteveArche 200, Burkes 32), so a pixel away from the edges passes on its whole
// error. No Row is negative, so error only moves forward.
const std::vector<TKernelCase>& Kernels() {
  static const std::vector<TKernelCase> kernels = {
      {dmFloydSteinberg, "FloydSteinberg", 16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
      {dmStucki, "Stucki", 42,
       {{0, 1, 8}, {0, 2, 4},
        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
        {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}},
      {dmSierra, "Sierra", 32,
       {{0, 1, 5}, {0, 2, 3},
        {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
        {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}},
      {dmJaJuNI, "JaJuNi", 48,
       {{0, 1, 7}, {0, 2, 5},
        {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
        {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}},
      {dmSteveArche, "SteveArche", 200,
       {{0, 2, 32},
        {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
        {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
        {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}},
      {dmBurkes, "Burkes", 32,
       {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
  };
  return kernels;
}

using TLookupFn = std::function<int(int r, int g, int b, TRGB& chosen)>;

// Even rows left to right, odd rows right to left; offsets point along the
// scan. A skipped pixel neither takes nor gives error; its index stays -1.
std::vector<int> Reference(const TPixels& p, const TKernelCase& k, const TLookupFn& lookup,
                           const std::vector<bool>& skip = {}) {
  // Error is kept undivided, three ints per pixel, as the sum of error times weight; it is divided
  // by the Divisor only when the pixel is read.
  std::vector<int> err(static_cast<std::size_t>(p.Width * p.Height * 3), 0);
  std::vector<int> out(static_cast<std::size_t>(p.Width * p.Height), -1);
  for (int y = 0; y < p.Height; ++y) {
    // Row 0 runs forward and row 1 backward, matching the column order the serpentine test
    // expects.
    int dir = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < p.Width; ++i) {
      // On backward rows i counts from the right edge, so x = Width-1 down to 0.
      int x = dir > 0 ? i : p.Width - 1 - i;
      std::size_t at = static_cast<std::size_t>(y * p.Width + x);
      if (!skip.empty() && skip[at]) continue;
      const TRGB& in = p.At(x, y);
      int v[3] = {in.R, in.G, in.B};
      // Adding Divisor/2 before the integer division rounds the carried error. For Floyd-Steinberg
      // an accumulated 24 gives (24+8)/16 = 2. The result is clamped to 0..255 before the lookup.
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(v[c] + (err[at * 3 + c] + k.Divisor / 2) / k.Divisor, 0, 255);
      TRGB chosen;
      out[at] = lookup(v[0], v[1], v[2], chosen);
      // The error is taken from the clamped value, so the part cut off by the clamp is not passed
      // on.
      int e[3] = {v[0] - chosen.R, v[1] - chosen.G, v[2] - chosen.B};
      for (const TWeight& w : k.Weights) {
        // Multiplying Offset by dir mirrors the kernel on backward rows, so "ahead" always means
        // the next pixel in scan order.
        int yy = y + w.Row, xx = x + w.Offset * dir;
        // Shares that fall past the left or right edge or below the last row are dropped. Because
        // no Row is negative, yy never needs checking against zero.
        if (yy >= p.Height || xx < 0 || xx >= p.Width) continue;
        for (int c = 0; c < 3; ++c) err[static_cast<std::size_t>(yy * p.Width + xx) * 3 + c] += e[c] * w.Weight;
      }
    }
  }
  return out;
}

// Reads one index byte per pixel, row by row, so the order matches Reference's y*Width+x layout.
std::vector<int> Indices(const TBitmap& b) {
  std::vector<int> out;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) out.push_back(b.ScanLine(y)[x]);
  return out;
}

// The lookups the reference uses, made fresh for each run (the fast
// lookup's cache depends on the order of questions).
struct TPaletteCase {
  const char* Name;
  TColorReduction Reduction;
  std::function<std::unique_ptr<TColorLookup>()> Make;
};

// A fixed seed makes every call return the same sixteen entries. The palette given to ReduceColors
// and the one inside the reference lookup therefore agree.
TPaletteHandle SixteenRandomColours() {
  std::mt19937 rng(99);
  auto p = std::make_shared<TPaletteData>();
  for (int i = 0; i < 16; ++i)
    p->Entries.push_back({std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), 0});
  return p;
}

const std::vector<TPaletteCase>& Palettes() {
  static const std::vector<TPaletteCase> cases = {
      {"web", rmNetscape, [] { return std::make_unique<TNetscapeColorLookup>(); }},
      {"grey", rmGrayScale, [] { return std::make_unique<TGrayScaleLookup>(); }},
      {"mono", rmMonochrome, [] { return std::make_unique<TMonochromeLookup>(); }},
      {"palette", rmPalette, [] { return std::make_unique<TFastColorLookup>(SixteenRandomColours()); }},
  };
  return cases;
}

// The lambda captures the lookup by reference, so the lookup must outlive the returned function.
// The chosen colour comes back through the out parameter so the reference can compute the error.
TLookupFn Using(TColorLookup& lookup) {
  return [&lookup](int r, int g, int b, TRGB& chosen) {
    TGIFColor c;
    int i = lookup.NearestIndex(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), c);
    chosen = {c.Red, c.Green, c.Blue};
    return i;
  };
}

// Widths of 1 and 2 and a height of 1 make most kernel shares fall off an edge.
const int kWidths[] = {1, 2, 3, 5, 8, 17};
const int kHeights[] = {1, 2, 5, 9};

TEST(Dither, ReduceColorsMatchesPlainDiffusion) {
  // Seed is incremented for each combination, so every case dithers different pixels.
  unsigned seed = 1;
  for (const TKernelCase& k : Kernels())
    for (const TPaletteCase& pc : Palettes())
      for (int w : kWidths)
        for (int h : kHeights)
          for (bool smooth : {false, true}) {
            SCOPED_TRACE(std::string(k.Name) + " " + pc.Name + " " + std::to_string(w) + "x" + std::to_string(h) +
                         (smooth ? " smooth" : " noise"));
            TPixels p = RandomPixels(w, h, ++seed, smooth);
            auto source = MakeBitmap24(p);
            auto result = ReduceColors(*source, pc.Reduction, k.Mode, 8, SixteenRandomColours());
            ASSERT_EQ(result->PixelFormat(), pf8bit);
            // The reference gets its own new lookup. It must not reuse one that has already
            // answered other questions, since the fast lookup's cache depends on that order.
            auto lookup = pc.Make();
            EXPECT_EQ(Indices(*result), Reference(p, k, Using(*lookup)));
          }
}

// Transparent pixels are passed over: no error taken, none spread.
TEST(Dither, SkippedPixelsTakeAndGiveNoError) {
  unsigned seed = 500;
  for (const TKernelCase& k : Kernels())
    for (int w : kWidths) {
      SCOPED_TRACE(std::string(k.Name) + " width " + std::to_string(w));
      TPixels p = RandomPixels(w, 7, ++seed, true);
      std::mt19937 rng(seed);
      // One flag per pixel, indexed like Reference's y*Width+x.
      std::vector<bool> skip(p.Data.size());
      // Roughly one pixel in four is skipped.
      for (std::size_t i = 0; i < skip.size(); ++i) skip[i] = rng() % 4 == 0;
      // Two separate lookups, so the ditherer's queries and the reference's queries do not share
      // state.
      TGrayScaleLookup lookup, referenceLookup;
      auto ditherer = CreateDitherer(k.Mode, w, lookup);
      std::vector<int> got(p.Data.size(), -1);
      for (int y = 0; y < p.Height; ++y) {
        // The ditherer chooses the column order itself; the test only follows Column(), so a wrong
        // serpentine order shows up as a mismatch with Reference.
        while (ditherer->InRow()) {
          int x = ditherer->Column();
          std::size_t at = static_cast<std::size_t>(y * w + x);
          if (skip[at]) {
            ditherer->SkipPixel();
          } else {
            got[at] = ditherer->MapPixel(p.At(x, y).R, p.At(x, y).G, p.At(x, y).B);
          }
        }
        // EndRow moves on to the next row and resets InRow for it; the next loop pass depends on
        // that.
        ditherer->EndRow();
      }
      EXPECT_EQ(got, Reference(p, k, Using(referenceLookup), skip));
    }
}

TEST(Dither, ScansRowsInSerpentineOrder) {
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer d(3, lookup);
  std::vector<int> columns;
  for (int row = 0; row < 3; ++row) {
    while (d.InRow()) {
      columns.push_back(d.Column());
      d.MapPixel(10, 20, 30);
    }
    d.EndRow();
  }
  // Three pixels per row: forward, then backward, then forward again.
  EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 1, 2}));
}

TPixels Mirrored(const TPixels& p) {
  TPixels m = p;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) m.At(x, y) = p.At(p.Width - 1 - x, y);
  return m;
}

// Reverses each width-sized run of indices, putting the mirrored picture's results back into the
// original's column order.
std::vector<int> MirroredIndices(const std::vector<int>& v, int width) {
  std::vector<int> m = v;
  for (std::size_t row = 0; row < v.size() / static_cast<std::size_t>(width); ++row)
    std::reverse(m.begin() + static_cast<long>(row * width), m.begin() + static_cast<long>((row + 1) * width));
  return m;
}

// Nearest colour looks at each pixel alone; diffusion carries error along
// the scan, so a mirrored picture dithers differently.
TEST(Dither, OnlyNearestIgnoresTheScanDirection) {
  TPixels p = RandomPixels(16, 8, 77, true);
  auto mirrored = MakeBitmap24(Mirrored(p));
  auto source = MakeBitmap24(p);
  for (TDitherMode mode : {dmNearest, dmFloydSteinberg, dmStucki, dmSierra, dmJaJuNI, dmSteveArche, dmBurkes}) {
    SCOPED_TRACE(mode);
    auto a = Indices(*ReduceColors(*source, rmNetscape, mode, 8));
    auto b = MirroredIndices(Indices(*ReduceColors(*mirrored, rmNetscape, mode, 8)), p.Width);
    // The two runs must agree for dmNearest and differ for every diffusion kernel.
    EXPECT_EQ(a == b, mode == dmNearest);
  }
}

TEST(Dither, UnknownModeGivesNoDitherer) {
  TNetscapeColorLookup lookup;
  // 7 is passed as a mode value that has no ditherer.
  EXPECT_EQ(CreateDitherer(static_cast<TDitherMode>(7), 4, lookup), nullptr);
}

}  // namespace
