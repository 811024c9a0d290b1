// The .ico file form of TIcon.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/base/BitmapStorage.h"
#include "toolkit/base/ByteOrder.h"
#include "toolkit/base/Icon.h"

namespace {

constexpr std::uint16_t kIconResourceType = 1;  // 2 would be a cursor
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kMaxInfoHeaderSize = 1024;
constexpr std::uint32_t kBiRgb = 0;
constexpr int kMaxSide = 256;
constexpr int kStandardSide = 32;  // the platform's standard icon size
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Invalid() { throw EInvalidGraphic(SInvalidImage); }

std::size_t RowBytes(int width, int bits) { return static_cast<std::size_t>((width * bits + 31) / 32) * 4; }

// The depths of icon images: those of bitmaps but 16.
TPixelFormat FormatForBits(int bits) {
  if (bits == 16) Invalid();
  return DibPixelFormat(bits);
}

// One image of the directory, with what its own header says.
struct TIconEntry {
  std::uint32_t Size = 0, Offset = 0;
  bool Png = false;
  int Width = 0, Height = 0, Bits = 0, Colors = 0;
  std::uint32_t HeaderSize = 0;
};

//  info header of an icon image (40 bytes or more)
//  0  header size    14 bits per pixel   32 colours used
//  4  width          16 compression      36 colours important
//  8  height x 2     20 image size
// 12  planes (1)     24, 28 pixels per metre
// then the colour table (blue, green, red, 0) for 1, 4 and 8 bits, the
// colour rows and the mask rows, bottom-up, each padded to 4 bytes.
void ReadInfoHeader(const std::uint8_t* info, TIconEntry& e) {
  e.HeaderSize = Get32(info);
  std::int32_t width = static_cast<std::int32_t>(Get32(info + 4));
  std::int32_t height = static_cast<std::int32_t>(Get32(info + 8));
  e.Bits = Get16(info + 14);
  std::uint32_t used = Get32(info + 32);
  if (e.HeaderSize < kInfoHeaderSize || e.HeaderSize > kMaxInfoHeaderSize || Get16(info + 12) != 1 ||
      Get32(info + 16) != kBiRgb)
    Invalid();
  if (width < 1 || width > kMaxSide || height < 2 || height > 2 * kMaxSide) Invalid();
  FormatForBits(e.Bits);
  e.Width = width;
  e.Height = height / 2;
  if (e.Bits <= 8) {
    if (used > (1u << e.Bits)) Invalid();
    e.Colors = static_cast<int>(used ? used : 1u << e.Bits);
  }
}

//  directory (6 bytes)        entry (16 bytes each)
//  0  reserved (0)            0  width (0 = 256)    4  planes
//  2  type (1 = icon)         1  height (0 = 256)   6  bits per pixel
//  4  entry count             2  colour count       8  bytes of the image
//                             3  reserved          12  offset of the image
// The directory's sizes and depths are hints that writers get wrong; the
// image's own header decides.
std::vector<TIconEntry> ReadDirectory(TStream& s, std::int64_t start, std::int64_t available) {
  std::uint8_t head[kDirectorySize];
  if (available < static_cast<std::int64_t>(kDirectorySize)) Invalid();
  s.ReadBuffer(head, sizeof head);
  if (Get16(head) != 0 || Get16(head + 2) != kIconResourceType) Invalid();
  std::size_t count = Get16(head + 4);
  if (available < static_cast<std::int64_t>(kDirectorySize + count * kEntrySize)) Invalid();
  std::vector<std::uint8_t> table(count * kEntrySize);
  s.ReadBuffer(table.data(), table.size());
  std::vector<TIconEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    TIconEntry& e = entries[i];
    e.Size = Get32(&table[i * kEntrySize + 8]);
    e.Offset = Get32(&table[i * kEntrySize + 12]);
    if (e.Size < sizeof kPngSignature || static_cast<std::int64_t>(e.Offset) + e.Size > available) Invalid();
    std::uint8_t info[kInfoHeaderSize];
    std::size_t n = e.Size < kInfoHeaderSize ? sizeof kPngSignature : kInfoHeaderSize;
    s.SetPosition(start + e.Offset);
    s.ReadBuffer(info, n);
    e.Png = std::memcmp(info, kPngSignature, sizeof kPngSignature) == 0;
    if (e.Png) continue;
    if (n < kInfoHeaderSize) Invalid();
    ReadInfoHeader(info, e);
  }
  return entries;
}

// Nearest the standard size first, then the larger, then more colours.
bool Better(const TIconEntry& a, const TIconEntry& b) {
  int da = std::abs(a.Width - kStandardSide) + std::abs(a.Height - kStandardSide);
  int db = std::abs(b.Width - kStandardSide) + std::abs(b.Height - kStandardSide);
  if (da != db) return da < db;
  if (a.Width * a.Height != b.Width * b.Height) return a.Width * a.Height > b.Width * b.Height;
  return a.Bits > b.Bits;
}

const TIconEntry* Choose(const std::vector<TIconEntry>& entries) {
  const TIconEntry* best = nullptr;
  for (const TIconEntry& e : entries)
    if (!e.Png && (!best || Better(e, *best))) best = &e;
  return best;
}

