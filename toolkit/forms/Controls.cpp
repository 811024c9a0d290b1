/*
 * Reads stored form descriptions into live components and runs the windowless side of forms:
 * placement, alignment, painting, mouse routing and tab order. The formprops helpers check a
 * stored value's kind and convert it, raising EReadError when it does not fit. Each class's
 * ReadProperty handles its own names and passes any other name to its base class; a false result
 * at the root makes the loader report that the property does not exist. LoadFromDescription
 * creates components by registered class name, places them, reads their properties, aligns them
 * and then calls Loaded, ComponentsLoaded and OnCreate in that order. The form keeps each control
 * in a back-to-front list and a container's own list, and uses them to route mouse presses and
 * clicks.
 */
#include "toolkit/forms/Controls.h"

#include "toolkit/base/Icon.h"
#include "toolkit/base/Metafile.h"
#include "toolkit/forms/Properties.h"
#include "toolkit/forms/StdCtrls.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace formprops {

[[noreturn]] void PropertyError(const TComponent& c, const std::string& name, const std::string& what) {
  // The message names the component and the property, so "Top" on a component named Button1 reads
  // "Error reading Button1.Top: ...".
  throw EReadError("Error reading " + c.Name() + "." + name + ": " + what);
}

bool AsBool(const TComponent& c, const std::string& name, const TPropValue& v) {
  // Only the exact identifiers True and False are accepted, with that case; "true" or a number
  // raises.
  if (v.Kind == vaIdent && (v.Text == "True" || v.Text == "False")) return v.Text == "True";
  PropertyError(c, name, "Invalid property value");
}

int AsInt(const TComponent& c, const std::string& name, const TPropValue& v) {
  if (v.Kind != vaInteger) PropertyError(c, name, "Invalid property value");
  return static_cast<int>(v.Integer);
}

const std::string& AsString(const TComponent& c, const std::string& name, const TPropValue& v) {
  if (v.Kind != vaString) PropertyError(c, name, "Invalid property value");
  return v.Text;
}

const std::string& AsIdent(const TComponent& c, const std::string& name, const TPropValue& v) {
  if (v.Kind != vaIdent) PropertyError(c, name, "Invalid property value");
  return v.Text;
}

// The position of an identifier among the names of an enumeration.
int AsEnum(const TComponent& c, const std::string& name, const TPropValue& v, std::initializer_list<const char*> names) {
  // A non-identifier raises before any name is compared.
  const std::string& ident = AsIdent(c, name, v);
  int i = 0;
  for (const char* n : names) {
    // The index is the position in the list, so "alTop" in {"alNone", "alTop", ...} gives 1, which
    // the callers cast straight to their enums.
    if (ident == n) return i;
    i++;
  }
  PropertyError(c, name, "Invalid property value");
}

std::uint32_t AsSetBits(const TComponent& c, const std::string& name, const TPropValue& v,
                        std::initializer_list<const char*> names) {
  if (v.Kind != vaSet) PropertyError(c, name, "Invalid property value");
  std::uint32_t bits = 0;
  // Each item sets the bit at its position among the names: {fsBold, fsUnderline} gives 1 | 4 = 5.
  // An empty set gives 0, a repeated item changes nothing, and an unknown name raises through
  // AsEnum.
  for (const std::string& item : v.Items) bits |= 1u << AsEnum(c, name, TPropValue{vaIdent, 0, item, {}, {}}, names);
  return bits;
}

// A colour given as a number or a name (clBtnFace).
TColor AsColor(const TComponent& c, const std::string& name, const TPropValue& v) {
  TColor color = clNone;
  // A number is taken as the colour value itself, without any range check.
  if (v.Kind == vaInteger) return static_cast<TColor>(v.Integer);
  if (v.Kind == vaIdent && IdentToColor(v.Text, color)) return color;
  PropertyError(c, name, "Invalid property value");
}

