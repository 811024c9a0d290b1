/*
 * Replaces the application's hint window with one that draws speech bubbles from shared settings.
 * A running TNOVHint is owned by the main form and limited to one by a shared counter. It installs
 * TNOVNewHint as the hint window class and pushes its pause and font to the application. Each
 * TNOVNewHint finds the first TNOVHint among the main form's components, then places and snapshots
 * its bubble on activation and paints it with novhint::PaintBubble. Without settings it shows a
 * framed plain hint.
 */
#include "components/NOVTHint.h"

#include "components/src/HintBubble.h"
#include "toolkit/base/Screen.h"
#include "toolkit/forms/Properties.h"

namespace {

// Counts running instances in the process. Only running components change it, in the constructor
// and destructor, so a design-time copy never counts.
int& HintCount() {
  static int count = 0;
  return count;
}

// At run time, with an application and a main form, the main form owns the settings whatever owner
// was passed, and that is where TNOVNewHint::Settings looks. While designing, or with no main
// form, the given owner is kept.
TComponent* SettingsOwner(TComponent* owner) {
  TCustomApplication* app = TCustomApplication::Current();
  bool designing = owner && owner->ComponentState().Contains(csDesigning);
  if (app && app->MainForm() && !designing) return app->MainForm();
  return owner;
}

}  // namespace

// --- TNOVHint ------------------------------------------------------------------

TNOVHint::TNOVHint(TComponent* owner) : TStoredComponent(SettingsOwner(owner)), FFont3D(new TNOVFont3D(this)) {
  if (!Running()) return;
  InstallBubble(true);
  ApplyHintFont();
  // The first running instance brings the count to 1 and returns. A second brings it to 2 and
  // throws, after the bubble and font were already installed.
  if (++HintCount() < 2) return;
  // The destructor does not run for a failed constructor: take the count
  // back here so that the one valid component stays counted alone.
  --HintCount();
  throw TNOVHintDuplicateError(std::string("You can have one and ONLY ONE\r\n") + ClassName() +
                               " Component\r\n in a project and it must be on the Mainform");
}

TNOVHint::~TNOVHint() {
  if (Running()) --HintCount();
}

int TNOVHint::Count() { return HintCount(); }

bool TNOVHint::Running() const { return !ComponentState().Contains(csDesigning); }

// ShowHint is flipped and flipped back, so it ends at its old value. The call acts only through
// what the application does on each change of it.
void TNOVHint::ToggleShowHints() {
  TCustomApplication* app = TCustomApplication::Current();
  if (!app) return;
  app->SetShowHint(!app->ShowHint());
  app->SetShowHint(!app->ShowHint());
}

// The constructor passes true. Loaded passes false, since a stored HintPauseTime already reached
// the application through SetHintPauseTime while reading.
void TNOVHint::InstallBubble(bool setDelay) {
  TCustomApplication* app = TCustomApplication::Current();
  if (!app) return;
  app->SetHintWindowClass([](TComponent* o) { return new TNOVNewHint(o); });
  if (setDelay) app->SetHintPause(FHintPauseTime);
  ToggleShowHints();
}

// Only the first TNOVNewHint owned by the application gets the font. If none exists yet nothing
// happens, and CalcHintRect takes the font later.
void TNOVHint::ApplyHintFont() {
  TCustomApplication* app = TCustomApplication::Current();
  if (!app) return;
  for (int i = 0; i < app->ComponentCount(); ++i)
    if (auto* hint = dynamic_cast<TNOVNewHint*>(app->Components(i))) {
      hint->Canvas().Font().Assign(&FHintFont);
      return;
    }
}

// Background is read as a name because the component it names may not exist yet while reading.
// Here it is looked up among the owner's components, and a missing name or one of another type
// fails the load with EReadError.
void TNOVHint::Loaded() {
  TStoredComponent::Loaded();
  if (!FBackgroundName.empty() && Owner()) {
    FBackground = dynamic_cast<TNOVBackground*>(Owner()->FindComponent(FBackgroundName));
    if (!FBackground) throw EReadError("Error reading " + Name() + ".Background: Invalid property value");
    FBackgroundName.clear();
  }
  if (!Running()) return;
  InstallBubble(false);
  ApplyHintFont();
}

// A null pointer is ignored, so FFont3D stays set from the constructor on, which ReadProperty
// relies on when it dereferences it.
void TNOVHint::SetFont3D(std::unique_ptr<TNOVFont3D> font3D) {
  if (font3D) FFont3D = std::move(font3D);
}

void TNOVHint::SetHintFont(const TFont& font) {
  FHintFont.Assign(&font);
  if (Running()) ToggleShowHints();
  ApplyHintFont();
}

void TNOVHint::SetHintPauseTime(int ms) {
  // At design time ms is dropped. An unchanged value is not sent to the application again.
  if (!Running() || ms == FHintPauseTime) return;
  FHintPauseTime = ms;
  if (TCustomApplication* app = TCustomApplication::Current()) app->SetHintPause(ms);
}

void TNOVHint::Notification(TComponent* component, TOperation operation) {
  TStoredComponent::Notification(component, operation);
  // Dropping the pointer on removal keeps Paint from handing a destroyed background to
  // PaintBubble.
  if (operation == opRemove && component == FBackground) FBackground = nullptr;
}

