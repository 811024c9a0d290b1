// The colour lookups of colour reduction.
#include "gif/GIFImage.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One cell for each combination of the top five bits of red, green and blue.
constexpr int kCacheCells = 32768;

// Blue takes the highest five bits of the cell and red the lowest. For example, (255, 0, 8) gives
// 1 * 1024 + 0 + 31 = 1055.
int CellOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return (blue >> 3) * 1024 + (green >> 3) * 32 + (red >> 3);
}

TGIFColor Grey(int v) {
  auto g = static_cast<std::uint8_t>(v);
  return {g, g, g};
}

}  // namespace

// At most 256 entries are read, so every index fits the 16-bit cache. Each palette colour seeds
// its own cell with the first entry that falls there. A cell holding -1 has not been looked up
// yet.
TFastColorLookup::TFastColorLookup(const TPaletteHandle& palette)
    : TColorLookup(0), FCache(kCacheCells, -1) {
  if (palette) {
    std::size_t n = std::min<std::size_t>(palette->Entries.size(), 256);
    for (std::size_t i = 0; i < n; ++i) {
      const TPaletteEntry& e = palette->Entries[i];
      FPalette.push_back({e.Red, e.Green, e.Blue});
    }
  }
  FColors = static_cast<int>(FPalette.size());
  for (int i = 0; i < FColors; ++i) {
    const TGIFColor& c = FPalette[static_cast<std::size_t>(i)];
    std::int16_t& cell = FCache[static_cast<std::size_t>(CellOf(c.Red, c.Green, c.Blue))];
    if (cell < 0) cell = static_cast<std::int16_t>(i);
  }
}

// The distance is the sum of the channel differences. The first entry with the smallest sum wins,
// and an exact match ends the scan early.
int TFastColorLookup::Scan(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < FColors; ++i) {
    const TGIFColor& c = FPalette[static_cast<std::size_t>(i)];
    int d = std::abs(c.Red - red) + std::abs(c.Green - green) + std::abs(c.Blue - blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// With no entries there is nothing to choose: entry 0 and black.
int TFastColorLookup::NearestIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TGIFColor& chosen) {
  if (FColors == 0) {
    chosen = TGIFColor();
    return 0;
  }
  // A cell is scanned only once, for the first colour asked of it. Every later colour in that cell
  // gets the same entry.
  std::int16_t& cell = FCache[static_cast<std::size_t>(CellOf(red, green, blue))];
  if (cell < 0) cell = static_cast<std::int16_t>(Scan(red, green, blue));
  chosen = FPalette[static_cast<std::size_t>(cell)];
  return cell;
}

int TNetscapeColorLookup::NearestIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                       TGIFColor& chosen) {
  // Each channel rounds to a level from 0 to 5; for example, 200 gives 203 / 51 = 3, shown as 153.
  // The index runs from 0 to 215.
  int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
  chosen = {static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51), static_cast<std::uint8_t>(b * 51)};
  return 36 * r + 6 * g + b;
}

int TGrayScaleLookup::NearestIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TGIFColor& chosen) {
  // The weights add up to 256, so the index stays within 0..255.
  int index = (77 * red + 150 * green + 29 * blue) / 256;
  chosen = Grey(index);
  return index;
}

int TMonochromeLookup::NearestIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TGIFColor& chosen) {
  // Black sums to 0 and gives index 0; white sums to 65280 and gives 1.
  int index = 77 * red + 150 * green + 29 * blue < 32513 ? 0 : 1;
  chosen = Grey(index * 255);
  return index;
}
