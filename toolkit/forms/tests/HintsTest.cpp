// Hint windows without a platform: replacing the application's hint window
// class, what a hint window knows when it is activated, measuring with the
// hint window's own font, the screen snapshot from the fake screen, and
// fonts stored under a prefix by non-visual components.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/base/Screen.h"
#include "toolkit/base/SoftCanvas.h"
#include "toolkit/forms/Hints.h"
#include "toolkit/forms/Properties.h"

namespace {

class TOtherHint : public THintWindow {
public:
  using THintWindow::THintWindow;
  const char* ClassName() const override { return "TOtherHint"; }
  // Records the context at the moment of activation, which shows that the application sets it
  // before calling ActivateHint.
  void ActivateHint(const TRect& r, const std::string& hint) override {
    SeenControl = HintControl();
    SeenPos = HintPos();
    THintWindow::ActivateHint(r, hint);
  }
  TControl* SeenControl = nullptr;
  TPoint SeenPos;
};

class THintForm : public TCustomForm {
public:
  THintForm() : TCustomForm(nullptr) {
    FClientWidth = 100;
    FClientHeight = 100;
    Button = new TSpeedButton(this);
    Button->SetParent(this);
    // The point (15, 15) that the tests use falls on this button.
    Button->SetBounds(10, 10, 30, 30);
    Button->SetHint("Switch it on");
  }
  TSpeedButton* Button;
};

TEST(Hints, ToggledShowHintMakesTheNextHintWindowOfTheNewClass) {
  TCustomApplication app;
  EXPECT_EQ(TCustomApplication::Current(), &app);
  THintForm form;
  app.ActivateHint(form, *form.Button, TPoint{15, 15}, TPoint{115, 215});
  THintWindow* plain = app.HintWindow();
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->ClassName(), "THintWindow");
  EXPECT_EQ(plain->Owner(), &app);
  EXPECT_TRUE(plain->Showing());
  EXPECT_EQ(plain->Caption(), "Switch it on");

  // A new class alone keeps the window there is.
  app.SetHintWindowClass([](TComponent* owner) { return new TOtherHint(owner); });
  app.ActivateHint(form, *form.Button, TPoint{15, 15}, TPoint{115, 215});
  // The class function is consulted only when there is no window, so changing it alone changes
  // nothing.
  EXPECT_EQ(app.HintWindow(), plain);

  app.SetShowHint(false);
  EXPECT_EQ(app.HintWindow(), nullptr);
  // The freed window has left the application's components.
  EXPECT_EQ(app.ComponentCount(), 0);
  app.ActivateHint(form, *form.Button, TPoint{15, 15}, TPoint{115, 215});
  EXPECT_EQ(app.HintWindow(), nullptr);  // off: no hints
  app.SetShowHint(true);
  app.ActivateHint(form, *form.Button, TPoint{15, 15}, TPoint{115, 215});
  // The window made after the toggle is of the class set earlier.
  ASSERT_NE(dynamic_cast<TOtherHint*>(app.HintWindow()), nullptr);

  // Freed by someone else, it is forgotten.
  delete app.HintWindow();
  // The removal notification cleared the application's pointer.
  EXPECT_EQ(app.HintWindow(), nullptr);
}

TEST(Hints, ActivatedHintKnowsTheControlUnderThePointer) {
  TCustomApplication app;
  app.SetHintWindowClass([](TComponent* owner) { return new TOtherHint(owner); });
  THintForm form;
  // A disabled control lying over the hinted one is the one under the pointer.
  auto* cover = new TSpeedButton(&form);
  cover->SetParent(&form);
  // This covers (20, 20) to (30, 30), inside the button, so (25, 25) lies over the disabled cover.
  cover->SetBounds(20, 20, 10, 10);
  cover->SetEnabled(false);
  struct Case {
    const char* name;
    TPoint at;
    TControl* expected;
  };
  const Case cases[] = {
      {"over the button", {12, 12}, form.Button},
      {"over a disabled control", {25, 25}, cover},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.ActivateHint(form, *form.Button, c.at, TPoint{300 + c.at.X, 200 + c.at.Y});
    auto* hint = dynamic_cast<TOtherHint*>(app.HintWindow());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->SeenControl, c.expected);
    EXPECT_EQ(hint->SeenPos.X, 300 + c.at.X);
    EXPECT_EQ(hint->SeenPos.Y, 200 + c.at.Y);
    // Placed under the pointer, at the size it measured.
    TRect size = hint->CalcHintRect(ScreenWidth(), "Switch it on");
    // The expected rectangle starts at the screen position and is moved down by three quarters of
    // the cursor height. It has the size CalcHintRect gives for the same text.
    EXPECT_EQ(hint->BoundsRect(), Rect(300 + c.at.X, 200 + c.at.Y + CursorHeight() * 3 / 4,
                                       300 + c.at.X + size.Width(), 200 + c.at.Y + CursorHeight() * 3 / 4 + size.Height()));
  }
  app.CancelHint();
  EXPECT_EQ(app.HintWindow()->HintControl(), nullptr);
  // After cancelling, the window still exists but shows nothing and has no control.
  EXPECT_FALSE(app.HintWindow()->Showing());
}

