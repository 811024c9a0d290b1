// 3D text: the text drawings each setting asks for (colour and place,
// written from the effect table), the state it leaves on the canvas, the
// settings and their stored form.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/NOVEnhancedClass.h"
#include "components/tests/RecordingCanvas.h"
#include "toolkit/base/SoftCanvas.h"
#include "toolkit/forms/Controls.h"

namespace {

// One expected drawing: the colour the text is drawn in and how far that copy is moved from the
// rectangle.
struct Copy {
  TColor Colour;
  int Dx, Dy;
};

// The text colour is kept apart from every effect colour, so each recorded drawing shows which
// copy it is.
constexpr TColor kText = 0x00123456;
const TRect kRect = Rect(20, 10, 120, 40);

// Builds the call strings the recording canvas should hold, one per copy and in the given order.
std::vector<std::string> Drawings(const std::vector<Copy>& copies, int shrink, unsigned flags) {
  std::vector<std::string> out;
  char f[16];
  // The flags appear as four upper-case hex digits, and DT_NOCLIP is always added, so every
  // expected drawing carries it whatever the caller passed.
  std::snprintf(f, sizeof f, "%04X", flags | DT_NOCLIP);
  for (const Copy& c : copies) {
    // Each side is first pulled in by shrink and the result is then moved by (Dx, Dy). For
    // example, "repeated on the shadow" has shrink 3 and a copy at (2, 2), which gives the
    // rectangle 25,15 to 119,39.
    TRect r = Rect(kRect.Left + shrink + c.Dx, kRect.Top + shrink + c.Dy, kRect.Right - shrink + c.Dx,
                   kRect.Bottom - shrink + c.Dy);
    // Only the colour changes between copies. The name Arial and height -13 match the font that
    // every test here sets up.
    out.push_back("text " + RectText(r) + " " + f + " Hint text font=" + Hex(c.Colour) + " Arial -13");
  }
  return out;
}

// One combination of settings, together with the drawings it must produce in order.
struct Case {
  const char* Name;
  bool Enabled, ThreeD;
  TNOVStyle3D Style;
  TNOVRepeat Repetition;
  int Width, Offset;
  std::vector<Copy> Expected;  // relative to the rectangle shrunk by Width when repeating
};

// Short names keep the table rows readable.
const TColor HL = clBtnHighlight, SH = clBtnShadow, RC = clMaroon;

const std::vector<Case>& Cases() {
  // Disabled text draws the highlight at the rectangle and the grey text one pixel up and left,
  // whatever the 3D flag, style, repetition or offset. The outline copies sit one pixel off on
  // each diagonal, even with offset 4.
  static const std::vector<Case> cases = {
      {"defaults", true, true, fontOnlyHighlight, repeatNone, 0, 1, {{HL, -1, -1}, {kText, 0, 0}}},
      {"disabled", false, true, fontRaised, repeatOnShadow, 2, 3, {{HL, 0, 0}, {clGrayText, -1, -1}}},
      {"disabled flat", false, false, fontRaised, repeatNone, 0, 1, {{HL, 0, 0}, {clGrayText, -1, -1}}},
      {"flat", true, false, fontRaised, repeatOnShadow, 2, 2, {{kText, 0, 0}}},
      {"raised", true, true, fontRaised, repeatNone, 0, 2, {{HL, -2, -2}, {SH, 2, 2}, {kText, 0, 0}}},
      {"inset", true, true, fontInset, repeatNone, 0, 2, {{SH, -2, -2}, {HL, 2, 2}, {kText, 0, 0}}},
      {"only shadow", true, true, fontOnlyShadow, repeatNone, 0, 3, {{SH, 3, 3}, {kText, 0, 0}}},
      {"only highlight", true, true, fontOnlyHighlight, repeatNone, 0, 3, {{HL, -3, -3}, {kText, 0, 0}}},
      {"outline", true, true, fontOutLineShadow, repeatNone, 0, 4,
       {{SH, -1, -1}, {SH, 1, -1}, {SH, 1, 1}, {SH, -1, 1}, {kText, 0, 0}}},
      // From (-2, -2) three copies towards the text; R ends at (+1, +1).
      {"repeated on the highlight", true, true, fontOnlyShadow, repeatOnHighLight, 3, 2,
       {{RC, -2, -2}, {RC, -1, -1}, {RC, 0, 0}, {SH, 3, 3}, {kText, 1, 1}}},
      // From (+2, +2) three copies back; R ends at (-1, -1).
      {"repeated on the shadow", true, true, fontRaised, repeatOnShadow, 3, 2,
       {{RC, 2, 2}, {RC, 1, 1}, {RC, 0, 0}, {HL, -3, -3}, {SH, 1, 1}, {kText, -1, -1}}},
      // No copies, but R still moves by the offset.
      {"repeated zero times", true, true, fontOnlyHighlight, repeatOnHighLight, 0, 2, {{HL, -4, -4}, {kText, -2, -2}}},
  };
  return cases;
}

// Each case runs on a fresh effect object and a fresh canvas, so no state carries over from one
// case to the next.
TEST(Font3D, EachSettingDrawsItsCopiesInOrder) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    TNOVFont3D f(nullptr);
    f.SetThreeDimensional(c.ThreeD);
    f.SetStyle3D(c.Style);
    f.SetRepetition(c.Repetition);
    // The width and offset setters take bytes, so the table's ints are narrowed here.
    f.SetRepetitionwidth(static_cast<std::uint8_t>(c.Width));
    f.SetOffset(static_cast<std::uint8_t>(c.Offset));
    // Maroon marks the repeated copies apart from the highlight, shadow and text colours.
    f.SetRepetitionColor(RC);
    TFont font;
    font.SetName("Arial");
    font.SetHeight(-13);
    font.SetColor(kText);
    TRecordingCanvas canvas;
    // The expected strings add DT_NOCLIP to these flags, because Drawings ORs it in.
    unsigned flags = DT_WORDBREAK | DT_NOPREFIX;
    f.Draw(font, canvas, c.Enabled, flags, "Hint text", kRect);
    // The rectangle shrinks only when the text is enabled, 3D and repeating. "disabled" and "flat"
    // both ask for width 2 but draw on the full rectangle.
    int shrink = c.Enabled && c.ThreeD && c.Repetition != repeatNone ? c.Width : 0;
    ExpectSameCalls(Drawings(c.Expected, shrink, flags), canvas.Calls);
    // The copies recolour the font while drawing, but the caller's font must end in its own
    // colour.
    EXPECT_EQ(font.Color(), kText);
    EXPECT_EQ(canvas.Font().Name(), "Arial");
  }
}