// A glyph's stored form is the bitmap's own (TBitmap::ReadData).
void ReadGlyph(const TComponent& c, const std::string& name, const TPropValue& v, TBitmap& glyph) {
  if (v.Kind != vaBinary) PropertyError(c, name, "Invalid property value");
  // The stream reads the stored bytes in place, so the property value must outlive ReadData.
  TReadOnlyMemoryStream s(v.Bytes.data(), v.Bytes.size());
  glyph.ReadData(s);
}

}  // namespace formprops

using namespace formprops;

namespace {

std::map<std::string, TComponentFactory>& Classes() {
  // A function-local static is built on first use, so registrations made during static
  // initialisation of other files still find the map.
  static std::map<std::string, TComponentFactory> classes;
  return classes;
}

// The toolkit's own bitmap, icon and metafile are stored picture classes too.
void RegisterBitmapClass() {
  static const TGraphicClass bitmapClass{"TBitmap", [] { return static_cast<TGraphic*>(new TBitmap); }};
  static bool done = false;
  // The flag and the name lookup keep a bitmap class that is already registered from being
  // registered again.
  if (!done && !TPicture::FindByName("TBitmap")) TPicture::RegisterClipboardFormat(CF_BITMAP_FORMAT, &bitmapClass);
  done = true;
  RegisterIconFormat();
  RegisterMetafileFormat();
}

void RegisterStandardClasses() {
  static bool done = false;
  // Both public entry points call this first. A program's own RegisterComponentClass therefore
  // runs after the standard classes are in and replaces one of the same name.
  if (done) return;
  done = true;
  auto& classes = Classes();
  classes.emplace("TImage", [](TComponent* o) { return new TImage(o); });
  classes.emplace("TSpeedButton", [](TComponent* o) { return new TSpeedButton(o); });
  RegisterStandardControls();
}

}  // namespace

void RegisterComponentClass(const std::string& className, TComponentFactory factory) {
  RegisterStandardClasses();
  Classes()[className] = std::move(factory);
}

TComponentFactory FindComponentClass(const std::string& className) {
  RegisterStandardClasses();
  auto it = Classes().find(className);
  // An unknown name gives an empty factory, which the loader turns into "Class ... not found".
  return it == Classes().end() ? TComponentFactory() : it->second;
}

bool TStoredComponent::ReadProperty(const std::string& name, const TPropValue& value, TCustomForm&) {
  // Tag is accepted only as an integer, and its value is not kept. A Tag of another kind returns
  // false and is reported as a property that does not exist.
  if (name == "Tag") return value.Kind == vaInteger;
  return false;
}

// --- TControl -------------------------------------------------------------------

bool TControl::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  if (name == "Left") FLeft = AsInt(*this, name, v);
  else if (name == "Top") FTop = AsInt(*this, name, v);
  else if (name == "Width") FWidth = AsInt(*this, name, v);
  else if (name == "Height") FHeight = AsInt(*this, name, v);
  else if (name == "Visible") FVisible = AsBool(*this, name, v);
  else if (name == "Enabled") FEnabled = AsBool(*this, name, v);
  else if (name == "Hint") FHint = AsString(*this, name, v);
  else if (name == "ShowHint") SetShowHint(AsBool(*this, name, v));
  else if (name == "ParentShowHint") FParentShowHint = AsBool(*this, name, v);
  else if (name == "OnClick") OnClick = root.MethodAddress(AsIdent(*this, name, v));
  else if (name == "Caption") FCaption = AsString(*this, name, v);
  else if (name == "ParentFont") FParentFont = AsBool(*this, name, v);
  else if (name == "ParentColor") FParentColor = AsBool(*this, name, v);
  else if (name == "Color") {
    // Setting Color turns ParentColor off, so the order in the description matters: a ParentColor
    // = True stored after Color turns it back on.
    FColor = AsColor(*this, name, v);
    FParentColor = false;
  } else if (name == "Align") FAlign = static_cast<TAlign>(AsEnum(*this, name, v, {"alNone", "alTop", "alBottom", "alClient"}));
  else if (ReadFontProperty(name, v)) {
  } else return TStoredComponent::ReadProperty(name, v, root);
  return true;
}

