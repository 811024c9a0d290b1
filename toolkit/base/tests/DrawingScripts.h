// Drawing scripts run on both canvas back ends: under Windows the GDI
// result must equal the software one pixel for pixel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/base/SoftCanvas.h"

// Name labels a script in failure messages; Draw gets nothing but the canvas, so each script sets
// every pen, brush, fill mode and copy mode it depends on itself.
struct DrawingScript {
  const char* Name;
  std::function<void(TCanvas&)> Draw;
};

// A 24-bit bitmap of w x h filled with one colour.
inline std::unique_ptr<TBitmap> Plain(int w, int h, TColor c) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  // Pixels are set one at a time through SetPixelColor; a width or height of 0 leaves both loops
  // empty and the bitmap blank.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixelColor(x, y, c);
  return b;
}

// A 5 x 4 source with a different colour in every pixel.
inline std::unique_ptr<TBitmap> Tiles() {
  auto b = Plain(5, 4, clWhite);
  // Red depends only on x (0, 40 … 160) and green only on y (0, 60 … 180), so no two pixels share
  // a colour. For example, (2, 3) is RGB(80, 180, 200), and a blit that picks the wrong source
  // pixel shows up.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) b->SetPixelColor(x, y, RGBColor(std::uint8_t(40 * x), std::uint8_t(60 * y), 200));
  // These two writes come after the loop so they replace the generated colours; the masked and
  // key-colour scripts rely on exactly these two pixels.
  b->SetPixelColor(1, 1, clLime);  // the key colour of the key-colour blit
  b->SetPixelColor(3, 2, clLime);
  return b;
}

// A 3 x 6 source whose rows differ, for blits of part of a bitmap.
inline std::unique_ptr<TBitmap> Stripes() {
  auto b = Plain(3, 6, clWhite);
  // Red steps by 40 per row (0 … 200) and green by 90 per column (0, 90, 180), so every row
  // differs and a band taken from the wrong rows is visible.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 3; ++x) b->SetPixelColor(x, y, RGBColor(std::uint8_t(40 * y), std::uint8_t(90 * x), 120));
  return b;
}

// Only the colours change; pen style, pen mode and brush style stay as the canvas has them.
inline void Pens(TCanvas& c, TColor pen, TColor brush) {
  c.Pen().SetColor(pen);
  c.Brush().SetColor(brush);
}

