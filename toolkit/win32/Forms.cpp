/*
 * Implements the Windows side of forms, hint windows and the application object. A form creates
 * its popup window lazily in Handle(), passing `this` as the creation parameter, so the shared
 * static WindowProc can find the form through the window's user data and route messages to
 * Dispatch. Every window procedure here runs its work through Guarded, so an exception ends in the
 * error box instead of unwinding. Child control windows are made in tab order once the form's
 * window exists and are dropped before it, and their notifications come back through ChildMessage.
 * The application's own window carries the hint timers, minimise, restore and close, and runs the
 * message loop that ShowModal reuses through HandleMessage.
 */
#include "toolkit/win32/Forms.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "toolkit/base/Thread.h"
#include "toolkit/win32/ControlWindows.h"

// Set by TApplication's constructor and cleared by its destructor; code here checks it for null
// because forms and hint windows can work without an application.
TApplication* Application = nullptr;

namespace {

// Timer identifiers on the application window; wParam of WM_TIMER tells TApplication::Dispatch
// which one fired.
constexpr UINT_PTR kHintShowTimer = 1, kHintHideTimer = 2;
const char* const kApplicationClass = "TApplication";

// Copies an RCDATA resource of the executable into a string of exactly SizeofResource bytes, so
// the data need not end with a zero. found reports only whether the resource exists, so an empty
// resource still counts as present.
std::string ResourceText(const std::string& name, bool& found) {
  HRSRC res = FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  found = res != nullptr;
  if (!res) return {};
  HGLOBAL data = LoadResource(nullptr, res);
  // A failing LoadResource or LockResource gives an empty string while found stays true.
  const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
  return bytes ? std::string(bytes, SizeofResource(nullptr, res)) : std::string();
}

// The program's main icon at one size (a side in pixels), loaded once for
// every window class: the executable's "MAINICON", or null without one.
// Not shared: a shared load would hand back whichever size came first.
HICON MainIcon(int side) {
  return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, side, side, 0));
}

// Without a small icon the system makes one from the large.
void SetProgramIcons(WNDCLASSEXA& wc) {
  // Static locals: the icons are loaded on the first class registration and reused for every later
  // one.
  static const HICON largeIcon = MainIcon(GetSystemMetrics(SM_CXICON));
  static const HICON smallIcon = MainIcon(GetSystemMetrics(SM_CXSMICON));
  // Only the large icon falls back to the system's default application icon; the small one may
  // stay null.
  wc.hIcon = largeIcon ? largeIcon : LoadIcon(nullptr, IDI_APPLICATION);
  wc.hIconSm = smallIcon;
}

// A class name already registered in this module returns true unchanged, so the procedure and
// style of the first registration win for that name; two instances of one form class share one
// registration.
bool RegisterWindowClass(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc)) return true;
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  SetProgramIcons(wc);
  wc.lpszClassName = name;
  return RegisterClassExA(&wc) != 0;
}

