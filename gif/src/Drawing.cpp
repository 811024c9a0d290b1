// Drawing frames and the composed picture on a canvas, with transparency and
// tiling; the image's own Draw and its composed first picture.
#include "gif/GIFImage.h"
#include "Drawing.h"

#include "toolkit/base/Canvas.h"

using namespace GIFImageMessages;
using gifdraw::ForEachTile;
using gifdraw::MulDiv;

// --- frames -----------------------------------------------------------------

TRect TGIFSubImage::ScaleRect(const TRect& r) const {
  const int w = FGIFImage ? FGIFImage->GetWidth() : 0, h = FGIFImage ? FGIFImage->GetHeight() : 0;
  if (w == 0 || h == 0) return r;
  const int dw = r.Right - r.Left, dh = r.Bottom - r.Top;
  return Rect(r.Left + MulDiv(Left(), dw, w), r.Top + MulDiv(Top(), dh, h), r.Left + MulDiv(Left() + Width(), dw, w),
              r.Top + MulDiv(Top() + Height(), dh, h));
}

void TGIFSubImage::Draw(TCanvas& canvas, const TRect& r, bool transparent, bool tile) {
  StretchDraw(canvas, tile ? r : ScaleRect(r), transparent, tile);
}

// Tiles sit at the frame's place within each image-sized cell of `r`; a
// tile reaching past `r` is cut off there, so nothing is drawn outside it.
void TGIFSubImage::StretchDraw(TCanvas& canvas, const TRect& r, bool transparent, bool tile) {
  TBitmap* bitmap = GetBitmap();
  if (!bitmap || bitmap->GetEmpty()) return;
  const bool masked = transparent && FTransparent && HasMask();
  bitmap = GetBitmap();  // the mask may have rendered the frame anew
  if (!bitmap) return;
  auto blit = [&](const TRect& dest, const TRect& source) {
    if (masked)
      TransparentBlit(canvas, dest, source);
    else
      canvas.StretchBitmap(dest, *bitmap, source, cmSrcCopy);
  };
  if (!tile) {
    blit(r, GetClientRect());
    return;
  }
  const int stepX = FGIFImage ? FGIFImage->GetWidth() : 0, stepY = FGIFImage ? FGIFImage->GetHeight() : 0;
  ForEachTile(r, TPoint{r.Left + Left(), r.Top + Top()}, Width(), Height(), stepX, stepY,
              [&](const TRect& cell, const TRect& visible) {
                blit(visible, Rect(visible.Left - cell.Left, visible.Top - cell.Top, visible.Right - cell.Left,
                                   visible.Bottom - cell.Top));
              });
}

namespace {

// The frame's colours with every transparent pixel black, in 24 bits (new
// pixels are black). Rendered frames are 8-bit under a 1-bit mask.
void OpaquePixels(const TBitmap& bitmap, const TBitmap& mask, TBitmap& pixels) {
  pixels.SetPixelFormat(pf24bit);
  pixels.SetPalette(bitmap.Palette());
  pixels.SetSize(bitmap.GetWidth(), bitmap.GetHeight());
  if (bitmap.BitsPerPixel() != 8 || mask.BitsPerPixel() != 1) {
    for (int y = 0; y < pixels.GetHeight(); ++y)
      for (int x = 0; x < pixels.GetWidth(); ++x)
        if (mask.PixelColor(x, y) == clBlack) pixels.SetPixelColor(x, y, bitmap.PixelColor(x, y));
    return;
  }
  const TPaletteHandle palette = bitmap.Palette();
  const std::size_t colors = palette ? palette->Entries.size() : 0;
  for (int y = 0; y < pixels.GetHeight(); ++y) {
    const std::uint8_t* from = bitmap.ScanLine(y);
    const std::uint8_t* bits = mask.ScanLine(y);
    std::uint8_t* to = pixels.ScanLine(y);  // blue, green, red
    for (int x = 0; x < pixels.GetWidth(); ++x, to += 3) {
      if ((bits[x >> 3] & (0x80 >> (x & 7))) || from[x] >= colors) continue;
      const TPaletteEntry& e = palette->Entries[from[x]];
      to[0] = e.Blue;
      to[1] = e.Green;
      to[2] = e.Red;
    }
  }
}

}  // namespace

