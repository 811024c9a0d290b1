/*
 * Holds a bitmap's pixels in one surface of 1, 4, 8, 16, 24 or 32 bits per pixel, with rows padded
 * to four bytes. It converts between raw values and colours: indexed depths go through a palette
 * with nearest-colour matching, the others by packing RGB. Changes of size, depth or monochrome go
 * through Reallocate, which tells the canvas, swaps in a new surface and carries the overlapping
 * pixels over. Transparency, masks, drawing and assignment build on that, and the stored form
 * writes a small header, the palette and the padded rows, which ReadData reads back.
 */
#include "toolkit/base/Bitmap.h"

#include <algorithm>
#include <cstring>

#include "toolkit/base/BitmapStorage.h"
#include "toolkit/base/Canvas.h"

namespace {

// pf15bit and pf16bit share 16-bit storage. Any other format, pfDevice included, is stored as 24
// bits.
int FormatBits(TPixelFormat f) {
  switch (f) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf32bit: return 32;
    default: return 24;
  }
}

// Rows are padded to a multiple of 4 bytes. Width 10 at 1 bit gives (10 + 31) / 32 * 4 = 4 bytes,
// and width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12.
int RowBytesFor(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

TPaletteHandle MakePalette(std::initializer_list<TColor> colors) {
  auto p = std::make_shared<TPaletteData>();
  for (TColor c : colors) p->Entries.push_back({RedOf(c), GreenOf(c), BlueOf(c), 0});
  return p;
}

TColor EntryColor(const TPaletteEntry& e) { return RGBColor(e.Red, e.Green, e.Blue); }

}  // namespace

// Raw pixel value at x of a row.
std::uint32_t GetPixelRaw(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
    // 1-bit pixels are packed with the leftmost pixel in the high bit. For x = 10 that is byte 1,
    // shifted right by 7 - 2 = 5. At 4 bits an even x takes the high nibble, and wider values are
    // little-endian.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return static_cast<std::uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
    case 24: return static_cast<std::uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    default: {
      const std::uint8_t* p = row + 4 * x;
      return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (std::uint32_t(p[3]) << 24);
    }
  }
}