// The canvas's own font passed in: its colour comes back after the copies.
TEST(Font3D, TheCanvasFontItselfMayBeGiven) {
  TNOVFont3D f(nullptr);
  TRecordingCanvas canvas;
  canvas.Font().SetColor(kText);
  canvas.Font().SetName("Arial");
  canvas.Font().SetHeight(-13);
  // Here the font being recoloured for the copies is the canvas's own font. Flags 0 means the
  // expected strings carry DT_NOCLIP alone.
  f.Draw(canvas.Font(), canvas, true, 0, "Hint text", kRect);
  ExpectSameCalls(Drawings({{HL, -1, -1}, {kText, 0, 0}}, 0, 0), canvas.Calls);
  EXPECT_EQ(canvas.Font().Color(), kText);
}

TEST(Font3D, DefaultsOffsetAndDrawingWidth) {
  TNOVFont3D f(nullptr);
  EXPECT_TRUE(f.ThreeDimensional());
  EXPECT_TRUE(f.MaskFont());
  EXPECT_EQ(f.Highlight(), clBtnHighlight);
  EXPECT_EQ(f.Shadow(), clBtnShadow);
  EXPECT_EQ(f.RepetitionColor(), clBlack);
  EXPECT_EQ(f.Repetition(), repeatNone);
  EXPECT_EQ(f.Repetitionwidth(), 0);
  EXPECT_EQ(f.Offset(), 1);
  EXPECT_EQ(f.Style3D(), fontOnlyHighlight);
  // The drawing widths checked in this file (2, 11 and 11) each equal twice the offset plus the
  // repetition width.
  EXPECT_EQ(f.DrawingWidth(), 2);
  // An offset of 0 is refused and the old value 1 stays.
  f.SetOffset(0);
  EXPECT_EQ(f.Offset(), 1);
  f.SetOffset(4);
  f.SetRepetitionwidth(3);
  EXPECT_EQ(f.DrawingWidth(), 11);
  TNOVFont3D copy(nullptr);
  // Assign carries offset and repetition width across, so the copy reports the same drawing width.
  copy.Assign(&f);
  EXPECT_EQ(copy.DrawingWidth(), 11);
}

