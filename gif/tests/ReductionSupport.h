// Bitmaps for the colour reduction tests.
#pragma once

#include "gif/GIFImage.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct TRGB {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRGB& o) const { return R == o.R && G == o.G && B == o.B; }
};

// Pixels row by row, top row first.
struct TPixels {
  int Width = 0, Height = 0;
  std::vector<TRGB> Data;
  TRGB& At(int x, int y) { return Data[static_cast<std::size_t>(y * Width + x)]; }
  const TRGB& At(int x, int y) const { return Data[static_cast<std::size_t>(y * Width + x)]; }
};

inline std::unique_ptr<TBitmap> MakeBitmap24(const TPixels& p) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(p.Width, p.Height);
  for (int y = 0; y < p.Height; ++y) {
    std::uint8_t* row = b->ScanLine(y);
    for (int x = 0; x < p.Width; ++x) {
      row[3 * x] = p.At(x, y).B;
      row[3 * x + 1] = p.At(x, y).G;
      row[3 * x + 2] = p.At(x, y).R;
    }
  }
  return b;
}

// Uniform noise (large errors, clamping) or a gradient with a little noise
// (small errors, where rounding decides).
inline TPixels RandomPixels(int width, int height, unsigned seed, bool smooth) {
  std::mt19937 rng(seed);
  TPixels p{width, height, std::vector<TRGB>(static_cast<std::size_t>(width * height))};
  std::uniform_int_distribution<int> any(0, 255), jitter(-6, 6);
  int base[3] = {any(rng), any(rng), any(rng)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A triangle wave keeps the gradient inside 0..255 without flat runs.
      auto v = [&](int c) {
        if (!smooth) return static_cast<std::uint8_t>(any(rng));
        int g = ((base[c] + (c + 1) * 9 * x - (3 - c) * 7 * y + jitter(rng)) % 510 + 510) % 510;
        return static_cast<std::uint8_t>(g > 255 ? 510 - g : g);
      };
      p.At(x, y) = {v(0), v(1), v(2)};
    }
  return p;
}
