/*
 * Paints a background in one of five styles and reads its stored settings. The three fill objects
 * (a gradient, a texture and a brush fill) copy themselves and report their changes to the
 * component, whose Changed passes them on through OnChanged. Paint picks the painter by
 * BackgroundStyle. Gradient and hatch compose on a 24-bit work bitmap of the target's canvas kind
 * and copy the result once; solid colour and texture tiles go straight onto the target. Properties
 * are read by name, with dotted names going to the fill object they name.
 */
#include "components/NOVTBackground.h"

#include <algorithm>
#include <memory>

#include "components/src/GradientSteps.h"
#include "toolkit/base/SoftCanvas.h"
#include "toolkit/forms/Properties.h"

// --- fill objects ----------------------------------------------------------------

TNOVGradient::TNOVGradient() {
  // Edits to the in-between colour list count as changes to the gradient.
  FColorsInBetween.OnChange = [this](TObject*) { Changed(); };
}

void TNOVGradient::Assign(const TPersistent* source) {
  auto g = dynamic_cast<const TNOVGradient*>(source);
  if (!g) return TNOVFillObject::Assign(source);
  FBeginColor = g->FBeginColor;
  FEndColor = g->FEndColor;
  FFillStyle = g->FFillStyle;
  FColorCount = g->FColorCount;
  // The list's handler is set aside during the copy and put back after it, so the list keeps
  // reporting to this gradient. Changed runs once for the whole copy.
  TNotifyEvent listChange = std::move(FColorsInBetween.OnChange);
  FColorsInBetween.Assign(&g->FColorsInBetween);
  FColorsInBetween.OnChange = std::move(listChange);
  Changed();
}

void TNOVGradient::SetColorCount(int v) {
  // Values outside 2..255 are ignored and the old count is kept, but Changed still fires.
  if (v >= 2 && v <= 255) FColorCount = v;
  Changed();
}

std::vector<TColor> TNOVGradient::ColorList(bool forward) const {
  TStringList list;
  list.Assign(&FColorsInBetween);
  // When not forward the ends are swapped but the in-between colours keep their order: Begin, A,
  // B, End becomes End, A, B, Begin. Every colour passes through its text form.
  list.Insert(0, ColorToString(forward ? FBeginColor : FEndColor));
  list.Add(ColorToString(forward ? FEndColor : FBeginColor));
  std::vector<TColor> colors;
  for (const std::string& text : list) colors.push_back(StringToColor(text));
  return colors;
}

void TNOVGradient::DrawSteps(TCanvas& canvas, int width, int height, bool forward, TColor solidColor) const {
  std::vector<TColor> colors = ColorList(forward);
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetStyle(psSolid);
  canvas.Pen().SetMode(pmCopy);
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(solidColor);
  canvas.FillRect(Rect(0, 0, width, height));
  // The first colour covers the whole area before any step, so pixels that no shape reaches show
  // it.
  canvas.Brush().SetColor(colors.front());
  canvas.FillRect(Rect(0, 0, width, height));
  // q is the number of neighbouring colour pairs and s the steps per pair. Three colours with
  // ColorCount 10 therefore draw 20 steps, pair by pair.
  novgradient::TStep step{width, height, static_cast<int>(colors.size()) - 1, FColorCount, 0, 0, 0, 0};
  for (step.r = 0; step.r < step.q; ++step.r) {
    TColor c1 = ColorToRGB(colors[step.r]), c2 = ColorToRGB(colors[step.r + 1]);
    for (step.k = 0; step.k < step.s; ++step.k) {
      novgradient::StepColors(c1, c2, step.k, step.s, step.P, step.M);
      canvas.Pen().SetColor(step.P);
      canvas.Brush().SetColor(step.P);
      novgradient::DrawStep(canvas, FFillStyle, step);
    }
  }
}

TNOVTexture::TNOVTexture() {
  // Image changes count as texture changes.
  FImage.OnChange = [this](TObject*) { Changed(); };
}

void TNOVTexture::Assign(const TPersistent* source) {
  auto t = dynamic_cast<const TNOVTexture*>(source);
  if (!t) return TNOVFillObject::Assign(source);
  // As with the gradient's list, the image keeps this texture's handler across the copy.
  TNotifyEvent imageChange = std::move(FImage.OnChange);
  FImage.Assign(&t->FImage);
  FImage.OnChange = std::move(imageChange);
  FImageStyle = t->FImageStyle;
  FTransparentColor = t->FTransparentColor;
  FTransparentBackground = t->FTransparentBackground;
  Changed();
}

void TNOVBrushFill::Assign(const TPersistent* source) {
  auto b = dynamic_cast<const TNOVBrushFill*>(source);
  if (!b) return TNOVFillObject::Assign(source);
  FBrushStyle = b->FBrushStyle;
  FBrushColor = b->FBrushColor;
  Changed();
}

// --- the component ---------------------------------------------------------------