class TCountingForm : public TCustomForm {
public:
  TCountingForm() : TCustomForm(nullptr) {}
  // Counts repaint requests instead of performing them.
  void InvalidateRect(const TRect&) override { ++Invalidated; }
  int Invalidated = 0;
};

TEST(Font3D, AChangeRepaintsAControlOwner) {
  TCountingForm form;
  auto* label = new TGraphicControl(&form);
  label->SetParent(&form);
  label->SetBounds(1, 1, 10, 10);
  TNOVFont3D f(label);
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  // Setting the parent and bounds may already have asked for repaints, so the count restarts here
  // to measure only the two changes below.
  form.Invalidated = 0;
  f.SetStyle3D(fontRaised);
  f.SetShadow(clRed);
  // Each change fires OnChange once and asks the owning control's form for exactly one repaint.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(form.Invalidated, 2);
  // A component that is no control just hears OnChange.
  TNOVFont3D loose(&form);
  form.Invalidated = 0;
  loose.SetHighlight(clRed);
  EXPECT_EQ(form.Invalidated, 0);
}

TEST(Font3D, ReadsItsStoredProperties) {
  TComponent owner;
  owner.SetName("NOVHint1");
  TNOVFont3D f(&owner);
  // Identifier values carry their text. Numeric values leave Kind at its default and set only
  // Integer.
  auto ident = [](const char* s) {
    TPropValue v;
    v.Kind = vaIdent;
    v.Text = s;
    return v;
  };
  auto number = [](int n) {
    TPropValue v;
    v.Integer = n;
    return v;
  };
  EXPECT_TRUE(f.ReadProperty(owner, "Style3D", ident("fontInset")));
  EXPECT_TRUE(f.ReadProperty(owner, "Repetition", ident("repeatOnShadow")));
  EXPECT_TRUE(f.ReadProperty(owner, "Repetitionwidth", number(5)));
  EXPECT_TRUE(f.ReadProperty(owner, "Offset", number(3)));
  EXPECT_TRUE(f.ReadProperty(owner, "Highlight", ident("clYellow")));
  EXPECT_TRUE(f.ReadProperty(owner, "ThreeDimensional", ident("False")));
  // An unknown property name returns false instead of throwing.
  EXPECT_FALSE(f.ReadProperty(owner, "Depth", number(1)));
  EXPECT_EQ(f.Style3D(), fontInset);
  EXPECT_EQ(f.Repetition(), repeatOnShadow);
  // Repetition width 5 and offset 3 give 11.
  EXPECT_EQ(f.DrawingWidth(), 11);
  EXPECT_EQ(f.Highlight(), clYellow);
  EXPECT_FALSE(f.ThreeDimensional());
  // 256 does not fit the byte the offset is stored in, and an unknown style identifier is rejected
  // the same way.
  EXPECT_THROW(f.ReadProperty(owner, "Offset", number(256)), EReadError);
  EXPECT_THROW(f.ReadProperty(owner, "Style3D", ident("fontEmbossed")), EReadError);
}

// Pixels: the default effect on the software canvas puts the highlight
// colour one pixel up and left of the text's own pixels.
TEST(Font3D, DefaultEffectInPixels) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(40, 16);
  TSoftCanvas canvas(b);
  // A navy ground is neither yellow nor the highlight, so only drawn pixels match either colour.
  canvas.Brush().SetColor(clNavy);
  canvas.FillRect(Rect(0, 0, 40, 16));
  TNOVFont3D f(nullptr);
  TFont font;
  font.SetColor(clYellow);
  // The text starts at (3, 2), which leaves room for the highlight copy one pixel up and left of
  // it.
  f.Draw(font, canvas, true, DT_NOPREFIX, "Hi", Rect(3, 2, 40, 16));
  TColor highlight = ColorToRGB(clBtnHighlight);
  int text = 0, shown = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x) {
      // Only the text's own pixels are examined. Their up-left neighbour must be text or
      // highlight, never the navy ground.
      if (b.PixelColor(x, y) != clYellow) continue;
      ++text;
      // Each text pixel's up-left neighbour is text or highlight.
      TColor n = b.PixelColor(x - 1, y - 1);
      EXPECT_TRUE(n == clYellow || n == highlight) << x << "," << y;
      // At least one neighbour must be highlight, or the 3D copy was never drawn.
      shown += n == highlight;
    }
  EXPECT_GT(text, 0);
  EXPECT_GT(shown, 0);
}

}  // namespace
