// Colour tables.
#include "gif/GIFImage.h"
#include "StreamIO.h"

using namespace GIFImageMessages;

// Capacity only grows. A request is rounded up to 16, or to the next multiple of 32, and capped at
// 256: 17 gives 32, 40 gives 64 and 300 gives 256. The vector's size is the capacity, not the
// count.
void TGIFColorMap::SetCapacity(int n) {
  if (n <= FCapacity) return;
  int cap = n <= 16 ? 16 : ((n + 31) / 32) * 32;
  if (cap > 256) cap = 256;
  if (cap <= FCapacity) return;
  FColors.resize(static_cast<std::size_t>(cap));
  FCapacity = cap;
}

int TGIFColorMap::Add(TColor color) {
  // A full table throws rather than growing past 256 entries.
  if (FCount >= 256) throw GIFException(_sTooManyColors);
  if (FCount >= FCapacity) SetCapacity(FCount + 1);
  FColors[static_cast<std::size_t>(FCount)] = Color2RGB(color);
  ++FCount;
  // Adding a colour ends the optimized state, which changes the direction in which IndexOf
  // searches.
  FOptimized = false;
  Changed();
  return FCount - 1;
}

int TGIFColorMap::AddUnique(TColor color) {
  int i = IndexOf(color);
  return i >= 0 ? i : Add(color);
}

int TGIFColorMap::IndexOf(TColor color) const {
  TGIFColor c = Color2RGB(color);
  // An optimized table is searched from the front, so the first copy of a colour wins. Otherwise
  // the search runs from the back, so the last copy added wins.
  if (FOptimized) {
    for (int i = 0; i < FCount; ++i)
      if (FColors[static_cast<std::size_t>(i)] == c) return i;
  } else {
    for (int i = FCount - 1; i >= 0; --i)
      if (FColors[static_cast<std::size_t>(i)] == c) return i;
  }
  return -1;
}

void TGIFColorMap::Delete(int index) {
  if (index < 0 || index >= FCount) throw GIFException(_sBadColorIndex);
  // Later entries move down one place and a zero colour pads the end, which keeps the vector at
  // its capacity.
  FColors.erase(FColors.begin() + index);
  FColors.push_back(TGIFColor());
  --FCount;
  Changed();
}

void TGIFColorMap::Clear() {
  // Capacity drops to 0 as well, so the next Add starts again from 16.
  FColors.clear();
  FCount = 0;
  FCapacity = 0;
  FOptimized = false;
  Changed();
}

TColor TGIFColorMap::GetColor(int index) {
  if (index >= 0 && index < FCount) return RGB2Color(FColors[static_cast<std::size_t>(index)]);
  // An index out of range warns and falls back to entry 0; only an empty table throws.
  Warning(gsWarning, _sBadColorIndex);
  if (FCount == 0) throw GIFException(_sEmptyColorMap);
  return RGB2Color(FColors[0]);
}

void TGIFColorMap::SetColor(int index, TColor color) {
  if (index < 0 || index >= FCount) throw GIFException(_sBadColorIndex);
  FColors[static_cast<std::size_t>(index)] = Color2RGB(color);
  Changed();
}

int TGIFColorMap::GetBitsPerPixel() const {
  if (FCount == 0) return 0;
  // Returns the smallest width of at least 1 bit that can index every entry: 1 colour gives 1, 3
  // give 2, and 256 give 8.
  int b = 1;
  while ((1 << b) < FCount) ++b;
  return b;
}

TColor TGIFColorMap::RGB2Color(TGIFColor c) {
  // Red goes in the low byte and blue in the third. Color2RGB takes them back out and drops the
  // top byte.
  return static_cast<TColor>((c.Red | (c.Green << 8) | (c.Blue << 16)) & 0xFFFFFF);
}

TGIFColor TGIFColorMap::Color2RGB(TColor c) {
  auto v = static_cast<std::uint32_t>(c);
  return TGIFColor{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v >> 16)};
}

