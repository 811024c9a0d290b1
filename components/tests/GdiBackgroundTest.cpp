// The background painted on the GDI canvas (a DIB section's device
// context) and on the software canvas must agree pixel for pixel. Both
// pictures of any case that differs are saved as PNG beside the test.
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include "toolkit/base/tests/SavePng.h"

#include "components/NOVTBackground.h"
#include "toolkit/base/SoftCanvas.h"

namespace {

// One background setup, named for the trace message and the saved file names.
struct PaintCase {
  const char* Name;
  std::function<void(TNOVBackground&)> Setup;
};

// A three-colour gradient: clNone, then teal given as a colour name in text, then the tooltip
// colour.
void Gradient(TNOVBackground& b, TNOVFillStyle style) {
  b.Gradient().SetFillStyle(style);
  b.Gradient().SetBeginColor(clNone);
  b.Gradient().SetEndColor(clInfoBk);
  b.Gradient().ColorsInBetween().Add("clTeal");
}

// The gradient styles, a hatch over a solid colour, a keyed texture and a plain solid colour, each
// painted on both canvases.
const PaintCase kCases[] = {
    {"horizontal", [](TNOVBackground& b) { Gradient(b, Horizontal); }},
    {"vertical", [](TNOVBackground& b) { Gradient(b, Vertical); }},
    {"circle", [](TNOVBackground& b) { Gradient(b, Circle); }},
    {"spectral", [](TNOVBackground& b) { Gradient(b, Spectral); }},
    {"left bottom", [](TNOVBackground& b) { Gradient(b, LeftBottom); }},
    {"square middle", [](TNOVBackground& b) { Gradient(b, SquareMiddle); }},
    {"middle bars", [](TNOVBackground& b) { Gradient(b, MiddleHBar); }},
    {"doppel bars", [](TNOVBackground& b) { Gradient(b, VerticalDoppelBar); }},
    {"doppel flash", [](TNOVBackground& b) { Gradient(b, DoppelFlash); }},
    {"round middle", [](TNOVBackground& b) { Gradient(b, RoundMiddle); }},
    {"single flash", [](TNOVBackground& b) { Gradient(b, Singleflash); }},
    {"hatch over the solid colour",
     [](TNOVBackground& b) {
       b.SetBackgroundStyle(bBrushFillSolidColor);
       b.SetSolidColor(clYellow);
       // A navy diagonal cross hatch is drawn over the yellow solid colour.
       b.BrushFill().SetBrushStyle(bsDiagCross);
       b.BrushFill().SetBrushColor(clNavy);
     }},
    {"texture tiled and keyed",
     [](TNOVBackground& b) {
       // The 7 x 5 texture matches one of the test sizes, so that size shows exactly one tile
       // while the larger sizes repeat it.
       b.SetBackgroundStyle(bTexture);
       TBitmap& img = b.Texture().Image();
       img.SetPixelFormat(pf24bit);
       img.SetSize(7, 5);
       for (int y = 0; y < 5; ++y)
         for (int x = 0; x < 7; ++x) img.SetPixelColor(x, y, (x + y) % 3 ? RGBColor(30 * x, 40 * y, 90) : clLime);
       b.Texture().SetTransparentColor(clLime);
     }},
    {"solid",
     [](TNOVBackground& b) {
       b.SetBackgroundStyle(bSolidcolor);
       b.SetSolidColor(clInfoBk);
     }},
};

// Makes a case name usable in a file name by turning spaces into underscores.
std::string FileName(std::string s) {
  for (char& ch : s)
    if (ch == ' ') ch = '_';
  return s;
}

TEST(GdiBackground, GdiAndSoftwareCanvasPaintTheSamePixels) {
  // The sizes run from a single pixel through small odd sizes to a wide, flat area.
  const int sizes[][2] = {{1, 1}, {7, 5}, {100, 100}, {441, 33}};
  for (const PaintCase& c : kCases)
    for (auto& size : sizes) {
      int w = size[0], h = size[1];
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(w) + "x" + std::to_string(h));
      TNOVBackground back(nullptr);
      c.Setup(back);
      TBitmap gdi, soft;
      for (TBitmap* b : {&gdi, &soft}) {
        b->SetPixelFormat(pf24bit);
        // Both bitmaps get two extra columns and rows. These stay fuchsia, so any paint beyond w x
        // h is counted as a difference too.
        b->SetSize(w + 2, h + 2);
      }
      gdi.Canvas().Brush().SetColor(clFuchsia);
      gdi.Canvas().FillRect(Rect(0, 0, w + 2, h + 2));
      TSoftCanvas softCanvas(soft);
      softCanvas.Brush().SetColor(clFuchsia);
      softCanvas.FillRect(Rect(0, 0, w + 2, h + 2));
      // The same background object paints both canvases with the same width, height and flag.
      back.Paint(gdi.Canvas(), w, true, h);
      back.Paint(softCanvas, w, true, h);
      int differing = 0;
      for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x) differing += soft.PixelColor(x, y) != gdi.PixelColor(x, y);
      // Pictures are saved only for failing cases, named by case and size.
      if (differing) {
        std::string base = "background_" + FileName(c.Name) + "_" + std::to_string(w) + "x" + std::to_string(h);
        SavePng(soft, base + "_soft.png");
        SavePng(gdi, base + "_gdi.png");
        std::printf("%s %dx%d: %d pixels differ\n", c.Name, w, h, differing);
      }
      EXPECT_EQ(differing, 0);
    }
}

}  // namespace
