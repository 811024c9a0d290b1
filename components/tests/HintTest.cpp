// The speech-bubble hint: where the bubble goes for each direction near
// each screen edge, its size, its picture over a fake screen (shadow dots,
// box, tail, the key colour, the background fill), the settings component
// and its stored form, and the plain hint without settings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/NOVTHint.h"
#include "components/src/HintBubble.h"
#include "toolkit/base/Screen.h"
#include "toolkit/forms/FormReader.h"

namespace {

// --- placement ----------------------------------------------------------------------

struct PlaceCase {
  const char* Name;
  TNOVDirectionB Preferred;
  TPoint Cursor;
  TNOVDirectionB Direction;
  TPoint Pos;
};

// A 116 x 33 (up) / 116 x 42 (down) bubble on an 800 x 600 screen: left of
// the pointer starts at x - 110, right at x; above at y - 38, below at
// y + 15.
TEST(HintPlacement, FallsOverNearEachEdgeAsTheTableSays) {
  const std::vector<PlaceCase> cases = {
      {"up right, room", dUpRight, {400, 300}, dUpRight, {400, 262}},
      {"up right at the right edge", dUpRight, {700, 300}, dUpLeft, {590, 262}},
      {"up right fits to the pixel", dUpRight, {684, 300}, dUpRight, {684, 262}},
      {"up right at the top", dUpRight, {400, 20}, dDownRight, {400, 35}},
      {"up right in the top right corner", dUpRight, {700, 20}, dDownLeft, {590, 35}},
      {"up left, room", dUpLeft, {400, 300}, dUpLeft, {290, 262}},
      {"up left at the left edge", dUpLeft, {50, 300}, dUpRight, {50, 262}},
      {"up left fits to the pixel", dUpLeft, {110, 300}, dUpLeft, {0, 262}},
      {"up left at the top", dUpLeft, {400, 37}, dDownLeft, {290, 52}},
      {"up left in the top left corner", dUpLeft, {50, 20}, dDownRight, {50, 35}},
      {"down right, room", dDownRight, {400, 300}, dDownRight, {400, 315}},
      {"down right at the right edge", dDownRight, {700, 300}, dDownLeft, {590, 315}},
      {"down right at the bottom", dDownRight, {400, 580}, dUpRight, {400, 542}},
      {"down right fits to the pixel", dDownRight, {400, 543}, dDownRight, {400, 558}},
      {"down right in the bottom right corner", dDownRight, {700, 580}, dUpLeft, {590, 542}},
      {"down left, room", dDownLeft, {400, 300}, dDownLeft, {290, 315}},
      {"down left at the left edge", dDownLeft, {50, 300}, dDownRight, {50, 315}},
      {"down left at the bottom", dDownLeft, {400, 580}, dUpLeft, {290, 542}},
      {"down left in the bottom left corner", dDownLeft, {50, 580}, dUpRight, {50, 542}},
  };
  for (const PlaceCase& c : cases) {
    novhint::TPlacement p = novhint::PlaceBubble(c.Cursor, 116, 33, 42, 800, 600, c.Preferred);
    EXPECT_EQ(p.Direction, c.Direction) << c.Name;
    EXPECT_EQ(p.Pos.X, c.Pos.X) << c.Name;
    EXPECT_EQ(p.Pos.Y, c.Pos.Y) << c.Name;
  }
}

TEST(HintPlacement, KeepsTheBubbleOnTheScreenWhereNoDirectionFits) {
  // Wider than the screen: up right and up left hand over to each other.
  novhint::TPlacement wide = novhint::PlaceBubble({100, 300}, 900, 33, 42, 800, 600, dUpRight);
  EXPECT_EQ(wide.Direction, dUpLeft);
  EXPECT_EQ(wide.Pos.X, 0);
  EXPECT_EQ(wide.Pos.Y, 262);
  // Too low a screen for either height: down right hands back to up right.
  novhint::TPlacement low = novhint::PlaceBubble({100, 25}, 116, 33, 42, 800, 50, dUpRight);
  EXPECT_EQ(low.Direction, dDownRight);
  EXPECT_EQ(low.Pos.X, 100);
  EXPECT_EQ(low.Pos.Y, 8);
  // Nothing fits at all: the box starts at the screen's corner.
  novhint::TPlacement none = novhint::PlaceBubble({10, 10}, 900, 33, 700, 800, 600, dDownLeft);
  EXPECT_GE(none.Pos.X, 0);
  EXPECT_GE(none.Pos.Y, 0);
}

TEST(HintPlacement, TailPointsTowardsThePointer) {
  novhint::TTail upLeft = novhint::TailPoints(dUpLeft, 116, 33);
  EXPECT_EQ(upLeft.Points[2].X, 110);
  EXPECT_EQ(upLeft.Points[2].Y, 33);
  EXPECT_EQ(upLeft.Shadow[0].X, 83);
  EXPECT_EQ(upLeft.Shadow[0].Y, 18);
  EXPECT_TRUE(upLeft.HasShadow);
  novhint::TTail downLeft = novhint::TailPoints(dDownLeft, 116, 42);
  EXPECT_EQ(downLeft.Points[0].X, 90);
  EXPECT_EQ(downLeft.Points[0].Y, 15);
  EXPECT_EQ(downLeft.Points[2].X, 110);
  EXPECT_EQ(downLeft.Points[2].Y, 0);
  EXPECT_FALSE(downLeft.HasShadow);
}

// --- the bubble window over a fake screen -------------------------------------------

constexpr TColor kScreen = 0x00804020, kFill = 0x002040C0, kDots = 0x00000080;

class TTestApplication : public TCustomApplication {
public:
  void SetMainForm(TCustomForm* form) { FMainForm = form; }
};

class TBubbleForm : public TCustomForm {
public:
  TBubbleForm() : TCustomForm(nullptr) {}
  const char* ClassName() const override { return "TBubbleForm"; }
};

class Bubble : public ::testing::Test {
protected:
  void SetUp() override {
    FScreen.SetPixelFormat(pf24bit);
    FScreen.SetSize(800, 600);
    for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++) FScreen.SetPixelColor(x, y, kScreen);
    SetFakeScreen(&FScreen);
    // The Windows build reads the real screen; these pictures need the fake
    // one. Under Wine the launcher's end-to-end tests look at real bubbles.
    if (ScreenWidth() != 800) GTEST_SKIP() << "no fake screen on this platform";
    App.SetMainForm(&Form);
    Settings = new TNOVHint(&Form);
    Fill = new TNOVBackground(&Form);
    Fill->SetBackgroundStyle(bSolidcolor);
    Fill->SetSolidColor(kFill);
    Settings->SetBackground(Fill);
    Settings->SetHintShadowColor(kDots);
    Settings->SetSpeechbubble(true);
  }
  void TearDown() override { SetFakeScreen(nullptr); }