// Returns true for a name it handles, otherwise the base class's answer. Names starting with
// "Font3D." lose those 7 characters before FFont3D reads them, so "Font3D.X" reaches it as X.
bool TNOVHint::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  using namespace formprops;
  if (name == "Speechbubble") FSpeechbubble = AsBool(*this, name, v);
  else if (name == "Shadow") FShadow = AsBool(*this, name, v);
  else if (name == "HintDirection")
    FHintDirection =
        static_cast<TNOVDirectionB>(AsEnum(*this, name, v, {"dUpRight", "dUpLeft", "dDownRight", "dDownLeft"}));
  else if (name == "UnUsedHintColor") FUnUsedHintColor = AsColor(*this, name, v);
  else if (name == "HintShadowColor") FHintShadowColor = AsColor(*this, name, v);
  else if (name == "HintPauseTime") SetHintPauseTime(AsInt(*this, name, v));
  else if (name == "Background") FBackgroundName = AsIdent(*this, name, v);
  else if (name == "OnSelectHintDirection")
    OnSelectHintDirection = root.Methods().Find<void(TControl*, TNOVDirectionB&)>(AsIdent(*this, name, v));
  else if (ReadFont(*this, "HintFont", name, v, FHintFont)) {
  } else if (name.rfind("Font3D.", 0) == 0 && FFont3D->ReadProperty(*this, name.substr(7), v)) {
  } else return TStoredComponent::ReadProperty(name, v, root);
  return true;
}

void RegisterNOVHint() {
  RegisterComponentClass("TNOVHint", [](TComponent* o) { return new TNOVHint(o); });
}

// --- TNOVNewHint ---------------------------------------------------------------

TNOVNewHint::TNOVNewHint(TComponent* owner) : THintWindow(owner) {
  if (ComponentState().Contains(csDesigning)) return;
  Canvas().Brush().SetStyle(bsClear);
  Canvas().Brush().SetColor(clBackground);
  if (TCustomApplication* app = TCustomApplication::Current()) app->SetHintColor(clBackground);
}

void TNOVNewHint::CreateParams(THintParams& params) {
  THintWindow::CreateParams(params);
  params.Style &= ~hsBorder;
  params.ClassStyle |= hsClassSaveBits;
}

// Relies on SettingsOwner having made the main form the owner. Returns null without an
// application, a main form or settings.
TNOVHint* TNOVNewHint::Settings() const {
  TCustomApplication* app = TCustomApplication::Current();
  TCustomForm* main = app ? app->MainForm() : nullptr;
  if (!main) return nullptr;
  for (int i = 0; i < main->ComponentCount(); ++i)
    if (auto* settings = dynamic_cast<TNOVHint*>(main->Components(i))) return settings;
  return nullptr;
}

TRect TNOVNewHint::CalcHintRect(int maxWidth, const std::string& hint) {
  // The hint window is made on the first hint, after the settings gave
  // their font to any that existed: take it here too.
  if (TNOVHint* settings = Settings()) Canvas().Font().Assign(&settings->HintFont());
  return THintWindow::CalcHintRect(maxWidth, hint);
}

void TNOVNewHint::ActivateHint(const TRect& r, const std::string& hint) {
  TNOVHint* settings = Settings();
  FPlain = !settings;
  if (FPlain) return THintWindow::ActivateHint(r, hint);
  FSnapshot = std::make_unique<TBitmap>();
  FCaption = hint;
  Surface().SetCaption(hint);
  TNOVDirectionB preferred = settings->HintDirection();
  if (settings->OnSelectHintDirection) settings->OnSelectHintDirection(HintControl(), preferred);
  int w = r.Width() + novhint::kExtraWidth;
  // There are two heights because the bubble's height depends on whether it opens up or down.
  // PlaceBubble picks the direction, and with it the height used.
  int up = r.Height() + novhint::kExtraUp, down = r.Height() + novhint::kExtraDown;
  novhint::TPlacement place =
      novhint::PlaceBubble(HintPos(), w, up, down, ScreenWidth(), ScreenHeight(), preferred);
  FDirection = static_cast<TNOVDirectionB>(place.Direction);
  int h = novhint::IsUp(FDirection) ? up : down;
  FBounds = Rect(place.Pos.X, place.Pos.Y, place.Pos.X + w, place.Pos.Y + h);
  // The screen is captured before Show, so the snapshot holds what lies under the bubble rather
  // than the bubble itself.
  CaptureScreen(FBounds, *FSnapshot);
  // If Show paints the window at once, FPainted turns true and the snapshot copy below is skipped,
  // so it cannot cover the bubble.
  FPainted = false;
  Surface().Show(FBounds);
  // Until the bubble is painted the window shows what lay under it.
  TRect all = Rect(0, 0, w, h);
  if (!FPainted) Canvas().StretchBitmap(all, *FSnapshot, all, cmSrcCopy);
}

void TNOVNewHint::Paint() {
  FPainted = true;
  TNOVHint* settings = Settings();
  if (FPlain || !settings) {
    // The plain hint, framed, as the bubble's window has no border.
    SetColor(clInfoBk);
    THintWindow::Paint();
    Canvas().Brush().SetStyle(bsSolid);
    Canvas().Brush().SetColor(clBlack);
    Canvas().FrameRect(ClientRect());
    return;
  }
  TRect client = ClientRect();
  int w = client.Width(), h = client.Height();
  if (!FSnapshot) FSnapshot = std::make_unique<TBitmap>();
  if (FSnapshot->GetWidth() != w || FSnapshot->GetHeight() != h) {
    FSnapshot->SetPixelFormat(pf24bit);
    FSnapshot->SetSize(w, h);
  }
  novhint::TBubbleLook look;
  look.Speechbubble = settings->Speechbubble();
  look.Shadow = settings->Shadow();
  look.Key = settings->UnUsedHintColor();
  look.ShadowColor = settings->HintShadowColor();
  look.Direction = FDirection;
  novhint::PaintBubble(Canvas(), w, h, *FSnapshot, look, settings->Background(), settings->Font3D(),
                       settings->HintFont(), FCaption);
}
