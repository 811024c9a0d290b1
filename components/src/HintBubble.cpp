/*
 * Places the hint bubble for a pointer position and draws it onto a target canvas. PlaceBubble
 * follows TryDirection's fall-over chain until a box fits. The chosen direction then fixes the
 * body's vertical band, the tail from TailPoints, the shadow and the text offset. PaintBubble
 * composes the picture off-screen and copies it to the target once.
 */
#include "components/src/HintBubble.h"

#include <algorithm>
#include <memory>

#include "toolkit/base/Region.h"
#include "toolkit/base/SoftCanvas.h"

namespace novhint {

namespace {

enum { kUpRight, kUpLeft, kDownRight, kDownLeft };

// The position a direction asks for, and the direction to fall over to
// when its box does not fit (-1: it fits).
struct TTry {
  TPoint Pos;
  int Next;
};

TTry TryDirection(int d, TPoint c, int w, int hU, int hD, int sw, int sh) {
  // Up boxes end 5 pixels above the pointer and down boxes start 15 below it; left boxes end 6
  // pixels right of it. The horizontal test comes first, so a box too wide for either side goes
  // from right to left before up or down is tried.
  int right = c.X, left = c.X - w + 6, above = c.Y - 5 - hU, below = c.Y + 15;
  switch (d) {
    case kUpRight: return {{right, above}, right + w > sw ? kUpLeft : above < 0 ? kDownRight : -1};
    case kUpLeft: return {{left, above}, left < 0 ? kUpRight : above < 0 ? kDownLeft : -1};
    case kDownRight: return {{right, below}, right + w > sw ? kDownLeft : below + hD > sh ? kUpRight : -1};
    default: return {{left, below}, left < 0 ? kDownRight : below + hD > sh ? kUpLeft : -1};
  }
}

// Clamps v into 0..room - size. When size exceeds room, 0 wins because max is applied last.
int Clamp(int v, int size, int room) { return std::max(0, std::min(v, room - size)); }

}  // namespace

TPlacement PlaceBubble(TPoint cursor, int width, int upHeight, int downHeight, int screenWidth, int screenHeight,
                       int preferred) {
  // Each direction is marked once tried, so the loop ends after at most four tries. With the
  // pointer at (790, 10), width 100 and a screen 800 wide, UpRight overflows on the right.
  // UpLeft's left is 696 but its top lies above 0, so DownLeft at (696, 25) is taken if its height
  // fits.
  bool tried[4] = {false, false, false, false};
  int d = std::clamp(preferred, 0, 3);
  for (;;) {
    TTry t = TryDirection(d, cursor, width, upHeight, downHeight, screenWidth, screenHeight);
    tried[d] = true;
    if (t.Next < 0) return {t.Pos, d};
    if (tried[t.Next]) {
      // The chain would revisit a direction, so the current one is kept and its box is clamped
      // using the height that direction adds.
      int h = IsUp(d) ? upHeight : downHeight;
      return {{Clamp(t.Pos.X, width, screenWidth), Clamp(t.Pos.Y, h, screenHeight)}, d};
    }
    d = t.Next;
  }
}

TTail TailPoints(int direction, int w, int h) {
  switch (direction) {
    case kUpRight:
      // Up bubbles have the tail under the body reaching y = h, with the tip at x 0 for UpRight
      // and at w - 6 for UpLeft. Down bubbles hang the tail from y 15 up to y 0 and get no shadow
      // triangle.
      return {{{{10, h - 15}, {20, h - 15}, {0, h}}}, {{{12, h - 15}, {25, h - 15}, {12, h}}}, true};
    case kUpLeft:
      return {{{{w - 26, h - 15}, {w - 16, h - 15}, {w - 6, h}}},
              {{{w - 33, h - 15}, {w - 11, h - 15}, {w - 6, h}}},
              true};
    case kDownRight: return {{{{10, 15}, {20, 15}, {0, 0}}}, {}, false};
    default: return {{{{w - 26, 15}, {w - 16, 15}, {w - 6, 0}}}, {}, false};
  }
}

namespace {

// Dots of `color` where x + y is even, over the inclusive ranges, inside
// `shape`.
void Dot(TCanvas& c, const TRegion& shape, int x1, int x2, int y1, int y2, TColor color) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1 + ((x1 + y) & 1); x <= x2; x += 2)
      if (shape.Contains(x, y)) c.SetPixel(x, y, color);
}

void DrawShadow(TCanvas& c, int w, int h, const TBubbleLook& look) {
  bool up = IsUp(look.Direction);
  // Dots go in only two strips: the right one from w - 14, and the one from the body's bottom
  // down. The shadow therefore shows where the body does not cover the shifted box.
  TRect box = up ? Rect(10, 8, w, h - 9) : Rect(10, 23, w, h - 2);
  TRegion shape = look.Speechbubble ? TRegion::FromRoundRect(box, 8, 8) : TRegion::FromRect(box);
  TColor color = ColorToRGB(look.ShadowColor);
  int bandBottom = up ? h - 14 : h - 8;
  Dot(c, shape, w - 14, w, box.Top, bandBottom, color);
  Dot(c, shape, 10, w, bandBottom, box.Bottom, color);
  if (!up || !look.Speechbubble) return;
  TTail tail = TailPoints(look.Direction, w, h);
  TRegion triangle = TRegion::FromPolygon(tail.Shadow.data(), tail.Shadow.size(), fmWinding);
  Dot(c, triangle, tail.Shadow[0].X, tail.Shadow[1].X, tail.Shadow[0].Y, tail.Shadow[2].Y, color);
}

