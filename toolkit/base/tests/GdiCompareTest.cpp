// The same drawing on the GDI canvas (a DIB section's device context) and
// on the software canvas must give the same pixels, every one: the scripts
// of DrawingScripts.h, and each shape at many sizes. Both images of a case
// that differs are saved as PNG beside the test.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "toolkit/base/tests/SavePng.h"

#include "toolkit/base/SoftCanvas.h"
#include "toolkit/base/tests/DrawingScripts.h"

namespace {

std::string FileName(std::string s) {
  for (char& ch : s)
    if (ch == ' ' || ch == '/' || ch == ',') ch = '_';
  return s;
}

std::unique_ptr<TBitmap> White(int w, int h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y) std::memset(b->ScanLine(y), 0xFF, static_cast<std::size_t>(w) * 3);
  return b;
}

// Draws on both canvases of w x h and returns how many pixels differ; the
// first few cases that differ are kept as pictures.
int Differing(const std::string& name, int w, int h, const std::function<void(TCanvas&)>& draw) {
  auto soft = White(w, h);
  auto gdi = White(w, h);
  TSoftCanvas softCanvas(*soft);
  draw(softCanvas);
  draw(gdi->Canvas());
  int differing = 0;
  for (int y = 0; y < h; ++y) {
    if (std::memcmp(soft->ScanLine(y), gdi->ScanLine(y), static_cast<std::size_t>(w) * 3) == 0) continue;
    for (int x = 0; x < w; ++x) differing += soft->PixelColor(x, y) != gdi->PixelColor(x, y);
  }
  static int saved = 0;
  if (differing && saved++ < 8) {
    SavePng(*soft, "compare_" + FileName(name) + "_soft.png");
    SavePng(*gdi, "compare_" + FileName(name) + "_gdi.png");
  }
  return differing;
}

TEST(GdiCompare, ScriptsGiveTheSamePixels) {
  for (const DrawingScript& script : DrawingScripts())
    EXPECT_EQ(Differing(script.Name, 20, 20, script.Draw), 0) << script.Name;
  std::printf("GDI and software canvas: %zu scripts compared\n", DrawingScripts().size());
}

// For an ellipse so thin that the outline reaches the centre column below
// the top, Wine leaves the rows above it undefined (empty in one run, stray
// pixels in the next); the software canvas continues the outline up the
// centre column. Such boxes are left out of the comparison.
bool WineLeavesRowsUndefined(int w, int h) {
  if (w <= 2 || h <= 2) return false;
  std::vector<TSpan> rows = RoundRectRows(w, h, w, h);
  return rows[0].Left == rows[1].Left && rows[0].Right == rows[1].Right;
}

struct ShapeCase {
  const char* Name;
  bool Polygon;  // drawn in both fill modes
  std::function<void(TCanvas&, const TRect&)> Draw;
  // The corner ellipse of the shape in a w x h box, if it has one.
  std::function<TPoint(int w, int h)> Corner;
};