  // Shows an empty hint for a 100 x 13 text with the pointer at `at`.
  TNOVNewHint& Show(TPoint at) {
    auto* hint = new TNOVNewHint(&App);
    Hints.emplace_back(hint);
    hint->SetHintContext(nullptr, at);
    hint->ActivateHint(Rect(at.X, at.Y, at.X + 100, at.Y + 13), "");
    return *hint;
  }
  static TColor Pixel(TNOVNewHint& hint, int x, int y) { return hint.Canvas().GetPixel(x, y); }

  TBitmap FScreen;
  TTestApplication App;
  TBubbleForm Form;
  TNOVHint* Settings = nullptr;
  TNOVBackground* Fill = nullptr;
  std::vector<std::unique_ptr<TNOVNewHint>> Hints;
};

TEST_F(Bubble, IsSixteenWiderAndTwentyOrTwentyNineHigherThanItsText) {
  TNOVNewHint& up = Show({400, 300});
  EXPECT_EQ(up.Direction(), dUpRight);
  EXPECT_EQ(up.BoundsRect(), Rect(400, 262, 516, 295));
  EXPECT_EQ(up.ClientRect(), Rect(0, 0, 116, 33));
  Settings->SetHintDirection(dDownRight);
  TNOVNewHint& down = Show({400, 300});
  EXPECT_EQ(down.BoundsRect(), Rect(400, 315, 516, 357));
  // The launcher's settings near the right edge: open towards the left.
  TNOVNewHint& right = Show({780, 300});
  EXPECT_EQ(right.Direction(), dDownLeft);
  EXPECT_EQ(right.BoundsRect().Left, 780 - 110);
}