bool TControl::ReadFontProperty(const std::string& name, const TPropValue& v) {
  // Every Font.* name that matches ends by turning ParentFont off. As with Color, a later
  // ParentFont = True restores inheritance.
  if (name == "Font.Name") FFont.SetName(AsString(*this, name, v));
  else if (name == "Font.Height") FFont.SetHeight(AsInt(*this, name, v));
  else if (name == "Font.Size") FFont.SetSize(AsInt(*this, name, v));
  else if (name == "Font.Color") FFont.SetColor(AsColor(*this, name, v));
  else if (name == "Font.Charset") {
    static const std::pair<const char*, int> charsets[] = {
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"OEM_CHARSET", 255}};
    // A number is passed through unchanged; only an identifier goes through the name table below.
    if (v.Kind == vaInteger) {
      FFont.SetCharset(static_cast<TFontCharset>(v.Integer));
      return true;
    }
    const std::string& ident = AsIdent(*this, name, v);
    auto it = std::find_if(std::begin(charsets), std::end(charsets), [&](const auto& c) { return ident == c.first; });
    if (it == std::end(charsets)) PropertyError(*this, name, "Invalid property value");
    FFont.SetCharset(static_cast<TFontCharset>(it->second));
  } else if (name == "Font.Style") {
    FFont.SetStyle(TFontStyles::FromBits(AsSetBits(*this, name, v, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})));
  } else return false;
  // A font of its own is no longer the container's.
  FParentFont = false;
  return true;
}

TControl::~TControl() {
  // SetParentControl takes the control out of its container's list, and SetParent then takes it
  // out of the form's lists and clears it as hot or captured control. Afterwards no list still
  // points at it.
  BeforeDestruction();
  SetParentControl(nullptr);
  SetParent(nullptr);
}

