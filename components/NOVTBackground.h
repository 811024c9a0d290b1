// NOVTBackground: a non-visual component that fills a rectangle in one of
// five ways: a multi-colour gradient in thirteen geometric styles, a tiled,
// centred or stretched picture, a hatch over white or over a solid colour,
// or a solid colour. Everything is drawn through TCanvas, so the same code
// paints GDI windows and software bitmaps.
//
// Every setter of the three fill objects stores the value and signals
// OnChange (also when the value is the same); their owner TNOVBackground
// then fires OnChanged, as it does for SolidColor, BackgroundStyle and the
// assignment of a fill object.
#pragma once

#include <string>

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Canvas.h"
#include "toolkit/base/GraphicsObjects.h"
#include "toolkit/forms/Controls.h"

enum TNOVFillStyle {
  Circle, Horizontal, Vertical, LeftBottom, RoundMiddle, SquareMiddle, Spectral, DoppelFlash, Singleflash,
  MiddleHBar, MiddleVBar, VerticalDoppelBar, HorizontalDoppelBar
};
enum TNOVBackStyle { bGradient, bTexture, bSolidcolor, bBrushFillUseCurrent, bBrushFillSolidColor };
enum TNOVImageStyle { isTile, isCenter, isStretched };

// A fill object: a graphics object whose setters always signal.
class TNOVFillObject : public TGraphicsObject {
protected:
  template <class T>
  void Store(T& field, const T& value) {
    field = value;
    Changed();
  }
};

// Colours from BeginColor over ColorsInBetween to EndColor, ColorCount
// steps per neighbouring pair.
class TNOVGradient : public TNOVFillObject {
public:
  TNOVGradient();
  const char* ClassName() const override { return "TNOVGradient"; }
  void Assign(const TPersistent* source) override;

  TColor BeginColor() const { return FBeginColor; }
  void SetBeginColor(TColor v) { Store(FBeginColor, v); }
  TColor EndColor() const { return FEndColor; }
  void SetEndColor(TColor v) { Store(FEndColor, v); }
  TNOVFillStyle FillStyle() const { return FFillStyle; }
  void SetFillStyle(TNOVFillStyle v) { Store(FFillStyle, v); }
  int ColorCount() const { return FColorCount; }
  // Values outside 2..255 keep the old count; the change is signalled anyway.
  void SetColorCount(int v);
  // Each line a colour in the colour text form (clRed, $00FF8000, 255).
  // Editing the list signals a change too.
  TStrings& ColorsInBetween() { return FColorsInBetween; }
  const TStrings& ColorsInBetween() const { return FColorsInBetween; }
  void SetColorsInBetween(const TStrings& v) { FColorsInBetween.Assign(&v); }

  // The colours in painting order: BeginColor, the ones in between, EndColor
  // when forward; EndColor first and BeginColor last otherwise. Raises
  // EConvertError for a line that is no colour.
  std::vector<TColor> ColorList(bool forward) const;

  // Draws the gradient onto a canvas whose drawing the caller limits to
  // (0, 0)-(width, height): the first fills in `solidColor` and the first
  // colour, then every step's shapes in order. TNOVBackground::Paint calls
  // it on a work bitmap.
  void DrawSteps(TCanvas& canvas, int width, int height, bool forward, TColor solidColor) const;

private:
  TColor FBeginColor = clBtnShadow;
  TColor FEndColor = clBtnHighlight;
  TNOVFillStyle FFillStyle = Horizontal;
  int FColorCount = 32;
  TStringList FColorsInBetween;
};

// A picture tiled, centred or stretched over the area; pixels of
// TransparentColor (unless clNone) show TransparentBackground.
class TNOVTexture : public TNOVFillObject {
public:
  TNOVTexture();
  const char* ClassName() const override { return "TNOVTexture"; }
  void Assign(const TPersistent* source) override;

  TBitmap& Image() { return FImage; }
  const TBitmap& Image() const { return FImage; }
  void SetImage(const TBitmap& v) { FImage.Assign(&v); }
  TNOVImageStyle ImageStyle() const { return FImageStyle; }
  void SetImageStyle(TNOVImageStyle v) { Store(FImageStyle, v); }
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor v) { Store(FTransparentColor, v); }
  TColor TransparentBackground() const { return FTransparentBackground; }
  void SetTransparentBackground(TColor v) { Store(FTransparentBackground, v); }

private:
  TBitmap FImage;
  TNOVImageStyle FImageStyle = isTile;
  TColor FTransparentColor = clNone;
  TColor FTransparentBackground = clBtnFace;
};

class TNOVBrushFill : public TNOVFillObject {
public:
  const char* ClassName() const override { return "TNOVBrushFill"; }
  void Assign(const TPersistent* source) override;

  TBrushStyle BrushStyle() const { return FBrushStyle; }
  void SetBrushStyle(TBrushStyle v) { Store(FBrushStyle, v); }
  TColor BrushColor() const { return FBrushColor; }
  void SetBrushColor(TColor v) { Store(FBrushColor, v); }

private:
  TBrushStyle FBrushStyle = bsSolid;
  TColor FBrushColor = clBtnFace;
};

class TNOVBackground : public TStoredComponent {
public:
  explicit TNOVBackground(TComponent* owner);
  const char* ClassName() const override { return "TNOVBackground"; }
  // SolidColor, BackgroundStyle, OnChanged, and the fill objects' properties
  // by dotted name: Gradient.BeginColor, Gradient.EndColor,
  // Gradient.FillStyle, Gradient.ColorCount, Gradient.ColorsInBetween.Strings,
  // Texture.Image.Data (the bitmap's stored form), Texture.ImageStyle,
  // Texture.TransparentColor, Texture.TransparentBackground,
  // BrushFill.BrushStyle, BrushFill.BrushColor.
  bool ReadProperty(const std::string& name, const TPropValue& value, TCustomForm& root) override;

  TNOVTexture& Texture() { return FTexture; }
  void SetTexture(const TNOVTexture& v) { FTexture.Assign(&v); }
  TNOVGradient& Gradient() { return FGradient; }
  void SetGradient(const TNOVGradient& v) { FGradient.Assign(&v); }
  TNOVBrushFill& BrushFill() { return FBrushFill; }
  void SetBrushFill(const TNOVBrushFill& v) { FBrushFill.Assign(&v); }
  TColor SolidColor() const { return FSolidColor; }
  void SetSolidColor(TColor v);
  TNOVBackStyle BackgroundStyle() const { return FBackgroundStyle; }
  void SetBackgroundStyle(TNOVBackStyle v);

  // Paints (0, 0)-(width, height) of the target by BackgroundStyle and
  // touches nothing outside it. `forward` runs the gradient from BeginColor
  // to EndColor. Work bitmaps are drawn by the target's kind of canvas, so a
  // software target gets software pixels on every platform. Raises
  // EConvertError when a gradient colour in between is no colour.
  void Paint(TCanvas& target, int width, bool forward, int height);

  TNotifyEvent OnChanged;

private:
  void Changed();
  void PaintGradient(TCanvas& target, int width, bool forward, int height);
  void PaintTexture(TCanvas& target, int width, int height);
  void PaintHatch(TCanvas& target, int width, int height);
  void PaintSolid(TCanvas& target, int width, int height);
  bool ReadFillProperty(const std::string& name, const TPropValue& value);
  TNOVTexture FTexture;
  TNOVGradient FGradient;
  TNOVBrushFill FBrushFill;
  TColor FSolidColor = clBtnFace;
  TNOVBackStyle FBackgroundStyle = bGradient;
};

// Registers TNOVBackground with the form reader.
void RegisterNOVBackground();