TNOVBackground::TNOVBackground(TComponent* owner) : TStoredComponent(owner) {
  // Each fill object reports to Changed, so an edit to any of them reaches OnChanged whichever
  // style is active.
  auto changed = [this](TObject*) { Changed(); };
  FTexture.OnChange = changed;
  FGradient.OnChange = changed;
  FBrushFill.OnChange = changed;
}

void TNOVBackground::Changed() {
  // Without a handler, a change goes unreported.
  if (OnChanged) OnChanged(this);
}

void TNOVBackground::SetSolidColor(TColor v) {
  // Changed fires even when the value is unchanged.
  FSolidColor = v;
  Changed();
}

void TNOVBackground::SetBackgroundStyle(TNOVBackStyle v) {
  FBackgroundStyle = v;
  Changed();
}

namespace {

// A canvas on a work bitmap of the same kind as `like`: software for a
// software target, the bitmap's own (GDI on Windows) otherwise.
class TWorkSurface {
public:
  TWorkSurface(TCanvas& like, int width, int height) {
    FBitmap.SetPixelFormat(pf24bit);
    FBitmap.SetSize(width, height);
    // FBitmap is declared before FSoft, so it is built before the software canvas that draws into
    // it and destroyed after it.
    if (dynamic_cast<TSoftCanvas*>(&like)) FSoft = std::make_unique<TSoftCanvas>(FBitmap);
  }
  TBitmap& Bitmap() { return FBitmap; }
  TCanvas& Canvas() { return FSoft ? *FSoft : FBitmap.Canvas(); }
  void Fill(TColor color) {
    Canvas().Brush().SetStyle(bsSolid);
    Canvas().Brush().SetColor(color);
    Canvas().FillRect(Rect(0, 0, FBitmap.GetWidth(), FBitmap.GetHeight()));
  }
  void CopyTo(TCanvas& target) {
    TRect all = Rect(0, 0, FBitmap.GetWidth(), FBitmap.GetHeight());
    target.StretchBitmap(all, FBitmap, all, cmSrcCopy);
  }

private:
  TBitmap FBitmap;
  std::unique_ptr<TSoftCanvas> FSoft;
};

// Copies `source` at its own size to (x, y), cut to (0, 0)-(width, height).
void CopyClipped(TCanvas& target, const TBitmap& source, int x, int y, int width, int height) {
  // The source is cut but never scaled: the part copied is its top left, the same size as dest. A
  // 64-wide image at x 96 with width 100 copies columns 0..3 to 96..99.
  TRect dest = Rect(x, y, std::min(x + source.GetWidth(), width), std::min(y + source.GetHeight(), height));
  if (dest.IsEmpty()) return;
  target.StretchBitmap(dest, source, Rect(0, 0, dest.Width(), dest.Height()), cmSrcCopy);
}

}  // namespace

void TNOVBackground::Paint(TCanvas& target, int width, bool forward, int height) {
  // A zero or negative size paints nothing.
  if (width <= 0 || height <= 0) return;
  switch (FBackgroundStyle) {
    case bGradient: return PaintGradient(target, width, forward, height);
    case bTexture: return PaintTexture(target, width, height);
    case bSolidcolor: return PaintSolid(target, width, height);
    case bBrushFillUseCurrent:
    case bBrushFillSolidColor: return PaintHatch(target, width, height);
  }
}

void TNOVBackground::PaintGradient(TCanvas& target, int width, bool forward, int height) {
  TWorkSurface work(target, width, height);
  FGradient.DrawSteps(work.Canvas(), width, height, forward, FSolidColor);
  work.CopyTo(target);
}

void TNOVBackground::PaintTexture(TCanvas& target, int width, int height) {
  const TBitmap& image = FTexture.Image();
  // An empty image paints nothing, and the target keeps what it had.
  if (image.GetEmpty()) return;
  int iw = image.GetWidth(), ih = image.GetHeight();
  // The key colour's pixels show TransparentBackground in a copy.
  std::unique_ptr<TWorkSurface> keyed;
  // clNone means no key colour, and the image is used as it is.
  if (FTexture.TransparentColor() != clNone) {
    keyed = std::make_unique<TWorkSurface>(target, iw, ih);
    keyed->Fill(FTexture.TransparentBackground());
    keyed->Canvas().BrushCopy(Rect(0, 0, iw, ih), image, Rect(0, 0, iw, ih),
                              ColorToRGB(FTexture.TransparentColor()));
  }
  const TBitmap& source = keyed ? keyed->Bitmap() : image;
  switch (FTexture.ImageStyle()) {
    case isTile:
      // Counting up to width / iw inclusive covers the partial last tile. Width 100 and iw 64 draw
      // at 0 and 64, the second cut to 36 columns. At width 128 the third start, 128, is empty and
      // skipped.
      for (int i = 0; i <= width / iw; ++i)
        for (int j = 0; j <= height / ih; ++j) CopyClipped(target, source, i * iw, j * ih, width, height);
      break;
    case isStretched:
      target.StretchBitmap(Rect(0, 0, width, height), source, Rect(0, 0, iw, ih), cmSrcCopy);
      break;
    case isCenter:
      // Only the image's rectangle is copied; the rest of the target is not filled here. An image
      // wider than the area starts at 0 and is cut; width 100 with iw 60 puts it at x 20.
      target.SetBackgroundColor(FSolidColor);
      target.SetBackgroundMode(bkOpaque);
      CopyClipped(target, source, iw < width ? (width - iw) / 2 : 0, ih < height ? (height - ih) / 2 : 0, width,
                  height);
      break;
  }
}

