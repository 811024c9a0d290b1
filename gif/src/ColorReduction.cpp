// ReduceColors: a bitmap onto a palette through a lookup and a ditherer.
#include "gif/GIFImage.h"

#include <algorithm>

#include "gif/src/SystemPalettes.h"

namespace {

// The palette a reduction maps onto; none for a value outside the
// enumeration (and for rmPalette without a palette).
TPaletteHandle ReductionPalette(const TBitmap& bitmap, TColorReduction reduction, int bits,
                                const TPaletteHandle& palette) {
  switch (reduction) {
    case rmWindows20: return SystemPaletteEntries(spDefault20);
    case rmWindows256: return SystemPaletteEntries(spHalftone);
    case rmWindowsGray: return WindowsGrayPalette();
    case rmMonochrome: return MonochromePalette();
    case rmGrayScale: return GrayScalePalette();
    case rmNetscape: return WebPalette();
    case rmQuantize: {
      // The bit count is clamped to 1..8 before the shift, so the optimised palette asks for 2 to
      // 256 colours: bits 0 gives 1 << 1 = 2, bits 4 gives 16, bits 12 gives 1 << 8 = 256.
      int colors = 1 << std::min(std::max(bits, 1), 8);
      return CreateOptimizedPaletteFromSingleBitmap(bitmap, colors, 8, false);
    }
    case rmQuantizeWindows: return CreateOptimizedPaletteFromSingleBitmap(bitmap, 256, 8, true);
    case rmPalette: {
      if (!palette) return {};
      auto copy = std::make_shared<TPaletteData>(*palette);
      // The caller's palette is copied, not changed; entries past 256 are dropped because each
      // pixel of the 8-bit result holds one index.
      if (copy->Entries.size() > 256) copy->Entries.resize(256);
      return copy;
    }
    case rmNone: break;
  }
  return {};
}

std::unique_ptr<TColorLookup> CreateLookup(TColorReduction reduction, const TPaletteHandle& palette) {
  switch (reduction) {
    case rmMonochrome: return std::make_unique<TMonochromeLookup>();
    case rmGrayScale: return std::make_unique<TGrayScaleLookup>();
    case rmNetscape: return std::make_unique<TNetscapeColorLookup>();
    // The default branch covers rmWindows20, rmWindows256, rmWindowsGray, rmQuantize,
    // rmQuantizeWindows and rmPalette, which all search the chosen palette.
    default: return std::make_unique<TFastColorLookup>(palette);
  }
}

// Every row in the ditherer's serpentine order.
void MapRows(const TBitmap& source, TBitmap& result, TDitherEngine& ditherer) {
  // Whatever the source depth, the reader yields blue, green, red triples, so p[2], p[1], p[0] are
  // red, green, blue.
  TDIBReader reader(source, pf24bit);
  for (int y = 0; y < reader.Height(); ++y) {
    const std::uint8_t* in = reader.ScanLine(y);
    std::uint8_t* out = result.ScanLine(y);
    // The ditherer picks each column and says when the row is done; EndRow moves it on to the next
    // row.
    while (ditherer.InRow()) {
      int x = ditherer.Column();
      const std::uint8_t* p = in + 3 * x;
      out[x] = static_cast<std::uint8_t>(ditherer.MapPixel(p[2], p[1], p[0]));
    }
    ditherer.EndRow();
  }
}

}  // namespace

std::unique_ptr<TBitmap> ReduceColors(const TBitmap& bitmap, TColorReduction reduction, TDitherMode dither,
                                      int reductionBits, const TPaletteHandle& palette) {
  auto result = std::make_unique<TBitmap>();
  // rmNone gives a plain 24-bit copy with no palette or ditherer.
  if (reduction == rmNone) {
    result->Assign(&bitmap);
    result->SetPixelFormat(pf24bit);
    return result;
  }
  TPaletteHandle colors = ReductionPalette(bitmap, reduction, reductionBits, palette);
  // A missing palette, an empty lookup or no ditherer each return an empty bitmap, which
  // AssignBitmap turns into an _sInvalidReduction exception.
  if (!colors) return result;
  std::unique_ptr<TColorLookup> lookup = CreateLookup(reduction, colors);
  if (lookup->Colors() == 0) return result;
  std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(dither, bitmap.GetWidth(), *lookup);
  if (!ditherer) return result;
  // At 8 bits per pixel each row holds one palette index per pixel, the layout MapRows writes
  // through out[x].
  result->SetPixelFormat(pf8bit);
  result->SetPalette(colors);
  result->SetSize(bitmap.GetWidth(), bitmap.GetHeight());
  MapRows(bitmap, *result, *ditherer);
  return result;
}
