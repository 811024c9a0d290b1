#include "toolkit/base/SoftCanvas.h"

#include <algorithm>
#include <cmath>

#include "toolkit/base/BitmapStorage.h"

#include <stb/stb_easy_font.h>

namespace {

// The six hatches, 8x8 and aligned to the surface's (0, 0); bit 7 of a row
// is its left pixel. In the order of bsHorizontal..bsDiagCross.
const std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

std::uint32_t RawMask(int bits) { return bits >= 24 ? 0xFFFFFFu : bits == 16 ? 0x7FFFu : (1u << bits) - 1; }

// Binary raster operation `code` (1..16): its value minus one is the truth
// table indexed by pen * 2 + destination.
std::uint32_t Rop2(int code, std::uint32_t p, std::uint32_t d) {
  unsigned t = static_cast<unsigned>(code - 1);
  std::uint32_t r = 0;
  if (t & 8) r |= p & d;
  if (t & 4) r |= p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 1) r |= ~p & ~d;
  return r;
}

// Ternary raster operation: bits 16..23 of the code are the truth table
// indexed by pattern * 4 + source * 2 + destination.
std::uint32_t Rop3(TCopyMode mode, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  unsigned t = (mode >> 16) & 0xFF;
  std::uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (t & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// Which source pixel each of `to` destination pixels shows when `from`
// source pixels are stretched over them, as the platform's blits choose:
// enlarging, the source pixel under the destination pixel's centre (on a
// tie the earlier one); shrinking, the last source pixel whose centre falls
// in the destination pixel. Columns put a shrinking tie in the earlier
// destination pixel; rows count from the bottom, as in bottom-up bitmaps.
std::vector<int> StretchMap(int to, int from, bool rows) {
  std::vector<int> map(static_cast<std::size_t>(to), 0);
  if (to >= from) {
    for (int i = 0; i < to; ++i)
      map[static_cast<std::size_t>(i)] = static_cast<int>(((2LL * i + 1) * from - 1) / (2LL * to));
    return map;
  }
  for (int j = 0; j < from; ++j) {
    if (rows) map[static_cast<std::size_t>(to - 1 - (2LL * j + 1) * to / (2LL * from))] = from - 1 - j;
    else map[static_cast<std::size_t>(((2LL * j + 1) * to - 1) / (2LL * from))] = j;
  }
  return map;
}

// The ellipse through the outer pixel centres of a w x h box, walked over
// one quadrant from the middle of its right side up to its top centre: each
// step goes to the neighbour (up-left, up or left) closest to the curve, on
// a tie in that order. Coordinates are doubled offsets from the box centre,
// so that even sizes stay on integers; `Number` holds the residuals, which
// grow with the fourth power of the size. right[y] is the rightmost pixel
// of row y (the rows are symmetric).
template <class Number>
void WalkQuadrant(int w, int h, std::vector<int>& right) {
  const Number a = w - 1, b = h - 1;
  auto residual = [&](int u, int v) {
    Number f = b * b * u * u + a * a * v * v - a * a * b * b;
    return f < 0 ? -f : f;
  };
  auto mark = [&](int u, int v) {
    int x = (w - 1 + u) / 2;
    for (int y : {(h - 1 - v) / 2, (h - 1 + v) / 2}) {
      int& r = right[static_cast<std::size_t>(y)];
      r = std::max(r, x);
    }
  };
  int u = w - 1, v = (h - 1) & 1;
  const int centre = (w - 1) & 1;
  mark(u, v);
  while (v < h - 1) {
    int nu = u, nv = v + 2;
    if (u > centre) {
      Number best = residual(u - 2, v + 2);
      nu = u - 2;
      if (Number up = residual(u, v + 2); up < best) {
        best = up;
        nu = u;
      }
      if (residual(u - 2, v) < best) {
        nu = u - 2;
        nv = v;
      }
    }
    u = nu;
    v = nv;
    mark(u, v);
  }
}

std::vector<int> EllipseRight(int w, int h) {
  std::vector<int> right(static_cast<std::size_t>(h), 0);
  // 64-bit residuals are exact up to 2^15 pixels a side; beyond, doubles.
  if (w <= 32768 && h <= 32768) WalkQuadrant<std::int64_t>(w, h, right);
  else WalkQuadrant<double>(w, h, right);
  return right;
}

}  // namespace

std::vector<TSpan> RoundRectRows(int w, int h, int cx, int cy) {
  std::vector<TSpan> rows(static_cast<std::size_t>(std::max(h, 0)), TSpan{0, w});
  int ew = std::min(std::abs(cx), w), eh = std::min(std::abs(cy), h);
  if (ew < 1 || eh < 1) return rows;
  std::vector<int> right = EllipseRight(ew, eh);
  auto corner = [&](int y, int ey) {
    int r = right[static_cast<std::size_t>(ey)];
    rows[static_cast<std::size_t>(y)] = TSpan{ew - 1 - r, w - ew + r + 1};
  };
  for (int y = 0; y < eh / 2; ++y) corner(y, y);
  for (int y = h - eh / 2; y < h; ++y) corner(y, eh - (h - y));
  return rows;
}

struct TSoftCanvas::Surface {
  explicit Surface(TBitmap& b) : Bitmap(b), Bits(b.BitsPerPixel()), Mask(RawMask(b.BitsPerPixel())) {
    if (!b.GetEmpty()) {
      Base = b.ScanLine(0);
      Stride = b.RowBytes();
    }
  }
  std::uint8_t* Row(int y) { return Base + static_cast<std::ptrdiff_t>(y) * Stride; }
  std::uint32_t Get(int x, int y) { return GetPixelRaw(Row(y), x, Bits); }
  void Put(int x, int y, std::uint32_t v) { PutPixelRaw(Row(y), x, Bits, v & Mask); }
  std::uint32_t Encode(TColor c) const { return EncodeColor(Bitmap, c); }
  TBitmap& Bitmap;
  int Bits;
  std::uint32_t Mask;
  std::uint8_t* Base = nullptr;
  int Stride = 0;
};

void TSoftCanvas::SetClip(const TRect& bounds, TPoint origin) {
  FClipStack.push_back({FClipped, FClip, FOrigin});
  TRect b = NormalizeRect(bounds);
  if (FClipped)
    b = Rect(std::max(b.Left, FClip.Left), std::max(b.Top, FClip.Top), std::min(b.Right, FClip.Right),
             std::min(b.Bottom, FClip.Bottom));
  FClipped = true;
  FClip = b;
  FOrigin = origin;
}

void TSoftCanvas::ClearClip() {
  if (FClipStack.empty()) return;
  FClipped = FClipStack.back().Clipped;
  FClip = FClipStack.back().Clip;
  FOrigin = FClipStack.back().Origin;
  FClipStack.pop_back();
}

bool TSoftCanvas::Visible(int x, int y) const {
  if (x < 0 || y < 0 || x >= FTarget.GetWidth() || y >= FTarget.GetHeight()) return false;
  return !FClipped || (x >= FClip.Left && x < FClip.Right && y >= FClip.Top && y < FClip.Bottom);
}

void TSoftCanvas::Plot(Surface& s, int x, int y, std::uint32_t raw, int rop2) {
  if (!Visible(x, y)) return;
  s.Put(x, y, rop2 == pmCopy ? raw : Rop2(rop2, raw, s.Get(x, y)));
}

TColor TSoftCanvas::GetPixel(int x, int y) {
  x += FOrigin.X;
  y += FOrigin.Y;
  if (!Visible(x, y)) return clNone;
  return FTarget.PixelColor(x, y);
}

void TSoftCanvas::SetPixel(int x, int y, TColor color) {
  Surface s(FTarget);
  Plot(s, x + FOrigin.X, y + FOrigin.Y, s.Encode(color), pmCopy);
  Changed();
}

// --- pen ----------------------------------------------------------------------------

void TSoftCanvas::PenPixel(Surface& s, int x, int y) {
  if (Pen().Style() == psClear) return;
  std::uint32_t raw = s.Encode(Pen().Color());
  int w = std::max(Pen().Width(), 1);
  for (int dy = 0; dy < w; ++dy)
    for (int dx = 0; dx < w; ++dx) Plot(s, x + dx - w / 2, y + dy - w / 2, raw, Pen().Mode());
}

// A Bresenham line that leaves out its end point. Ties between two pixels
// go the way the platform's drawing goes: the minor coordinate steps at a
// tie in octants 3, 5, 6 and 8 (counted from east towards growing y) and
// waits in octants 1, 2, 4 and 7.
void TSoftCanvas::DrawLine(Surface& s, TPoint from, TPoint to) {
  int dx = to.X - from.X, dy = to.Y - from.Y;
  int adx = std::abs(dx), ady = std::abs(dy);
  int octant;
  if (dy > 0) octant = dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3);
  else octant = dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7);
  int bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
  int xInc = dx < 0 ? -1 : 1, yInc = dy < 0 ? -1 : 1;
  bool xMajor = adx > ady;
  int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  int err = 2 * minor - major;
  int x = from.X, y = from.Y;
  for (int i = 0; i < major; ++i) {
    PenPixel(s, x, y);
    if (err + bias > 0) {
      if (xMajor) y += yInc;
      else x += xInc;
      err += 2 * minor - 2 * major;
    } else {
      err += 2 * minor;
    }
    if (xMajor) x += xInc;
    else y += yInc;
  }
}