void PutPixelRaw(std::uint8_t* row, int x, int bits, std::uint32_t v) {
  switch (bits) {
    // Sub-byte depths read, mask and write back the byte, so neighbouring pixels in it keep their
    // values.
    case 1: {
      std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>((v & 1) ? row[x >> 3] | m : row[x >> 3] & ~m);
      break;
    }
    case 4: {
      int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
      break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(v); break;
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(v);
      row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    case 24:
      for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<std::uint8_t>(v >> (8 * i));
      break;
    default:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

namespace {

// Direct formats: raw value <-> RGB colour. 5-5-5 expands each component
// by repeating its top bits.
TColor DirectColor(std::uint32_t raw, int bits) {
  // 16 bits hold 5-5-5 with red in bits 10..14; bit 15 is ignored. Each 5-bit part is widened by
  // repeating its top bits, so 31 gives 255 and 16 gives 128 | 4 = 132. Wider formats keep blue in
  // the low byte, and at 32 bits the top byte is dropped.
  if (bits == 16) {
    auto expand = [](std::uint32_t c5) { return static_cast<std::uint8_t>((c5 << 3) | (c5 >> 2)); };
    return RGBColor(expand((raw >> 10) & 31), expand((raw >> 5) & 31), expand(raw & 31));
  }
  return RGBColor(static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 8),
                  static_cast<std::uint8_t>(raw));
}

std::uint32_t DirectRaw(TColor rgb, int bits) {
  std::uint32_t r = RedOf(rgb), g = GreenOf(rgb), b = BlueOf(rgb);
  // At 16 bits the low three bits of each component are cut, so 255 becomes 31, which widens back
  // to 255.
  if (bits == 16) return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  return (r << 16) | (g << 8) | b;
}

}  // namespace

// Same conversion as SetPixelColor, for callers that hold a bitmap but write raw values
// themselves.
std::uint32_t EncodeColor(const TBitmap& b, TColor color) {
  TColor rgb = ColorToRGB(color);
  int bits = b.BitsPerPixel();
  return bits > 8 ? DirectRaw(rgb, bits) : static_cast<std::uint32_t>(b.NearestIndex(rgb));
}

TColor DecodeRaw(const TBitmap& b, std::uint32_t raw) {
  int bits = b.BitsPerPixel();
  if (bits > 8) return DirectColor(raw, bits);
  TPaletteHandle p = b.Palette();
  // A missing palette or an index past its end reads as black.
  if (!p || raw >= p->Entries.size()) return clBlack;
  return EntryColor(p->Entries[raw]);
}

TPaletteHandle StandardPalette(int bits) {
  static const TPaletteHandle mono = MakePalette({clBlack, clWhite});
  static const TPaletteHandle basic =
      MakePalette({clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clSilver, clGray, clRed,
                   clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite});
  // A 6x6x6 colour cube in steps of 51 (216 entries) followed by 40 greys from 0 to 255 makes 256
  // entries. Grey i is i * 255 / 39, so i = 1 gives 6 and i = 39 gives 255.
  static const TPaletteHandle cube = [] {
    auto p = std::make_shared<TPaletteData>();
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          p->Entries.push_back({std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51), 0});
    for (int i = 0; i < 40; ++i) {
      std::uint8_t v = static_cast<std::uint8_t>(i * 255 / 39);
      p->Entries.push_back({v, v, v, 0});
    }
    return TPaletteHandle(p);
  }();
  // Direct depths get no standard palette.
  return bits == 1 ? mono : bits == 4 ? basic : bits == 8 ? cube : TPaletteHandle();
}

TBitmap::TBitmap() = default;

// The canvas goes first: it may still hold the image's surface, as SetPalette notes.
TBitmap::~TBitmap() {
  FCanvas.reset();
  FImage.reset();
}

int TBitmap::BitsPerPixel() const { return FormatBits(FPixelFormat); }

int TBitmap::RowBytes() const { return RowBytesFor(FWidth, BitsPerPixel()); }

void TBitmap::SurfaceChanging() {
  if (FCanvas) FCanvas->SurfaceChanging();
}

// Negative sizes clamp to 0, and either size being 0 means no surface. Indexed depths without
// colours get the standard palette for their depth, and direct depths keep the current palette.
// The old state moves into a local bitmap that has no canvas, so its pixels can be read and are
// then freed at scope end. SurfaceChanging runs before the surface is swapped.
void TBitmap::Reallocate(int width, int height, TPixelFormat format, TPaletteHandle palette) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (format == pfDevice) format = pf24bit;
  int bits = FormatBits(format);
  if (bits <= 8 && (!palette || palette->Entries.empty())) palette = StandardPalette(bits);
  if (bits > 8) palette = FPalette;  // a direct format keeps the palette it was given
  std::unique_ptr<TBitmapImage> image;
  if (width > 0 && height > 0) image = CreateBitmapImage(width, height, bits, bits <= 8 ? palette.get() : nullptr);
  TBitmap old;
  old.FWidth = FWidth;
  old.FHeight = FHeight;
  old.FPixelFormat = FPixelFormat;
  old.FPalette = FPalette;
  SurfaceChanging();
  old.FImage = std::move(FImage);
  FImage = std::move(image);
  FWidth = width;
  FHeight = height;
  FPixelFormat = format;
  FPalette = palette;
  // Only the top-left overlap is carried over. Pixels are copied raw when depth and palette object
  // are the same; otherwise each goes through its colour, so 8-bit to 24-bit writes each palette
  // colour, and 24-bit to 8-bit picks the nearest entry.
  int w = std::min(width, old.FWidth), h = std::min(height, old.FHeight);
  if (w <= 0 || h <= 0) return;
  bool sameRaw = FormatBits(old.FPixelFormat) == bits && (bits > 8 || old.FPalette == FPalette);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* from = old.ScanLine(y);
    std::uint8_t* to = ScanLine(y);
    if (sameRaw) {
      for (int x = 0; x < w; ++x) PutPixelRaw(to, x, bits, GetPixelRaw(from, x, bits));
    } else {
      for (int x = 0; x < w; ++x) SetPixelColor(x, y, old.PixelColor(x, y));
    }
  }
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An unchanged size does nothing, and Changed is not raised.
  if (width == FWidth && height == FHeight) return;
  Reallocate(width, height, FPixelFormat, FPalette);
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat f) {
  if (f == pfDevice) f = pf24bit;
  if (f == FPixelFormat) return;
  // The palette is kept only if it fits the new indexed depth. 16 entries survive a move to 4
  // bits, 256 do not and give way to the standard 16.
  bool keepPalette = FPalette && FormatBits(f) <= 8 &&
                     FPalette->Entries.size() <= (std::size_t(1) << FormatBits(f));
  Reallocate(FWidth, FHeight, f, keepPalette ? FPalette : TPaletteHandle());
  Changed(this);
}

