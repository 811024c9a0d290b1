// The background component: defaults, change notices, copies, the stored
// form, and the texture, hatch and solid fills in pixels on the software
// canvas.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/NOVTBackground.h"
#include "components/tests/RecordingCanvas.h"
#include "toolkit/base/SoftCanvas.h"

namespace {

// Pixels that Paint leaves alone keep this colour, which shows exactly how far the painted area
// reaches.
constexpr TColor kMarker = clFuchsia;

// A target larger than the painted area, filled with the marker colour.
struct Target {
  Target(int w, int h) {
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(w, h);
    Canvas.Brush().SetColor(kMarker);
    Canvas.FillRect(Rect(0, 0, w, h));
  }
  // Reads back from the bitmap, not through the canvas.
  TColor At(int x, int y) const { return Bitmap.PixelColor(x, y); }
  TBitmap Bitmap;
  // Declared after Bitmap so the bitmap exists when the canvas is built from it.
  TSoftCanvas Canvas{Bitmap};
};

// A 3 x 2 picture with a different colour in every pixel.
void MakeImage(TBitmap& b) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 2);
  // Indexed [y][x], so pixel (2, 1) is clNavy.
  const TColor colours[2][3] = {{clRed, clLime, clBlue}, {clYellow, clAqua, clNavy}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixelColor(x, y, colours[y][x]);
}

// Pins the defaults: gradient style, a 32-colour horizontal gradient between button shadow and
// highlight, an empty tiled texture and a solid button-face brush.
TEST(Background, Defaults) {
  TNOVBackground b(nullptr);
  EXPECT_EQ(b.SolidColor(), clBtnFace);
  EXPECT_EQ(b.BackgroundStyle(), bGradient);
  EXPECT_EQ(b.Gradient().BeginColor(), clBtnShadow);
  EXPECT_EQ(b.Gradient().EndColor(), clBtnHighlight);
  EXPECT_EQ(b.Gradient().FillStyle(), Horizontal);
  EXPECT_EQ(b.Gradient().ColorCount(), 32);
  EXPECT_EQ(b.Gradient().ColorsInBetween().Count(), 0);
  EXPECT_TRUE(b.Texture().Image().GetEmpty());
  EXPECT_EQ(b.Texture().ImageStyle(), isTile);
  EXPECT_EQ(b.Texture().TransparentColor(), clNone);
  EXPECT_EQ(b.Texture().TransparentBackground(), clBtnFace);
  EXPECT_EQ(b.BrushFill().BrushStyle(), bsSolid);
  EXPECT_EQ(b.BrushFill().BrushColor(), clBtnFace);
}

// Each change, including ones to the nested gradient, texture and brush objects, must reach
// OnChanged exactly once with the background as sender. Setting the same colour again and a colour
// count of 300 each count as one change.
TEST(Background, EveryChangeFiresOnChangedOnce) {
  TNOVBackground b(nullptr);
  int fired = 0;
  b.OnChanged = [&](TObject* sender) {
    EXPECT_EQ(sender, &b);
    ++fired;
  };
  TNOVGradient g;
  TNOVTexture t;
  TNOVBrushFill f;
  TStringList colours;
  colours.Add("clRed");
  TBitmap image;
  MakeImage(image);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"SolidColor", [&] { b.SetSolidColor(clRed); }},
      {"same SolidColor again", [&] { b.SetSolidColor(clRed); }},
      {"BackgroundStyle", [&] { b.SetBackgroundStyle(bTexture); }},
      {"Gradient", [&] { b.SetGradient(g); }},
      {"Texture", [&] { b.SetTexture(t); }},
      {"BrushFill", [&] { b.SetBrushFill(f); }},
      {"BeginColor", [&] { b.Gradient().SetBeginColor(clRed); }},
      {"EndColor", [&] { b.Gradient().SetEndColor(clRed); }},
      {"FillStyle", [&] { b.Gradient().SetFillStyle(Circle); }},
      {"ColorCount", [&] { b.Gradient().SetColorCount(10); }},
      {"ColorCount out of range", [&] { b.Gradient().SetColorCount(300); }},
      {"ColorsInBetween", [&] { b.Gradient().SetColorsInBetween(colours); }},
      {"a colour added in between", [&] { b.Gradient().ColorsInBetween().Add("clLime"); }},
      {"Image", [&] { b.Texture().SetImage(image); }},
      {"ImageStyle", [&] { b.Texture().SetImageStyle(isCenter); }},
      {"TransparentColor", [&] { b.Texture().SetTransparentColor(clRed); }},
      {"TransparentBackground", [&] { b.Texture().SetTransparentBackground(clRed); }},
      {"BrushStyle", [&] { b.BrushFill().SetBrushStyle(bsCross); }},
      {"BrushColor", [&] { b.BrushFill().SetBrushColor(clRed); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // The counter is reset before each change, so one case's extra notices cannot hide another's.
    fired = 0;
    change();
    EXPECT_EQ(fired, 1);
  }
}