void TSoftCanvas::LineTo(int x, int y) {
  Surface s(FTarget);
  TPoint from{FPenPos.X + FOrigin.X, FPenPos.Y + FOrigin.Y};
  DrawLine(s, from, TPoint{x + FOrigin.X, y + FOrigin.Y});
  FPenPos = TPoint{x, y};
  Changed();
}

// --- brush and shapes --------------------------------------------------------------

void TSoftCanvas::BrushSpan(Surface& s, int y, int x0, int x1, int rop2) {
  TBrushStyle style = Brush().Style();
  if (style == bsClear) return;
  std::uint32_t fore = s.Encode(Brush().Color());
  if (style == bsSolid) {
    for (int x = x0; x < x1; ++x) Plot(s, x, y, fore, rop2);
    return;
  }
  std::uint32_t back = s.Encode(BackgroundColor());
  bool opaque = BackgroundMode() == bkOpaque;
  std::uint8_t row = kHatches[style - bsHorizontal][y & 7];
  for (int x = x0; x < x1; ++x) {
    if (row & (0x80 >> (x & 7))) Plot(s, x, y, fore, rop2);
    else if (opaque) Plot(s, x, y, back, rop2);
  }
}

void TSoftCanvas::FillRect(const TRect& r) {
  Surface s(FTarget);
  TRect n = NormalizeRect(r);
  for (int y = n.Top; y < n.Bottom; ++y) BrushSpan(s, y + FOrigin.Y, n.Left + FOrigin.X, n.Right + FOrigin.X, pmCopy);
  Changed();
}