TEST_F(Bubble, ShowsTheScreenOutsideTheFillInsideAndDotsForTheShadow) {
  TNOVNewHint& up = Show({400, 300});  // 116 x 33, body (1, 0)-(110, 19)
  EXPECT_EQ(Pixel(up, 60, 10), kFill);
  EXPECT_EQ(Pixel(up, 114, 2), kScreen);   // right of the body, above the shadow
  EXPECT_EQ(Pixel(up, 112, 12), kDots);    // right band, x + y even
  EXPECT_EQ(Pixel(up, 113, 12), kScreen);  // odd
  EXPECT_EQ(Pixel(up, 60, 22), kDots);     // bottom band
  EXPECT_EQ(Pixel(up, 1, 0), kScreen);     // cut off by the rounded corner
  EXPECT_EQ(Pixel(up, 5, 28), kFill);      // inside the tail
  EXPECT_EQ(Pixel(up, 15, 29), kDots);     // the tail's shadow
  EXPECT_EQ(Pixel(up, 60, 18), clBlack);   // the outer edge, bottom and right
  EXPECT_EQ(Pixel(up, 109, 10), clBlack);
  EXPECT_EQ(Pixel(up, 60, 0), clWhite);    // the light edge, top and left
  EXPECT_EQ(Pixel(up, 0, 10), clWhite);
  EXPECT_EQ(Pixel(up, 109, 18), kScreen);  // a rounded corner

  Settings->SetHintDirection(dDownRight);
  TNOVNewHint& down = Show({400, 300});  // 116 x 42, body (1, 15)-(110, 34)
  EXPECT_EQ(Pixel(down, 5, 5), kFill);   // the tail at the top left
  EXPECT_EQ(Pixel(down, 60, 25), kFill);
  EXPECT_EQ(Pixel(down, 112, 30), kDots);
  EXPECT_EQ(Pixel(down, 60, 38), kDots);
}

TEST_F(Bubble, WithoutSpeechbubbleIsASquareBoxWithoutTail) {
  Settings->SetSpeechbubble(false);
  TNOVNewHint& up = Show({400, 300});
  EXPECT_EQ(Pixel(up, 0, 0), clWhite);  // square corners
  EXPECT_EQ(Pixel(up, 109, 18), clBlack);
  EXPECT_EQ(Pixel(up, 5, 28), kScreen);
  EXPECT_EQ(Pixel(up, 15, 29), kScreen);  // no tail shadow
  EXPECT_EQ(Pixel(up, 112, 12), kDots);
}

TEST_F(Bubble, WithoutShadowHasNoDots) {
  Settings->SetShadow(false);
  TNOVNewHint& up = Show({400, 300});
  int dots = 0;
  for (int y = 0; y < 33; y++)
    for (int x = 0; x < 116; x++) dots += Pixel(up, x, y) == kDots;
  EXPECT_EQ(dots, 0);
}

TEST_F(Bubble, ScreenPixelsOfTheKeyColourShowTheFill) {
  FScreen.SetPixelColor(400 + 114, 262 + 2, clLime);
  TNOVNewHint& up = Show({400, 300});
  EXPECT_EQ(Pixel(up, 114, 2), kFill);
  EXPECT_EQ(Pixel(up, 114, 3), kScreen);
}