// The Set methods copy their argument: later edits to g and t do not show in b, so the between
// colours stay clBlue alone and pixel (0, 0) stays clRed.
TEST(Background, AssigningAFillObjectCopiesIt) {
  TNOVBackground b(nullptr);
  TNOVGradient g;
  g.SetBeginColor(clRed);
  g.SetEndColor(clLime);
  g.SetFillStyle(Spectral);
  g.SetColorCount(9);
  g.ColorsInBetween().Add("clBlue");
  b.SetGradient(g);
  g.ColorsInBetween().Add("clNavy");
  EXPECT_EQ(b.Gradient().ColorList(true), (std::vector<TColor>{clRed, clBlue, clLime}));
  EXPECT_EQ(b.Gradient().FillStyle(), Spectral);
  EXPECT_EQ(b.Gradient().ColorCount(), 9);

  TNOVTexture t;
  MakeImage(t.Image());
  t.SetImageStyle(isStretched);
  t.SetTransparentColor(clBlue);
  t.SetTransparentBackground(clWhite);
  b.SetTexture(t);
  t.Image().SetPixelColor(0, 0, clBlack);
  EXPECT_EQ(b.Texture().Image().PixelColor(0, 0), clRed);
  EXPECT_EQ(b.Texture().ImageStyle(), isStretched);
  EXPECT_EQ(b.Texture().TransparentColor(), clBlue);
  EXPECT_EQ(b.Texture().TransparentBackground(), clWhite);

  TNOVBrushFill f;
  f.SetBrushStyle(bsDiagCross);
  f.SetBrushColor(clTeal);
  b.SetBrushFill(f);
  EXPECT_EQ(b.BrushFill().BrushStyle(), bsDiagCross);
  EXPECT_EQ(b.BrushFill().BrushColor(), clTeal);
  // The copies still report to their owner.
  int fired = 0;
  b.OnChanged = [&](TObject*) { ++fired; };
  b.Gradient().ColorsInBetween().Add("clRed");
  b.Texture().Image().SetSize(4, 4);
  // One notice comes from the gradient's colour list and one from the texture's picture.
  EXPECT_EQ(fired, 2);
}

// Gives the root form the class name the descriptions below use.
class TTestForm : public TCustomForm {
public:
  TTestForm() : TCustomForm(nullptr) {}
  const char* ClassName() const override { return "TTestForm"; }
};

// Loads every property from a form description, including colour names, a $-prefixed hex value
// read as 0x102030, and the number 255 read as clRed.
TEST(Background, ReadsItsStoredProperties) {
  RegisterNOVBackground();
  const char* text = R"(object Form: TTestForm
  object NOVBackground1: TNOVBackground
    SolidColor = clRed
    BackgroundStyle = bBrushFillSolidColor
    Gradient.BeginColor = clNone
    Gradient.EndColor = clInfoBk
    Gradient.FillStyle = DoppelFlash
    Gradient.ColorCount = 12
    Gradient.ColorsInBetween.Strings = (
      'clLime'
      '$00102030')
    Texture.ImageStyle = isCenter
    Texture.Image.Data = {
      0200000002000000180000
      0000FF0000FF0000
      00FF0000FF000000}
    Texture.TransparentColor = 255
    Texture.TransparentBackground = clWhite
    BrushFill.BrushStyle = bsCross
    BrushFill.BrushColor = clNavy
    OnChanged = BackgroundChanged
  end
end
)";
  TTestForm form;
  int changed = 0;
  // OnChanged is bound to this lambda by name. After loading, one SetSolidColor gives a count of
  // 1, so no notice reached it during the load.
  form.RegisterMethod("BackgroundChanged", [&](TObject*) { ++changed; });
  form.LoadFromDescription(ParseFormDescription(text, nullptr));
  auto* b = FindLoaded<TNOVBackground>(form, "NOVBackground1");
  EXPECT_EQ(b->SolidColor(), clRed);
  EXPECT_EQ(b->BackgroundStyle(), bBrushFillSolidColor);
  // ColorList(true) puts BeginColor first and EndColor last, with the between colours in their
  // stored order.
  EXPECT_EQ(b->Gradient().ColorList(true), (std::vector<TColor>{clNone, clLime, 0x102030, clInfoBk}));
  EXPECT_EQ(b->Gradient().FillStyle(), DoppelFlash);
  EXPECT_EQ(b->Gradient().ColorCount(), 12);
  EXPECT_EQ(b->Texture().ImageStyle(), isCenter);
  ASSERT_EQ(b->Texture().Image().GetWidth(), 2);
  EXPECT_EQ(b->Texture().Image().PixelColor(1, 0), clRed);
  EXPECT_EQ(b->Texture().Image().PixelColor(0, 1), clLime);
  EXPECT_EQ(b->Texture().TransparentColor(), clRed);
  EXPECT_EQ(b->Texture().TransparentBackground(), clWhite);
  EXPECT_EQ(b->BrushFill().BrushStyle(), bsCross);
  EXPECT_EQ(b->BrushFill().BrushColor(), clNavy);
  b->SetSolidColor(clBlue);
  EXPECT_EQ(changed, 1);

  // An unknown enum value, an unknown property and a string where a colour is due each fail the
  // load with EReadError.
  for (const char* wrong : {"Gradient.FillStyle = Diagonal", "Gradient.ColorFrom = clRed", "SolidColor = 'red'"}) {
    SCOPED_TRACE(wrong);
    TTestForm other;
    std::string bad = std::string("object Form: TTestForm\n object B: TNOVBackground\n  ") + wrong + "\n end\nend\n";
    EXPECT_THROW(other.LoadFromDescription(ParseFormDescription(bad, nullptr)), EReadError);
  }
}

