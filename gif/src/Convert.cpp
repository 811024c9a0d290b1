// Bitmaps and other graphics as frames: the bitmap's indices and palette
// taken over, or its colours reduced first; transparency from masks.
#include "Convert.h"

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Canvas.h"
#include "toolkit/base/Icon.h"
#include "toolkit/base/Metafile.h"

#include <algorithm>
#include <cstring>

using namespace GIFImageMessages;

namespace {

// "Converting..." through the frame's image, if it has one.
class TConvertProgress {
public:
  explicit TConvertProgress(TGIFSubImage& frame) : FImage(frame.Image()) { Report(psStarting, 0); }
  ~TConvertProgress() { Report(psEnding, FDone ? 100 : 0); }
  TConvertProgress(const TConvertProgress&) = delete;
  TConvertProgress& operator=(const TConvertProgress&) = delete;
  void Row(int y, int height) {
    if (y % 32 == 0) Report(psRunning, static_cast<std::uint8_t>(static_cast<long long>(y) * 100 / height));
  }
  void Done() { FDone = true; }

private:
  void Report(TProgressStage stage, std::uint8_t percent) {
    if (FImage) FImage->Progress(FImage, stage, percent, stage == psEnding, Rect(0, 0, 0, 0), _sProgressConverting);
  }
  TGIFImage* FImage;
  bool FDone = false;
};

// Colours seen last, so that runs of one colour skip the table search.
class TRecentColors {
public:
  // Searches from the last hit backwards.
  int Find(TColor color) {
    for (int k = 0, at = FLast; k < FUsed; ++k, at = (at + kSize - 1) % kSize)
      if (FColors[at] == color) {
        FLast = at;
        return FIndices[at];
      }
    return -1;
  }
  void Add(TColor color, int index) {
    FLast = FNext;
    FColors[FNext] = color;
    FIndices[FNext] = index;
    FNext = (FNext + 1) % kSize;
    FUsed = std::min(FUsed + 1, kSize);
  }

private:
  static constexpr int kSize = 8;
  TColor FColors[kSize] = {};
  int FIndices[kSize] = {};
  int FUsed = 0, FLast = 0, FNext = 0;
};

// Rows of blue, green, red; the table grows by each new colour.
void Import24(const TBitmap& bitmap, TGIFSubImage& frame, TConvertProgress& progress) {
  TRecentColors recent;
  TGIFColorMap& table = *frame.ColorMap();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    progress.Row(y, bitmap.GetHeight());
    const std::uint8_t* in = bitmap.ScanLine(y);
    std::uint8_t* out = frame.GetScanline(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x, in += 3) {
      const TColor c = RGBColor(in[2], in[1], in[0]);
      int index = recent.Find(c);
      if (index < 0) {
        index = table.AddUnique(c);
        recent.Add(c, index);
      }
      out[x] = static_cast<std::uint8_t>(index);
    }
  }
}

// Pixel x of a row of 1, 4 or 8 bits per pixel, most significant bits
// first.
std::uint8_t IndexAt(const std::uint8_t* row, int x, int bits) {
  const int perByte = 8 / bits;
  const int shift = 8 - bits * (x % perByte + 1);
  return static_cast<std::uint8_t>((row[x / perByte] >> shift) & ((1 << bits) - 1));
}

// 1, 4 or 8 bits per pixel: the indices as they are, the palette as table.
void ImportIndexed(const TBitmap& bitmap, TGIFSubImage& frame, TConvertProgress& progress) {
  const int bits = bitmap.BitsPerPixel();
  if (bitmap.Palette()) frame.ColorMap()->ImportPalette(bitmap.Palette());
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    progress.Row(y, bitmap.GetHeight());
    const std::uint8_t* in = bitmap.ScanLine(y);
    std::uint8_t* out = frame.GetScanline(y);
    if (bits == 8) {
      std::memcpy(out, in, static_cast<std::size_t>(bitmap.GetWidth()));
      continue;
    }
    for (int x = 0; x < bitmap.GetWidth(); ++x) out[x] = IndexAt(in, x, bits);
  }
}

bool IsIndexed(const TBitmap& bitmap) {
  const int bits = bitmap.BitsPerPixel();
  return bits == 1 || bits == 4 || bits == 8;
}

void AssignBitmap(TGIFSubImage& frame, const TBitmap& source) {
  if (source.GetEmpty()) return;
  frame.Clear();
  std::unique_ptr<TBitmap> reduced;
  const TBitmap* bitmap = &source;
  if (!IsIndexed(source)) {
    TGIFImage* image = frame.Image();
    reduced = ReduceColors(source, image ? image->ColorReduction() : GIFImageDefaultColorReduction,
                           image ? image->DitherMode() : GIFImageDefaultDitherMode,
                           image ? image->ReductionBits() : GIFImageDefaultColorReductionBits);
    if (reduced->GetEmpty()) throw GIFException(_sInvalidReduction);
    bitmap = reduced.get();
  }
  frame.DoSetBounds(0, 0, source.GetWidth(), source.GetHeight());
  {
    TConvertProgress progress(frame);
    if (IsIndexed(*bitmap))
      ImportIndexed(*bitmap, frame, progress);
    else
      Import24(*bitmap, frame, progress);
    progress.Done();
  }
  if (source.Transparent()) frame.ApplyMask(*source.CreateMask(source.TransparentColor()));
}