TEST_F(Bubble, RepaintsTheSamePicture) {
  TNOVNewHint& up = Show({400, 300});
  std::vector<TColor> first, second;
  for (int x = 0; x < 116; x++) first.push_back(Pixel(up, x, 12));
  up.Paint();
  for (int x = 0; x < 116; x++) second.push_back(Pixel(up, x, 12));
  EXPECT_EQ(first, second);
}

TEST_F(Bubble, DrawsTheTextWithTheHintFont) {
  Settings->HintFont().SetColor(clBlack);
  auto* hint = new TNOVNewHint(&App);
  Hints.emplace_back(hint);
  TRect r = hint->CalcHintRect(800, "Start the game");
  hint->SetHintContext(nullptr, {400, 300});
  hint->ActivateHint(Rect(0, 0, r.Width(), r.Height()), "Start the game");
  EXPECT_EQ(hint->Caption(), "Start the game");
  int ink = 0, highlight = 0;
  for (int y = 0; y < hint->ClientRect().Bottom; y++)
    for (int x = 0; x < hint->ClientRect().Right; x++) {
      ink += Pixel(*hint, x, y) == clBlack;
      highlight += Pixel(*hint, x, y) == ColorToRGB(clBtnHighlight);
    }
  EXPECT_GT(ink, r.Width());  // the text beyond the box's black edge
  EXPECT_GT(highlight, 0);    // and its 3D copy
}

TEST_F(Bubble, OnSelectHintDirectionChoosesForOneHint) {
  TControl* seen = reinterpret_cast<TControl*>(1);
  Settings->OnSelectHintDirection = [&](TControl* c, TNOVDirectionB& d) {
    seen = c;
    d = dDownLeft;
  };
  TNOVNewHint& hint = Show({400, 300});
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(hint.Direction(), dDownLeft);
  EXPECT_EQ(Settings->HintDirection(), dUpRight);
}

TEST_F(Bubble, WithoutSettingsOnTheMainFormShowsThePlainHint) {
  TBubbleForm other;
  App.SetMainForm(&other);
  TNOVNewHint& hint = Show({400, 300});
  EXPECT_EQ(hint.BoundsRect(), Rect(400, 300, 500, 313));
  EXPECT_EQ(Pixel(hint, 50, 6), ColorToRGB(clInfoBk));
  EXPECT_EQ(Pixel(hint, 0, 0), clBlack);
  App.SetMainForm(&Form);
}

// --- the settings component ---------------------------------------------------------

TEST(HintSettings, InstallTheBubbleAndTheHintDelay) {
  TTestApplication app;
  TBubbleForm form;
  app.SetMainForm(&form);
  auto* settings = new TNOVHint(&form);
  EXPECT_FALSE(settings->Speechbubble());
  EXPECT_TRUE(settings->Shadow());
  EXPECT_EQ(settings->HintDirection(), dUpRight);
  EXPECT_EQ(settings->UnUsedHintColor(), TColor(0x00FF00));
  EXPECT_EQ(settings->HintShadowColor(), clBlack);
  EXPECT_EQ(settings->HintPauseTime(), 600);
  EXPECT_EQ(app.HintPause(), 600);
  EXPECT_TRUE(app.ShowHint());
  EXPECT_EQ(TNOVHint::Count(), 1);
  settings->SetHintPauseTime(250);
  EXPECT_EQ(app.HintPause(), 250);

  auto* button = new TSpeedButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 10, 30, 30);
  button->SetHint("Switch it on");
  app.ActivateHint(form, *button, TPoint{15, 15}, TPoint{115, 215});
  ASSERT_NE(app.HintWindow(), nullptr);
  EXPECT_STREQ(app.HintWindow()->ClassName(), "TNOVNewHint");
  EXPECT_EQ(app.HintWindow()->Caption(), "Switch it on");
  EXPECT_EQ(app.HintColor(), clBackground);

  // A new hint font renews the hint window, which measures with it (the
  // software canvas's text keeps one size, so the font is looked at).
  TFont big;
  big.SetHeight(-30);
  settings->SetHintFont(big);
  EXPECT_EQ(app.HintWindow(), nullptr);
  app.ActivateHint(form, *button, TPoint{15, 15}, TPoint{115, 215});
  EXPECT_EQ(app.HintWindow()->Canvas().Font().Height(), -30);
}