void TControl::SetParent(TCustomForm* parent) {
  if (parent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  FParent = parent;
  if (FParent) FParent->InsertControl(this);
}

void TControl::SetParentControl(TWinControl* container) {
  if (container == FParentControl) return;
  // A control without a container is one of its form's own children.
  TWinControl* oldHolder = FParentControl ? FParentControl : FParent;
  TWinControl* newHolder = container ? container : FParent;
  if (oldHolder) {
    auto& list = oldHolder->FChildren;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FParentControl = container;
  // The check against this keeps a form whose FParent is itself out of its own children list.
  if (newHolder && newHolder != this) newHolder->FChildren.push_back(this);
}

TRect TControl::FormBounds() const {
  TRect r = BoundsRect();
  // Container offsets are added up the chain, but the form's own position is not. Example: a
  // control at (5,10) sized 20x20 inside a panel at (100,50) gives (105,60,125,80).
  for (const TWinControl* c = FParentControl; c; c = c->ParentControl()) {
    r.Left += c->Left();
    r.Right += c->Left();
    r.Top += c->Top();
    r.Bottom += c->Top();
  }
  return r;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Invalidating before the change repaints the old area; Changed afterwards covers the new one,
  // or updates the window.
  Invalidate();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  Changed();
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  // Repainting goes to the form directly because Invalidate checks Showing, which is already false
  // once the control is hidden.
  if (FParent) FParent->InvalidateRect(FormBounds());
  Changed();
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Changed();
}

void TControl::SetCaption(const std::string& text) {
  if (text == FCaption) return;
  FCaption = text;
  Changed();
}

bool TControl::Showing() const {
  // The walk follows containers only. A control on the form itself checks just its own flag.
  for (const TControl* c = this; c; c = c->ParentControl())
    if (!c->Visible()) return false;
  return true;
}

bool TControl::EffectivelyEnabled() const {
  for (const TControl* c = this; c; c = c->ParentControl())
    if (!c->Enabled()) return false;
  return true;
}

const TFont& TControl::Font() const {
  // ParentFont is followed up the chain, then to the form. A control with neither a container nor
  // a form falls back to its own font.
  if (!FParentFont) return FFont;
  if (FParentControl) return FParentControl->Font();
  if (FParent && FParent != this) return FParent->Font();
  return FFont;
}

TColor TControl::Color() const {
  if (!FParentColor) return FColor;
  if (FParentControl) return FParentControl->Color();
  if (FParent && FParent != this) return FParent->Color();
  return FColor;
}

bool TControl::ShowsHint() const {
  // With ParentShowHint on and no form, no hint shows.
  return FParentShowHint ? FParent && FParent->ShowHint() : FShowHint;
}

void TControl::Invalidate() {
  // Nothing is repainted while the control is off a form or hidden by itself or by any container.
  if (FParent && Showing()) FParent->InvalidateRect(FormBounds());
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

// --- TImage ---------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  // Any change to the picture, from code or from loading, resizes or repaints the image through
  // PictureChanged.
  FPicture.OnChange = [this](TObject*) { PictureChanged(); };
}

bool TImage::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  if (name == "Picture.Data") {
    if (v.Kind != vaBinary) PropertyError(*this, name, "Invalid property value");
    // The bitmap, icon and metafile classes are registered before the stored picture is read.
    // PictureChanged is then called explicitly so AutoSize applies to the loaded data.
    RegisterBitmapClass();
    TReadOnlyMemoryStream s(v.Bytes.data(), v.Bytes.size());
    FPicture.ReadData(s);
    PictureChanged();
  } else if (name == "Transparent") FTransparent = AsBool(*this, name, v);
  else if (name == "AutoSize") SetAutoSize(AsBool(*this, name, v));
  else if (name == "Stretch") FStretch = AsBool(*this, name, v);
  else return TControl::ReadProperty(name, v, root);
  return true;
}

void TImage::SetAutoSize(bool v) {
  FAutoSize = v;
  PictureChanged();
}

void TImage::PictureChanged() {
  // AutoSize resizes only to a picture with positive width and height; an empty picture leaves the
  // bounds as they were and just repaints.
  if (FAutoSize && FPicture.Width() > 0 && FPicture.Height() > 0)
    SetBounds(FLeft, FTop, FPicture.Width(), FPicture.Height());
  else
    Invalidate();
}

void TImage::Paint() {
  TGraphic* g = FPicture.Graphic();
  if (!g || g->GetEmpty()) return;
  g->SetTransparent(FTransparent);
  // With Stretch the graphic fills the client rectangle; otherwise it is drawn at its natural size
  // at the top-left.
  Canvas()->StretchDraw(FStretch ? ClientRect() : Rect(0, 0, g->GetWidth(), g->GetHeight()), *g);
}

// --- TGraphicControl -------------------------------------------------------------

void TGraphicControl::Paint(TCanvas& formCanvas) {
  TRect bounds = FormBounds();
  // The clip and the origin make the control draw in its own coordinates: (0,0) is the control's
  // top-left corner on the form canvas.
  formCanvas.SetClip(bounds, TPoint{bounds.Left, bounds.Top});
  FCanvas = &formCanvas;
  try {
    Paint();
  } catch (...) {
    // FCanvas is cleared and the clip removed on both paths, so Canvas() is null again outside
    // Paint even when a subclass throws.
    FCanvas = nullptr;
    formCanvas.ClearClip();
    throw;
  }
  FCanvas = nullptr;
  formCanvas.ClearClip();
}

// --- glyphs ---------------------------------------------------------------------

void DrawGlyph(TCanvas& canvas, const TBitmap& glyph, int x, int y, bool enabled) {
  if (glyph.GetEmpty()) return;
  TRect source = Rect(0, 0, glyph.GetWidth(), glyph.GetHeight());
  TColor key = glyph.TransparentColor();
  if (enabled) {
    // Enabled glyphs are copied with the transparent key colour left out.
    canvas.BrushCopy(Rect(x, y, x + glyph.GetWidth(), y + glyph.GetHeight()), glyph, source, key);
    return;
  }
  // Disabled: the glyph's dark pixels embossed in the face's shadow colours.
  for (int pass = 0; pass < 2; pass++)
    for (int j = 0; j < glyph.GetHeight(); j++)
      for (int i = 0; i < glyph.GetWidth(); i++) {
        TColor c = glyph.PixelColor(i, j);
        if (c == key) continue;
        // Luma weights the channels 30/59/11 percent. White (255,255,255) gives 255 and is
        // skipped; pure red gives 7650/100 = 76 and is drawn.
        int luma = (RedOf(c) * 30 + GreenOf(c) * 59 + BlueOf(c) * 11) / 100;
        if (luma >= 192) continue;
        // The highlight pass is offset one pixel down-right. The shadow pass runs second and at
        // the pixel's own place, so the shadow covers the highlight where the two overlap.
        if (pass == 0) canvas.SetPixel(x + i + 1, y + j + 1, clBtnHighlight);
        else canvas.SetPixel(x + i, y + j, clBtnShadow);
      }
}

// --- TWinControl -----------------------------------------------------------------

TWinControl::~TWinControl() {
  BeforeDestruction();
  FWindow.reset();
  // The loop runs over a copy because each SetParentControl erases the child from FChildren. Each
  // child moves to its form's own children list.
  for (TControl* c : std::vector<TControl*>(FChildren)) c->SetParentControl(nullptr);
}

bool TWinControl::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  if (name == "TabOrder") {
    FTabOrder = AsInt(*this, name, v);
    // A stored TabOrder also makes the control a tab stop, unless a later TabStop = False turns it
    // off.
    FTabStop = true;
  } else if (name == "TabStop") FTabStop = AsBool(*this, name, v);
  else return TControl::ReadProperty(name, v, root);
  return true;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  AlignControls();
}