// A canvas whose text is as wide and as high as its font says, so that a
// measurement shows which font it was made with.
class TFontSizedCanvas : public TSoftCanvas {
public:
  using TSoftCanvas::TSoftCanvas;
  // Width is half the font's absolute height per character and height is that height. For "Play"
  // at height 30, this gives 60 by 30. The height is returned in every case, whether or not
  // DT_CALCRECT is set.
  int DrawText(const std::string& text, TRect& r, unsigned flags) override {
    int h = Font().Height() < 0 ? -Font().Height() : Font().Height();
    if (flags & DT_CALCRECT) {
      r.Right = r.Left + static_cast<int>(text.size()) * h / 2;
      r.Bottom = r.Top + h;
    }
    return h;
  }
};

// A surface that only measures: it has an empty client area, is never visible, and ignores Show,
// Hide and the caption.
class TTestSurface : public THintSurface {
public:
  TTestSurface() : FCanvas(FImage) {}
  TCanvas& Canvas() override { return FCanvas; }
  TRect ClientRect() const override { return Rect(0, 0, 0, 0); }
  void Show(const TRect&) override {}
  void Hide() override {}
  bool Visible() const override { return false; }
  void SetCaption(const std::string&) override {}

private:
  TBitmap FImage;
  TFontSizedCanvas FCanvas;
};

TEST(Hints, CalcHintRectMeasuresWithTheHintWindowsFont) {
  // The factory must be installed before the window's first Canvas call, because the surface is
  // made only then.
  SetHintSurfaceFactory([](THintWindow&) { return std::make_unique<TTestSurface>(); });
  THintWindow hint(nullptr);
  TRect small = hint.CalcHintRect(500, "Play");
  hint.Canvas().Font().SetHeight(-30);
  TRect large = hint.CalcHintRect(500, "Play");
  // Reset before the checks so that later tests fall back to the bitmap surface.
  SetHintSurfaceFactory(nullptr);
  // Four letters half as wide as the font is high, plus margins and border
  // (6 across, 4 down).
  EXPECT_EQ(small, Rect(0, 0, 4 * 11 / 2 + 6, 11 + 4));
  // For "Play" at height 30: 4 * 30 / 2 = 60 across plus 6 gives 66, and 30 down plus 4 gives 34.
  // The default font gives 22 + 6 = 28 by 15.
  EXPECT_EQ(large, Rect(0, 0, 4 * 30 / 2 + 6, 30 + 4));
}

TEST(Hints, PlainHintPaintsItsBoxAndText) {
  THintWindow hint(nullptr);
  hint.SetColor(clYellow);
  TRect r = hint.CalcHintRect(500, "Hi");
  hint.ActivateHint(Rect(0, 0, r.Width(), r.Height()), "Hi");
  TRect client = hint.ClientRect();
  // With no factory installed, the bitmap surface is the shown rectangle minus one pixel of border
  // on each side.
  EXPECT_EQ(client, Rect(0, 0, r.Width() - 2, r.Height() - 2));  // inside the border
  TCanvas& canvas = hint.Canvas();
  EXPECT_EQ(canvas.GetPixel(0, 0), clYellow);
  EXPECT_EQ(canvas.GetPixel(client.Right - 1, client.Bottom - 1), clYellow);
  int ink = 0;
  // Pixels in clInfoText show that the text was drawn in the font colour set when the surface was
  // made.
  for (int y = 0; y < client.Bottom; y++)
    for (int x = 0; x < client.Right; x++) ink += canvas.GetPixel(x, y) == ColorToRGB(clInfoText);
  EXPECT_GT(ink, 0);
}