// Paint's width and height arguments, 7 and 5, bound the fill; the larger 9 x 7 target shows
// nothing spills past them.
TEST(Background, SolidFillsTheAreaOnly) {
  TNOVBackground b(nullptr);
  b.SetBackgroundStyle(bSolidcolor);
  b.SetSolidColor(clTeal);
  Target t(9, 7);
  b.Paint(t.Canvas, 7, true, 5);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(t.At(x, y), x < 7 && y < 5 ? clTeal : kMarker) << x << "," << y;
}

// With zero width or zero height no style makes a single canvas call. A texture with no picture
// makes none even for a 5 x 5 area.
TEST(Background, NothingIsPaintedForAnEmptyAreaOrPicture) {
  TNOVBackground b(nullptr);
  for (TNOVBackStyle style : {bGradient, bTexture, bSolidcolor, bBrushFillUseCurrent, bBrushFillSolidColor}) {
    b.SetBackgroundStyle(style);
    TRecordingCanvas c;
    b.Paint(c, 0, true, 5);
    b.Paint(c, 5, true, 0);
    EXPECT_TRUE(c.Calls.empty()) << style;
  }
  TRecordingCanvas c;
  b.SetBackgroundStyle(bTexture);
  b.Paint(c, 5, true, 5);
  EXPECT_TRUE(c.Calls.empty());
}