void TWinControl::AlignControls() {
  // Example: a 200x100 client area with an alTop child 30 high and an alBottom child 20 high
  // places them at y 0 and 80. The alClient child then gets (0,30) sized 200x50.
  TRect area = ClientRect();
  for (TControl* c : FChildren) {
    if (!c->Visible()) continue;
    switch (c->Align()) {
      case alTop:
        c->SetBounds(area.Left, area.Top, area.Width(), c->Height());
        area.Top += c->Height();
        break;
      case alBottom:
        c->SetBounds(area.Left, area.Bottom - c->Height(), area.Width(), c->Height());
        area.Bottom -= c->Height();
        break;
      default:
        break;
    }
  }
  // alClient children are placed only after every alTop and alBottom child, whatever the list
  // order, so they get what is left.
  for (TControl* c : FChildren)
    if (c->Visible() && c->Align() == alClient) c->SetBounds(area.Left, area.Top, area.Width(), area.Height());
}

void TWinControl::Changed() {
  if (FWindow) FWindow->Update();
  else Invalidate();
  // Children follow every change of their container, as they inherit visibility, enabled state,
  // place and font from it.
  for (TControl* c : FChildren) c->Changed();
}

void TWinControl::SetFocus() {
  if (FWindow) FWindow->SetFocus();
}

// --- TSpeedButton ---------------------------------------------------------------

bool TSpeedButton::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  if (name == "Flat") FFlat = AsBool(*this, name, v);
  else if (name == "Glyph.Data") ReadGlyph(*this, name, v, FGlyph);
  else if (name == "NumGlyphs") AsInt(*this, name, v);
  else return TControl::ReadProperty(name, v, root);
  return true;
}

void TSpeedButton::Paint() {
  // The button looks pressed only while the pointer is still over it. Pressing it and dragging off
  // shows it raised until the pointer returns.
  bool down = FPressed && FHot;
  if (!FFlat) {
    Canvas()->Brush().SetStyle(bsSolid);
    Canvas()->Brush().SetColor(clBtnFace);
    Canvas()->FillRect(ClientRect());
  }
  if (down) Canvas()->Frame3D(ClientRect(), clBtnShadow, clBtnHighlight);
  else if (FHot || FPressed || !FFlat) Canvas()->Frame3D(ClientRect(), clBtnHighlight, clBtnShadow);
  if (!FGlyph.GetEmpty()) {
    int offset = down ? 1 : 0;
    // The glyph is centred: a 23-wide button with a 16-wide glyph puts it at x = 3, or 4 while
    // down.
    DrawGlyph(*Canvas(), FGlyph, (FWidth - FGlyph.GetWidth()) / 2 + offset, (FHeight - FGlyph.GetHeight()) / 2 + offset,
              EffectivelyEnabled());
  }
}

