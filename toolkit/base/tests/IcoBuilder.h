// .ico bytes made by the tests themselves, byte by byte, so every icon a
// test draws is defined here and not by the reader under test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/base/Bitmap.h"

struct TTestIcon {
  int Width = 16, Height = 16, Bits = 4;
  std::vector<TColor> Palette;  // 1, 4 and 8 bits
  // Raw value of a pixel: a palette index, or 0xAARRGGBB for 24 and 32 bits.
  std::function<std::uint32_t(int x, int y)> Pixel;
  std::function<bool(int x, int y)> Masked;  // the AND mask bit
  bool Png = false;                          // an entry holding PNG bytes
  bool WithMask = true;                      // false: the entry ends after the colour rows

  // The colour a pixel shows where the mask is 0.
  TColor ColorAt(int x, int y) const {
    std::uint32_t v = Pixel(x, y);
    if (Bits <= 8) return Palette[v];
    return RGBColor(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
  }
};

namespace icobuild {

// A 24-bit bitmap of one colour to draw on.
inline std::unique_ptr<TBitmap> Filled(int w, int h, TColor c) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixelColor(x, y, c);
  return b;
}

inline void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::size_t RowBytes(int width, int bits) { return static_cast<std::size_t>((width * bits + 31) / 32) * 4; }

// Rows bottom-up, each padded to 4 bytes.
inline void PutRows(std::vector<std::uint8_t>& out, int w, int h, int bits,
                    const std::function<std::uint32_t(int, int)>& value) {
  for (int y = h - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(RowBytes(w, bits), 0);
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = value(x, y);
      if (bits < 8) {
        int per = 8 / bits, shift = 8 - bits * (x % per + 1);
        row[x / per] = static_cast<std::uint8_t>(row[x / per] | (v << shift));
      } else {
        for (int i = 0; i < bits / 8; ++i) row[x * (bits / 8) + i] = static_cast<std::uint8_t>(v >> (8 * i));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

// The image of one entry: info header, colour table, colour rows, mask rows.
inline std::vector<std::uint8_t> EntryImage(const TTestIcon& icon) {
  std::vector<std::uint8_t> out;
  if (icon.Png) {
    out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.resize(64, 0);
    return out;
  }
  Put(out, 40, 4);
  Put(out, static_cast<std::uint32_t>(icon.Width), 4);
  Put(out, static_cast<std::uint32_t>(2 * icon.Height), 4);
  Put(out, 1, 2);
  Put(out, static_cast<std::uint32_t>(icon.Bits), 2);
  Put(out, 0, 4);  // BI_RGB
  std::size_t colorBytes = RowBytes(icon.Width, icon.Bits) * icon.Height;
  std::size_t maskBytes = icon.WithMask ? RowBytes(icon.Width, 1) * icon.Height : 0;
  Put(out, static_cast<std::uint32_t>(colorBytes + maskBytes), 4);
  Put(out, 0, 4);
  Put(out, 0, 4);
  Put(out, static_cast<std::uint32_t>(icon.Palette.size()), 4);
  Put(out, 0, 4);
  for (TColor c : icon.Palette) {
    out.push_back(BlueOf(c));
    out.push_back(GreenOf(c));
    out.push_back(RedOf(c));
    out.push_back(0);
  }
  PutRows(out, icon.Width, icon.Height, icon.Bits, icon.Pixel);
  if (icon.WithMask) PutRows(out, icon.Width, icon.Height, 1, [&](int x, int y) { return icon.Masked(x, y) ? 1u : 0u; });
  return out;
}

// A whole .ico file: directory, entries, images in the order given.
inline std::vector<std::uint8_t> IcoFile(const std::vector<TTestIcon>& icons) {
  std::vector<std::uint8_t> out;
  Put(out, 0, 2);
  Put(out, 1, 2);
  Put(out, static_cast<std::uint32_t>(icons.size()), 2);
  std::vector<std::vector<std::uint8_t>> images;
  for (const TTestIcon& i : icons) images.push_back(EntryImage(i));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * icons.size());
  for (std::size_t n = 0; n < icons.size(); ++n) {
    const TTestIcon& i = icons[n];
    out.push_back(static_cast<std::uint8_t>(i.Width));
    out.push_back(static_cast<std::uint8_t>(i.Height));
    out.push_back(static_cast<std::uint8_t>(i.Palette.size()));
    out.push_back(0);
    Put(out, 1, 2);
    Put(out, static_cast<std::uint32_t>(i.Bits), 2);
    Put(out, static_cast<std::uint32_t>(images[n].size()), 4);
    Put(out, offset, 4);
    offset += static_cast<std::uint32_t>(images[n].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// Icons of each depth with a mask that cuts out a ring and a diagonal.
// Masked pixels are black, as writers store them, except (1, 0), which
// inverts what lies below it.
inline TTestIcon SampleIcon(int side, int bits) {
  TTestIcon icon;
  icon.Width = icon.Height = side;
  icon.Bits = bits;
  if (bits == 1) icon.Palette = {clBlack, clWhite};
  if (bits == 4)
    icon.Palette = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clSilver,
                    clGray, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
  if (bits == 8)
    for (int i = 0; i < 256; ++i)
      icon.Palette.push_back(RGBColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)));
  int colors = static_cast<int>(icon.Palette.size());
  icon.Masked = [side](int x, int y) {
    int dx = 2 * x + 1 - side, dy = 2 * y + 1 - side;
    return dx * dx + dy * dy > side * side || x == y;
  };
  icon.Pixel = [=](int x, int y) -> std::uint32_t {
    int dx = 2 * x + 1 - side, dy = 2 * y + 1 - side;
    bool masked = dx * dx + dy * dy > side * side || x == y;
    if (masked && !(x == 1 && y == 0)) return 0u;
    if (bits == 1) return static_cast<std::uint32_t>((x / 2 + y) % 2);
    if (bits <= 8) return static_cast<std::uint32_t>((x * 3 + y * 5) % (colors - 1) + 1);
    std::uint32_t rgb = (std::uint32_t(x * 8) << 16) | (std::uint32_t(y * 8) << 8) | std::uint32_t((x ^ y) * 4 + 1);
    return bits == 32 ? rgb | 0xFF000000u : rgb;
  };
  if (bits == 8) icon.Palette[0] = clBlack;
  return icon;
}

}  // namespace icobuild