// A bitmap of the given form from bottom-up rows.
void FillBitmap(TBitmap& b, int width, int height, int bits, TPaletteHandle palette, const std::uint8_t* rows) {
  b.SetSize(0, 0);
  b.SetPixelFormat(FormatForBits(bits));
  if (palette) b.SetPalette(palette);
  b.SetSize(width, height);
  std::size_t rowBytes = RowBytes(width, bits);
  for (int y = 0; y < height; ++y)
    std::memcpy(b.ScanLine(y), rows + rowBytes * static_cast<std::size_t>(height - 1 - y), rowBytes);
}

// The image of one entry: colour table, colour rows, then the mask rows
// (all 0 when the entry ends before them).
void ReadImage(TStream& s, std::int64_t start, const TIconEntry& e, TBitmap& image, TBitmap& mask) {
  std::vector<std::uint8_t> data(e.Size);
  s.SetPosition(start + e.Offset);
  s.ReadBuffer(data.data(), data.size());
  std::size_t tableBytes = static_cast<std::size_t>(e.Colors) * 4;
  std::size_t colorBytes = RowBytes(e.Width, e.Bits) * static_cast<std::size_t>(e.Height);
  std::size_t maskBytes = RowBytes(e.Width, 1) * static_cast<std::size_t>(e.Height);
  std::size_t at = e.HeaderSize;
  if (data.size() < at + tableBytes + colorBytes) Invalid();
  TPaletteHandle palette;
  if (e.Colors) palette = ReadDibColorTable(data.data() + at, tableBytes / 4);
  at += tableBytes;
  FillBitmap(image, e.Width, e.Height, e.Bits, palette, data.data() + at);
  at += colorBytes;
  std::vector<std::uint8_t> none;
  const std::uint8_t* maskRows = data.data() + at;
  if (data.size() - at < maskBytes) {
    none.assign(maskBytes, 0);
    maskRows = none.data();
  }
  FillBitmap(mask, e.Width, e.Height, 1, StandardPalette(1), maskRows);
}

}  // namespace

void TIcon::LoadFromStream(TStream& s) {
  std::int64_t start = s.Position();
  std::int64_t available = s.Size() - start;
  std::vector<TIconEntry> entries = ReadDirectory(s, start, available);
  const TIconEntry* chosen = Choose(entries);
  if (!chosen && !entries.empty()) throw EInvalidGraphic(SIconPng);
  TBitmap image, mask;
  if (chosen) ReadImage(s, start, *chosen, image, mask);
  std::int64_t end = static_cast<std::int64_t>(kDirectorySize + entries.size() * kEntrySize);
  for (const TIconEntry& e : entries) end = std::max<std::int64_t>(end, std::int64_t(e.Offset) + e.Size);
  s.SetPosition(start + end);
  FImage.Assign(&image);
  FMask.Assign(&mask);
  ImagesChanged();
}

void TIcon::SaveToStream(TStream& s) {
  std::uint8_t head[kDirectorySize + kEntrySize + kInfoHeaderSize] = {};
  Put16(head + 2, kIconResourceType);
  if (GetEmpty()) {
    s.WriteBuffer(head, kDirectorySize);
    return;
  }
  int w = GetWidth(), h = GetHeight(), bits = FImage.BitsPerPixel();
  TPaletteHandle palette = FImage.Palette();
  std::uint32_t colors =
      bits <= 8 && palette ? static_cast<std::uint32_t>(std::min<std::size_t>(palette->Entries.size(), 1u << bits)) : 0;
  std::size_t colorRow = RowBytes(w, bits), maskRow = RowBytes(w, 1);
  std::uint32_t imageBytes = static_cast<std::uint32_t>((colorRow + maskRow) * static_cast<std::size_t>(h));
  Put16(head + 4, 1);
  std::uint8_t* entry = head + kDirectorySize;
  entry[0] = static_cast<std::uint8_t>(w);  // 256 wraps to 0, as the form says
  entry[1] = static_cast<std::uint8_t>(h);
  entry[2] = static_cast<std::uint8_t>(colors);
  Put16(entry + 4, 1);
  Put16(entry + 6, static_cast<std::uint16_t>(bits));
  Put32(entry + 8, kInfoHeaderSize + colors * 4 + imageBytes);
  Put32(entry + 12, kDirectorySize + kEntrySize);
  std::uint8_t* info = entry + kEntrySize;
  Put32(info, kInfoHeaderSize);
  Put32(info + 4, static_cast<std::uint32_t>(w));
  Put32(info + 8, static_cast<std::uint32_t>(2 * h));
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<std::uint16_t>(bits));
  Put32(info + 20, imageBytes);
  Put32(info + 32, colors);
  s.WriteBuffer(head, sizeof head);
  if (colors) WriteDibColorTable(s, *palette, colors);
  for (int y = h - 1; y >= 0; --y) s.WriteBuffer(FImage.ScanLine(y), colorRow);
  for (int y = h - 1; y >= 0; --y) s.WriteBuffer(FMask.ScanLine(y), maskRow);
}