// The vector is built on the first call and shared by every later call. No lambda captures
// anything, so one run cannot leave state for the next.
inline const std::vector<DrawingScript>& DrawingScripts() {
  static const std::vector<DrawingScript> scripts = {
      {"rectangle", [](TCanvas& c) { Pens(c, clRed, clBlue); c.Rectangle(2, 3, 12, 9); }},
      {"rectangle swapped corners", [](TCanvas& c) { Pens(c, clRed, clBlue); c.Rectangle(12, 9, 2, 3); }},
      {"rectangle without pen",
       [](TCanvas& c) { Pens(c, clRed, clBlue); c.Pen().SetStyle(psClear); c.Rectangle(2, 3, 12, 9); }},
      {"fill and frame swapped",
       [](TCanvas& c) {
         // Both rectangles are given with their corners reversed (right before left, bottom before
         // top), so each canvas must order them itself.
         c.Brush().SetColor(clGreen);
         c.FillRect(Rect(14, 12, 3, 2));
         c.Brush().SetColor(clRed);
         c.FrameRect(Rect(15, 13, 1, 1));
       }},
      {"lines in every octant",
       [](TCanvas& c) {
         // Ten ends around the centre (8, 8), some past the canvas edge (-2, -3, 16). Red rises by
         // 20 per line (0 … 180), so each line keeps its own colour where they overlap.
         const int ends[][2] = {{15, 3}, {14, 15}, {3, 16}, {-2, 14}, {-1, 3}, {2, -2}, {12, -3}, {16, 0}, {8, 16}, {16, 8}};
         int i = 0;
         for (auto& e : ends) {
           c.Pen().SetColor(RGBColor(std::uint8_t(20 * i++), 0, 0));
           c.MoveTo(8, 8);
           c.LineTo(e[0], e[1]);
         }
       }},
      {"lines with ties",
       [](TCanvas& c) {
         // Each end is twice as far along one axis as the other, e.g. (16, 12) is dx 8, dy 4.
         // Every second step therefore falls exactly halfway between two pixels.
         const int ends[][2] = {{16, 12}, {12, 16}, {4, 16}, {0, 12}, {0, 4}, {4, 0}, {12, 0}, {16, 4}};
         int i = 0;
         for (auto& e : ends) {
           c.Pen().SetColor(RGBColor(0, std::uint8_t(30 * i++), 0));
           c.MoveTo(8, 8);
           c.LineTo(e[0], e[1]);
         }
       }},
      {"xor pen",
       [](TCanvas& c) {
         // The two lines cross, so a pixel both lines reach is inverted twice in xor mode.
         c.Pen().SetMode(pmXor);
         c.Pen().SetColor(clYellow);
         c.MoveTo(0, 0);
         c.LineTo(15, 12);
         c.MoveTo(0, 12);
         c.LineTo(15, 0);
       }},
      {"polygon alternate",
       [](TCanvas& c) {
         // The same five points self-intersect into a star. The next script repeats them with only
         // the fill mode changed, so the two differ only where the modes do.
         Pens(c, clBlack, clAqua);
         c.Polygon({{10, 1}, {16, 18}, {1, 7}, {19, 7}, {4, 18}});
       }},
      {"polygon winding",
       [](TCanvas& c) {
         Pens(c, clBlack, clAqua);
         c.SetPolyFillMode(fmWinding);
         c.Polygon({{10, 1}, {16, 18}, {1, 7}, {19, 7}, {4, 18}});
       }},
      {"polygon without pen",
       [](TCanvas& c) {
         c.Brush().SetColor(clPurple);
         c.Pen().SetStyle(psClear);
         c.Polygon({{2, 2}, {17, 5}, {9, 17}});
       }},
      {"hatches opaque",
       [](TCanvas& c) {
         c.SetBackgroundColor(clYellow);
         for (int s = bsHorizontal; s <= bsDiagCross; ++s) {
           c.Brush().SetStyle(static_cast<TBrushStyle>(s));
           c.Brush().SetColor(clNavy);
           // The cell is chosen by style index i: x = i % 2 * 10, y = i / 2 * 6. For example, i =
           // 3 fills (10, 6) to (20, 12).
           int i = s - bsHorizontal, x = i % 2 * 10, y = i / 2 * 6;
           c.FillRect(Rect(x, y, x + 10, y + 6));
         }
       }},
      {"hatches transparent",
       [](TCanvas& c) {
         // With a transparent background, the hatch gaps keep the canvas white instead of the
         // yellow used above.
         c.SetBackgroundMode(bkTransparent);
         for (int s = bsHorizontal; s <= bsDiagCross; ++s) {
           c.Brush().SetStyle(static_cast<TBrushStyle>(s));
           c.Brush().SetColor(clMaroon);
           int i = s - bsHorizontal, x = i % 2 * 10, y = i / 2 * 6;
           // Rectangles run from y + 1 to y + 8 but start every 6 rows, so each overlaps the one
           // below it. The later outline then covers the earlier fill.
           c.Rectangle(Rect(x, y + 1, x + 10, y + 8));
         }
       }},
      {"ellipse", [](TCanvas& c) { Pens(c, clRed, clLime); c.Ellipse(Rect(1, 2, 18, 13)); }},
      {"small ellipse", [](TCanvas& c) { Pens(c, clRed, clLime); c.Ellipse(Rect(3, 3, 8, 7)); }},
      {"round rectangle", [](TCanvas& c) { Pens(c, clBlue, clYellow); c.RoundRect(Rect(1, 1, 19, 15), 8, 6); }},
      {"xor shapes and single pixels",
       [](TCanvas& c) {
         Pens(c, clRed, clAqua);
         c.Pen().SetMode(pmXor);
         c.Ellipse(Rect(0, 0, 15, 11));
         c.RoundRect(Rect(5, 4, 20, 18), 6, 6);
         c.Ellipse(Rect(16, 1, 17, 2));  // 1 x 1 with a pen: nothing
         // A box one pixel wide and two high, next to the 1 x 1 case above.
         c.Ellipse(Rect(17, 1, 18, 3));
         c.Rectangle(Rect(1, 12, 9, 19));
         c.Polygon({{0, 19}, {6, 8}, {12, 19}});
         c.SetPixel(19, 0, clNavy);  // not in the pen's mode
       }},
      {"winding triangle",
       [](TCanvas& c) {
         Pens(c, clBlack, clWhite);
         // The brush colour is replaced right after Pens, so the fill is silver, not white.
         c.Brush().SetColor(clSilver);
         c.SetPolyFillMode(fmWinding);
         c.Polygon({{3, 18}, {9, 9}, {12, 17}});
         c.Polygon({{19, 1}, {11, 3}, {15, 8}, {13, 0}});
         c.Polyline({{0, 0}, {6, 2}, {4, 7}, {0, 5}});
       }},
      {"stretched blits",
       [](TCanvas& c) {
         auto t = Tiles();
         // 5 x 4 is enlarged to 13 x 9, factors of 2.6 and 2.25, so both canvases must pick the
         // same source pixel where the scale is not whole. The next blit reduces it to 3 x 3.
         c.StretchBitmap(Rect(0, 0, 13, 9), *t, Rect(0, 0, 5, 4), cmSrcCopy);
         c.StretchBitmap(Rect(14, 0, 17, 3), *t, Rect(0, 0, 5, 4), cmSrcCopy);
         c.StretchBitmap(Rect(0, 10, 5, 14), *t, Rect(0, 0, 5, 4), cmSrcInvert);
         c.StretchBitmap(Rect(6, 10, 11, 14), *t, Rect(0, 0, 5, 4), cmSrcAnd);
         c.StretchBitmap(Rect(12, 10, 17, 14), *t, Rect(0, 0, 5, 4), cmNotSrcCopy);
         c.StretchBitmap(Rect(0, 15, 5, 19), *t, Rect(0, 0, 5, 4), cmSrcPaint);
       }},
      {"partial blits",
       [](TCanvas& c) {
         auto t = Stripes();
         // The bands overlap in their rows, and the last starts at column 1, so blits must honour
         // a source origin other than 0.
         const TRect bands[] = {Rect(0, 0, 3, 2), Rect(0, 1, 3, 3), Rect(0, 2, 3, 5), Rect(0, 4, 3, 6), Rect(1, 1, 3, 5)};
         int x = 0;
         for (const TRect& b : bands) {
           c.StretchBitmap(Rect(x, 0, x + b.Width(), b.Height()), *t, b, cmSrcCopy);         // 1:1
           // Height is 2h + 1, e.g. a band of 2 rows becomes 5, so the scale is not a whole
           // number.
           c.StretchBitmap(Rect(x, 6, x + 3, 6 + 2 * b.Height() + 1), *t, b, cmSrcCopy);    // enlarged
           c.StretchBitmap(Rect(x, 16, x + 2, 16 + (b.Height() + 1) / 2), *t, b, cmSrcCopy);  // reduced
           // Bands are at most 3 wide, so a step of 4 leaves a blank column between them.
           x += 4;
         }
       }},
      {"mirrored blits",
       [](TCanvas& c) {
         auto t = Stripes();
         // In each pair, the destination or the source, or both, has left > right or top > bottom
         // instead of ordered corners.
         const TRect blits[][2] = {  // destination, source
             {Rect(0, 6, 3, 0), Rect(0, 0, 3, 6)},    {Rect(7, 0, 4, 6), Rect(0, 0, 3, 6)},
             {Rect(8, 0, 11, 4), Rect(0, 5, 3, 1)},   {Rect(12, 9, 15, 7), Rect(0, 1, 3, 3)},
             {Rect(0, 19, 7, 8), Rect(3, 2, 0, 6)},   {Rect(16, 12, 8, 18), Rect(0, 3, 3, 5)},
             {Rect(20, 19, 17, 10), Rect(3, 0, 1, 6)}, {Rect(19, 0, 12, 3), Rect(0, 0, 3, 2)},
         };
         for (const auto& b : blits) c.StretchBitmap(b[0], *t, b[1], cmSrcCopy);
       }},
      {"copy rectangles",
       [](TCanvas& c) {
         TBitmap source;
         source.SetPixelFormat(pf24bit);
         source.SetSize(6, 6);
         for (int y = 0; y < 6; ++y)
           for (int x = 0; x < 6; ++x) source.SetPixelColor(x, y, RGBColor(std::uint8_t(40 * x), std::uint8_t(40 * y), 77));
         TCanvas& from = source.Canvas();  // the platform's kind of canvas
         c.CopyRect(Rect(0, 0, 6, 6), from, Rect(0, 0, 6, 6));
         c.CopyRect(Rect(7, 0, 9, 3), from, Rect(1, 2, 3, 5));
         c.CopyRect(Rect(10, 0, 16, 9), from, Rect(1, 1, 4, 4));
         // The destination's top (13) is below its bottom (7).
         c.CopyRect(Rect(0, 13, 4, 7), from, Rect(0, 0, 4, 6));
         // The copy mode stays on the canvas, so only the last CopyRect uses it.
         c.SetCopyMode(cmSrcInvert);
         c.CopyRect(Rect(17, 0, 20, 6), from, Rect(3, 0, 6, 6));
       }},
      {"copy from a software canvas",
       [](TCanvas& c) {
         auto t = Stripes();
         // t is declared first, so it is destroyed after the canvas wrapping it.
         TSoftCanvas from(*t);
         c.CopyRect(Rect(1, 1, 4, 7), from, Rect(0, 0, 3, 6));
         c.CopyRect(Rect(5, 1, 8, 3), from, Rect(0, 3, 3, 5));
         c.CopyRect(Rect(9, 1, 15, 13), from, Rect(0, 1, 3, 4));
       }},
      {"masked blit",
       [](TCanvas& c) {
         // The grey fill is what the masked-out pixels must leave showing.
         c.Brush().SetColor(clGray);
         c.FillRect(Rect(0, 0, 20, 20));
         auto t = Tiles();
         // The mask is built from the lime pixels that Tiles sets at (1, 1) and (3, 2).
         auto mask = t->CreateMask(clLime);
         c.MaskBitmap(Rect(2, 2, 7, 6), *t, Rect(0, 0, 5, 4), *mask);
         // 5 x 4 is doubled to 10 x 8, so the mask has to be scaled with the colours.
         c.MaskBitmap(Rect(8, 8, 18, 16), *t, Rect(0, 0, 5, 4), *mask);
       }},
      {"key colour blit",
       [](TCanvas& c) {
         c.Brush().SetColor(clFuchsia);
         c.FillRect(Rect(0, 0, 20, 20));
         auto t = Tiles();
         c.BrushCopy(Rect(1, 1, 6, 5), *t, Rect(0, 0, 5, 4), clLime);
         // 5 x 4 is scaled by 3 to 15 x 12, so each lime source pixel covers a 3 x 3 block of the
         // destination.
         c.BrushCopy(Rect(3, 7, 18, 19), *t, Rect(0, 0, 5, 4), clLime);
       }},
  };
  return scripts;
}