// Whether the error being handled is the silent EAbort (inside a catch block).
bool HandlingAbort() {
  // Rethrows the exception in flight to test its type; outside a catch block `throw;` would call
  // std::terminate.
  try {
    throw;
  } catch (const EAbort&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The standard error box for the error being handled (inside a catch block).
void ShowCurrentException() {
  // Everything is inside try, so a failure while reporting is swallowed and this function never
  // throws.
  try {
    if (HandlingAbort()) return;
    if (Application) {
      Application->HandleException();
      return;
    }
    ::MessageBoxA(nullptr, ErrorBoxText(CurrentExceptionMessage()).c_str(), "", MB_OK | MB_ICONSTOP);
  } catch (...) {
  }
}

// Runs a window procedure's work; an error of any type ends in the standard
// error box instead of unwinding through DispatchMessage. A paint that
// failed is not asked for again, or the box would come back at once.
template <class F>
LRESULT Guarded(HWND hwnd, UINT msg, F work) {
  try {
    // The work's result passes through; after an error 0 is returned.
    return work();
  } catch (...) {
    if (msg == WM_PAINT) ValidateRect(hwnd, nullptr);
    ShowCurrentException();
  }
  return 0;
}

// Ties a C++ object to its window: on WM_NCCREATE the pointer passed as CreateWindowEx's last
// argument is stored in GWLP_USERDATA, and later messages read it back. Messages before
// WM_NCCREATE, or after the user data is cleared, give null, which the callers hand to
// DefWindowProc.
template <class T>
T* FromWindow(HWND hwnd, UINT msg, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return self;
  }
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

}  // namespace

// --- forms --------------------------------------------------------------------

TForm::~TForm() {
  // Cancelled first, so no pending hint timer can later show a hint for this form.
  if (Application) Application->CancelHint();
  DestroyControlWindows();
  DestroyHandle();
}

// The lasting canvases let go of the window's device context first.
void TForm::DestroyHandle() {
  DropLastingCanvases();
  if (!FHandle) return;
  // Clearing the user data first sends the messages DestroyWindow produces to DefWindowProc
  // instead of this half-destroyed form.
  SetWindowLongPtrA(FHandle, GWLP_USERDATA, 0);
  DestroyWindow(FHandle);
  FHandle = nullptr;
}

// The RCDATA named by ClassName() must exist, or EReadError is thrown. Binary values in the
// description are fetched by the callback from other RCDATA resources, and it returns whether the
// named one exists.
void TForm::InitializeForm() {
  bool found = false;
  std::string text = ResourceText(ClassName(), found);
  if (!found) throw EReadError(std::string("Resource ") + ClassName() + " not found");
  TObjectDesc description = ParseFormDescription(text, [](const std::string& name, std::vector<std::uint8_t>& bytes) {
    bool present = false;
    std::string data = ResourceText(name, present);
    bytes.assign(data.begin(), data.end());
    return present;
  });
  LoadFromDescription(description);
}

namespace {

// The frame of each border style: the style bits it sets among kFrameStyles.
constexpr DWORD kFrameStyles = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFrameExStyles = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;

// bsNone gives neither caption nor system menu and every other style gets both; bsToolWindow adds
// WS_EX_TOOLWINDOW and bsDialog WS_EX_DLGMODALFRAME. Only bits inside kFrameStyles and
// kFrameExStyles are produced, so BorderStyleChanged can clear those masks and OR these in without
// touching other bits.
void BorderStyles(TBorderStyle border, DWORD& style, DWORD& exStyle) {
  style = border == bsNone ? 0 : WS_CAPTION | WS_SYSMENU;
  exStyle = border == bsToolWindow ? WS_EX_TOOLWINDOW : border == bsDialog ? WS_EX_DLGMODALFRAME : 0;
}

// The window size for a client size under the window's current styles.
SIZE WindowSize(HWND hwnd, int clientWidth, int clientHeight) {
  // Reads the window's live styles, so the result stays right after BorderStyleChanged; no menu
  // bar is counted.
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// A region from rectangles, as the platform's region data holds them.
HRGN RegionFromRects(const std::vector<TRect>& rects) {
  // RGNDATA is a header followed at once by its rectangles, so one buffer holds both. The bound
  // starts empty, and UnionRect ignores an empty rectangle, so the bound is the union of the
  // rectangles only: (10,10,20,20) and (30,0,40,5) give (10,0,40,20).
  std::vector<std::uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  RECT bound{0, 0, 0, 0};
  auto* out = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  for (std::size_t i = 0; i < rects.size(); i++) {
    out[i] = RECT{rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom};
    UnionRect(&bound, &bound, &out[i]);
  }
  header->rcBound = bound;
  // Returns null when the platform refuses the data; WindowRegionChanged checks for it.
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

}  // namespace

HWND TForm::Handle() {
  if (FHandle) return FHandle;
  // Each form class gets a window class of its own name, which is how FromHandle and outside code
  // recognise it.
  if (!RegisterWindowClass(ClassName(), WindowProc, CS_DBLCLKS))
    throw Exception(std::string("Cannot register the window class ") + ClassName());
  DWORD style = 0, exStyle = 0;
  BorderStyles(FBorderStyle, style, exStyle);
  // WS_CLIPCHILDREN keeps the blit in OnPaint from painting over the child control windows.
  style |= WS_POPUP | WS_CLIPCHILDREN;
  // FClientWidth and FClientHeight are client sizes; the window is enlarged by the frame the
  // styles add.
  RECT r{0, 0, FClientWidth, FClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  int w = r.right - r.left, h = r.bottom - r.top;
  // Recomputed from the primary screen each time the window is created: a 1920-pixel screen and a
  // 400-pixel window give a left of 760.
  if (FPosition == poScreenCenter) {
    FLeft = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    FTop = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  }
  // An owned popup gets no task bar button of its own; without Initialize the owner is null.
  HWND owner = Application ? Application->Handle() : nullptr;
  // FHandle is already set from WM_NCCREATE when this returns, so handlers of creation messages
  // see the handle.
  FHandle = CreateWindowExA(exStyle, ClassName(), FCaption.c_str(), style, FLeft, FTop, w, h, owner, nullptr,
                            GetModuleHandleA(nullptr), this);
  if (!FHandle) throw Exception(std::string("Cannot create the window ") + ClassName());
  // Done after creation because the region and the child windows may have been set up before the
  // window existed.
  WindowRegionChanged();
  CreateControlWindows();
  return FHandle;
}

namespace {
// Child window identifiers start above IDOK and IDCANCEL, which the dialog
// keys send.
constexpr int kFirstControlId = 1000;
}  // namespace

void TForm::CreateControlWindows() {
  // The identifier is pre-incremented, so the first control gets 1001, and a control skipped here
  // still uses up its number. Controls that already have a window keep it, so a repeated call
  // (WindowedControlAdded) only fills in new ones.
  int id = kFirstControlId;
  // Made in tab order, which is the order Tab moves the focus in.
  for (TWinControl* w : TabOrderList()) {
    id++;
    if (!w->HasWindow() || w->Window()) continue;
    w->SetWindow(MakeChildWindow(FHandle, *w, id));
    // Once true it stays true until DestroyControlWindows.
    FControlWindows = FControlWindows || w->Window() != nullptr;
  }
}

void TForm::DestroyControlWindows() {
  // Every windowed control drops its child window; FLastFocus is cleared because it named one of
  // them.
  for (TControl* c : Controls())
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->SetWindow(nullptr);
  FControlWindows = false;
  FLastFocus = nullptr;
}

void TForm::Changed() {
  // Before the window exists, Handle() takes FCaption at creation instead.
  if (FHandle) SetWindowTextA(FHandle, FCaption.c_str());
  TCustomForm::Changed();
}

void TForm::WindowedControlAdded(TWinControl*) {
  if (FHandle) CreateControlWindows();
}

TForm* TForm::FromHandle(HWND hwnd) {
  // A window counts as a form only if its class's procedure is TForm::WindowProc, which every form
  // class registers; hint and application windows do not match. The user data read back may be
  // null while the window is torn down.
  if (!hwnd || GetClassLongPtrA(hwnd, GCLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&TForm::WindowProc)) return nullptr;
  return reinterpret_cast<TForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void TForm::FocusFirstControl() {
  // The remembered focus is used only if it still exists, shows and is enabled. Otherwise the
  // first control in tab order with a window, a tab stop, showing and effectively enabled gets the
  // focus; with none the focus stays where it is.
  if (FLastFocus && IsWindow(FLastFocus) && IsWindowVisible(FLastFocus) && IsWindowEnabled(FLastFocus)) {
    ::SetFocus(FLastFocus);
    return;
  }
  for (TWinControl* w : TabOrderList())
    if (w->Window() && w->TabStop() && w->Showing() && w->EffectivelyEnabled()) {
      w->SetFocus();
      return;
    }
}

LRESULT TForm::ChildMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // For WM_COMMAND and WM_CTLCOLOR* lParam is the child's handle; WM_DRAWITEM carries it in
  // hwndItem instead. Enter and Escape turned into IDOK and IDCANCEL by IsDialogMessage find no
  // child here, since no child has those identifiers.
  auto* child = TChildWindow::FromHandle(reinterpret_cast<HWND>(lp));
  switch (msg) {
    case WM_COMMAND:
      if (child) {
        child->Command(HIWORD(wp));
      } else if (LOWORD(wp) == IDOK) {
        // Enter: the focused button, else the default one.
        auto* focused = TChildWindow::FromHandle(GetFocus());
        // Enter on a focused button clicks that button rather than the default one.
        if (focused && dynamic_cast<TButton*>(&focused->Control())) focused->Control().Click();
        else PressDefault();
      } else if (LOWORD(wp) == IDCANCEL) {
        PressCancel();
      }
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      auto* owner = TChildWindow::FromHandle(item->hwndItem);
      // Nonzero tells the system the item was drawn; an unknown or not owner-drawn window gives 0.
      return owner && owner->DrawItem(*item);
    }
    default:  // WM_CTLCOLOR*
      // A null brush from the child falls through to DefWindowProc, which supplies the system's
      // colours.
      if (child)
        if (HBRUSH brush = child->ControlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(brush);
      return DefWindowProcA(FHandle, msg, wp, lp);
  }
}

void TForm::RecreateWindow() {
  if (!FHandle) return;
  // Visibility is sampled before destruction. The leave tracking and mouse capture belonged to the
  // old window, so they are reset; Handle() also makes the child windows again.
  bool visible = IsWindowVisible(FHandle) != 0;
  DestroyControlWindows();
  DestroyHandle();
  FTrackingLeave = false;
  CancelMouseCapture();
  Handle();
  if (visible) ShowWindow(FHandle, SW_SHOWNOACTIVATE);
}

void TForm::ApplyBounds(UINT flags) {
  if (!FHandle) return;
  // The position comes from FLeft and FTop and the size from the client size under the current
  // styles.
  SIZE size = WindowSize(FHandle, FClientWidth, FClientHeight);
  SetWindowPos(FHandle, nullptr, FLeft, FTop, size.cx, size.cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::BoundsChanged() { ApplyBounds(0); }

void TForm::BorderStyleChanged() {
  if (!FHandle) return;
  DWORD style = 0, exStyle = 0;
  BorderStyles(FBorderStyle, style, exStyle);
  auto oldStyle = static_cast<DWORD>(GetWindowLongPtrA(FHandle, GWL_STYLE));
  auto oldExStyle = static_cast<DWORD>(GetWindowLongPtrA(FHandle, GWL_EXSTYLE));
  // Only the frame bits are replaced, so WS_POPUP, WS_CLIPCHILDREN and the visibility bit survive.
  // SWP_FRAMECHANGED makes the system recompute the frame, and the window size is recomputed for
  // it, so the client size stays.
  SetWindowLongPtrA(FHandle, GWL_STYLE, static_cast<LONG_PTR>((oldStyle & ~kFrameStyles) | style));
  SetWindowLongPtrA(FHandle, GWL_EXSTYLE, static_cast<LONG_PTR>((oldExStyle & ~kFrameExStyles) | exStyle));
  ApplyBounds(SWP_FRAMECHANGED);
}

void TForm::WindowRegionChanged() {
  if (!FHandle) return;
  // No region means the whole window again.
  if (!FWindowRegion) {
    SetWindowRgn(FHandle, nullptr, TRUE);
    return;
  }
  // The window owns the region once SetWindowRgn accepts it. Data the
  // platform refuses leaves the window as it is.
  HRGN region = RegionFromRects(*FWindowRegion);
  if (region && !SetWindowRgn(FHandle, region, TRUE)) DeleteObject(region);
}

void TForm::OnMove() {
  RECT r;
  // A minimised window's rectangle would overwrite the remembered position with the minimised one.
  if (IsIconic(FHandle) || !GetWindowRect(FHandle, &r)) return;
  FLeft = r.left;
  FTop = r.top;
}

void TForm::Show() {
  // Sampled before Handle(), which may create the window.
  bool wasVisible = FHandle && IsWindowVisible(FHandle);
  HWND handle = Handle();
  // OnShow runs before the window appears, so what it enables can take
  // the focus.
  if (!wasVisible && OnShow) OnShow(this);
  ShowWindow(handle, SW_SHOW);
  SetForegroundWindow(handle);
  // Focus is set only on the change from hidden to shown, so showing a visible form again keeps
  // the user's focus.
  if (!wasVisible) FocusFirstControl();
  UpdateWindow(handle);
}

void TForm::Repaint() {
  // RDW_UPDATENOW paints at once, RDW_ALLCHILDREN includes the control windows.
  if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TForm::PaintNow() {
  if (FHandle) SendMessageA(FHandle, WM_PAINT, 0, 0);
}

void TForm::Hide() {
  if (FHandle) ShowWindow(FHandle, SW_HIDE);
  // A hidden window gets no WM_MOUSELEAVE, so hover state is cleared here.
  MouseLeave();
}

// Needs Application. Only forms that are visible and enabled are disabled and remembered, so forms
// disabled before stay disabled afterwards. Nested modal forms stack in FModalForms, whose top
// ActiveOwner uses. The loop turns until a modal result is set or the application terminates.
// Forms are enabled again before hiding, so the system has an enabled window to activate.
int TForm::ShowModal() {
  Application->CancelHint();
  std::vector<HWND> disabled;
  for (int i = 0; i < Application->ComponentCount(); i++)
    if (auto* f = dynamic_cast<TForm*>(Application->Components(i)))
      if (f != this && f->Visible() && IsWindowEnabled(f->FHandle)) {
        EnableWindow(f->FHandle, FALSE);
        disabled.push_back(f->FHandle);
      }
  FModal = true;
  FModalResult = mrNone;
  Application->FModalForms.push_back(this);
  Show();
  while (FModalResult == mrNone && !Application->Terminated()) Application->HandleMessage();
  Application->FModalForms.pop_back();
  FModal = false;
  for (HWND h : disabled) EnableWindow(h, TRUE);
  Hide();
  if (!disabled.empty()) SetForegroundWindow(disabled.front());
  // An unset result, as after termination, reads as mrCancel; the reset keeps a stale result from
  // ending the next ShowModal at once.
  int result = FModalResult == mrNone ? mrCancel : FModalResult;
  FModalResult = mrNone;
  return result;
}

void TForm::Close() {
  if (FModal) {
    // ShowModal's loop sees the result and hides the form.
    FModalResult = mrCancel;
  } else if (Application && Application->MainForm() == this) {
    // Terminate only posts WM_QUIT; the form stays until the loop ends.
    Application->Terminate();
  } else {
    Hide();
  }
}

void TForm::InvalidateRect(const TRect& r) {
  if (!FHandle) return;
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  ::InvalidateRect(FHandle, &rc, FALSE);
}

void TForm::HotControlChanged(TControl* c) {
  if (Application) Application->HintControlChanged(this, c);
}

void TForm::HandleException() { ShowCurrentException(); }

void TForm::MouseCaptureChanged(bool captured) {
  if (!FHandle) return;
  // Capture keeps button-up messages coming while the pointer is outside the window.
  if (captured) SetCapture(FHandle);
  else if (GetCapture() == FHandle) ReleaseCapture();
}

std::unique_ptr<TCanvas> TForm::MakeSurfaceCanvas(const TRect& bounds) {
  if (!FHandle) return nullptr;
  auto canvas = std::make_unique<TWindowCanvas>(FHandle);
  // The canvas is clipped to the bounds, with its origin at their top-left corner.
  canvas->SetClip(bounds, TPoint{bounds.Left, bounds.Top});
  return canvas;
}

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TForm* self = FromWindow<TForm>(hwnd, msg, lp);
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  // Set at WM_NCCREATE, before CreateWindowExA returns.
  if (msg == WM_NCCREATE) self->FHandle = hwnd;
  return Guarded(hwnd, msg, [&] { return self->Dispatch(msg, wp, lp); });
}

LRESULT TForm::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased; OnPaint fills the whole client from a buffer, so erasing
      // would only flicker.
      return 1;
    case WM_MOUSEMOVE:
      OnMouseMove(wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_MOUSELEAVE:
      // Each WM_MOUSELEAVE ends the tracking, so the next move asks for it again.
      FTrackingLeave = false;
      MouseLeave();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      return OnMouseButton(msg, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    case WM_CAPTURECHANGED:
      // Taken by another window while a button was down.
      if (reinterpret_cast<HWND>(lp) != FHandle) CancelMouseCapture();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_MOVE:
      OnMove();
      return 0;
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return ChildMessage(msg, wp, lp);
    case WM_NEXTDLGCTL: {
      // A multi-line edit hands (Shift+)Tab to its parent, as in a dialog.
      HWND next = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(FHandle, GetFocus(), wp != 0);
      if (next) ::SetFocus(next);
      return 0;
    }
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back to where it was.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only the form's own child windows are remembered.
        if (focus && GetParent(focus) == FHandle) FLastFocus = focus;
      } else if (FControlWindows) {
        // DefWindowProc is skipped because it would put the focus on the form's window instead of
        // a control.
        FocusFirstControl();
        return 0;
      }
      return DefWindowProcA(FHandle, msg, wp, lp);
    default:
      return DefWindowProcA(FHandle, msg, wp, lp);
  }
}

namespace {

// The shift state of a mouse message: its key flags, and Alt, which they
// leave out.
TShiftState MouseShift(WPARAM keys) {
  // Keys MK_LBUTTON|MK_SHIFT with Alt held give {ssShift, ssLeft, ssAlt}; GetKeyState gives Alt's
  // state as of the message being handled, negative when down.
  TShiftState shift;
  if (keys & MK_SHIFT) shift.Include(ssShift);
  if (keys & MK_CONTROL) shift.Include(ssCtrl);
  if (keys & MK_LBUTTON) shift.Include(ssLeft);
  if (keys & MK_RBUTTON) shift.Include(ssRight);
  if (keys & MK_MBUTTON) shift.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  return shift;
}

}  // namespace

void TForm::OnMouseMove(WPARAM keys, int x, int y) {
  if (!FTrackingLeave) {
    // TME_LEAVE asks for a single WM_MOUSELEAVE; a failed request leaves FTrackingLeave false, so
    // the next move tries again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, FHandle, 0};
    FTrackingLeave = TrackMouseEvent(&track) != 0;
  }
  MouseMove(MouseShift(keys), x, y);
}

LRESULT TForm::OnMouseButton(UINT msg, WPARAM keys, int x, int y) {
  TShiftState shift = MouseShift(keys);
  TMouseButton button = mbLeft;
  // The right and middle button messages are each consecutive (down, up, double-click), so a range
  // picks the button; anything else is the left one.
  if (msg >= WM_RBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) button = mbRight;
  else if (msg >= WM_MBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) button = mbMiddle;
  switch (msg) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      MouseUp(button, shift, x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      shift.Include(ssDouble);
      break;
    default:
      break;
  }
  // Presses and double-clicks cancel a pending hint; releases do not.
  if (Application) Application->CancelHint();
  MouseDown(button, shift, x, y);
  return 0;
}

void TForm::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  RECT client;
  GetClientRect(FHandle, &client);
  // Controls are painted into an off-screen bitmap of the client size and copied in one blit. The
  // bitmap is made compatible with the window DC, because a new memory DC holds only a monochrome
  // bitmap.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP buffer = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, buffer);
  TGdiCanvas canvas(memory);
  PaintControls(canvas);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(buffer);
  DeleteDC(memory);
  EndPaint(FHandle, &ps);
}

// --- hint windows ---------------------------------------------------------------

namespace {

// The portable hint style constants equal the Win32 bits, so THintParams values go straight to
// RegisterWindowClass and CreateWindowExA.
static_assert(hsPopup == WS_POPUP && hsBorder == WS_BORDER && hsExTopmost == WS_EX_TOPMOST &&
              hsExToolWindow == WS_EX_TOOLWINDOW && hsClassSaveBits == CS_SAVEBITS);

// A hint window's system window, of a window class named after the hint
// window's class.
class TWindowHintSurface : public THintSurface {
public:
  explicit TWindowHintSurface(THintWindow& hint) : FHint(hint) {}
  ~TWindowHintSurface() override {
    // The canvas holds the window's device context, so it goes before the window; clearing the
    // user data keeps destruction messages away from this object.
    FCanvas.reset();
    if (!FHandle) return;
    SetWindowLongPtrA(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
  }
  TCanvas& Canvas() override {
    // Made lazily and kept; making it also creates the window.
    if (!FCanvas) FCanvas = std::make_unique<TWindowCanvas>(Handle());
    return *FCanvas;
  }
  TRect ClientRect() const override {
    RECT r{0, 0, 0, 0};
    // Before the window exists the rectangle is empty.
    if (FHandle) GetClientRect(FHandle, &r);
    return Rect(r.left, r.top, r.right, r.bottom);
  }
  void Show(const TRect& r) override {
    HWND h = Handle();
    // Topmost without activation leaves the focus with the form; the whole window is invalidated
    // and erased for the new size and text.
    SetWindowPos(h, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(h, nullptr, TRUE);
  }
  void Hide() override {
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
  }
  bool Visible() const override { return FHandle && IsWindowVisible(FHandle); }
  void SetCaption(const std::string& text) override { SetWindowTextA(Handle(), text.c_str()); }

private:
  HWND Handle();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  THintWindow& FHint;
  HWND FHandle = nullptr;
  std::unique_ptr<TWindowCanvas> FCanvas;
};

// The class style and window styles come from the hint's CreateParams. The window starts at zero
// size until Show places it, and is owned by the application window when there is one.
HWND TWindowHintSurface::Handle() {
  if (FHandle) return FHandle;
  THintParams params;
  FHint.CreateParams(params);
  if (!RegisterWindowClass(FHint.ClassName(), WindowProc, params.ClassStyle))
    throw Exception(std::string("Cannot register the window class ") + FHint.ClassName());
  FHandle = CreateWindowExA(params.ExStyle, FHint.ClassName(), "", params.Style, 0, 0, 0, 0,
                            Application ? Application->Handle() : nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (!FHandle) throw Exception(std::string("Cannot create the window ") + FHint.ClassName());
  return FHandle;
}

LRESULT CALLBACK TWindowHintSurface::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWindowHintSurface* self = FromWindow<TWindowHintSurface>(hwnd, msg, lp);
  // self is null for messages before WM_NCCREATE and after the destructor cleared the user data.
  if (msg == WM_NCCREATE && self) self->FHandle = hwnd;
  return Guarded(hwnd, msg, [&]() -> LRESULT {
    if (self && msg == WM_PAINT) {
      PAINTSTRUCT ps;
      // The pair only validates the update region; ps.hdc is not used here.
      BeginPaint(hwnd, &ps);
      self->FHint.Paint();
      EndPaint(hwnd, &ps);
      return 0;
    }
    // HTTRANSPARENT passes mouse messages to the window beneath, so the hint does not take the
    // pointer from the form.
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    return DefWindowProcA(hwnd, msg, wp, lp);
  });
}

}  // namespace

// --- application ----------------------------------------------------------------

TApplication::TApplication() {
  Application = this;
  // Every hint window's surface becomes a system window of this file.
  SetHintSurfaceFactory([](THintWindow& hint) { return std::make_unique<TWindowHintSurface>(hint); });
  InstallOpenDialog();
}

TApplication::~TApplication() {
  // The hint timers live on the application window. Forms freed next call Application->CancelHint
  // and still need the application window as owner.
  CancelHint();
  DropHintWindow();
  // The forms go first (as owned components), while the handle still lives.
  DestroyComponents();
  if (FHandle) DestroyWindow(FHandle);
  Application = nullptr;
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TCustomApplication::Notification(component, operation);
  // Only removal matters. A freed hint form clears both hint pointers so a late timer cannot use
  // them; the form also leaves the modal and minimised lists, every occurrence of it.
  if (operation != opRemove) return;
  if (component == FHintForm) {
    FHintForm = nullptr;
    FHintControl = nullptr;
  }
  auto drop = [component](std::vector<TForm*>& forms) {
    forms.erase(std::remove_if(forms.begin(), forms.end(), [component](TForm* f) { return f == component; }),
                forms.end());
  };
  drop(FModalForms);
  drop(FMinimizedForms);
}

void TApplication::Initialize() {
  if (FHandle) return;
  if (!RegisterWindowClass(kApplicationClass, WindowProc, 0)) throw Exception("Cannot register the application window");
  // Made with zero size at the screen's centre; only its task bar button shows.
  int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
  FHandle = CreateWindowExA(0, kApplicationClass, FTitle.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                            nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (!FHandle) throw Exception("Cannot create the application window");
}

void TApplication::SetTitle(const std::string& title) {
  FTitle = title;
  if (FHandle) SetWindowTextA(FHandle, title.c_str());
}

void TApplication::Run() {
  // Shown without activation so the main form, shown next, keeps the focus.
  if (FHandle) ShowWindow(FHandle, SW_SHOWNOACTIVATE);
  if (FMainForm) MainForm()->Show();
  while (!FTerminated) HandleMessage();
}

bool TApplication::ProcessMessage() {
  MSG msg;
  // Takes one message of any window of this thread, or a thread message with a null hwnd.
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  // WM_QUIT is not dispatched; it ends the loop even when posted from elsewhere.
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  // Tab, Enter and Escape move between and press a form's windowed controls.
  TForm* form = msg.hwnd ? TForm::FromHandle(GetAncestor(msg.hwnd, GA_ROOT)) : nullptr;
  if (form && form->HasControlWindows() && IsDialogMessageA(form->Handle(), &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void TApplication::HandleMessage() {
  // A waiting message comes before synchronised calls, and the wait happens only when neither had
  // work.
  if (ProcessMessage() || CheckSynchronize()) return;
  // A message posted since the look above ends the wait at once.
  WaitMessage();
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
  CheckSynchronize();
}

void TApplication::Terminate() {
  // Repeated calls post only one WM_QUIT.
  if (FTerminated) return;
  FTerminated = true;
  PostQuitMessage(0);
}

void TApplication::Minimize() {
  CancelHint();
  // Only visible forms are recorded, so Restore shows exactly those and hidden ones stay hidden.
  for (int i = 0; i < ComponentCount(); i++)
    if (auto* f = dynamic_cast<TForm*>(Components(i)))
      if (f->Visible()) {
        FMinimizedForms.push_back(f);
        ShowWindow(f->Handle(), SW_HIDE);
      }
  ShowWindow(FHandle, SW_MINIMIZE);
}

void TApplication::Restore() {
  ShowWindow(FHandle, SW_RESTORE);
  for (TForm* f : FMinimizedForms) ShowWindow(f->Handle(), SW_SHOW);
  FMinimizedForms.clear();
}

HWND TApplication::ActiveOwner() const {
  // A message box is owned by the topmost modal form, else the visible main form, else the
  // application window.
  if (!FModalForms.empty()) return FModalForms.back()->Handle();
  if (MainForm() && MainForm()->Visible()) return MainForm()->Handle();
  return FHandle;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  // A hint left up would sit over the box.
  CancelHint();
  return ::MessageBoxA(ActiveOwner(), text.c_str(), caption.c_str(), flags);
}

void TApplication::ShowException(const Exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  MessageBox(ErrorBoxText(e.Message), FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException() {
  try {
    if (HandlingAbort()) return;
    MessageBox(ErrorBoxText(CurrentExceptionMessage()), FTitle, MB_OK | MB_ICONSTOP);
  } catch (...) {
  }
}

void TApplication::HintControlChanged(TForm* form, TControl* control) {
  CancelHint();
  // Any missing condition leaves the hint cancelled; otherwise the show timer starts anew for this
  // control.
  if (!ShowHint() || !form || !control || !control->ShowsHint() || control->Hint().empty()) return;
  FHintForm = form;
  FHintControl = control;
  SetTimer(FHandle, kHintShowTimer, static_cast<UINT>(HintPause()), nullptr);
}

void TApplication::CancelHint() {
  if (FHandle) {
    KillTimer(FHandle, kHintShowTimer);
    KillTimer(FHandle, kHintHideTimer);
  }
  FHintForm = nullptr;
  FHintControl = nullptr;
  TCustomApplication::CancelHint();
}

void TApplication::ShowPendingHint() {
  KillTimer(FHandle, kHintShowTimer);
  // The form may have lost its window since the timer started.
  if (!FHintControl || !FHintForm || !FHintForm->HandleAllocated()) return;
  POINT screen;
  GetCursorPos(&screen);
  POINT at = screen;
  ScreenToClient(FHintForm->Handle(), &at);
  ActivateHint(*FHintForm, *FHintControl, TPoint{at.x, at.y}, TPoint{screen.x, screen.y});
  // A hide pause of 0 or less keeps the hint up until the pointer moves away or a button is
  // pressed.
  if (HintHidePause() > 0) SetTimer(FHandle, kHintHideTimer, static_cast<UINT>(HintHidePause()), nullptr);
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TApplication* self = FromWindow<TApplication>(hwnd, msg, lp);
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  // Unlike forms, FHandle is set only when CreateWindowExA returns.
  return Guarded(hwnd, msg, [&] { return self->Dispatch(hwnd, msg, wp, lp); });
}

LRESULT TApplication::Dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      if (wp == kHintShowTimer) ShowPendingHint();
      else if (wp == kHintHideTimer) CancelHint();
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command internally, so they are masked off.
      // Minimise and restore from the task bar hide and show the recorded forms, not only this
      // window.
      if ((wp & 0xFFF0) == SC_RESTORE) {
        Restore();
        return 0;
      }
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        Minimize();
        return 0;
      }
      break;
    case WM_CLOSE:
      // For the main form Close terminates the application.
      if (FMainForm) MainForm()->Close();
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void ShellOpen(HWND owner, const std::string& file) {
  ShellExecuteA(owner, "open", file.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}