// A graphic on a 24-bit bitmap of its size: drawn at (0, 0) over
// `background` first, else by the toolkit's conversion; or the other way
// round.
std::unique_ptr<TBitmap> Rasterise(const TGraphic& graphic, TColor background, bool drawFirst) {
  auto bitmap = std::make_unique<TBitmap>();
  const auto draw = [&] {
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(graphic.GetWidth(), graphic.GetHeight());
    bitmap->Canvas().Brush().SetColor(background);
    bitmap->Canvas().FillRect(Rect(0, 0, graphic.GetWidth(), graphic.GetHeight()));
    bitmap->Canvas().Draw(0, 0, const_cast<TGraphic&>(graphic));
  };
  const auto convert = [&] { bitmap->Assign(&graphic); };
  try {
    drawFirst ? draw() : convert();
  } catch (const Exception&) {
    drawFirst ? convert() : draw();
  }
  return bitmap;
}

// The pixels a metafile leaves alone: those that differ when it is played
// over white and over black.
std::unique_ptr<TBitmap> MetafileMask(const TMetafile& metafile) {
  std::unique_ptr<TBitmap> white = Rasterise(metafile, clWhite, true);
  std::unique_ptr<TBitmap> black = Rasterise(metafile, clBlack, true);
  auto mask = std::make_unique<TBitmap>();
  mask->SetPixelFormat(pf8bit);
  mask->SetSize(white->GetWidth(), white->GetHeight());
  for (int y = 0; y < white->GetHeight(); ++y) {
    const std::uint8_t* a = white->ScanLine(y);
    const std::uint8_t* b = black->ScanLine(y);
    std::uint8_t* m = mask->ScanLine(y);
    for (int x = 0; x < white->GetWidth(); ++x)
      m[x] = (a[3 * x] ^ b[3 * x]) | (a[3 * x + 1] ^ b[3 * x + 1]) | (a[3 * x + 2] ^ b[3 * x + 2]);
  }
  return mask;
}

// Icons and metafiles are drawn (over black, which an icon's transparent
// pixels keep), other graphics converted; then the icon's own mask, or the
// one derived from the metafile, marks the transparent pixels.
void AssignOtherGraphic(TGIFSubImage& frame, const TGraphic& graphic) {
  if (graphic.GetEmpty()) return;
  frame.Clear();
  auto* icon = dynamic_cast<const TIcon*>(&graphic);
  auto* metafile = dynamic_cast<const TMetafile*>(&graphic);
  AssignBitmap(frame, *Rasterise(graphic, clBlack, icon || metafile));
  if (icon) frame.ApplyMask(icon->Mask());
  if (metafile) frame.ApplyMask(*MetafileMask(*metafile));
}

}  // namespace

bool AssignToFrame(TGIFSubImage& frame, const TPersistent* source) {
  if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    AssignBitmap(frame, *bitmap);
    return true;
  }
  if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    AssignOtherGraphic(frame, *graphic);
    return true;
  }
  if (auto* picture = dynamic_cast<const TPicture*>(source)) {
    if (picture->Graphic()) return AssignToFrame(frame, picture->Graphic());
    frame.Clear();
    return true;
  }
  return false;
}

// --- masks -------------------------------------------------------------------

// Row y of a mask as one value per pixel: the index in a palette format,
// else non-zero for any pixel that is not black.
static void MaskRow(const TBitmap& mask, int y, std::vector<std::uint8_t>& row) {
  const std::uint8_t* in = mask.ScanLine(y);
  const int bits = mask.BitsPerPixel();
  for (std::size_t x = 0; x < row.size(); ++x) {
    if (IsIndexed(mask)) {
      row[x] = IndexAt(in, static_cast<int>(x), bits);
    } else {
      row[x] = mask.PixelColor(static_cast<int>(x), y) != clBlack;
    }
  }
}

void TGIFSubImage::ApplyMask(const TBitmap& mask) {
  FColorMap->Optimize();
  if (FColorMap->Count() == 0 || FColorMap->Count() == 256 || GetEmpty()) return;
  const int transparent = FColorMap->Add(TGIFColorMap::RGB2Color(TGIFColor()));
  bool marked = false;
  const int w = std::min(Width(), mask.GetWidth()), h = std::min(Height(), mask.GetHeight());
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    MaskRow(mask, y, row);
    std::uint8_t* p = GetScanline(y);
    for (int x = 0; x < w; ++x)
      if (row[static_cast<std::size_t>(x)] != 0) {
        p[x] = static_cast<std::uint8_t>(transparent);
        marked = true;
      }
  }
  if (!marked) {
    FColorMap->Delete(transparent);
    return;
  }
  auto* gce = new TGIFGraphicControlExtension(this);
  FExtensions->Add(gce);
  gce->SetTransparentColorIndex(transparent);
  gce->SetTransparent(true);
  FreeBitmap();
  FreeMask();
}