void TSoftCanvas::FrameRect(const TRect& r) {
  TRect n = NormalizeRect(r);
  if (n.IsEmpty()) return;
  BeginUpdate();
  FillRect(Rect(n.Left, n.Top, n.Right, n.Top + 1));
  FillRect(Rect(n.Left, n.Bottom - 1, n.Right, n.Bottom));
  FillRect(Rect(n.Left, n.Top + 1, n.Left + 1, n.Bottom - 1));
  FillRect(Rect(n.Right - 1, n.Top + 1, n.Right, n.Bottom - 1));
  EndUpdate();
}

// With a pen the brush fills the shape and the pen then draws its edge
// pixels (those with a side outside it); a 1 x 1 box draws nothing. Without
// a pen the brush fills the shape. A rectangle, or a shape whose corners
// are less than three pixels wide or high (`thin`), differs as on the
// platform: with a pen the brush leaves the edge to the pen (which matters
// for pen modes such as pmXor), and without one the brush fills the box
// less its last column and row.
void TSoftCanvas::Shape(const TRect& box, const std::vector<TSpan>& rows, bool thin) {
  Surface s(FTarget);
  TRect b = NormalizeRect(box);
  int ox = b.Left + FOrigin.X, oy = b.Top + FOrigin.Y, rop = Pen().Mode();
  if (Pen().Style() == psClear) {
    for (int y = 0; y < b.Height(); ++y) {
      TSpan span = thin ? TSpan{0, y + 1 < b.Height() ? b.Width() - 1 : 0} : rows[static_cast<std::size_t>(y)];
      BrushSpan(s, oy + y, ox + span.Left, ox + span.Right, rop);
    }
  } else if (b.Width() > 1 || b.Height() > 1) {
    for (int y = 0; y < b.Height(); ++y) {
      TSpan span = rows[static_cast<std::size_t>(y)], inner{span.Left + 1, span.Right - 1};
      for (int n : {y - 1, y + 1}) {
        TSpan near = n >= 0 && n < b.Height() ? rows[static_cast<std::size_t>(n)] : TSpan{0, 0};
        inner = TSpan{std::max(inner.Left, near.Left), std::min(inner.Right, near.Right)};
      }
      if (inner.Right <= inner.Left) inner = TSpan{span.Right, span.Right};
      if (thin) BrushSpan(s, oy + y, ox + inner.Left, ox + inner.Right, rop);
      else BrushSpan(s, oy + y, ox + span.Left, ox + span.Right, rop);
      for (int x = span.Left; x < inner.Left; ++x) PenPixel(s, ox + x, oy + y);
      for (int x = inner.Right; x < span.Right; ++x) PenPixel(s, ox + x, oy + y);
    }
  }
  Changed();
}