TEST(Screen, SnapshotComesFromTheFakeScreen) {
  TBitmap screen;
  screen.SetPixelFormat(pf24bit);
  screen.SetSize(40, 30);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) screen.SetPixelColor(x, y, static_cast<TColor>(x * 5 + (y * 7 << 8) + 0x400000));
  SetFakeScreen(&screen);
  // The test is skipped where the fake screen does not take effect.
  if (ScreenWidth() != 40) GTEST_SKIP() << "no fake screen on this platform (the real one is tested under Wine)";
  EXPECT_EQ(ScreenWidth(), 40);
  EXPECT_EQ(ScreenHeight(), 30);
  TBitmap shot;
  // The rectangle reaches 10 pixels past the right edge and 5 past the bottom edge of the 40x30
  // screen. The shot is therefore 20x15, with only its top-left 10x10 copied and the rest black.
  CaptureScreen(Rect(30, 20, 50, 35), shot);  // over the bottom-right corner
  SetFakeScreen(nullptr);
  ASSERT_EQ(shot.GetWidth(), 20);
  ASSERT_EQ(shot.GetHeight(), 15);
  for (int y = 0; y < 15; y++)
    for (int x = 0; x < 20; x++) {
      TColor expected = x < 10 && y < 10 ? screen.PixelColor(30 + x, 20 + y) : clBlack;
      ASSERT_EQ(shot.PixelColor(x, y), expected) << x << "," << y;
    }
  CaptureScreen(Rect(0, 0, 4, 4), shot);  // no fake screen: black
  EXPECT_EQ(shot.PixelColor(3, 3), clBlack);
  // Without a fake screen, the reported width is 1024.
  EXPECT_EQ(ScreenWidth(), 1024);
}

// --- stored fonts of non-visual components ------------------------------------------

class THintSettings : public TStoredComponent {
public:
  using TStoredComponent::TStoredComponent;
  const char* ClassName() const override { return "THintSettings"; }
  bool ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) override {
    // ReadFont is tried first. Names that do not match fall through to the base class, which
    // reports properties that do not exist.
    return formprops::ReadFont(*this, "HintFont", name, v, HintFont) || TStoredComponent::ReadProperty(name, v, root);
  }
  TFont HintFont;
};

class TFontForm : public TCustomForm {
public:
  TFontForm() : TCustomForm(nullptr) {}
  const char* ClassName() const override { return "TFontForm"; }
};

TEST(StoredFonts, NonVisualComponentReadsItsFontLikeAControl) {
  RegisterComponentClass("THintSettings", [](TComponent* o) { return new THintSettings(o); });
  const std::string font =
      "Name = 'Courier New'\nHeight = -13\nStyle = [fsBold, fsUnderline]\nColor = clWindowText\nCharset = SYMBOL_CHARSET\n";
  // Prefixes each line of the font text, so "Height = -13" becomes "  HintFont.Height = -13".
  auto prefixed = [&](const std::string& prefix) {
    std::string out;
    for (std::size_t start = 0; start < font.size();) {
      std::size_t end = font.find('\n', start);
      out += "  " + prefix + "." + font.substr(start, end - start) + "\n";
      start = end + 1;
    }
    return out;
  };
  TFontForm form;
  // One description holds the non-visual H, read under "HintFont", and the button L, read under
  // "Font", so that the two reads can be compared.
  form.LoadFromDescription(ParseFormDescription("object F: TFontForm\n object H: THintSettings\n" +
                                                    prefixed("HintFont") + " end\n object L: TSpeedButton\n" +
                                                    prefixed("Font") + " end\nend",
                                                nullptr));
  const TFont& read = FindLoaded<THintSettings>(form, "H")->HintFont;
  const TFont& control = FindLoaded<TSpeedButton>(form, "L")->Font();
  EXPECT_EQ(read.Name(), "Courier New");
  EXPECT_EQ(read.Height(), -13);
  EXPECT_EQ(read.Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(read.Color(), clWindowText);
  EXPECT_EQ(read.Charset(), 2);
  EXPECT_EQ(read.Name(), control.Name());
  EXPECT_EQ(read.Height(), control.Height());
  EXPECT_EQ(read.Style(), control.Style());
  EXPECT_EQ(read.Color(), control.Color());
  EXPECT_EQ(read.Charset(), control.Charset());

  struct Bad {
    const char* line;
    const char* message;
  };
  // Values of the wrong kind give "Invalid property value" and unknown names give "does not
  // exist". "HintFontName" has no dot after the prefix, so ReadFont does not take it.
  const Bad bad[] = {
      {"HintFont.Height = 'big'", "Error reading H.HintFont.Height: Invalid property value"},
      {"HintFont.Charset = KOREAN", "Error reading H.HintFont.Charset: Invalid property value"},
      {"HintFont.Style = [fsWide]", "Error reading H.HintFont.Style: Invalid property value"},
      {"HintFont.Weight = 3", "Error reading H.HintFont.Weight: Property HintFont.Weight does not exist"},
      {"HintFontName = 'x'", "Error reading H.HintFontName: Property HintFontName does not exist"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    // Each case loads into a fresh form, so one failure does not affect the next.
    TFontForm f;
    try {
      f.LoadFromDescription(ParseFormDescription(
          std::string("object F: TFontForm\n object H: THintSettings\n  ") + b.line + "\n end\nend", nullptr));
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message, b.message);
    }
  }
}

}  // namespace
