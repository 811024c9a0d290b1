// Hints: the window that shows a control's hint, and the application's
// hint settings that make and place it. Both are platform-free; the Windows
// half (toolkit/win32/Forms.h) gives hint windows their system windows
// through SetHintSurfaceFactory and runs the timers. Without a platform a
// hint window paints into a bitmap of its size, so hint windows of any
// class are tested natively on the software canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/base/Canvas.h"
#include "toolkit/base/Classes.h"
#include "toolkit/forms/Controls.h"

// Styles of a hint's system window, with the platform's values.
constexpr std::uint32_t hsPopup = 0x80000000u;      // WS_POPUP
constexpr std::uint32_t hsBorder = 0x00800000u;     // WS_BORDER
constexpr std::uint32_t hsExTopmost = 0x00000008u;  // WS_EX_TOPMOST
constexpr std::uint32_t hsExToolWindow = 0x00000080u;  // WS_EX_TOOLWINDOW
constexpr std::uint32_t hsClassSaveBits = 0x00000800u;  // CS_SAVEBITS

// The window and window-class styles a hint window is made with.
struct THintParams {
  std::uint32_t Style = 0, ExStyle = 0, ClassStyle = 0;
};

class THintWindow;

// The platform's window of a hint window. It is made on first need and
// asks its hint window for CreateParams then, and for Paint whenever the
// window needs painting.
class THintSurface {
public:
  virtual ~THintSurface() = default;
  // The canvas on the window (its font stays between calls).
  virtual TCanvas& Canvas() = 0;
  // The client area in the window's own coordinates (inside a border).
  virtual TRect ClientRect() const = 0;
  // Shows the window in the screen rectangle r, topmost, without taking
  // the focus, and has it painted.
  virtual void Show(const TRect& r) = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // The window's caption (the hint text; Windows tools read it).
  virtual void SetCaption(const std::string& text) = 0;
};
using THintSurfaceFactory = std::function<std::unique_ptr<THintSurface>(THintWindow& hint)>;
// Installs the platform's hint windows (the Windows half does at start);
// an empty factory puts back the bitmap the hint paints into natively.
void SetHintSurfaceFactory(THintSurfaceFactory factory);

// The plain hint window: a box of Color with the hint's lines in the
// canvas's font, framed by a one-pixel border. A program installs a class
// of its own through TCustomApplication::SetHintWindowClass; the
// application owns the one it makes.
class THintWindow : public TComponent {
public:
  explicit THintWindow(TComponent* owner);
  ~THintWindow() override;
  const char* ClassName() const override { return "THintWindow"; }

  // The canvas the hint measures and paints with; its Font is the hint's
  // font (the toolkit's default font, in clInfoText, until changed).
  TCanvas& Canvas();
  // The rectangle the hint text needs, placed at (0, 0), when its lines
  // are broken at maxWidth: measured with Canvas()'s font, plus the
  // margins and border of the plain box.
  virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
  // Shows the hint in the screen rectangle r.
  virtual void ActivateHint(const TRect& r, const std::string& hint);
  // Hides the window.
  virtual void ReleaseHandle();
  // Paints the whole client area through Canvas().
  virtual void Paint();
  // The styles the system window is made with: a topmost bordered popup
  // tool window.
  virtual void CreateParams(THintParams& params);

  const std::string& Caption() const { return FCaption; }
  // The screen rectangle of the last activation.
  TRect BoundsRect() const { return FBounds; }
  TRect ClientRect();
  bool Showing();
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  // The control under the pointer (disabled ones included) and the
  // pointer's screen position at the activation being made; the
  // application sets them just before ActivateHint and clears them when
  // the hint is cancelled.
  TControl* HintControl() const { return FHintControl; }
  TPoint HintPos() const { return FHintPos; }
  void SetHintContext(TControl* control, TPoint pos);

protected:
  THintSurface& Surface();
  std::string FCaption;
  TRect FBounds;

private:
  std::unique_ptr<THintSurface> FSurface;
  TColor FColor = clInfoBk;
  TControl* FHintControl = nullptr;
  TPoint FHintPos;
};

// Makes a hint window owned by `owner`.
using THintWindowClass = std::function<THintWindow*(TComponent* owner)>;

// The platform-free part of the application: the main form and the hints.
// The hint window is made of the class set when the first hint shows after
// show-hints was switched on; switching show-hints off frees it, so that
// toggling it makes the next hint use a new class.
class TCustomApplication : public TComponent {
public:
  // The newest application is Current() until it is freed.
  TCustomApplication();
  ~TCustomApplication() override;
  const char* ClassName() const override { return "TCustomApplication"; }
  static TCustomApplication* Current();

  // The first form created through CreateForm.
  TCustomForm* MainForm() const { return FMainForm; }

  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v);
  const THintWindowClass& HintWindowClass() const { return FHintWindowClass; }
  void SetHintWindowClass(THintWindowClass hintClass);
  // Milliseconds from the pointer's rest on a control to its hint, and
  // from the hint to hiding it (0: stays).
  int HintPause() const { return FHintPause; }
  void SetHintPause(int ms) { FHintPause = ms; }
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int ms) { FHintHidePause = ms; }
  // The colour hint windows are given when they are made.
  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor c);
  // The hint window, once a hint was shown; null before and after
  // show-hints was switched off.
  THintWindow* HintWindow() const { return FHintWindow; }

  // Shows control's hint for the pointer at the client point `at` of form,
  // at screenPos on the screen: makes the hint window when there is none,
  // tells it the control under the pointer and the position, measures the
  // text (no wider than the screen) and activates it under the pointer.
  // Nothing while show-hints is off.
  void ActivateHint(TCustomForm& form, TControl& control, TPoint at, TPoint screenPos);
  // Hides the hint window.
  virtual void CancelHint();

protected:
  void Notification(TComponent* component, TOperation operation) override;
  // Frees the hint window.
  void DropHintWindow();
  TCustomForm* FMainForm = nullptr;

private:
  bool FShowHint = true;
  int FHintPause = 500, FHintHidePause = 2500;
  TColor FHintColor = clInfoBk;
  THintWindowClass FHintWindowClass;
  THintWindow* FHintWindow = nullptr;
};