bool TBitmap::Monochrome() const {
  // Monochrome means exactly 1 bit with two entries, black then white, in that order.
  if (FPixelFormat != pf1bit || !FPalette || FPalette->Entries.size() != 2) return false;
  return EntryColor(FPalette->Entries[0]) == clBlack && EntryColor(FPalette->Entries[1]) == clWhite;
}

void TBitmap::SetMonochrome(bool v) {
  if (v == Monochrome()) return;
  if (v) {
    Reallocate(FWidth, FHeight, pf1bit, StandardPalette(1));
  } else {
    // Leaving monochrome always goes to 24 bits.
    Reallocate(FWidth, FHeight, pf24bit, {});
  }
  Changed(this);
}

void TBitmap::SetPalette(TPaletteHandle p) {
  FPalette = std::move(p);
  // The stored indices stay; only the colour table behind them changes. Without a surface, or at a
  // direct depth, the palette is just stored.
  if (FImage && BitsPerPixel() <= 8) {
    if (!FPalette || FPalette->Entries.empty()) FPalette = StandardPalette(BitsPerPixel());
    // A DIB section held by the canvas's device context cannot be selected
    // elsewhere to take its new colour table: the canvas lets it go first.
    SurfaceChanging();
    FImage->SetColorTable(*FPalette);
  }
  Changed(this);
}

std::uint8_t* TBitmap::ScanLine(int y) {
  // Rows outside 0..Height-1 and a bitmap without a surface throw; x is not checked by the pixel
  // calls.
  if (y < 0 || y >= FHeight || !FImage) throw EInvalidGraphic(FormatMessage1(SListIndexError, std::to_string(y)));
  return FImage->Bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(RowBytes());
}

const std::uint8_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

TColor TBitmap::PixelColor(int x, int y) const {
  int bits = BitsPerPixel();
  std::uint32_t raw = GetPixelRaw(ScanLine(y), x, bits);
  if (bits > 8) return DirectColor(raw, bits);
  if (!FPalette || raw >= FPalette->Entries.size()) return clBlack;
  return EntryColor(FPalette->Entries[raw]);
}