// Unscaled, one masked blit (mask 1 keeps the destination). Scaled, the
// mask and the pixels go separately: the mask ANDed on clears the opaque
// area and keeps the rest, then the frame with its transparent pixels made
// black is ORed into the cleared area.
void TGIFSubImage::TransparentBlit(TCanvas& canvas, const TRect& dest, const TRect& source) {
  const TBitmap& bitmap = *FBitmap;
  const TBitmap& mask = *FMask;
  if (dest.Width() == source.Width() && dest.Height() == source.Height()) {
    canvas.MaskBitmap(dest, bitmap, source, mask);
    return;
  }
  TBitmap pixels;
  OpaquePixels(bitmap, mask, pixels);
  const TColor text = canvas.Font().Color(), background = canvas.BackgroundColor();
  canvas.Font().SetColor(clBlack);
  canvas.SetBackgroundColor(clWhite);
  canvas.StretchBitmap(dest, mask, source, cmSrcAnd);
  canvas.StretchBitmap(dest, pixels, source, cmSrcPaint);
  canvas.Font().SetColor(text);
  canvas.SetBackgroundColor(background);
}

// --- the image --------------------------------------------------------------

void CheckComposedSize(int width, int height) {
  if (width < 0 || height < 0 ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > GIFMaxComposedPixels)
    throw GIFException(_sOutOfMemDIB);
}

std::unique_ptr<TBitmap> TGIFImage::NewBitmap() {
  CheckComposedSize(GetWidth(), GetHeight());
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetPalette(GetPalette());
  bitmap->SetSize(GetWidth(), GetHeight());
  bitmap->OnChange = [this](TObject*) { Changed(this); };
  return bitmap;
}

TBitmap* TGIFImage::GetBitmap() {
  if (GetEmpty()) return nullptr;
  if (FBitmap) return FBitmap.get();
  TGIFSubImage* first = (*FImages)[0];
  std::unique_ptr<TBitmap> bitmap;
  if (first->Width() == GetWidth() && first->Height() == GetHeight()) {
    CheckComposedSize(GetWidth(), GetHeight());
    bitmap = std::make_unique<TBitmap>();
    if (TBitmap* frame = first->GetBitmap()) bitmap->Assign(frame);
    bitmap->OnChange = [this](TObject*) { Changed(this); };
  } else {
    bitmap = NewBitmap();
    first->Draw(bitmap->Canvas(), Rect(0, 0, GetWidth(), GetHeight()), false, false);
  }
  FBitmap = std::move(bitmap);
  return FBitmap.get();
}

void TGIFImage::AssignTo(TPersistent* dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    TBitmap* composed = const_cast<TGIFImage*>(this)->GetBitmap();
    if (composed)
      bitmap->Assign(composed);
    else
      bitmap->SetSize(0, 0);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TGIFImage::DrawComposed(TCanvas& canvas, const TRect& rect) {
  if (!FBitmap) return;
  const TBitmap& bitmap = *FBitmap;
  if (!FDrawOptions.Contains(goTile)) {
    canvas.StretchBitmap(rect, bitmap, Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), cmSrcCopy);
    return;
  }
  ForEachTile(rect, TPoint{rect.Left, rect.Top}, bitmap.GetWidth(), bitmap.GetHeight(), GetWidth(), GetHeight(),
              [&](const TRect& cell, const TRect& visible) {
                canvas.StretchBitmap(visible, bitmap,
                                     Rect(visible.Left - cell.Left, visible.Top - cell.Top,
                                          visible.Right - cell.Left, visible.Bottom - cell.Top),
                                     cmSrcCopy);
              });
}

// An animation shows the composed bitmap its painter keeps up to date, or
// starts a painter (see DrawAnimated).
void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
  if (FDrawing || GetEmpty()) return;
  FDrawing = true;
  try {
    const bool animated = FImages->Count() > 1 && FDrawOptions.Contains(goAnimate);
    if (!animated)
      (*FImages)[0]->Draw(canvas, rect, FDrawOptions.Contains(goTransparent), FDrawOptions.Contains(goTile));
    else if (FBitmap && !FDrawOptions.Contains(goDirectDraw))
      DrawComposed(canvas, rect);
    else
      DrawAnimated(canvas, rect);
  } catch (...) {
    FDrawing = false;
    throw;
  }
  FDrawing = false;
}