void TGIFColorMap::ImportColorMap(const TGIFColor* colors, int count) {
  // Anything past 256 entries is dropped. The table is rebuilt from empty so that its capacity
  // fits the new count.
  if (count > 256) count = 256;
  FColors.clear();
  FCapacity = 0;
  FCount = 0;
  SetCapacity(count);
  for (int i = 0; i < count; ++i) FColors[static_cast<std::size_t>(i)] = colors[i];
  FCount = count;
  Changed();
}

void TGIFColorMap::ImportPalette(const TPaletteHandle& palette) {
  std::vector<TGIFColor> c;
  if (palette)
    for (const TPaletteEntry& e : palette->Entries) c.push_back(TGIFColor{e.Red, e.Green, e.Blue});
  ImportColorMap(c.data(), static_cast<int>(c.size()));
}

void TGIFColorMap::ImportColorTable(const void* quads, int count) {
  const auto* q = static_cast<const std::uint8_t*>(quads);
  std::vector<TGIFColor> c;
  for (int i = 0; i < count && i < 256; ++i)
    c.push_back(TGIFColor{q[i * 4 + 2], q[i * 4 + 1], q[i * 4]});
  ImportColorMap(c.data(), static_cast<int>(c.size()));
}

TPaletteHandle TGIFColorMap::ExportPalette() const {
  // An empty table exports no palette at all.
  if (FCount == 0) return {};
  auto p = std::make_shared<TPaletteData>();
  for (int i = 0; i < FCount; ++i) {
    const TGIFColor& c = FColors[static_cast<std::size_t>(i)];
    p->Entries.push_back(TPaletteEntry{c.Red, c.Green, c.Blue, 4});
  }
  return p;
}

void TGIFColorMap::Assign(const TPersistent* source) {
  if (auto m = dynamic_cast<const TGIFColorMap*>(source)) {
    if (m == this) return;
    FColors = m->FColors;
    FCount = m->FCount;
    FCapacity = m->FCapacity;
    FOptimized = m->FOptimized;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

void TGIFColorMap::LoadFromStream(TStream& stream, int count) {
  std::uint8_t raw[256 * 3];
  // Reads count triples, in red, green, blue order.
  gifio::ReadExact(stream, raw, static_cast<std::size_t>(count) * 3);
  FColors.clear();
  FCapacity = 0;
  FCount = 0;
  SetCapacity(count);
  for (int i = 0; i < count; ++i)
    FColors[static_cast<std::size_t>(i)] = TGIFColor{raw[i * 3], raw[i * 3 + 1], raw[i * 3 + 2]};
  FCount = count;
  FOptimized = false;
  Changed();
}

void TGIFColorMap::SaveToStream(TStream& stream) const {
  if (FCount == 0) return;
  // The table is padded with zero bytes up to a power of two entries: 5 colours give 3 bits, so 8
  // entries and 24 bytes.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(3) << GetBitsPerPixel(), 0);
  for (int i = 0; i < FCount; ++i) {
    const TGIFColor& c = FColors[static_cast<std::size_t>(i)];
    raw[static_cast<std::size_t>(i) * 3] = c.Red;
    raw[static_cast<std::size_t>(i) * 3 + 1] = c.Green;
    raw[static_cast<std::size_t>(i) * 3 + 2] = c.Blue;
  }
  stream.WriteBuffer(raw.data(), raw.size());
}

// --- global and local tables -----------------------------------------------

void TGIFGlobalColorMap::Warning(TGIFSeverity severity, const std::string& message) {
  FHeader->Warning(severity, message);
}


void TGIFGlobalColorMap::Changed() {
  // Any change drops the image's palette. Nothing happens while the header has no image.
  if (TGIFImage* image = FHeader->Image()) image->SetPalette({});
}

void TGIFLocalColorMap::Warning(TGIFSeverity severity, const std::string& message) {
  FSubImage->Warning(severity, message);
}


// A change to a local table drops its frame's palette.
void TGIFLocalColorMap::Changed() { FSubImage->SetPalette({}); }