TEST(HintSettings, OnlyOneMayExist) {
  TTestApplication app;
  TBubbleForm form;
  new TNOVHint(&form);
  try {
    new TNOVHint(&form);
    FAIL() << "a second TNOVHint was made";
  } catch (const TNOVHintDuplicateError& e) {
    EXPECT_EQ(e.Message,
              "You can have one and ONLY ONE\r\nTNOVHint Component\r\n in a project and it must be on the Mainform");
  }
  EXPECT_EQ(TNOVHint::Count(), 1);
  EXPECT_EQ(form.ComponentCount(), 1);
}

TEST(HintSettings, BackgroundIsClearedWhenItsComponentGoes) {
  TTestApplication app;
  TBubbleForm form;
  auto* settings = new TNOVHint(&form);
  auto* fill = new TNOVBackground(&form);
  settings->SetBackground(fill);
  fill->BeforeDestruction();
  delete fill;
  EXPECT_EQ(settings->Background(), nullptr);
}

TEST(HintSettings, ReadTheirStoredForm) {
  RegisterNOVHint();
  RegisterNOVBackground();
  TTestApplication app;
  TBubbleForm form;
  form.LoadFromDescription(ParseFormDescription(
      "object Bubbles: TBubbleForm\n"
      "  object NOVHint1: TNOVHint\n"
      "    Speechbubble = True\n"
      "    Shadow = False\n"
      "    HintDirection = dDownRight\n"
      "    UnUsedHintColor = clFuchsia\n"
      "    HintShadowColor = clGray\n"
      "    HintPauseTime = 900\n"
      "    HintFont.Name = 'MS Sans Serif'\n"
      "    HintFont.Height = -11\n"
      "    HintFont.Color = clWindowText\n"
      "    Font3D.Style3D = fontRaised\n"
      "    Background = NOVBackground1\n"
      "  end\n"
      "  object NOVBackground1: TNOVBackground\n"
      "    Gradient.BeginColor = clNone\n"
      "    Gradient.EndColor = clInfoBk\n"
      "    Gradient.FillStyle = DoppelFlash\n"
      "  end\n"
      "end\n",
      nullptr));
  auto* settings = dynamic_cast<TNOVHint*>(form.FindComponent("NOVHint1"));
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->Speechbubble());
  EXPECT_FALSE(settings->Shadow());
  EXPECT_EQ(settings->HintDirection(), dDownRight);
  EXPECT_EQ(settings->UnUsedHintColor(), clFuchsia);
  EXPECT_EQ(settings->HintShadowColor(), clGray);
  EXPECT_EQ(settings->HintPauseTime(), 900);
  EXPECT_EQ(app.HintPause(), 900);
  EXPECT_EQ(settings->HintFont().Name(), "MS Sans Serif");
  EXPECT_EQ(settings->HintFont().Height(), -11);
  EXPECT_EQ(settings->Font3D().Style3D(), fontRaised);
  EXPECT_EQ(settings->Background(), form.FindComponent("NOVBackground1"));
}

TEST(HintSettings, RejectAnUnknownBackground) {
  RegisterNOVHint();
  TTestApplication app;
  TBubbleForm form;
  EXPECT_THROW(form.LoadFromDescription(ParseFormDescription(
                   "object Bubbles: TBubbleForm\n"
                   "  object NOVHint1: TNOVHint\n"
                   "    Background = Nothing1\n"
                   "  end\n"
                   "end\n",
                   nullptr)),
               EReadError);
}

}  // namespace
