/*
 * Implements the canvas's drawing calls on a GDI device context. Most drawing methods go through
 * Draw. Draw builds a Selection, which creates GDI pen, brush and font objects from the canvas's
 * settings and selects them with its modes. It then runs the call, restores and deletes those
 * objects, and only then calls Changed. Bitmaps reach the device as DIBs through StretchDib, where
 * BlitRects turns the canvas's possibly mirrored rectangles into GDI's form. Clips nest as saved
 * device-context levels counted in FClipDepth, and a selected palette is the one GDI object kept
 * between calls.
 */
#include "toolkit/win32/GdiCanvas.h"

#include <algorithm>

#include "toolkit/base/BitmapStorage.h"

// font.Height() goes to GDI unchanged, so its sign keeps GDI's meaning (negative asks for
// character height, positive for cell height), and width 0 lets GDI match the width to it; the
// weight is only ever bold or normal.
HFONT CreateFontFor(const TFont& font) {
  TFontStyles s = font.Style();
  return CreateFontA(font.Height(), 0, 0, 0, s.Contains(fsBold) ? FW_BOLD : FW_NORMAL, s.Contains(fsItalic),
                     s.Contains(fsUnderline), s.Contains(fsStrikeOut), font.Charset(), OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, font.Name().c_str());
}

namespace {

// The mask keeps only the red, green and blue bytes, so 0x02336699 reaches GDI as 0x00336699.
COLORREF ToColorRef(TColor c) { return static_cast<COLORREF>(ColorToRGB(c) & 0xFFFFFF); }

HPEN CreatePenFor(TPen& pen) {
  // Indexed by pen.Style() directly, so the order has to follow the pen style enumeration's.
  static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  return CreatePen(styles[pen.Style()], pen.Width(), ToColorRef(pen.Color()));
}

// A blit's rectangles as GDI wants them for the canvas's rule (see
// Canvas.h): the source with its corners in order (a mirrored source is a
// mirrored destination), and a negative destination extent starting one
// pixel earlier, since GDI mirrors it onto the pixels after its end where
// the canvas takes the normalised rectangle.
void BlitRects(TRect& dest, TRect& from) {
  // Example: from 10..0 with dest 0..10 becomes from 0..10 with dest 10..0, and the next step
  // shifts dest to 9..-1, which still spans 10 pixels.
  if (from.Width() < 0) {
    std::swap(from.Left, from.Right);
    std::swap(dest.Left, dest.Right);
  }
  if (from.Height() < 0) {
    std::swap(from.Top, from.Bottom);
    std::swap(dest.Top, dest.Bottom);
  }
  // Example: dest 20..10 becomes 19..9, so the mirrored pixels land on 10..19, those of the
  // normalised rectangle.
  if (dest.Width() < 0) {
    dest.Left -= 1;
    dest.Right -= 1;
  }
  if (dest.Height() < 0) {
    dest.Top -= 1;
    dest.Bottom -= 1;
  }
}

// The source's rows from.Top..from.Bottom are handed over as a DIB of their
// own: StretchDIBits's source row of a top-down DIB is not reliable (the
// platform counts it from the bottom, except at 0).
void StretchDib(HDC dc, TRect dest, const TBitmap& source, TRect from, DWORD rop) {
  if (source.GetEmpty()) return;
  BlitRects(dest, from);
  // Rows are clamped to the bitmap; columns pass through as given.
  int top = std::max(from.Top, 0), bottom = std::min(from.Bottom, source.GetHeight());
  // No row overlaps the bitmap, e.g. rows 30..40 of a 20-row source, so nothing is drawn.
  if (top >= bottom) return;
  if (top != from.Top || bottom != from.Bottom) {  // rows outside the source stay as they were
    int h = from.Height();
    // The destination shrinks in proportion: rows -10..10 of a 20-row source onto dest 0..40 give
    // h 20, dest.Top 0 + 10*40/20 = 20, and from 0..10.
    dest.Top += (top - from.Top) * dest.Height() / h;
    dest.Bottom -= (from.Bottom - bottom) * dest.Height() / h;
    from.Top = top;
    from.Bottom = bottom;
  }
  TPaletteHandle palette = source.Palette();
  // The header's height is the row count from from.Top, which is why the bits start at
  // ScanLine(from.Top) and the source y below is 0. A palette is passed only at 8 bits or fewer.
  TDibHeader info(source.GetWidth(), from.Height(), source.BitsPerPixel(),
                  source.BitsPerPixel() <= 8 ? palette.get() : nullptr);
  // COLORONCOLOR drops rows and columns when shrinking instead of blending them, so pixel values
  // stay those of the source.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), from.Left, 0, from.Width(), from.Height(),
                source.ScanLine(from.Top), info.Get(), DIB_RGB_COLORS, rop);
}

}  // namespace