void TSpeedButton::MouseEnter() {
  FHot = true;
  Invalidate();
}

void TSpeedButton::MouseLeave() {
  FHot = false;
  Invalidate();
}

void TSpeedButton::MouseDown(int, int) {
  FPressed = true;
  Invalidate();
}

void TSpeedButton::MouseUp(int, int) {
  FPressed = false;
  Invalidate();
}

// --- TCustomForm ----------------------------------------------------------------

bool TCustomForm::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  if (name == "Caption") FCaption = AsString(*this, name, v);
  else if (ReadFontProperty(name, v)) {
  } else if (name == "BorderIcons") {
    // Only the value's kind is checked here.
    if (v.Kind != vaSet) PropertyError(*this, name, "Invalid property value");
  } else if (name == "OnShow") OnShow = MethodAddress(AsIdent(*this, name, v));
  else if (name == "Left") FLeft = AsInt(*this, name, v);
  else if (name == "Top") FTop = AsInt(*this, name, v);
  else if (name == "ClientWidth") FClientWidth = AsInt(*this, name, v);
  else if (name == "ClientHeight") FClientHeight = AsInt(*this, name, v);
  else if (name == "Scaled") FScaled = AsBool(*this, name, v);
  else if (name == "ShowHint") FShowHint = AsBool(*this, name, v);
  else if (name == "Color") FColor = AsColor(*this, name, v);
  else if (name == "OnCreate") OnCreate = MethodAddress(AsIdent(*this, name, v));
  else if (name == "BorderStyle") {
    static const char* const names[] = {"bsNone", "bsSingle", "bsDialog", "bsToolWindow"};
    const std::string& s = AsIdent(*this, name, v);
    auto it = std::find(std::begin(names), std::end(names), s);
    if (it == std::end(names)) PropertyError(*this, name, "Invalid property value");
    // The position in names is the enum value, so the table must keep the TBorderStyle order.
    FBorderStyle = static_cast<TBorderStyle>(it - std::begin(names));
  } else if (name == "Position") {
    const std::string& s = AsIdent(*this, name, v);
    if (s != "poDesigned" && s != "poScreenCenter") PropertyError(*this, name, "Invalid property value");
    FPosition = s == "poScreenCenter" ? poScreenCenter : poDesigned;
  } else return TStoredComponent::ReadProperty(name, v, root);
  return true;
}

// Components are destroyed here, while the form is still a TCustomForm and its Notification can
// still remove them from its lists.
TCustomForm::~TCustomForm() { DestroyComponents(); }

void TCustomForm::RegisterMethod(const std::string& name, TNotifyEvent handler) {
  FMethods.Register<void(TObject*)>(name, std::move(handler));
}

TNotifyEvent TCustomForm::MethodAddress(const std::string& name) const {
  return FMethods.Find<void(TObject*)>(name);
}

