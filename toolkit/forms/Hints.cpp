/*
 * Hint windows paint through a surface that is made on first use, either by an installed platform
 * factory or, when none is installed, as a bitmap of the client size that repaints on every Show.
 * The application makes one hint window on demand from its class function, owns it, places it
 * under the pointer at the size the window measures, and hides it on cancel. Switching show-hints
 * off frees the window, so the next hint uses the class current at that time. The factory and the
 * current application are function-local statics shared by every hint window and application.
 */
#include "toolkit/forms/Hints.h"

#include "toolkit/base/Screen.h"
#include "toolkit/base/SoftCanvas.h"

namespace {

// Margins of the text inside the plain hint's client area.
constexpr int kTextLeft = 2, kTextTop = 1, kTextRight = 2, kTextBottom = 1;
// The border of a hint window with hsBorder, on each side.
constexpr int kBorder = 1;

// Without a platform: the window is a bitmap of its client size, painted
// whenever it is shown.
class TBitmapHintSurface : public THintSurface {
public:
  // The border is read once from CreateParams, so a subclass whose style lacks hsBorder gets a
  // client bitmap as large as the whole shown rectangle.
  explicit TBitmapHintSurface(THintWindow& hint) : FHint(hint), FCanvas(FImage) {
    THintParams params;
    hint.CreateParams(params);
    FBorder = (params.Style & hsBorder) ? kBorder : 0;
  }
  TCanvas& Canvas() override { return FCanvas; }
  TRect ClientRect() const override { return Rect(0, 0, FImage.GetWidth(), FImage.GetHeight()); }
  void Show(const TRect& r) override {
    // The bitmap takes the rectangle's size minus the border on each side, clamped at zero. For
    // example, a 28x15 rectangle with the border gives a 26x13 client, which ClientRect then
    // reports. Painting happens here, so the bitmap holds the current caption after each Show.
    FImage.SetSize(std::max(0, r.Width() - 2 * FBorder), std::max(0, r.Height() - 2 * FBorder));
    FVisible = true;
    FHint.Paint();
  }
  void Hide() override { FVisible = false; }
  bool Visible() const override { return FVisible; }
  void SetCaption(const std::string&) override {}

private:
  THintWindow& FHint;
  TBitmap FImage;
  TSoftCanvas FCanvas;
  int FBorder = 0;
  bool FVisible = false;
};

THintSurfaceFactory& SurfaceFactory() {
  static THintSurfaceFactory factory;
  return factory;
}

TCustomApplication*& CurrentApplication() {
  static TCustomApplication* current = nullptr;
  return current;
}

}  // namespace

// Only windows whose surface is made after this call use the new factory, because each window
// keeps the surface it already made.
void SetHintSurfaceFactory(THintSurfaceFactory factory) { SurfaceFactory() = std::move(factory); }

// --- THintWindow -----------------------------------------------------------------

THintWindow::THintWindow(TComponent* owner) : TComponent(owner) {}

THintWindow::~THintWindow() { BeforeDestruction(); }

// The surface is made on the first call to Canvas, ClientRect, CalcHintRect or ActivateHint. The
// font colour is set only then, so later changes to the font last.
THintSurface& THintWindow::Surface() {
  if (!FSurface) {
    const THintSurfaceFactory& factory = SurfaceFactory();
    FSurface = factory ? factory(*this) : std::make_unique<TBitmapHintSurface>(*this);
    FSurface->Canvas().Font().SetColor(clInfoText);
  }
  return *FSurface;
}

TCanvas& THintWindow::Canvas() { return Surface().Canvas(); }

TRect THintWindow::ClientRect() { return Surface().ClientRect(); }

// This does not make a surface, so it is false before the window was ever used.
bool THintWindow::Showing() { return FSurface && FSurface->Visible(); }

void THintWindow::SetHintContext(TControl* control, TPoint pos) {
  FHintControl = control;
  FHintPos = pos;
}

void THintWindow::CreateParams(THintParams& params) {
  params.Style = hsPopup | hsBorder;
  params.ExStyle = hsExToolWindow | hsExTopmost;
  params.ClassStyle = hsClassSaveBits;
}