TDibHeader::TDibHeader(int width, int height, int bits, const TPaletteData* palette) {
  Header.biSize = sizeof Header;
  Header.biWidth = width;
  Header.biHeight = -height;  // rows top-down
  Header.biPlanes = 1;
  Header.biBitCount = static_cast<WORD>(bits);
  Header.biCompression = BI_RGB;
  if (palette) {
    // Clamped to the 256 slots of Colors.
    std::size_t n = std::min<std::size_t>(palette->Entries.size(), 256);
    for (std::size_t i = 0; i < n; ++i)
      Colors[i] = RGBQUAD{palette->Entries[i].Blue, palette->Entries[i].Green, palette->Entries[i].Red, 0};
    Header.biClrUsed = static_cast<DWORD>(n);
  }
}

HBRUSH CreateBrushFor(TBrush& brush) {
  switch (brush.Style()) {
    case bsSolid: return CreateSolidBrush(ToColorRef(brush.Color()));
    case bsClear: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    // Hatch styles map by their distance from bsHorizontal, so they must follow it in the order of
    // GDI's hatch constants.
    default: return CreateHatchBrush(brush.Style() - bsHorizontal, ToColorRef(brush.Color()));
  }
}

// The canvas's pen, brush, font and modes selected into the device context
// for the length of one operation.
class TGdiCanvas::Selection {
public:
  explicit Selection(TGdiCanvas& c) : FDC(c.DC()) {
    FPen = CreatePenFor(c.Pen());
    FBrush = CreateBrushFor(c.Brush());
    FFont = CreateFontFor(c.Font());
    // The previous objects are kept so the destructor can put them back; GDI objects are deleted
    // only after being deselected.
    FOldPen = SelectObject(FDC, FPen);
    FOldBrush = SelectObject(FDC, FBrush);
    FOldFont = SelectObject(FDC, FFont);
    ::SetROP2(FDC, c.Pen().Mode());
    ::SetPolyFillMode(FDC, c.PolyFillMode() == fmWinding ? WINDING : ALTERNATE);
    ::SetBkMode(FDC, c.BackgroundMode() == bkOpaque ? OPAQUE : TRANSPARENT);
    ::SetBkColor(FDC, ToColorRef(c.BackgroundColor()));
    ::SetTextColor(FDC, ToColorRef(c.Font().Color()));
    // Hatches line up with the device origin on every call.
    SetBrushOrgEx(FDC, 0, 0, nullptr);
  }
  // Restores before deleting, the reverse of the constructor.
  ~Selection() {
    SelectObject(FDC, FOldPen);
    SelectObject(FDC, FOldBrush);
    SelectObject(FDC, FOldFont);
    DeleteObject(FPen);
    DeleteObject(FBrush);
    DeleteObject(FFont);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  HDC DC() const { return FDC; }
  HBRUSH Brush() const { return FBrush; }

private:
  HDC FDC;
  HPEN FPen;
  HBRUSH FBrush;
  HFONT FFont;
  HGDIOBJ FOldPen, FOldBrush, FOldFont;
};

template <class F>
void TGdiCanvas::Draw(F draw) {
  {
    Selection s(*this);
    draw(s);
  }
  // Runs after the inner scope, so the objects are already restored and deleted when listeners are
  // notified.
  Changed();
}

TGdiCanvas::~TGdiCanvas() { ReleasePalette(); }

void TGdiCanvas::ReleasePalette() {
  // Nothing selected means nothing to put back.
  if (!FPalette) return;
  ::SelectPalette(FDC, FOldPalette, FALSE);
  DeleteObject(FPalette);
  FPalette = nullptr;
  FOldPalette = nullptr;
}

// Each level is a saved device context; the bounds are surface coordinates
// whatever origin an enclosing level set, so they are applied at origin 0.
void TGdiCanvas::SetClip(const TRect& bounds, TPoint origin) {
  HDC dc = DC();
  // Each call pushes one level; ClearClip pops it with RestoreDC(-1), which also brings back the
  // previous clip and viewport origin.
  SaveDC(dc);
  ++FClipDepth;
  TRect b = NormalizeRect(bounds);
  // With the viewport at 0, the bounds are taken as surface coordinates, whatever origin an outer
  // level set.
  SetViewportOrgEx(dc, 0, 0, nullptr);
  IntersectClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);
  // The origin applies to drawing after the clip, not to the clip itself.
  SetViewportOrgEx(dc, origin.X, origin.Y, nullptr);
}

