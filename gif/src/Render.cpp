// Rendering a frame's colour indices into a bitmap with its transparency
// mask, and the palettes frames and images are shown in.
#include "gif/GIFImage.h"

#include <cstring>
#include <vector>

using namespace GIFImageMessages;

namespace {

// Frames above this many pixels are never given a full-colour block of
// their size, not even for a moment (see NewIndexBitmap).
constexpr long long kLargeBitmapPixels = 500000;

// Progress is reported at rows 0, 32, 64 ...
constexpr int kProgressRowMask = 31;

// A new 8-bit bitmap of width x height whose colour table is `palette`.
std::unique_ptr<TBitmap> NewIndexBitmap(int width, int height, TPaletteHandle palette) {
  auto bitmap = std::make_unique<TBitmap>();
  if (static_cast<long long>(width) * height > kLargeBitmapPixels) bitmap->SetPixelFormat(pf1bit);
  bitmap->SetPixelFormat(pf8bit);
  bitmap->SetPalette(std::move(palette));
  bitmap->SetSize(width, height);
  return bitmap;
}

// The mask as rows of (width + 15) / 16 words, bit 7 of a row's first byte
// for its first pixel, bit set = transparent. Collected while the frame is
// rendered and turned into a bitmap only when some bit was set.
class TMaskBits {
public:
  TMaskBits(int width, int height)
      : FWidth(width), FHeight(height), FStride(static_cast<std::size_t>((width + 15) / 16 * 2)),
        FBits(FStride * static_cast<std::size_t>(height)) {}
  void Set(int x, int y) {
    FBits[static_cast<std::size_t>(y) * FStride + static_cast<std::size_t>(x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
    FAny = true;
  }
  bool Any() const { return FAny; }
  std::unique_ptr<TBitmap> ToBitmap() const {
    auto mask = std::make_unique<TBitmap>();
    mask->SetMonochrome(true);
    mask->SetSize(FWidth, FHeight);
    const std::size_t bytes = static_cast<std::size_t>((FWidth + 7) / 8);
    for (int y = 0; y < FHeight; ++y)
      std::memcpy(mask->ScanLine(y), &FBits[static_cast<std::size_t>(y) * FStride], bytes);
    return mask;
  }

private:
  int FWidth, FHeight;
  std::size_t FStride;
  std::vector<std::uint8_t> FBits;
  bool FAny = false;
};

const TRect kNoRect = Rect(0, 0, 0, 0);

}  // namespace

// --- frames -----------------------------------------------------------------

TBitmap* TGIFSubImage::GetBitmap() {
  if (FBitmap || GetEmpty()) return FBitmap.get();
  TGIFImage* image = FGIFImage;
  auto progress = [&](TProgressStage stage, int percent, bool redraw) {
    if (image) image->Progress(this, stage, static_cast<std::uint8_t>(percent), redraw, kNoRect, _sProgressRendering);
  };
  progress(psStarting, 0, false);
  bool done = false;
  try {
    FBitmap = (image && image->DoDither()) ? DoGetDitherBitmap() : DoGetBitmap();
    done = true;
  } catch (const EAbort&) {
    FBitmap.reset();
  } catch (...) {
    FBitmap.reset();
    progress(psEnding, 0, image && image->PaletteModified());
    throw;
  }
  const bool paletteModified = image && image->PaletteModified();
  progress(psEnding, done ? 100 : 0, paletteModified);
  if (paletteModified) image->Changed(image);
  return FBitmap.get();
}

namespace {

// The index that shows what lies under the frame, or -1.
int TransparentIndex(const TGIFSubImage& frame) {
  TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  return frame.Transparent() && gce ? gce->GetTransparentColorIndex() : -1;
}

void RowProgress(TGIFImage* image, TObject* frame, int y, int height) {
  if ((y & kProgressRowMask) == 0 && image)
    image->Progress(frame, psRunning, static_cast<std::uint8_t>(y * 100 / height), false, kNoRect,
                    _sProgressRendering);
}

}  // namespace

std::unique_ptr<TBitmap> TGIFSubImage::DoGetBitmap() {
  const int width = Width(), height = Height();
  if (GetEmpty()) {
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > GIFMaxFramePixels)
      throw GIFException(_sOutOfMemDIB);
    return NewIndexBitmap(width, height, GetPalette());
  }
  auto bitmap = NewIndexBitmap(width, height, GetPalette());
  const bool buildMask = FNeedMask && FTransparent;
  const int transparent = TransparentIndex(*this);
  TMaskBits mask(buildMask ? width : 0, buildMask ? height : 0);
  for (int y = 0; y < height; ++y) {
    RowProgress(FGIFImage, this, y, height);
    const std::uint8_t* row = Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    std::memcpy(bitmap->ScanLine(y), row, static_cast<std::size_t>(width));
    if (buildMask)
      for (int x = 0; x < width; ++x)
        if (row[x] == transparent) mask.Set(x, y);
  }
  if (buildMask) FMask = mask.Any() ? mask.ToBitmap() : nullptr;
  FNeedMask = false;
  return bitmap;
}

std::unique_ptr<TBitmap> TGIFSubImage::DoGetDitherBitmap() {
  if (GetEmpty()) return DoGetBitmap();
  const int width = Width(), height = Height();
  auto bitmap = NewIndexBitmap(width, height, WebPalette());
  const bool buildMask = FNeedMask && FTransparent;
  const int transparent = TransparentIndex(*this);
  TMaskBits mask(buildMask ? width : 0, buildMask ? height : 0);
  TGIFColorMap* map = GetActiveColorMap();
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer ditherer(width, lookup);
  for (int y = 0; y < height; ++y) {
    RowProgress(FGIFImage, this, y, height);
    const std::uint8_t* row = Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    std::uint8_t* out = bitmap->ScanLine(y);
    while (ditherer.InRow()) {
      const int x = ditherer.Column();
      if (row[x] == transparent) {
        if (buildMask) mask.Set(x, y);
        out[x] = 0;
        ditherer.SkipPixel();
        continue;
      }
      // Indices past the table show black, as they do undithered.
      TGIFColor c = row[x] < map->Count() ? map->GetGIFColor(row[x]) : TGIFColor();
      out[x] = static_cast<std::uint8_t>(ditherer.MapPixel(c.Red, c.Green, c.Blue));
    }
    ditherer.EndRow();
  }
  if (buildMask) FMask = mask.Any() ? mask.ToBitmap() : nullptr;
  FNeedMask = false;
  return bitmap;
}

bool TGIFSubImage::HasMask() {
  if (FNeedMask && FTransparent) {
    FreeBitmap();
    GetBitmap();
  }
  return FMask != nullptr;
}

TPaletteHandle TGIFSubImage::GetPalette() {
  if (FBitmap && FBitmap->Palette()) return FBitmap->Palette();
  if (FPalette) return FPalette;
  if (FGIFImage && FGIFImage->DoDither()) return FPalette = WebPalette();
  if (FColorMap->Count() > 0) return FPalette = FColorMap->ExportPalette();
  return FGIFImage ? FGIFImage->GetPalette() : TPaletteHandle();
}

void TGIFSubImage::SetPalette(TPaletteHandle p) {
  FPalette = std::move(p);
  if (FBitmap && FBitmap->Palette() != FPalette) FBitmap.reset();
}

// --- the image --------------------------------------------------------------

bool TGIFImage::DoDither() const {
  return FDrawOptions.Contains(goDither) && (!FDrawOptions.Contains(goAutoDither) || DoAutoDither);
}

TPaletteHandle TGIFImage::GetPalette() {
  // A frame without a local table asks its image, and an image without a
  // global table asks its first frame: the second question ends here.
  if (FPaletteBuilding) throw GIFException(_sNoColorTable);
  if (FBitmap && FBitmap->Palette()) return FBitmap->Palette();
  if (FPalette) return FPalette;
  if (DoDither()) return FPalette = WebPalette();
  if (GlobalColorMap()->Count() > 0) return FPalette = GlobalColorMap()->ExportPalette();
  if (FImages->Count() == 0) return {};
  FPaletteBuilding = true;
  try {
    TPaletteHandle p = (*FImages)[0]->GetPalette();
    FPaletteBuilding = false;
    return p;
  } catch (...) {
    FPaletteBuilding = false;
    throw;
  }
}

void TGIFImage::SetPalette(TPaletteHandle p) {
  if (p == FPalette) return;
  FPalette = std::move(p);
  if (FBitmap && FBitmap->Palette() != FPalette) {
    FBitmap.reset();
    FPaletteModified = true;
    Changed(this);
  }
}