// DrawText with DT_CALCRECT grows r from width maxWidth and height 0 to the text's extent. The
// margins and border then add 6 across and 4 down, so text measured as 22x11 gives 28x15.
TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
  TRect r = Rect(0, 0, maxWidth, 0);
  Canvas().DrawText(hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  return Rect(0, 0, r.Right + kTextLeft + kTextRight + 2 * kBorder, r.Bottom + kTextTop + kTextBottom + 2 * kBorder);
}

// The caption is stored before Show, because the bitmap surface paints inside Show and Paint reads
// FCaption.
void THintWindow::ActivateHint(const TRect& r, const std::string& hint) {
  FCaption = hint;
  FBounds = r;
  THintSurface& surface = Surface();
  surface.SetCaption(hint);
  surface.Show(r);
}

// Only hides the window; the surface stays for the next activation.
void THintWindow::ReleaseHandle() {
  if (FSurface) FSurface->Hide();
}

void THintWindow::Paint() {
  TCanvas& canvas = Canvas();
  TRect client = ClientRect();
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(FColor);
  canvas.FillRect(client);
  // A transparent background keeps the text from overwriting the filled box.
  canvas.SetBackgroundMode(bkTransparent);
  TRect text = Rect(client.Left + kTextLeft, client.Top + kTextTop, client.Right - kTextRight, client.Bottom);
  canvas.DrawText(FCaption, text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// --- TCustomApplication ----------------------------------------------------------

TCustomApplication::TCustomApplication() {
  // The newest application becomes current; the destructor clears this only if it is still this
  // one.
  CurrentApplication() = this;
  FHintWindowClass = [](TComponent* owner) { return new THintWindow(owner); };
}

TCustomApplication::~TCustomApplication() {
  BeforeDestruction();
  DropHintWindow();
  if (CurrentApplication() == this) CurrentApplication() = nullptr;
}

TCustomApplication* TCustomApplication::Current() { return CurrentApplication(); }

// This forgets the main form or the hint window when it is freed elsewhere. The test deletes the
// hint window and expects HintWindow() to be null afterwards.
void TCustomApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FMainForm) FMainForm = nullptr;
  if (component == FHintWindow) FHintWindow = nullptr;
}

void TCustomApplication::DropHintWindow() {
  THintWindow* hint = FHintWindow;
  // The field is cleared before the delete, so the application never reaches the window through it
  // while the window is being destroyed.
  FHintWindow = nullptr;
  delete hint;
}

void TCustomApplication::SetShowHint(bool v) {
  if (v == FShowHint) return;
  FShowHint = v;
  // Switching on makes nothing at once; the window is made by the next ActivateHint.
  if (!v) {
    CancelHint();
    DropHintWindow();
  }
}

void TCustomApplication::SetHintWindowClass(THintWindowClass hintClass) { FHintWindowClass = std::move(hintClass); }

void TCustomApplication::SetHintColor(TColor c) {
  FHintColor = c;
  // An existing window takes the colour now; a new one gets it when made in ActivateHint.
  if (FHintWindow) FHintWindow->SetColor(c);
}

void TCustomApplication::ActivateHint(TCustomForm& form, TControl& control, TPoint at, TPoint screenPos) {
  if (!FShowHint || !FHintWindowClass) return;
  if (!FHintWindow) {
    // The application is the owner. A class function that returns null leaves no window, and no
    // hint is shown.
    FHintWindow = FHintWindowClass(this);
    if (!FHintWindow) return;
    FHintWindow->SetColor(FHintColor);
  }
  TControl* under = form.ControlAt(at.X, at.Y, true);
  FHintWindow->SetHintContext(under ? under : &control, screenPos);
  const std::string& text = control.Hint();
  TRect r = FHintWindow->CalcHintRect(ScreenWidth(), text);
  // The hint's top is three quarters of the cursor height below the pointer, in integer
  // arithmetic: a 32-pixel cursor at Y 215 gives a top of 239.
  int top = screenPos.Y + CursorHeight() * 3 / 4;
  FHintWindow->ActivateHint(Rect(screenPos.X, top, screenPos.X + r.Width(), top + r.Height()), text);
}

void TCustomApplication::CancelHint() {
  if (!FHintWindow) return;
  // The context is cleared before hiding, and the window is kept for reuse.
  FHintWindow->SetHintContext(nullptr, TPoint{});
  FHintWindow->ReleaseHandle();
}
