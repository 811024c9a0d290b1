// NOVTHint: the speech-bubble hint. TNOVHint is a settings component placed
// once on the main form; it installs TNOVNewHint as the application's hint
// window class, which shows each hint as a rounded (or square) box with a
// tail towards the pointer, a dotted drop shadow, a background fill from a
// TNOVBackground and the text in 3D. The toolkit still decides when a hint
// shows and which text; only the window that shows it changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "components/NOVEnhancedClass.h"
#include "components/NOVTBackground.h"
#include "toolkit/base/Bitmap.h"
#include "toolkit/forms/Controls.h"
#include "toolkit/forms/Hints.h"

enum TNOVDirectionB { dUpRight, dUpLeft, dDownRight, dDownLeft };

// Lets the program choose the direction per hint; `control` is the control
// under the pointer (disabled ones included).
using TOnSelectHintDirection = std::function<void(TControl* control, TNOVDirectionB& direction)>;

class TNOVHintDuplicateError : public Exception {
  using Exception::Exception;
};

class TNOVHint : public TStoredComponent {
public:
  // Owned by the application's main form when there is one already, else
  // by `owner`. Raises TNOVHintDuplicateError when another TNOVHint
  // exists.
  explicit TNOVHint(TComponent* owner);
  ~TNOVHint() override;
  const char* ClassName() const override { return "TNOVHint"; }
  // Speechbubble, Shadow, HintDirection, UnUsedHintColor, HintShadowColor,
  // HintFont.*, HintPauseTime, OnSelectHintDirection, Background (a
  // component of the form, found once the form is loaded) and Font3D.*.
  bool ReadProperty(const std::string& name, const TPropValue& value, TCustomForm& root) override;
  // Installs the bubble again and gives it the hint font.
  void Loaded() override;

  TNOVFont3D& Font3D() { return *FFont3D; }
  // Takes ownership of `font3D` (null keeps the old one).
  void SetFont3D(std::unique_ptr<TNOVFont3D> font3D);
  bool Speechbubble() const { return FSpeechbubble; }
  void SetSpeechbubble(bool v) { FSpeechbubble = v; }
  bool Shadow() const { return FShadow; }
  void SetShadow(bool v) { FShadow = v; }
  TNOVDirectionB HintDirection() const { return FHintDirection; }
  void SetHintDirection(TNOVDirectionB v) { FHintDirection = v; }
  // Marks the bubble's inside while composing; must not occur in the
  // shadow or on the screen where the screen should show through.
  TColor UnUsedHintColor() const { return FUnUsedHintColor; }
  void SetUnUsedHintColor(TColor v) { FUnUsedHintColor = v; }
  TColor HintShadowColor() const { return FHintShadowColor; }
  void SetHintShadowColor(TColor v) { FHintShadowColor = v; }
  TFont& HintFont() { return FHintFont; }
  // Copies the font, renews the hint window and gives it the font.
  void SetHintFont(const TFont& font);
  int HintPauseTime() const { return FHintPauseTime; }
  // Also the application's hint delay.
  void SetHintPauseTime(int ms);
  TNOVBackground* Background() const { return FBackground; }
  void SetBackground(TNOVBackground* v) { FBackground = v; }
  TOnSelectHintDirection OnSelectHintDirection;

  // The number of TNOVHint components alive.
  static int Count();

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  bool Running() const;
  void InstallBubble(bool setDelay);
  void ToggleShowHints();
  void ApplyHintFont();
  std::unique_ptr<TNOVFont3D> FFont3D;
  bool FSpeechbubble = false;
  bool FShadow = true;
  TNOVDirectionB FHintDirection = dUpRight;
  TColor FUnUsedHintColor = clLime;
  TColor FHintShadowColor = clBlack;
  TFont FHintFont;
  int FHintPauseTime = 600;
  TNOVBackground* FBackground = nullptr;
  std::string FBackgroundName;  // read before the component it names exists
};

// The bubble window. It reads its settings from the first TNOVHint on the
// main form at each activation; without one it shows the plain hint.
class TNOVNewHint : public THintWindow {
public:
  explicit TNOVNewHint(TComponent* owner);
  const char* ClassName() const override { return "TNOVNewHint"; }
  // No border; CS_SAVEBITS.
  void CreateParams(THintParams& params) override;
  // Measures with the settings' hint font.
  TRect CalcHintRect(int maxWidth, const std::string& hint) override;
  // Places the bubble by the pointer (HintPos) and captures the screen
  // under it before it shows.
  void ActivateHint(const TRect& r, const std::string& hint) override;
  void Paint() override;

  TNOVDirectionB Direction() const { return FDirection; }

private:
  TNOVHint* Settings() const;
  TNOVDirectionB FDirection = dUpRight;
  std::unique_ptr<TBitmap> FSnapshot;  // the screen under the bubble, made anew per activation
  bool FPlain = false;
  bool FPainted = false;  // where showing paints at once, the snapshot is not copied over it
};

// Registers TNOVHint with the form reader.
void RegisterNOVHint();