void TNOVBackground::PaintHatch(TCanvas& target, int width, int height) {
  TWorkSurface hatch(target, width, height);
  // White goes down first and the background mode is transparent, so the hatch's gaps stay white.
  hatch.Fill(clWhite);
  TCanvas& c = hatch.Canvas();
  c.SetBackgroundMode(bkTransparent);
  c.Brush().SetStyle(FBrushFill.BrushStyle());
  c.Brush().SetColor(FBrushFill.BrushColor());
  c.FillRect(Rect(0, 0, width, height));
  // bBrushFillUseCurrent ends here, with white gaps.
  if (FBackgroundStyle != bBrushFillSolidColor) return hatch.CopyTo(target);
  // The gaps (white) show SolidColor.
  TWorkSurface over(target, width, height);
  over.Fill(FSolidColor);
  // White is the key here, so a white brush colour also lets SolidColor through.
  over.Canvas().BrushCopy(Rect(0, 0, width, height), hatch.Bitmap(), Rect(0, 0, width, height), clWhite);
  over.CopyTo(target);
}

void TNOVBackground::PaintSolid(TCanvas& target, int width, int height) {
  // Solid colour needs no work bitmap and fills the target directly.
  target.Brush().SetStyle(bsSolid);
  target.Brush().SetColor(FSolidColor);
  target.FillRect(Rect(0, 0, width, height));
}

// --- stored properties -------------------------------------------------------------

bool TNOVBackground::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  using namespace formprops;
  // Names are tried in order: the component's own, then the fill properties, then the base class.
  if (name == "SolidColor") SetSolidColor(AsColor(*this, name, v));
  else if (name == "BackgroundStyle")
    SetBackgroundStyle(static_cast<TNOVBackStyle>(AsEnum(
        *this, name, v, {"bGradient", "bTexture", "bSolidcolor", "bBrushFillUseCurrent", "bBrushFillSolidColor"})));
  else if (name == "OnChanged") OnChanged = root.MethodAddress(AsIdent(*this, name, v));
  else if (ReadFillProperty(name, v)) {
  } else return TStoredComponent::ReadProperty(name, v, root);
  return true;
}

bool TNOVBackground::ReadFillProperty(const std::string& name, const TPropValue& v) {
  using namespace formprops;
  // Enum names are taken by their position in each list, which becomes the cast value. An
  // out-of-range ColorCount keeps the previous count.
  if (name == "Gradient.BeginColor") FGradient.SetBeginColor(AsColor(*this, name, v));
  else if (name == "Gradient.EndColor") FGradient.SetEndColor(AsColor(*this, name, v));
  else if (name == "Gradient.ColorCount") FGradient.SetColorCount(AsInt(*this, name, v));
  else if (name == "Gradient.FillStyle")
    FGradient.SetFillStyle(static_cast<TNOVFillStyle>(
        AsEnum(*this, name, v,
               {"Circle", "Horizontal", "Vertical", "LeftBottom", "RoundMiddle", "SquareMiddle", "Spectral",
                "DoppelFlash", "Singleflash", "MiddleHBar", "MiddleVBar", "VerticalDoppelBar",
                "HorizontalDoppelBar"})));
  else if (name == "Gradient.ColorsInBetween.Strings") {
    // The colours must come as a list value; each line becomes one in-between colour, in order.
    if (v.Kind != vaList) PropertyError(*this, name, "Invalid property value");
    TStringList lines;
    for (const std::string& line : v.Items) lines.Add(line);
    FGradient.SetColorsInBetween(lines);
  } else if (name == "Texture.Image.Data") ReadGlyph(*this, name, v, FTexture.Image());
  else if (name == "Texture.ImageStyle")
    FTexture.SetImageStyle(static_cast<TNOVImageStyle>(AsEnum(*this, name, v, {"isTile", "isCenter", "isStretched"})));
  else if (name == "Texture.TransparentColor") FTexture.SetTransparentColor(AsColor(*this, name, v));
  else if (name == "Texture.TransparentBackground") FTexture.SetTransparentBackground(AsColor(*this, name, v));
  else if (name == "BrushFill.BrushStyle")
    FBrushFill.SetBrushStyle(static_cast<TBrushStyle>(AsEnum(
        *this, name, v,
        {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"})));
  else if (name == "BrushFill.BrushColor") FBrushFill.SetBrushColor(AsColor(*this, name, v));
  else return false;
  return true;
}

void RegisterNOVBackground() {
  // The form reader builds a TNOVBackground by this class name and passes the owner.
  RegisterComponentClass("TNOVBackground", [](TComponent* o) { return new TNOVBackground(o); });
}