TEST(Background, TextureTilesCentresAndStretches) {
  TNOVBackground b(nullptr);
  b.SetBackgroundStyle(bTexture);
  MakeImage(b.Texture().Image());
  const TBitmap& image = b.Texture().Image();

  // Tiles from (0, 0); the last ones are cut at the area's edge.
  b.Texture().SetImageStyle(isTile);
  Target tiled(10, 8);
  b.Paint(tiled.Canvas, 7, true, 5);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(tiled.At(x, y), x < 7 && y < 5 ? image.PixelColor(x % 3, y % 2) : kMarker) << x << "," << y;

  // Centred at ((7 - 3) div 2, (5 - 2) div 2); the area around it stays.
  b.Texture().SetImageStyle(isCenter);
  Target centred(7, 5);
  b.Paint(centred.Canvas, 7, true, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      // The 3 x 2 picture covers x 2 to 4 and y 1 to 2.
      bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(centred.At(x, y), in ? image.PixelColor(x - 2, y - 1) : kMarker) << x << "," << y;
    }
  // After centring, the canvas background is clBtnFace, the default TransparentBackground, and
  // opaque.
  EXPECT_EQ(centred.Canvas.BackgroundColor(), clBtnFace);
  EXPECT_EQ(centred.Canvas.BackgroundMode(), bkOpaque);

  // A picture larger than the area starts at 0 and is cut at its edge.
  Target small(4, 3);
  // The area is 2 x 1, smaller than the picture, so only (0, 0) and (1, 0) are painted.
  b.Paint(small.Canvas, 2, true, 1);
  EXPECT_EQ(small.At(0, 0), clRed);
  EXPECT_EQ(small.At(1, 0), clLime);
  EXPECT_EQ(small.At(2, 0), kMarker);
  EXPECT_EQ(small.At(0, 1), kMarker);

  // Stretched to twice the size: every pixel becomes a 2 x 2 block.
  b.Texture().SetImageStyle(isStretched);
  Target stretched(8, 5);
  // A 6 x 4 area over a 3 x 2 picture gives a factor of 2 both ways; (5, 3) shows image pixel (2,
  // 1), clNavy.
  b.Paint(stretched.Canvas, 6, true, 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(stretched.At(x, y), x < 6 && y < 4 ? image.PixelColor(x / 2, y / 2) : kMarker) << x << "," << y;
}

// Pixels of the transparent colour show the TransparentBackground, by default clBtnFace, which the
// 24-bit target holds as its RGB value. All other pixels come from the picture.
TEST(Background, TheTransparentColourShowsTheTransparentBackground) {
  TNOVBackground b(nullptr);
  b.SetBackgroundStyle(bTexture);
  b.Texture().SetImageStyle(isCenter);
  MakeImage(b.Texture().Image());
  b.Texture().SetTransparentColor(clAqua);  // pixel (1, 1)
  Target t(3, 2);
  b.Paint(t.Canvas, 3, true, 2);
  EXPECT_EQ(t.At(1, 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(t.At(0, 1), clYellow);
  EXPECT_EQ(t.At(2, 0), clBlue);
  // The picture itself keeps the colour.
  EXPECT_EQ(b.Texture().Image().PixelColor(1, 1), clAqua);

  // clNone turns transparency off, so the picture is copied pixel for pixel.
  b.Texture().SetTransparentColor(clNone);
  Target plain(3, 2);
  b.Paint(plain.Canvas, 3, true, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(plain.At(x, y), b.Texture().Image().PixelColor(x, y));
}

// Horizontal hatch lines in the brush colour; the gaps white, or the solid
// colour when laid over it.
TEST(Background, HatchOverWhiteAndOverTheSolidColour) {
  for (TNOVBackStyle style : {bBrushFillUseCurrent, bBrushFillSolidColor}) {
    SCOPED_TRACE(style);
    // A fresh background for each style keeps state from the previous pass out.
    TNOVBackground b(nullptr);
    b.SetBackgroundStyle(style);
    b.SetSolidColor(clYellow);
    b.BrushFill().SetBrushStyle(bsHorizontal);
    b.BrushFill().SetBrushColor(clNavy);
    Target t(20, 20);
    b.Paint(t.Canvas, 17, true, 16);
    // Both styles use the same hatch; only the gap colour differs.
    TColor gap = style == bBrushFillSolidColor ? clYellow : clWhite;
    int lines = 0, gaps = 0;
    for (int y = 0; y < 16; ++y) {
      TColor row = t.At(0, y);
      EXPECT_TRUE(row == clNavy || row == gap) << y;
      (row == clNavy ? lines : gaps)++;
      // Each painted row is one colour across all 17 columns, while columns 17 to 19 and row 16
      // keep the marker.
      for (int x = 0; x < 17; ++x) EXPECT_EQ(t.At(x, y), row) << x << "," << y;
      for (int x = 17; x < 20; ++x) EXPECT_EQ(t.At(x, y), kMarker);
    }
    EXPECT_EQ(lines, 2);  // one line in every 8 rows
    EXPECT_EQ(gaps, 14);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(t.At(x, 16), kMarker);
  }
}

// A solid brush paints the brush colour in both styles. A clear brush shows white under
// bBrushFillUseCurrent and the solid colour under bBrushFillSolidColor.
TEST(Background, SolidAndClearBrushes) {
  struct Case {
    TBrushStyle Brush;
    TNOVBackStyle Style;
    TColor Expected;
  } cases[] = {
      {bsSolid, bBrushFillUseCurrent, clNavy},
      {bsClear, bBrushFillUseCurrent, clWhite},
      {bsClear, bBrushFillSolidColor, clYellow},
      {bsSolid, bBrushFillSolidColor, clNavy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Brush) + " " + std::to_string(c.Style));
    TNOVBackground b(nullptr);
    b.SetBackgroundStyle(c.Style);
    b.SetSolidColor(clYellow);
    b.BrushFill().SetBrushStyle(c.Brush);
    b.BrushFill().SetBrushColor(clNavy);
    Target t(5, 4);
    // Target and area are both 5 x 4, so every pixel must be the expected colour.
    b.Paint(t.Canvas, 5, true, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(t.At(x, y), c.Expected);
  }
}

// The gradient reaches its target in one copy of the work bitmap.
TEST(Background, GradientIsCopiedInOnePiece) {
  TNOVBackground b(nullptr);
  TRecordingCanvas c;
  // The default style is the gradient. The expected call copies the whole 441 x 33 area from a
  // bitmap of the same size.
  b.Paint(c, 441, true, 33);
  // ASSERT stops the test before Calls is indexed when the count is wrong.
  ASSERT_EQ(c.Calls.size(), 1u);
  EXPECT_EQ(c.Calls[0], "blit 0,0,441,33 from 441x33 0,0,441,33 00CC0020");
}

}  // namespace