int TBitmap::NearestIndex(TColor rgb) const {
  // Returns the first entry with the smallest squared RGB distance, so clRed against the standard
  // 16 gives index 9 at distance 0. A missing palette gives 0.
  if (!FPalette) return 0;
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < FPalette->Entries.size(); ++i) {
    const TPaletteEntry& e = FPalette->Entries[i];
    long dr = e.Red - RedOf(rgb), dg = e.Green - GreenOf(rgb), db = e.Blue - BlueOf(rgb);
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

void TBitmap::SetPixelColor(int x, int y, TColor c) {
  int bits = BitsPerPixel();
  TColor rgb = ColorToRGB(c);
  std::uint32_t raw = bits > 8 ? DirectRaw(rgb, bits) : static_cast<std::uint32_t>(NearestIndex(rgb));
  PutPixelRaw(ScanLine(y), x, bits, raw);
}

TColor TBitmap::TransparentColor() const {
  // In auto mode, or fixed mode with no colour set, the key is the bottom-left pixel. An empty
  // bitmap gives clDefault.
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (GetEmpty()) return clDefault;
  return PixelColor(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor c) {
  FTransparentColor = c;
  // Setting clDefault returns to auto mode.
  FTransparentMode = c == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode m) {
  if (m == FTransparentMode) return;
  if (m == tmAuto) FTransparentColor = clDefault;
  else if (FTransparentColor == clDefault) FTransparentColor = TransparentColor();
  FTransparentMode = m;
  Changed(this);
}

std::unique_ptr<TBitmap> TBitmap::CreateMask(TColor color) const {
  auto mask = std::make_unique<TBitmap>();
  // Depth is set before size, so the surface is made once at 1 bit.
  mask->SetPixelFormat(pf1bit);
  mask->SetSize(FWidth, FHeight);
  TColor key = ColorToRGB(color);
  for (int y = 0; y < FHeight; ++y) {
    std::uint8_t* row = mask->ScanLine(y);
    // Mask bits are 1 where the pixel's RGB equals the key; the key goes through ColorToRGB
    // because PixelColor returns plain RGB.
    for (int x = 0; x < FWidth; ++x) PutPixelRaw(row, x, 1, PixelColor(x, y) == key ? 1 : 0);
  }
  return mask;
}

TCanvas& TBitmap::Canvas() {
  // The canvas is made on first use and lives until the bitmap goes.
  if (!FCanvas) FCanvas = CreateBitmapCanvas(*this);
  return *FCanvas;
}

std::uintptr_t TBitmap::Handle() const { return FImage ? FImage->Handle() : 0; }

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (GetEmpty()) return;
  TRect source = Rect(0, 0, FWidth, FHeight);
  // Transparent drawing passes the current key colour to the canvas; otherwise the image is
  // stretched to rect with the canvas's copy mode.
  if (Transparent())
    canvas.BrushCopy(rect, *this, source, TransparentColor());
  else
    canvas.StretchBitmap(rect, *this, source, canvas.CopyMode());
}

void TBitmap::Assign(const TPersistent* source) {
  auto* b = dynamic_cast<const TBitmap*>(source);
  if (!b) {
    // Drawing does not change a graphic, though Draw is not const.
    if (auto* g = dynamic_cast<const TGraphic*>(source)) return AssignGraphic(const_cast<TGraphic&>(*g));
    return TGraphic::Assign(source);
  }
  if (b == this) return;
  // Shrinking to nothing first leaves no overlap for the second call to convert; the rows are then
  // copied whole, since depth and palette object now match the source.
  Reallocate(0, 0, b->FPixelFormat, b->FPalette);
  Reallocate(b->FWidth, b->FHeight, b->FPixelFormat, b->FPalette);
  for (int y = 0; y < FHeight; ++y) std::memcpy(ScanLine(y), b->ScanLine(y), static_cast<std::size_t>(RowBytes()));
  FTransparentColor = b->FTransparentColor;
  FTransparentMode = b->FTransparentMode;
  SetTransparent(b->Transparent());
  Changed(this);
}

// Any other graphic becomes a 24-bit bitmap with transparency off and the key reset. Its area is
// painted white before the graphic draws itself, and the caller's brush settings are restored.
void TBitmap::AssignGraphic(TGraphic& graphic) {
  Reallocate(0, 0, pf24bit, {});
  SetTransparent(false);
  FTransparentColor = clDefault;
  FTransparentMode = tmAuto;
  if (!graphic.GetEmpty()) {
    Reallocate(graphic.GetWidth(), graphic.GetHeight(), pf24bit, {});
    TCanvas& canvas = Canvas();
    TBrush saved;
    saved.Assign(&canvas.Brush());
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, FWidth, FHeight));
    canvas.Brush().Assign(&saved);
    graphic.Draw(canvas, Rect(0, 0, FWidth, FHeight));
  }
  Changed(this);
}

// --- stored form ----------------------------------------------------------------

void TBitmap::WriteData(TStream& s) {
  // Layout: width and height as 4 bytes each, little-endian, then bits per pixel in 1 byte and a
  // 2-byte palette count. After that come 4 bytes per entry and the padded rows. Direct depths
  // write a count of 0.
  auto put32 = [&](std::uint32_t v) {
    std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    s.WriteBuffer(b, 4);
  };
  put32(static_cast<std::uint32_t>(FWidth));
  put32(static_cast<std::uint32_t>(FHeight));
  std::uint8_t bpp = static_cast<std::uint8_t>(BitsPerPixel());
  s.WriteBuffer(&bpp, 1);
  std::uint16_t n = FPalette && bpp <= 8 ? static_cast<std::uint16_t>(FPalette->Entries.size()) : 0;
  std::uint8_t nb[2] = {std::uint8_t(n), std::uint8_t(n >> 8)};
  s.WriteBuffer(nb, 2);
  for (std::uint16_t i = 0; i < n; ++i) {
    const TPaletteEntry& e = FPalette->Entries[i];
    std::uint8_t b[4] = {e.Red, e.Green, e.Blue, e.Flags};
    s.WriteBuffer(b, 4);
  }
  for (int y = 0; y < FHeight; ++y) s.WriteBuffer(ScanLine(y), static_cast<std::size_t>(RowBytes()));
}

