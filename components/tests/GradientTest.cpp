// The gradient's drawing calls against shapes, quantities and colours
// worked out here from the style table, in floating point (nearbyint for
// the halves-to-even rounding of the quantities, round for MulDiv's halves
// away from zero), for every style, several sizes, colour lists and counts.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/NOVTBackground.h"
#include "components/tests/RecordingCanvas.h"
#include "toolkit/base/SoftCanvas.h"

namespace {

struct Rgb {
  // Channels are held as int so that the differences between colours can be negative.
  int R, G, B;
};

// clNone is taken as white, and other colours go through ColorToRGB. The red channel is the low
// byte, so 0x00204080 splits into R 0x80, G 0x40 and B 0x20.
Rgb Split(TColor c) {
  TColor rgb = c == clNone ? 0xFFFFFF : ColorToRGB(c);
  return {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
}

// Each channel is narrowed to a byte before the colour is built.
TColor Join(Rgb c) { return RGBColor(std::uint8_t(c.R), std::uint8_t(c.G), std::uint8_t(c.B)); }

// The expected calls of one gradient, written from the table.
class Expected {
public:
  // w and h are the area, q is the number of colour pairs (the list length minus one) and s is the
  // number of steps per pair. With a canvas given, every expected shape is also painted onto it.
  Expected(int w, int h, int q, int s, TCanvas* draw = nullptr) : W(w), H(h), q(q), s(s), Draw(draw) {}
  std::vector<std::string> Calls;

  // nearbyint uses the current rounding mode, halves to even by default, so 2.5 gives 2 and 3.5
  // gives 4.
  int Rnd(double x) const { return static_cast<int>(std::nearbyint(x)); }
  // Computes a times b over the step count, rounded with halves away from zero. For s = 32, MD(2,
  // 51) = 3.1875, which rounds to 3.
  int MD(int a, int b) const { return static_cast<int>(std::round(double(a) * b / s)); }

  void Fill(int x, int y, int w, int h, TColor c) {
    // Negative widths or heights are flipped into a proper rectangle before the fill is recorded.
    TRect r = NormalizeRect(Rect(x, y, x + w, y + h));
    Calls.push_back("fill " + RectText(r) + " brush=" + Hex(c));
    if (!Draw) return;
    Draw->Brush().SetColor(c);
    Draw->FillRect(r);
  }
  void Ellipse(int x1, int y1, int x2, int y2, TColor c) {
    // Pen and brush share the step colour. The corners are recorded as given, even when the second
    // lies above and left of the first.
    Calls.push_back("ellipse " + RectText(Rect(x1, y1, x2, y2)) + " pen=" + Hex(c) + " brush=" + Hex(c));
    if (!Draw) return;
    Draw->Pen().SetColor(c);
    Draw->Brush().SetColor(c);
    Draw->Ellipse(Rect(x1, y1, x2, y2));
  }
  void Line(int x1, int y1, int x2, int y2, TColor c) {
    Calls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
                    std::to_string(y2) + " pen=" + Hex(c));
    if (!Draw) return;
    Draw->Pen().SetColor(c);
    Draw->MoveTo(x1, y1);
    Draw->LineTo(x2, y2);
  }

  // Step colour P and mirror M of step k from c1 to c2.
  void Colours(TColor c1, TColor c2, int k, TColor& P, TColor& M) const {
    Rgb a = Split(c1), b = Split(c2);
    auto mix = [&](int from, int to, int step) {
      return from + static_cast<int>(std::round(double(step) * (to - from) / (s - 1)));
    };
    Rgb p{mix(a.R, b.R, k), mix(a.G, b.G, k), mix(a.B, b.B, k)};
    Rgb m{mix(a.R, b.R, s - 1 - k), mix(a.G, b.G, s - 1 - k), mix(a.B, b.B, s - 1 - k)};
    if (p.R == 0) p.R = 1;
    if (p.G == 0) p.G = 1;
    if (p.B == 0) p.B = 1;
    P = Join(p);
    M = Join(m);
  }

  // r picks the colour pair, and each pair's shapes are moved on by r times its band size. k picks
  // the step within the pair.
  void Step(TNOVFillStyle style, int r, int k, TColor P, TColor M) {
    switch (style) {
      case Circle:
      case Spectral: {
        // Lines cross the area between opposite edges, from index MD(k) to MD(k+2) inclusive.
        // Circle uses the step colour for every line, while Spectral uses it for odd indexes and
        // the mirror colour for even ones.
        int bh = Rnd(double(H) / q) + 1, oy = bh * r, bw = Rnd(double(W) / q) + 1, ox = bw * r;
        auto pen = [&](int index) { return style == Circle || index % 2 == 1 ? P : M; };
        for (int j = MD(k, bw); j <= MD(k + 2, bw); ++j) Line(j + ox, 0, W - j - ox, H, pen(j));
        for (int i = MD(k, bh); i <= MD(k + 2, bh); ++i) Line(0, i + oy, W, H - i - oy, pen(i));
        break;
      }
      case Horizontal: {
        // The fill height is oy + b − a. For H 100, two pairs, r 1 and k 0, this gives oy 51, a 0
        // and b 3, so the fill runs from 0,51 to 10,105.
        int bh = Rnd(double(H) / q) + 1, oy = bh * r, a = MD(k, bh), b = MD(k + 2, bh);
        Fill(0, oy + a, W, oy + b - a, P);
        break;
      }
      case Vertical: {
        int bw = Rnd(double(W) / q) + 1, ox = bw * r, a = MD(k, bw), b = MD(k + 2, bw);
        Fill(ox + a, 0, ox + b - a, H, P);
        break;
      }
      case LeftBottom: {
        // The fill starts further in with each step and keeps the width W − x and height H − y.
        int bh = Rnd(double(H) / q) + 1, oy = bh * r, bw = Rnd(double(W) / q) + 1, ox = bw * r;
        int x = MD(k, bw), y = MD(k, bh);
        Fill(ox + x, oy + y, W - x, H - y, P);
        break;
      }
      case RoundMiddle: {
        // The band and offset are halved, each plus one, and the ellipse shrinks equally from both
        // sides.
        int bh = Rnd(double(H) / q) + 1, oy = Rnd(bh / 2.0 * r) + 1;
        int bw = Rnd(double(W) / q) + 1, ox = Rnd(bw / 2.0 * r) + 1;
        int x = MD(k, Rnd(bw / 2.0) + 1), y = MD(k, Rnd(bh / 2.0) + 1);
        Ellipse(ox + x, oy + y, W - x - ox, H - y - oy, P);
        break;
      }
      case SquareMiddle: {
        // Unlike the other styles, no +1 is added here. The fill is centred, and NormalizeRect
        // flips it once the step passes the middle.
        int bh = Rnd(double(H) / q), oy = Rnd(bh / 2.0 * r), bw = Rnd(double(W) / q), ox = Rnd(bw / 2.0 * r);
        int x = MD(k, Rnd(bw / 2.0)), y = MD(k, Rnd(bh / 2.0));
        Fill(ox + x, oy + y, W - 2 * x - 2 * ox, H - 2 * y - 2 * oy, P);
        break;
      }
      case DoppelFlash: {
        // Two ellipses, the second with its corners reversed. For 120 x 40 with one pair, r 0 and
        // k 0, they are 1,1,120,40 and 119,39,0,0.
        int bh = Rnd(double(H) / q) + 1, oy = bh * r + 1, bw = Rnd(double(W) / q) + 1, ox = bw * r + 1;
        int x = MD(k, bw), y = MD(k, bh);
        Ellipse(ox + x, oy + y, W, H, P);
        Ellipse(W - x - ox, H - y - oy, 0, 0, P);
        break;
      }
      case Singleflash: {
        // Like DoppelFlash, but with one ellipse and no +1 on the band or offset.
        int bh = Rnd(double(H) / q), oy = bh * r, bw = Rnd(double(W) / q), ox = bw * r;
        int x = MD(k, bw), y = MD(k, bh);
        Ellipse(ox + x, oy + y, W, H, P);
        break;
      }
      case MiddleHBar: {
        // t is half a band. One fill grows up from the bottom edge and one grows down from the
        // top.
        int bh = Rnd(double(H) / q) + 1, oy = Rnd(bh / 2.0 * r) + 1, t = Rnd(bh / 2.0);
        int a = H - MD(k, t + 1), b = H - MD(k + 2, t + 1), c = MD(k, t), d = MD(k + 2, t);
        Fill(0, a - oy - 1, W, b - a, P);
        Fill(0, oy + c, W, d - c + 1, P);
        break;
      }
      case MiddleVBar: {
        // The same as MiddleHBar, turned to work across the width.
        int bw = Rnd(double(W) / q) + 1, ox = Rnd(bw / 2.0 * r) + 1, t = Rnd(bw / 2.0);
        int a = W - MD(k, t + 1), b = W - MD(k + 2, t + 1), c = MD(k, t), d = MD(k + 2, t);
        Fill(a - ox - 1, 0, b - a, H, P);
        Fill(ox + c, 0, d - c + 1, H, P);
        break;
      }
      case VerticalDoppelBar: {
        // Bands are thirds. Steps advance by k+1 instead of k+2, and T, a third of the width,
        // places three bars.
        int bw = Rnd(double(W) / q) + 1, ox = Rnd(bw / 3.0 * r) + 1, t = Rnd(bw / 3.0) + 1;
        int c = MD(k, t), d = MD(k + 1, t), T = Rnd(W / 3.0);
        Fill(ox + c, 0, d - c, H, P);
        Fill(2 * T - d - ox, 0, d - c, H, P);
        Fill(2 * T + ox + c, 0, d - c, H, P);
        break;
      }
      case HorizontalDoppelBar: {
        // The same as VerticalDoppelBar, turned to work down the height.
        int bh = Rnd(double(H) / q) + 1, oy = Rnd(bh / 3.0 * r) + 1, t = Rnd(bh / 3.0) + 1;
        int c = MD(k, t), d = MD(k + 1, t), T = Rnd(H / 3.0);
        Fill(0, oy + c, W, d - c, P);
        Fill(0, 2 * T - d - oy, W, d - c, P);
        Fill(0, 2 * T + oy + c, W, d - c, P);
        break;
      }
    }
  }

private:
  int W, H, q, s;
  TCanvas* Draw;
};

// InBetween holds the text the component parses, and InBetweenValues holds the colours that text
// must yield, in the same order.
struct ColourCase {
  const char* Name;
  TColor Begin, End;
  std::vector<std::string> InBetween;
  std::vector<TColor> InBetweenValues;
};

const std::vector<ColourCase>& ColourCases() {
  // The entries between give names, a $-prefixed hex value and a decimal number, and the ends
  // include clNone and system colours.
  static const std::vector<ColourCase> cases = {
      {"none to tooltip", clNone, clInfoBk, {}, {}},
      {"one in between", clRed, clWhite, {"clYellow"}, {clYellow}},
      {"two in between", clBlack, clBtnShadow, {"$00204080", "clBtnFace"}, {0x00204080, clBtnFace}},
      {"three in between", RGBColor(200, 10, 90), clNavy, {"clBlue", "16711935", "clBlack"}, {clBlue, 0xFF00FF, clBlack}},
  };
  return cases;
}

// These thirteen styles are exactly the ones Step's switch handles.
const TNOVFillStyle kStyles[] = {Circle,      Horizontal, Vertical,   LeftBottom,        RoundMiddle,
                                 SquareMiddle, Spectral,  DoppelFlash, Singleflash,      MiddleHBar,
                                 MiddleVBar,  VerticalDoppelBar, HorizontalDoppelBar};

// The whole expected call list for one gradient.
std::vector<std::string> ExpectedCalls(TNOVFillStyle style, int w, int h, const ColourCase& cc, bool forward,
                                       int s, TColor solid, TCanvas* draw = nullptr) {
  // Reversing swaps only the two ends. The colours between keep their order.
  std::vector<TColor> list;
  list.push_back(forward ? cc.Begin : cc.End);
  list.insert(list.end(), cc.InBetweenValues.begin(), cc.InBetweenValues.end());
  list.push_back(forward ? cc.End : cc.Begin);
  // Five colours, as in "three in between", give four pairs.
  int q = static_cast<int>(list.size()) - 1;
  Expected e(w, h, q, s, draw);
  // The area is first filled with the solid colour and then with the first list colour, before any
  // steps.
  e.Fill(0, 0, w, h, solid);
  e.Fill(0, 0, w, h, list[0]);
  // Pairs run in order with s steps each, so a style drawing one shape per step yields 2 + q·s
  // calls.
  for (int r = 0; r < q; ++r)
    for (int k = 0; k < s; ++k) {
      TColor P, M;
      e.Colours(list[r], list[r + 1], k, P, M);
      e.Step(style, r, k, P, M);
    }
  return e.Calls;
}

TEST(Gradient, EveryStyleDrawsTheTableShapesInTheTableColours) {
  const int sizes[][2] = {{1, 1}, {7, 5}, {100, 100}, {441, 33}};
  // The counts include 32, the default, as well as 2 and 255, the smallest and largest accepted.
  const int counts[] = {32, 2, 7, 255};
  for (TNOVFillStyle style : kStyles)
    for (auto& size : sizes)
      for (const ColourCase& cc : ColourCases())
        for (bool forward : {true, false})
          for (int s : counts) {
            SCOPED_TRACE("style " + std::to_string(style) + ", " + std::to_string(size[0]) + "x" +
                         std::to_string(size[1]) + ", " + cc.Name + (forward ? ", forward" : ", reverse") +
                         ", " + std::to_string(s) + " steps");
            TNOVGradient g;
            g.SetFillStyle(style);
            g.SetBeginColor(cc.Begin);
            g.SetEndColor(cc.End);
            g.SetColorCount(s);
            for (const std::string& c : cc.InBetween) g.ColorsInBetween().Add(c);
            TRecordingCanvas canvas;
            g.DrawSteps(canvas, size[0], size[1], forward, clBtnFace);
            ExpectSameCalls(ExpectedCalls(style, size[0], size[1], cc, forward, s, clBtnFace), canvas.Calls);
            // Stops at the first failing combination, so one fault does not repeat across all 1664
            // of them.
            if (HasFailure()) return;
          }
}

// The launcher's bubble: a single pair from white to the tooltip colour,
// two ellipses per step, the first step in white and the last in the
// tooltip colour.
TEST(Gradient, TheBubbleFillRunsFromWhiteToTheTooltipColour) {
  TNOVGradient g;
  g.SetFillStyle(DoppelFlash);
  g.SetBeginColor(clNone);
  g.SetEndColor(clInfoBk);
  TRecordingCanvas canvas;
  g.DrawSteps(canvas, 120, 40, true, clBtnFace);
  // The colour count is left at its default of 32. Two fills plus 32 steps of two ellipses each
  // give 66 calls.
  ASSERT_EQ(canvas.Calls.size(), 2u + 32 * 2);
  EXPECT_EQ(canvas.Calls[2], "ellipse 1,1,120,40 pen=00FFFFFF brush=00FFFFFF");
  EXPECT_EQ(canvas.Calls[3], "ellipse 119,39,0,0 pen=00FFFFFF brush=00FFFFFF");
  std::string tip = Hex(ColorToRGB(clInfoBk));
  // Calls 64 and 65 are the last step's pair, which must be in the tooltip colour.
  EXPECT_NE(canvas.Calls[64].find("pen=" + tip + " brush=" + tip), std::string::npos) << canvas.Calls[64];
  EXPECT_NE(canvas.Calls[65].find("pen=" + tip + " brush=" + tip), std::string::npos) << canvas.Calls[65];
}

// With equal ends and two steps, every channel that starts at 0 stays at 0, so P and M must differ
// only by the raised channels.
TEST(Gradient, AZeroChannelIsDrawnAsOneInTheStepColourOnly) {
  TNOVGradient g;
  g.SetFillStyle(Spectral);
  g.SetBeginColor(RGBColor(255, 0, 0));
  g.SetEndColor(RGBColor(255, 0, 0));
  g.SetColorCount(2);
  TRecordingCanvas canvas;
  g.DrawSteps(canvas, 4, 4, true, clBtnFace);
  bool sawStep = false, sawMirror = false;
  for (const std::string& call : canvas.Calls) {
    sawStep |= call.find("pen=000101FF") != std::string::npos;
    sawMirror |= call.find("pen=000000FF") != std::string::npos;
  }
  EXPECT_TRUE(sawStep);
  EXPECT_TRUE(sawMirror);
}

TEST(Gradient, HorizontalBandsOfThreeColours) {
  TNOVGradient g;
  g.SetBeginColor(clRed);
  g.SetEndColor(clBlue);
  g.ColorsInBetween().Add("clLime");
  TRecordingCanvas canvas;
  g.DrawSteps(canvas, 10, 100, true, clBtnFace);
  // Bands of 51 pixels: the second pair's first step starts at y = 51 and
  // is 51 + MulDiv(2, 51, 32) = 54 high.
  ASSERT_EQ(canvas.Calls.size(), 2u + 2 * 32);
  // Index 2 + 32 is the first step of the second pair.
  EXPECT_EQ(canvas.Calls[2 + 32], "fill 0,51,10,105 brush=0001FF01");
}

TEST(Gradient, ColorCountOutsideTwoTo255KeepsTheOldValueButSignals) {
  TNOVGradient g;
  int changes = 0;
  g.OnChange = [&](TObject*) { ++changes; };
  // Each refused count still fires OnChange, so five changes are seen while the count stays at 32.
  for (int bad : {1, 0, -5, 256, 300}) g.SetColorCount(bad);
  EXPECT_EQ(g.ColorCount(), 32);
  EXPECT_EQ(changes, 5);
  g.SetColorCount(2);
  EXPECT_EQ(g.ColorCount(), 2);
  g.SetColorCount(255);
  EXPECT_EQ(g.ColorCount(), 255);
}

TEST(Gradient, ColourListOrderKeepsTheColoursInBetweenInPlace) {
  TNOVGradient g;
  g.SetBeginColor(clRed);
  g.SetEndColor(clBtnFace);
  g.ColorsInBetween().Add("clLime");
  g.ColorsInBetween().Add("$00123456");
  EXPECT_EQ(g.ColorList(true), (std::vector<TColor>{clRed, clLime, 0x123456, clBtnFace}));
  EXPECT_EQ(g.ColorList(false), (std::vector<TColor>{clBtnFace, clLime, 0x123456, clRed}));
  // An entry that is not a colour makes ColorList throw instead of skipping it.
  g.ColorsInBetween().Add("no colour");
  EXPECT_THROW(g.ColorList(true), EConvertError);
}

// Pixels: the gradient painted through its work bitmap equals the table's
// shapes drawn straight onto a software canvas, and nothing outside the
// area changes.
TEST(Gradient, PaintPutsTheTablePictureInTheAreaOnly) {
  const TNOVFillStyle styles[] = {Circle, Horizontal, RoundMiddle, DoppelFlash, MiddleVBar, HorizontalDoppelBar};
  for (TNOVFillStyle style : styles) {
    SCOPED_TRACE("style " + std::to_string(style));
    // This case runs from red to white with yellow between.
    const ColourCase& cc = ColourCases()[1];
    TNOVBackground back(nullptr);
    back.Gradient().SetFillStyle(style);
    back.Gradient().SetBeginColor(cc.Begin);
    back.Gradient().SetEndColor(cc.End);
    back.Gradient().ColorsInBetween().Add(cc.InBetween[0]);
    const int w = 41, h = 23;
    TBitmap target;
    // The target is larger than the painted area, and its border must stay fuchsia.
    target.SetSize(w + 5, h + 4);
    TSoftCanvas canvas(target);
    canvas.Brush().SetColor(clFuchsia);
    canvas.FillRect(Rect(0, 0, w + 5, h + 4));
    back.Paint(canvas, w, true, h);

    TBitmap expected;
    expected.SetSize(w, h);
    TSoftCanvas replay(expected);
    // Replays the expected shapes directly onto a bitmap of the area's own size, forward with the
    // default 32 steps.
    ExpectedCalls(style, w, h, cc, true, 32, clBtnFace, &replay);
    int wrong = 0;
    for (int y = 0; y < h + 4; ++y)
      for (int x = 0; x < w + 5; ++x) {
        // Inside the area a pixel must match the replay. Outside, it must still be fuchsia.
        TColor want = x < w && y < h ? expected.PixelColor(x, y) : clFuchsia;
        wrong += target.PixelColor(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
