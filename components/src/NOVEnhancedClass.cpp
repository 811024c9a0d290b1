/*
 * Implements the 3D text font: copying its settings, repainting an owner control on change,
 * drawing text in layers and reading its stored properties. Draw puts down the optional repeated
 * copies first, then the highlight and shadow layers of the chosen style, then the text in the
 * font's own colour, all on a transparent background.
 */
#include "components/NOVEnhancedClass.h"

#include "toolkit/forms/Controls.h"
#include "toolkit/forms/Properties.h"

void TNOVFont3D::Assign(const TPersistent* source) {
  auto f = dynamic_cast<const TNOVFont3D*>(source);
  // Other sources go to the base class. A TNOVFont3D source has each setting copied, and Changed
  // runs once at the end.
  if (!f) return TGraphicsObject::Assign(source);
  FThreeDimensional = f->FThreeDimensional;
  FMaskFont = f->FMaskFont;
  FHighlight = f->FHighlight;
  FShadow = f->FShadow;
  FRepetitionColor = f->FRepetitionColor;
  FRepetition = f->FRepetition;
  FRepetitionwidth = f->FRepetitionwidth;
  FOffset = f->FOffset;
  FStyle3D = f->FStyle3D;
  Changed();
}

void TNOVFont3D::SetOffset(std::uint8_t v) {
  // Zero is ignored, so the offset keeps its previous value.
  if (v != 0) Store(FOffset, v);
}

void TNOVFont3D::Changed() {
  TGraphicsObject::Changed();
  // Only an owner that is a control is invalidated.
  if (auto control = dynamic_cast<TControl*>(FOwner)) control->Invalidate();
}

namespace {

TRect Moved(const TRect& r, int dx, int dy) { return Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy); }

}  // namespace

void TNOVFont3D::Draw(const TFont& font, TCanvas& canvas, bool enabled, unsigned flags, const std::string& text,
                      const TRect& r) const {
  // A copy first: `font` may be the canvas's own font.
  TFont own;
  own.Assign(&font);
  canvas.Font().Assign(&own);
  canvas.Brush().SetStyle(bsClear);
  canvas.SetBackgroundMode(bkTransparent);
  TRect at = r;
  auto draw = [&](TColor color, int dx, int dy) {
    canvas.Font().SetColor(color);
    TRect box = Moved(at, dx, dy);
    canvas.DrawText(text, box, flags | DT_NOCLIP);
  };
  if (!enabled) {
    // Disabled text is an embossed pair and returns before the 3D effects and the normal text.
    draw(clBtnHighlight, 0, 0);
    draw(clGrayText, -1, -1);
    return;
  }
  if (FThreeDimensional) {
    int o = FOffset, w = FRepetitionwidth;
    if (FRepetition != repeatNone) {
      // The copies walk from the effect's side back towards the text.
      int step = FRepetition == repeatOnHighLight ? 1 : -1;
      // The rectangle is shrunk by the repetition width, pushed Offset towards the effect's side,
      // then stepped one pixel per copy. For left 10, Offset 2, width 3 and repeatOnHighLight, the
      // copies stand at 11, 12 and 13. The loop leaves the left at 14 for the layers and text
      // below.
      at = Rect(at.Left + w, at.Top + w, at.Right - w, at.Bottom - w);
      at = Moved(at, -step * o, -step * o);
      for (int i = 0; i < w; ++i) {
        draw(FRepetitionColor, 0, 0);
        at = Moved(at, step, step);
      }
    }
    switch (FStyle3D) {
      // Raised puts the highlight up and left and the shadow down and right; Inset swaps them. The
      // outline style ignores Offset and draws one pixel away on each diagonal.
      case fontRaised: draw(FHighlight, -o, -o); draw(FShadow, o, o); break;
      case fontInset: draw(FShadow, -o, -o); draw(FHighlight, o, o); break;
      case fontOnlyShadow: draw(FShadow, o, o); break;
      case fontOnlyHighlight: draw(FHighlight, -o, -o); break;
      case fontOutLineShadow:
        draw(FShadow, -1, -1);
        draw(FShadow, 1, -1);
        draw(FShadow, 1, 1);
        draw(FShadow, -1, 1);
        break;
    }
  }
  draw(own.Color(), 0, 0);
}

bool TNOVFont3D::ReadProperty(const TComponent& owner, const std::string& name, const TPropValue& v) {
  using namespace formprops;
  auto byte = [&]() {
    int n = AsInt(owner, name, v);
    // Values outside 0..255 raise a property error instead of wrapping into the byte.
    if (n < 0 || n > 255) PropertyError(owner, name, "Invalid property value");
    return static_cast<std::uint8_t>(n);
  };
  // Enum names are matched by their position in these lists, which becomes the cast value. Names
  // not handled here return false.
  if (name == "ThreeDimensional") SetThreeDimensional(AsBool(owner, name, v));
  else if (name == "MaskFont") SetMaskFont(AsBool(owner, name, v));
  else if (name == "Highlight") SetHighlight(AsColor(owner, name, v));
  else if (name == "Shadow") SetShadow(AsColor(owner, name, v));
  else if (name == "RepetitionColor") SetRepetitionColor(AsColor(owner, name, v));
  else if (name == "Repetition")
    SetRepetition(static_cast<TNOVRepeat>(AsEnum(owner, name, v, {"repeatOnShadow", "repeatOnHighLight", "repeatNone"})));
  else if (name == "Repetitionwidth") SetRepetitionwidth(byte());
  else if (name == "Offset") SetOffset(byte());
  else if (name == "Style3D")
    SetStyle3D(static_cast<TNOVStyle3D>(AsEnum(
        owner, name, v, {"fontRaised", "fontInset", "fontOnlyShadow", "fontOnlyHighlight", "fontOutLineShadow"})));
  else return false;
  return true;
}