void TBitmap::ReadData(TStream& s) {
  std::uint8_t h[11];
  // The 11 bytes read here are the header that WriteData writes.
  s.ReadBuffer(h, sizeof h);
  auto get32 = [&](int at) {
    return static_cast<std::uint32_t>(h[at] | (h[at + 1] << 8) | (h[at + 2] << 16)) |
           (static_cast<std::uint32_t>(h[at + 3]) << 24);
  };
  std::uint32_t w = get32(0), hh = get32(4);
  // Sizes over 65535, unknown depths and more than 256 palette entries are rejected before
  // anything is allocated.
  if (w > 65535 || hh > 65535) throw EInvalidGraphic(SInvalidImage);
  TPixelFormat f;
  switch (h[8]) {
    case 1: f = pf1bit; break;
    case 4: f = pf4bit; break;
    case 8: f = pf8bit; break;
    case 16: f = pf16bit; break;
    case 24: f = pf24bit; break;
    case 32: f = pf32bit; break;
    default: throw EInvalidGraphic(SInvalidImage);
  }
  std::size_t count = static_cast<std::size_t>(h[9] | (h[10] << 8));
  if (count > 256) throw EInvalidGraphic(SInvalidImage);
  auto pal = std::make_shared<TPaletteData>();
  pal->Entries.resize(count);
  for (auto& e : pal->Entries) {
    std::uint8_t b[4];
    s.ReadBuffer(b, 4);
    e = TPaletteEntry{b[0], b[1], b[2], b[3]};
  }
  std::size_t rowBytes = static_cast<std::size_t>(RowBytesFor(static_cast<int>(w), FormatBits(f)));
  // The stream must still hold every row. Width 10 at 1 bit with height 2 needs 2 * 4 = 8 bytes,
  // and a short stream throws before the bitmap changes.
  if (s.Size() - s.Position() < static_cast<std::int64_t>(rowBytes * hh)) throw EReadError(SReadError);
  Reallocate(0, 0, f, {});
  // An empty stored palette at an indexed depth becomes the standard one in Reallocate.
  Reallocate(static_cast<int>(w), static_cast<int>(hh), f, pal->Entries.empty() ? TPaletteHandle() : TPaletteHandle(pal));
  for (int y = 0; y < FHeight; ++y) s.ReadBuffer(ScanLine(y), rowBytes);
  Changed(this);
}

// --- clipboard --------------------------------------------------------------------

void TBitmap::LoadFromClipboardFormat(TClipboardFormat format, THandle data, TPaletteHandle) {
  if (format != CF_BITMAP_FORMAT) throw EInvalidGraphic(SUnknownClipboardFormat);
  std::vector<std::uint8_t> bytes;
  // A given handle is read directly; otherwise the clipboard is opened, read and closed. No bytes,
  // including a clipboard that would not open, raise the unknown-format error.
  if (data) {
    bytes = BitmapClipboardBytes(data);
  } else if (ClipboardOpen()) {
    bytes = BitmapClipboardBytes(ClipboardGetData(format));
    ClipboardClose();
  }
  if (bytes.empty()) throw EInvalidGraphic(SUnknownClipboardFormat);
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  LoadFromStream(s);
}

void TBitmap::SaveToClipboardFormat(TClipboardFormat& format, THandle& data, TPaletteHandle& palette) {
  TMemoryStream s;
  // The clipboard gets whatever SaveToStream writes, and the palette handle is shared, not copied.
  SaveToStream(s);
  const auto* p = static_cast<const std::uint8_t*>(s.Memory());
  format = CF_BITMAP_FORMAT;
  data = BitmapClipboardData(std::vector<std::uint8_t>(p, p + s.Size()));
  palette = FPalette;
}