void TCustomForm::LoadFromDescription(const TObjectDesc& d) {
  // The description must be for this exact class name; a form of another class is refused before
  // anything changes.
  if (d.ClassName != ClassName()) throw EReadError("Description of " + d.ClassName + " read into " + ClassName());
  BeginLoading();
  SetName(d.Name);
  for (const auto& [name, value] : d.Properties)
    if (!ReadProperty(name, value, *this)) PropertyError(*this, name, "Property " + name + " does not exist");
  std::vector<TStoredComponent*> loaded;
  std::function<void(const std::vector<TObjectDesc>&, TWinControl*)> create = [&](const std::vector<TObjectDesc>& list,
                                                                                 TWinControl* container) {
    for (const TObjectDesc& child : list) {
      TComponentFactory factory = FindComponentClass(child.ClassName);
      if (!factory) throw EReadError("Class " + child.ClassName + " not found");
      // Every listed component is owned by the form, whatever container it sits in.
      TStoredComponent* c = factory(this);
      c->BeginLoading();
      c->SetName(child.Name);
      auto* control = dynamic_cast<TControl*>(c);
      if (control) {
        // The container is set before SetParent, so InsertControl sees a container and keeps the
        // control out of the form's own children. Placement comes before reading properties so
        // inherited font and colour resolve through the right chain.
        control->SetParentControl(container);
        control->SetParent(this);
      }
      for (const auto& [name, value] : child.Properties)
        if (!c->ReadProperty(name, value, *this))
          PropertyError(*c, name, "Property " + name + " does not exist");
      // loaded gets each component before its children, so Loaded later runs parents first.
      loaded.push_back(c);
      auto* holder = dynamic_cast<TWinControl*>(c);
      if (!child.Children.empty() && !holder)
        throw EReadError("Error reading " + child.Name + ": " + child.ClassName + " cannot hold controls");
      // The recursion passes a null holder for a non-container's children, but that only happens
      // when the list is empty.
      create(child.Children, holder);
    }
  };
  create(d.Children, nullptr);
  // FControls lists containers before what they hold, so each container is sized before its
  // children are aligned inside it.
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->AlignControls();
  AlignControls();
  for (TStoredComponent* c : loaded) c->Loaded();
  Loaded();
  ComponentsLoaded();
  // OnCreate runs last, after Loaded and ComponentsLoaded, so handlers can rely on every component
  // being found by name.
  if (OnCreate) OnCreate(this);
}

void TCustomForm::SetLeft(int v) {
  FLeft = v;
  BoundsChanged();
}

void TCustomForm::SetTop(int v) {
  FTop = v;
  BoundsChanged();
}

void TCustomForm::SetClientWidth(int v) {
  FClientWidth = v;
  // Aligning before BoundsChanged lets the platform hook see alClient controls already at their
  // new sizes.
  AlignControls();
  BoundsChanged();
}

void TCustomForm::SetClientHeight(int v) {
  FClientHeight = v;
  AlignControls();
  BoundsChanged();
}

void TCustomForm::Changed() {
  // A form has no window update here; a change just reaches every top-level control, and through
  // containers their children.
  for (TControl* c : FChildren) c->Changed();
}

void TCustomForm::SetBorderStyle(TBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  BorderStyleChanged();
}

void TCustomForm::SetWindowRegion(std::optional<std::vector<TRect>> rects) {
  FWindowRegion = std::move(rects);
  WindowRegionChanged();
}

void TCustomForm::InsertControl(TControl* c) {
  // FControls gets every control in insertion order, which is the paint order. FChildren skips
  // duplicates and controls inside a container.
  FControls.push_back(c);
  if (c->ParentControl() == nullptr && c != this) {
    auto& top = FChildren;
    if (std::find(top.begin(), top.end(), c) == top.end()) top.push_back(c);
  }
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HasWindow()) WindowedControlAdded(w);
}

void TCustomForm::RemoveControl(TControl* c) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), c), FControls.end());
  FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), c), FChildren.end());
  // Clearing the captured and hot pointers here keeps the form from calling a removed control
  // later. The hint is told that no control is hot.
  if (FCaptureControl == c) FCaptureControl = nullptr;
  if (FHotControl == c) {
    FHotControl = nullptr;
    HotControlChanged(nullptr);
  }
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TStoredComponent::Notification(component, operation);
  if (operation == opRemove)
    if (auto* c = dynamic_cast<TControl*>(component)) RemoveControl(c);
}

TControl* TCustomForm::ControlAt(int x, int y) const {
  // The list is searched from the back, since later controls are painted on top. Hidden and
  // disabled controls are passed over.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    TRect r = c->FormBounds();
    if (c->Showing() && c->EffectivelyEnabled() && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return c;
  }
  return nullptr;
}

void TCustomForm::MouseMove(int x, int y) {
  TControl* c = ControlAt(x, y);
  // Nothing fires while the pointer stays over the same control. On a change the old control hears
  // MouseLeave before the new one hears MouseEnter.
  if (c == FHotControl) return;
  if (FHotControl) FHotControl->MouseLeave();
  FHotControl = c;
  if (c) c->MouseEnter();
  HotControlChanged(c);
}