void TSoftCanvas::Rectangle(const TRect& r) {
  TRect n = NormalizeRect(r);
  Shape(n, RoundRectRows(n.Width(), n.Height(), 0, 0), true);
}

void TSoftCanvas::RoundRect(const TRect& r, int cx, int cy) {
  TRect n = NormalizeRect(r);
  bool thin = std::min(std::abs(cx), n.Width()) <= 2 || std::min(std::abs(cy), n.Height()) <= 2;
  Shape(n, RoundRectRows(n.Width(), n.Height(), cx, cy), thin);
}

void TSoftCanvas::Ellipse(const TRect& r) {
  TRect n = NormalizeRect(r);
  RoundRect(n, n.Width(), n.Height());
}

// Filled at integer points: row y takes the pixels from each crossing of
// the line through y (rounded up) to the next (rounded up, left out).
void TSoftCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  Surface s(FTarget);
  int top = points[0].Y, bottom = points[0].Y;
  for (const TPoint& p : points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  struct Crossing {
    double X;
    int Direction;
  };
  std::vector<Crossing> crossings;
  for (int y = top; y < bottom; ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      TPoint a = points[i], b = points[(i + 1) % points.size()];
      if (a.Y == b.Y) continue;
      int direction = a.Y < b.Y ? 1 : -1;
      if (a.Y > b.Y) std::swap(a, b);
      if (y < a.Y || y >= b.Y) continue;
      crossings.push_back({a.X + static_cast<double>(y - a.Y) * (b.X - a.X) / (b.Y - a.Y), direction});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) { return p.X < q.X; });
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].Direction;
      bool fill = PolyFillMode() == fmWinding ? winding != 0 : i % 2 == 0;
      if (!fill) continue;
      int x0 = static_cast<int>(std::ceil(crossings[i].X)), x1 = static_cast<int>(std::ceil(crossings[i + 1].X));
      BrushSpan(s, y + FOrigin.Y, x0 + FOrigin.X, x1 + FOrigin.X, Pen().Mode());
    }
  }
  if (Pen().Style() != psClear) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      TPoint a = points[i], b = points[(i + 1) % points.size()];
      DrawLine(s, TPoint{a.X + FOrigin.X, a.Y + FOrigin.Y}, TPoint{b.X + FOrigin.X, b.Y + FOrigin.Y});
    }
  }
  Changed();
}