void TGdiCanvas::ClearClip() {
  // Extra calls are ignored, so RestoreDC never pops a level this canvas did not save.
  if (FClipDepth == 0) return;
  --FClipDepth;
  RestoreDC(DC(), -1);
}

TColor TGdiCanvas::GetPixel(int x, int y) {
  COLORREF c = ::GetPixel(DC(), x, y);
  // CLR_INVALID, e.g. for a point outside the clip, comes back as clNone.
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c & 0xFFFFFF);
}

void TGdiCanvas::SetPixel(int x, int y, TColor color) {
  // The pen's mode of an earlier call is still selected, and SetPixelV
  // follows it.
  ::SetROP2(DC(), R2_COPYPEN);
  SetPixelV(DC(), x, y, ToColorRef(color));
  Changed();
}

void TGdiCanvas::LineTo(int x, int y) {
  Draw([&](Selection& s) {
    // The position comes from FPenPos, not the device context's current position, because the DC
    // is shared between operations.
    MoveToEx(s.DC(), FPenPos.X, FPenPos.Y, nullptr);
    ::LineTo(s.DC(), x, y);
  });
  FPenPos = TPoint{x, y};
}

void TGdiCanvas::Rectangle(const TRect& r) {
  Draw([&](Selection& s) { ::Rectangle(s.DC(), r.Left, r.Top, r.Right, r.Bottom); });
}

void TGdiCanvas::Ellipse(const TRect& r) {
  Draw([&](Selection& s) { ::Ellipse(s.DC(), r.Left, r.Top, r.Right, r.Bottom); });
}

void TGdiCanvas::RoundRect(const TRect& r, int cx, int cy) {
  Draw([&](Selection& s) { ::RoundRect(s.DC(), r.Left, r.Top, r.Right, r.Bottom, cx, cy); });
}

void TGdiCanvas::Polygon(const std::vector<TPoint>& points) {
  // An empty list draws nothing.
  if (points.empty()) return;
  std::vector<POINT> pts;
  for (const TPoint& p : points) pts.push_back(POINT{p.X, p.Y});
  Draw([&](Selection& s) { ::Polygon(s.DC(), pts.data(), static_cast<int>(pts.size())); });
}

void TGdiCanvas::FillRect(const TRect& r) {
  // A clear brush makes both fill and frame do nothing; the frame is drawn with the brush, not the
  // pen.
  if (Brush().Style() == bsClear) return;
  TRect n = NormalizeRect(r);
  RECT rc{n.Left, n.Top, n.Right, n.Bottom};
  Draw([&](Selection& s) { ::FillRect(s.DC(), &rc, s.Brush()); });
}

void TGdiCanvas::FrameRect(const TRect& r) {
  if (Brush().Style() == bsClear) return;
  TRect n = NormalizeRect(r);
  RECT rc{n.Left, n.Top, n.Right, n.Bottom};
  Draw([&](Selection& s) { ::FrameRect(s.DC(), &rc, s.Brush()); });
}

void TGdiCanvas::StretchBitmap(const TRect& dest, const TBitmap& source, const TRect& sourceRect, TCopyMode mode) {
  Draw([&](Selection& s) { StretchDib(s.DC(), dest, source, sourceRect, mode); });
}

// The mask through the exclusive-or identity ((d ^ s) & m) ^ s: where the
// mask is white d comes back, where it is black s.
void TGdiCanvas::MaskBitmap(const TRect& dest, const TBitmap& source, const TRect& sourceRect, const TBitmap& mask) {
  Draw([&](Selection& s) {
    // Example with d 0x10, s 0x33: the first blit leaves 0x23; a mask of 0xFF keeps it and the
    // second XOR gives back 0x10, while a mask of 0 leaves 0 and the XOR gives 0x33.
    StretchDib(s.DC(), dest, source, sourceRect, SRCINVERT);
    StretchDib(s.DC(), dest, mask, sourceRect, SRCAND);
    StretchDib(s.DC(), dest, source, sourceRect, SRCINVERT);
  });
}

void TGdiCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (!source.Handle()) {  // a canvas without a device context: through its pixels
    std::unique_ptr<TBitmap> copy = ReadPixels(source, sourceRect);
    // The copied pixels are drawn whole, and a negative source extent carries over as a reversed
    // from, e.g. width -10 gives from 10..0.
    TRect from = Rect(0, 0, copy->GetWidth(), copy->GetHeight());
    if (sourceRect.Width() < 0) std::swap(from.Left, from.Right);
    if (sourceRect.Height() < 0) std::swap(from.Top, from.Bottom);
    return StretchBitmap(dest, *copy, from, CopyMode());
  }
  // Copies are needed because BlitRects rewrites its arguments.
  TRect d = dest, from = sourceRect;
  BlitRects(d, from);
  Draw([&](Selection& s) {
    SetStretchBltMode(s.DC(), COLORONCOLOR);
    StretchBlt(s.DC(), d.Left, d.Top, d.Width(), d.Height(), reinterpret_cast<HDC>(source.Handle()), from.Left,
               from.Top, from.Width(), from.Height(), CopyMode());
  });
}

void TGdiCanvas::TextOut(int x, int y, const std::string& text) {
  SIZE size{};
  Draw([&](Selection& s) {
    ::TextOutA(s.DC(), x, y, text.c_str(), static_cast<int>(text.size()));
    // Measured with the same font still selected.
    GetTextExtentPoint32A(s.DC(), text.c_str(), static_cast<int>(text.size()), &size);
  });
  // The pen position moves to the text's end, e.g. x 5 plus a width of 30 leaves it at 35.
  FPenPos = TPoint{x + size.cx, y};
}

void TGdiCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  TRect n = NormalizeRect(r);
  RECT rc{n.Left, n.Top, n.Right, n.Bottom};
  Draw([&](Selection& s) {
    ExtTextOutA(s.DC(), x, y, ETO_CLIPPED, &rc, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  });
}

int TGdiCanvas::DrawText(const std::string& text, TRect& r, unsigned flags) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  int height = 0;
  auto draw = [&](Selection& s) { height = ::DrawTextA(s.DC(), text.c_str(), static_cast<int>(text.size()), &rc, flags); };
  // DT_CALCRECT only measures, so the Selection is used without Draw and Changed is not called; r
  // receives the measured rectangle only in this case.
  if (flags & DT_CALCRECT) {
    Selection s(*this);
    draw(s);
    r = Rect(rc.left, rc.top, rc.right, rc.bottom);
  } else {
    Draw(draw);
  }
  return height;
}

TPoint TGdiCanvas::TextExtent(const std::string& text) {
  // The selection puts the canvas's font into the device context for the measurement.
  Selection s(*this);
  SIZE size{};
  GetTextExtentPoint32A(s.DC(), text.c_str(), static_cast<int>(text.size()), &size);
  return TPoint{size.cx, size.cy};
}

void TGdiCanvas::SelectPalette(TPaletteHandle palette, bool background) {
  HDC dc = DC();
  HPALETTE previous = FPalette;
  // The old palette is deleted only after the new one has replaced it in the device context.
  FPalette = nullptr;
  if (palette && !palette->Entries.empty()) {
    std::size_t n = std::min<std::size_t>(palette->Entries.size(), 256);
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(n);
    for (std::size_t i = 0; i < n; ++i) {
      const TPaletteEntry& e = palette->Entries[i];
      log->palPalEntry[i] = PALETTEENTRY{e.Red, e.Green, e.Blue, e.Flags};
    }
    FPalette = CreatePalette(log);
  }
  // A null or empty palette selects the stock default palette.
  HPALETTE old = ::SelectPalette(dc, FPalette ? FPalette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)),
                                 background ? TRUE : FALSE);
  // Only the first selection records the old palette, so FOldPalette stays the device context's
  // original for ReleasePalette.
  if (!previous) FOldPalette = old;
  if (previous) DeleteObject(previous);
}

int TGdiCanvas::RealizePalette() { return static_cast<int>(::RealizePalette(DC())); }