void TCustomForm::MouseLeave() {
  if (FHotControl) FHotControl->MouseLeave();
  FHotControl = nullptr;
  HotControlChanged(nullptr);
}

void TCustomForm::MouseDown(int x, int y) {
  // Updating the hot control first keeps a press that arrives without a move consistent with the
  // hover state.
  MouseMove(x, y);
  FCaptureControl = ControlAt(x, y);
  if (FCaptureControl) FCaptureControl->MouseDown(x, y);
}

void TCustomForm::MouseUp(int x, int y) {
  TControl* c = FCaptureControl;
  // The capture is cleared before the control is called, so a release handler that presses again
  // starts clean.
  FCaptureControl = nullptr;
  if (!c) return;
  c->MouseUp(x, y);
  TRect r = c->FormBounds();
  // A click needs the release inside the pressed control: pressed in (10,10,30,30) and released at
  // (40,15) gives no click.
  if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) ClickGuarded(c);
}

void TCustomForm::ClickGuarded(TControl* c) {
  try {
    c->Click();
  } catch (...) {
    // Errors from click handlers go to HandleException. The portable default rethrows them to the
    // caller.
    HandleException();
  }
}

void TCustomForm::PaintControls(TCanvas& canvas) {
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(FColor);
  // The client area is cleared with the form's colour first; controls then paint in list order,
  // later ones over earlier ones.
  canvas.FillRect(Rect(0, 0, FClientWidth, FClientHeight));
  for (TControl* c : FControls)
    if (c->Showing()) c->Paint(canvas);
}

std::vector<TWinControl*> TCustomForm::TabOrderList() const {
  std::vector<TWinControl*> list;
  std::function<void(const TWinControl&)> walk = [&](const TWinControl& container) {
    std::vector<TWinControl*> children;
    for (TControl* c : container.ChildControls())
      if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
    // Unnumbered controls keep their place after the numbered ones.
    std::stable_sort(children.begin(), children.end(), [](TWinControl* a, TWinControl* b) {
      // The cast turns an unset TabOrder of -1 into the largest unsigned value, so unnumbered
      // controls sort last. stable_sort keeps equal ones in placement order: orders 2, -1, 0 come
      // out 0, 2, -1.
      return static_cast<unsigned>(a->TabOrder()) < static_cast<unsigned>(b->TabOrder());
    });
    for (TWinControl* w : children) {
      list.push_back(w);
      // Each container is followed at once by its own children in their tab order, before the next
      // sibling.
      walk(*w);
    }
  };
  walk(*this);
  return list;
}

TWinControl* TCustomForm::DefaultButton() const {
  for (TWinControl* w : TabOrderList())
    if (w->IsDefault() && w->Showing() && w->EffectivelyEnabled()) return w;
  return nullptr;
}

TWinControl* TCustomForm::CancelButton() const {
  for (TWinControl* w : TabOrderList())
    if (w->IsCancel() && w->Showing() && w->EffectivelyEnabled()) return w;
  return nullptr;
}

bool TCustomForm::PressDefault() {
  TWinControl* b = DefaultButton();
  if (b) ClickGuarded(b);
  // The result tells the caller whether Enter had a button to press, even when its handler failed
  // and was handled.
  return b != nullptr;
}

bool TCustomForm::PressCancel() {
  TWinControl* b = CancelButton();
  if (b) ClickGuarded(b);
  return b != nullptr;
}

std::string ErrorBoxText(const std::string& message) {
  // Bytes are compared unsigned. "Failed" ends in 'd' and gets a full stop; "Done." and "Stop!" do
  // not, as '.' and '!' sort at or before '.'; "Why?" does, as '?' sorts after. An empty message
  // stays empty.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string CurrentExceptionMessage() {
  try {
    // Rethrowing the exception being handled only works inside a catch block. Called outside one,
    // the rethrow calls std::terminate.
    throw;
  } catch (const Exception& e) {
    return e.Message;
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}