// --- blits --------------------------------------------------------------------------

namespace {

// Walks the destination pixels of a stretch: f(destX, destY, sourceX,
// sourceY) for each, with mirroring where the two extents differ in sign:
// a mirrored stretch is the plain one with the destination walked from its
// far end.
template <class F>
void ForEachStretched(const TRect& dest, const TRect& source, F f) {
  TRect d = NormalizeRect(dest), s = NormalizeRect(source);
  bool mirrorX = (dest.Width() < 0) != (source.Width() < 0), mirrorY = (dest.Height() < 0) != (source.Height() < 0);
  int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  std::vector<int> columns = StretchMap(dw, sw, false), rows = StretchMap(dh, sh, true);
  if (mirrorX) std::reverse(columns.begin(), columns.end());
  if (mirrorY) std::reverse(rows.begin(), rows.end());
  for (int j = 0; j < dh; ++j) {
    int sj = rows[static_cast<std::size_t>(j)];
    for (int i = 0; i < dw; ++i) {
      int si = columns[static_cast<std::size_t>(i)];
      f(d.Left + i, d.Top + j, s.Left + si, s.Top + sj);
    }
  }
}

bool InBitmap(const TBitmap& b, int x, int y) { return x >= 0 && y >= 0 && x < b.GetWidth() && y < b.GetHeight(); }

}  // namespace

void TSoftCanvas::StretchBitmap(const TRect& dest, const TBitmap& source, const TRect& sourceRect, TCopyMode mode) {
  Surface s(FTarget);
  std::uint32_t pattern = s.Encode(Brush().Color());
  TRect d = Rect(dest.Left + FOrigin.X, dest.Top + FOrigin.Y, dest.Right + FOrigin.X, dest.Bottom + FOrigin.Y);
  ForEachStretched(d, sourceRect, [&](int x, int y, int sx, int sy) {
    if (!Visible(x, y) || !InBitmap(source, sx, sy)) return;
    std::uint32_t src = s.Encode(source.PixelColor(sx, sy));
    s.Put(x, y, mode == cmSrcCopy ? src : Rop3(mode, pattern, src, s.Get(x, y)));
  });
  Changed();
}

void TSoftCanvas::MaskBitmap(const TRect& dest, const TBitmap& source, const TRect& sourceRect, const TBitmap& mask) {
  Surface s(FTarget);
  TRect d = Rect(dest.Left + FOrigin.X, dest.Top + FOrigin.Y, dest.Right + FOrigin.X, dest.Bottom + FOrigin.Y);
  ForEachStretched(d, sourceRect, [&](int x, int y, int sx, int sy) {
    if (!Visible(x, y) || !InBitmap(source, sx, sy)) return;
    bool keep = InBitmap(mask, sx, sy) && mask.PixelColor(sx, sy) != clBlack;
    if (!keep) s.Put(x, y, s.Encode(source.PixelColor(sx, sy)));
  });
  Changed();
}

void TSoftCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (auto* soft = dynamic_cast<TSoftCanvas*>(&source)) {
    TRect from = Rect(sourceRect.Left + soft->FOrigin.X, sourceRect.Top + soft->FOrigin.Y,
                      sourceRect.Right + soft->FOrigin.X, sourceRect.Bottom + soft->FOrigin.Y);
    if (&soft->FTarget != &FTarget) return StretchBitmap(dest, soft->FTarget, from, CopyMode());
    TBitmap copy;  // copying within one bitmap reads the pixels as they were
    copy.Assign(&FTarget);
    return StretchBitmap(dest, copy, from, CopyMode());
  }
  // Another kind of canvas: through its pixels.
  std::unique_ptr<TBitmap> copy = ReadPixels(source, sourceRect);
  TRect from = Rect(0, 0, copy->GetWidth(), copy->GetHeight());
  if (sourceRect.Width() < 0) std::swap(from.Left, from.Right);
  if (sourceRect.Height() < 0) std::swap(from.Top, from.Bottom);
  StretchBitmap(dest, *copy, from, CopyMode());
}