const std::vector<ShapeCase>& ShapeCases() {
  auto none = [](int, int) { return TPoint{0, 0}; };
  auto corner = [](int cx, int cy) {
    return [cx, cy](int w, int h) { return TPoint{std::min(cx, w), std::min(cy, h)}; };
  };
  static const std::vector<ShapeCase> cases = {
      {"rectangle", false, [](TCanvas& c, const TRect& r) { c.Rectangle(r); }, none},
      {"ellipse", false, [](TCanvas& c, const TRect& r) { c.Ellipse(r); }, [](int w, int h) { return TPoint{w, h}; }},
      {"round 5x3", false, [](TCanvas& c, const TRect& r) { c.RoundRect(r, 5, 3); }, corner(5, 3)},
      {"round 8x8", false, [](TCanvas& c, const TRect& r) { c.RoundRect(r, 8, 8); }, corner(8, 8)},
      {"round 21x14", false, [](TCanvas& c, const TRect& r) { c.RoundRect(r, 21, 14); }, corner(21, 14)},
      {"round 2x2", false, [](TCanvas& c, const TRect& r) { c.RoundRect(r, 2, 2); }, corner(2, 2)},
      {"fill", false, [](TCanvas& c, const TRect& r) { c.FillRect(r); }, none},
      {"frame", false, [](TCanvas& c, const TRect& r) { c.FrameRect(r); }, none},
      {"triangle", true,
       [](TCanvas& c, const TRect& r) {
         c.Polygon({{r.Left, r.Bottom}, {(r.Left + r.Right) / 2, r.Top}, {r.Right, (r.Top + r.Bottom) / 2}});
       },
       none},
      {"star", true,
       [](TCanvas& c, const TRect& r) {
         int w = r.Width(), h = r.Height();
         auto at = [&](int px, int py) { return TPoint{r.Left + w * px / 20, r.Top + h * py / 20}; };
         c.Polygon({at(10, 0), at(16, 20), at(0, 7), at(20, 7), at(4, 20)});
       },
       none},
      {"polyline", false,
       [](TCanvas& c, const TRect& r) {
         c.Polyline({{r.Left, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Right, r.Top}, {r.Left, (r.Top + r.Bottom) / 2}});
       },
       none},
      {"lines", false,
       [](TCanvas& c, const TRect& r) {
         c.MoveTo(r.Right, r.Top);
         c.LineTo(r.Left, r.Bottom);
         c.MoveTo((r.Left + r.Right) / 2, r.Bottom);
         c.LineTo(r.Left, r.Top);
       },
       none},
  };
  return cases;
}

std::vector<TPoint> Sizes() {
  std::vector<TPoint> sizes;
  for (int w = 1; w <= 14; ++w)
    for (int h = 1; h <= 14; ++h) sizes.push_back(TPoint{w, h});
  for (TPoint p : {TPoint{116, 33}, TPoint{116, 42}, TPoint{441, 331}, TPoint{440, 330}, TPoint{40, 30},
                   TPoint{41, 31}, TPoint{64, 64}, TPoint{65, 63}, TPoint{200, 150}, TPoint{151, 99},
                   TPoint{33, 116}, TPoint{100, 7}, TPoint{250, 17}, TPoint{9, 40}, TPoint{18, 57}})
    sizes.push_back(p);
  return sizes;
}

// Each shape in a box of every size, with a pen of width 1 and without
// one, with its corners given in order and swapped; polygons in both fill
// modes.
TEST(GdiCompare, ShapesGiveTheSamePixelsAtEverySize) {
  int compared = 0, skipped = 0, failed = 0;
  for (TPoint size : Sizes()) {
    int w = size.X, h = size.Y;
    for (const ShapeCase& shape : ShapeCases()) {
      TPoint corner = shape.Corner(w, h);
      if (corner.X > 0 && WineLeavesRowsUndefined(corner.X, corner.Y)) {
        ++skipped;
        continue;
      }
      for (int variant = 0; variant < (shape.Polygon ? 8 : 4); ++variant) {
        bool pen = variant & 1, swapped = variant & 2, winding = variant & 4;
        TRect box = swapped ? Rect(2 + w, 2 + h, 2, 2) : Rect(2, 2, 2 + w, 2 + h);
        auto draw = [&](TCanvas& c) {
          Pens(c, clRed, clBlue);
          if (!pen) c.Pen().SetStyle(psClear);
          c.SetPolyFillMode(winding ? fmWinding : fmAlternate);
          shape.Draw(c, box);
        };
        std::string name = std::string(shape.Name) + " " + std::to_string(w) + "x" + std::to_string(h) +
                           (pen ? " pen" : " no pen") + (swapped ? " swapped" : "") + (winding ? " winding" : "");
        int differing = Differing(name, w + 4, h + 4, draw);
        ++compared;
        if (differing && failed++ < 20) ADD_FAILURE() << name << ": " << differing << " pixels differ";
      }
    }
  }
  EXPECT_EQ(failed, 0);
  std::printf("GDI and software canvas: %d shapes compared, %d thin ellipses left out\n", compared, skipped);
}

}  // namespace
