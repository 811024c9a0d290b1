// NOVEnhancedClass: text drawn with a three-dimensional effect (raised,
// inset, shadow, highlight or outline copies around it) and optional
// repeated offset copies, through TCanvas.
#pragma once

#include <string>

#include "toolkit/base/Canvas.h"
#include "toolkit/base/GraphicsObjects.h"
#include "toolkit/forms/FormReader.h"

enum TNOVRepeat { repeatOnShadow, repeatOnHighLight, repeatNone };
enum TNOVStyle3D { fontRaised, fontInset, fontOnlyShadow, fontOnlyHighlight, fontOutLineShadow };

// Made by its owner, which it remembers: a change repaints the owner when
// the owner is a control. Every setter signals OnChange.
class TNOVFont3D : public TGraphicsObject {
public:
  explicit TNOVFont3D(TComponent* owner) : FOwner(owner) {}
  const char* ClassName() const override { return "TNOVFont3D"; }
  void Assign(const TPersistent* source) override;
  TComponent* Owner() const { return FOwner; }

  // 2 x Offset + Repetitionwidth.
  int DrawingWidth() const { return 2 * FOffset + FRepetitionwidth; }
  bool ThreeDimensional() const { return FThreeDimensional; }
  void SetThreeDimensional(bool v) { Store(FThreeDimensional, v); }
  // Kept for the stored form; the drawing does not use it.
  bool MaskFont() const { return FMaskFont; }
  void SetMaskFont(bool v) { Store(FMaskFont, v); }
  TColor Highlight() const { return FHighlight; }
  void SetHighlight(TColor v) { Store(FHighlight, v); }
  TColor Shadow() const { return FShadow; }
  void SetShadow(TColor v) { Store(FShadow, v); }
  TColor RepetitionColor() const { return FRepetitionColor; }
  void SetRepetitionColor(TColor v) { Store(FRepetitionColor, v); }
  TNOVRepeat Repetition() const { return FRepetition; }
  void SetRepetition(TNOVRepeat v) { Store(FRepetition, v); }
  std::uint8_t Repetitionwidth() const { return FRepetitionwidth; }
  void SetRepetitionwidth(std::uint8_t v) { Store(FRepetitionwidth, v); }
  std::uint8_t Offset() const { return FOffset; }
  // 0 is ignored: the offset stays and nothing is signalled.
  void SetOffset(std::uint8_t v);
  TNOVStyle3D Style3D() const { return FStyle3D; }
  void SetStyle3D(TNOVStyle3D v) { Store(FStyle3D, v); }

  // Draws `text` into r with the effect: DrawText with `flags` plus
  // DT_NOCLIP, clear brush, transparent background. The canvas's font
  // becomes a copy of `font`; `font` itself is not changed. A disabled text
  // is drawn embossed (clBtnHighlight at r, clGrayText one pixel up and
  // left), whatever the settings.
  void Draw(const TFont& font, TCanvas& canvas, bool enabled, unsigned flags, const std::string& text,
            const TRect& r) const;

  // A stored property by its name within the object ("Style3D", "Offset",
  // "Highlight"...); false when there is none of that name. Raises
  // EReadError for a wrong value, naming `owner`.
  bool ReadProperty(const TComponent& owner, const std::string& name, const TPropValue& value);

protected:
  void Changed() override;

private:
  template <class T>
  void Store(T& field, const T& value) {
    field = value;
    Changed();
  }
  TComponent* FOwner;
  bool FThreeDimensional = true;
  bool FMaskFont = true;
  TColor FHighlight = clBtnHighlight;
  TColor FShadow = clBtnShadow;
  TColor FRepetitionColor = clBlack;
  TNOVRepeat FRepetition = repeatNone;
  std::uint8_t FRepetitionwidth = 0;
  std::uint8_t FOffset = 1;
  TNOVStyle3D FStyle3D = fontOnlyHighlight;
};