// --- text ----------------------------------------------------------------------------

namespace {

int GlyphAdvance(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 32 || u > 126) u = '?';
  return stb_easy_font_charinfo[u - 32].advance & 15;
}

int StringWidth(const std::string& text) {
  int w = 0;
  for (char c : text) w += GlyphAdvance(c);
  return w;
}

}  // namespace

TPoint TSoftCanvas::TextExtent(const std::string& text) { return TPoint{StringWidth(text), LineHeight}; }

void TSoftCanvas::DrawString(const TRect* clip, int x, int y, const std::string& text, int underline) {
  Surface s(FTarget);
  x += FOrigin.X;
  y += FOrigin.Y;
  TRect c;
  if (clip) c = Rect(clip->Left + FOrigin.X, clip->Top + FOrigin.Y, clip->Right + FOrigin.X, clip->Bottom + FOrigin.Y);
  auto put = [&](int px, int py, std::uint32_t raw) {
    if (clip && (px < c.Left || px >= c.Right || py < c.Top || py >= c.Bottom)) return;
    Plot(s, px, py, raw, pmCopy);
  };
  int width = StringWidth(text);
  if (BackgroundMode() == bkOpaque) {
    std::uint32_t back = s.Encode(BackgroundColor());
    for (int py = y; py < y + LineHeight; ++py)
      for (int px = x; px < x + width; ++px) put(px, py, back);
  }
  std::uint32_t fore = s.Encode(Font().Color());
  int at = x;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch[2] = {text[i], 0};
    unsigned char u = static_cast<unsigned char>(ch[0]);
    if (u < 32 || u > 126) ch[0] = '?';
    float quads[64 * 16];  // 16 floats = one quad of four vertices
    int n = stb_easy_font_print(static_cast<float>(at), static_cast<float>(y), ch, nullptr, quads, sizeof quads);
    for (int q = 0; q < n; ++q) {
      const float* v = quads + q * 16;  // vertex 0 = top-left, vertex 2 = bottom-right
      for (int py = static_cast<int>(v[1]); py < static_cast<int>(v[9]); ++py)
        for (int px = static_cast<int>(v[0]); px < static_cast<int>(v[8]); ++px) put(px, py, fore);
    }
    if (static_cast<int>(i) == underline)
      for (int px = at; px < at + GlyphAdvance(text[i]) - 1; ++px) put(px, y + LineHeight - 1, fore);
    at += GlyphAdvance(text[i]);
  }
}

void TSoftCanvas::TextOut(int x, int y, const std::string& text) {
  DrawString(nullptr, x, y, text, -1);
  FPenPos = TPoint{x + StringWidth(text), y};
  Changed();
}

void TSoftCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  TRect n = NormalizeRect(r);
  DrawString(&n, x, y, text, -1);
  Changed();
}

int TSoftCanvas::DrawText(const std::string& text, TRect& r, unsigned flags) {
  TRect needed;
  std::vector<TTextLine> lines = LayoutText(text, r, flags, LineHeight, StringWidth, needed);
  if (flags & DT_CALCRECT) {
    r = needed;
    return needed.Height();
  }
  TRect clip = NormalizeRect(r);
  for (const TTextLine& line : lines)
    DrawString((flags & DT_NOCLIP) ? nullptr : &clip, r.Left + line.X, r.Top + line.Y, line.Text, line.Underline);
  Changed();
  return lines.empty() ? 0 : lines.back().Y + LineHeight;
}