void Box(TCanvas& c, const TRect& r, bool rounded) {
  if (rounded) c.RoundRect(r, 9, 9);
  else c.Rectangle(r);
}

void Line(TCanvas& c, TPoint from, TPoint to, TColor color) {
  c.Pen().SetColor(color);
  c.MoveTo(from.X, from.Y);
  c.LineTo(to.X, to.Y);
}

}  // namespace

void DrawShapes(TCanvas& c, int w, int h, const TBubbleLook& look) {
  if (look.Shadow) DrawShadow(c, w, h, look);
  bool up = IsUp(look.Direction);
  int top = up ? 0 : 15, bottom = up ? h - 14 : h - 8;
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.Pen().SetMode(pmCopy);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(look.Key);
  c.Pen().SetColor(clBlack);
  // Three passes with slightly different boxes leave white on the top and left edges and black on
  // the bottom and right. The key pen goes one pixel inside. The brush is the key colour each
  // time, so the inside ends in the key.
  Box(c, Rect(1, top, w - 6, bottom), look.Speechbubble);
  c.Pen().SetColor(clWhite);
  Box(c, Rect(0, top, w - 7, bottom - 1), look.Speechbubble);
  c.Pen().SetColor(look.Key);
  Box(c, Rect(1, top + 1, w - 7, bottom - 1), look.Speechbubble);
  if (!look.Speechbubble) return;
  TTail tail = TailPoints(look.Direction, w, h);
  // The key-coloured line erases the body's border where the tail joins. The polygon, drawn while
  // the key pen is still set, fills the tail with the key; its two sides then get a black and a
  // white edge.
  Line(c, tail.Points[0], tail.Points[1], look.Key);
  c.SetPolyFillMode(fmWinding);
  c.Polygon({tail.Points.begin(), tail.Points.end()});
  Line(c, tail.Points[1], tail.Points[2], clBlack);
  Line(c, tail.Points[2], tail.Points[0], clWhite);
}

TRect TextRect(const TRect& client, int direction, int offset) {
  // Up text starts 3 below the top and down text 18, below the tail. The offset moves the
  // rectangle up and left; offset 2 on an up bubble gives (6, 1).
  int top = IsUp(direction) ? 3 : 18;
  return Rect(8 - offset, top - offset, client.Right, client.Bottom);
}

namespace {

// A bitmap with a canvas of the same kind as `like`'s.
class TSurface {
public:
  TSurface(TCanvas& like, TBitmap& bitmap) : FBitmap(bitmap) {
    // Only a reference to the bitmap is kept, so the bitmap must outlive the surface.
    if (dynamic_cast<TSoftCanvas*>(&like)) FSoft = std::make_unique<TSoftCanvas>(bitmap);
  }
  TCanvas& Canvas() { return FSoft ? *FSoft : FBitmap.Canvas(); }

private:
  TBitmap& FBitmap;
  std::unique_ptr<TSoftCanvas> FSoft;
};

}  // namespace

void PaintBubble(TCanvas& target, int w, int h, TBitmap& snapshot, const TBubbleLook& look,
                 TNOVBackground* background, const TNOVFont3D& font3D, const TFont& font, const std::string& text) {
  // A zero-sized hint paints nothing, and the target keeps what it had.
  if (w <= 0 || h <= 0) return;
  TRect all = Rect(0, 0, w, h);
  TBitmap workBitmap;
  workBitmap.SetPixelFormat(pf24bit);
  workBitmap.SetSize(w, h);
  TSurface work(target, workBitmap);
  if (background) {
    background->Paint(work.Canvas(), w, true, h);
  } else {
    work.Canvas().Brush().SetStyle(bsSolid);
    work.Canvas().Brush().SetColor(clInfoBk);
    work.Canvas().FillRect(all);
  }
  TSurface snap(target, snapshot);
  DrawShapes(snap.Canvas(), w, h, look);
  // Where the snapshot still holds the key colour, the background shows through; elsewhere the
  // captured screen, outlines and shadow are copied over it. The shapes were drawn into the
  // caller's snapshot itself.
  work.Canvas().BrushCopy(all, snapshot, all, ColorToRGB(look.Key));
  font3D.Draw(font, work.Canvas(), true, DT_WORDBREAK | DT_NOPREFIX, text,
              TextRect(all, look.Direction, font3D.Offset()));
  target.StretchBitmap(all, workBitmap, all, cmSrcCopy);
}

}  // namespace novhint
