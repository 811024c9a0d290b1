// The Windows half under Wine: synchronised calls reaching the main thread
// in every loop it can be in, the standard error box for errors of any type
// in window procedures, border styles, form setters and window regions,
// and the child windows of windowed controls with their keys.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "toolkit/base/Screen.h"
#include "toolkit/base/Thread.h"
#include "toolkit/win32/ControlWindows.h"
#include "toolkit/win32/Forms.h"

namespace {

using namespace std::chrono_literals;

// A thread that runs the given function with itself as argument, so the body can call Synchronize
// and Terminated; the destructor calls EndThread while FBody, and whatever its lambda captured by
// reference, still exists.
class TFuncThread : public TThread {
public:
  explicit TFuncThread(std::function<void(TFuncThread&)> body) : FBody(std::move(body)) {}
  ~TFuncThread() override { EndThread(); }

protected:
  void Execute() override { FBody(*this); }

private:
  std::function<void(TFuncThread&)> FBody;
};

// A form without a stored description.
class TPlainForm : public TForm {
public:
  // Fields are set directly, before any window exists; the 120 x 80 client at 40,30 is what the
  // border test and the screen snapshot read back.
  explicit TPlainForm(TComponent* owner, TBorderStyle border = bsSingle) : TForm(owner) {
    FBorderStyle = border;
    FClientWidth = 120;
    FClientHeight = 80;
    FLeft = 40;
    FTop = 30;
  }
  const char* ClassName() const override { return "TPlainForm"; }
};

HWND FindBox(const char* caption) {
  // "#32770" is the system's dialog class, which message boxes use; a box not yet visible counts
  // as absent, so callers keep waiting until it is shown.
  HWND box = FindWindowA("#32770", caption);
  return box && IsWindowVisible(box) ? box : nullptr;
}

// The worker calls in until the main thread is inside the loop under test
// (check says so from the main thread), then ends that loop.
void SynchronizeInside(TFuncThread& self, std::function<bool()> check, std::atomic<bool>& inside) {
  // Each attempt runs check on the main thread through Synchronize and counts only if that call
  // really ran there; sleeping 20 ms between attempts keeps the queue from flooding while the loop
  // under test starts, and Terminated ends the attempts if the thread is asked to stop.
  while (!self.Terminated() && !inside) {
    self.Synchronize([&] { inside = InMainThread() && check(); });
    if (!inside) std::this_thread::sleep_for(20ms);
  }
}

// Each case enters one kind of message loop on the main thread and leaves its ending to the
// worker's synchronised call, so a loop that failed to serve such calls would keep the case
// waiting rather than fail it.
TEST(ThreadWindow, WorkerReachesTheMainThreadInEveryLoop) {
  struct Case {
    const char* name;
    // Runs the loop on the main thread; the worker's call ends it.
    std::function<void(TApplication&, std::atomic<bool>&)> run;
  };
  const Case cases[] = {
      {"main loop", [](TApplication& app, std::atomic<bool>& inside) {
         TFuncThread t([&](TFuncThread& self) {
           // The main thread is in no loop but Run here, so any synchronised call that runs at all
           // runs inside it; not being terminated is all there is to check.
           SynchronizeInside(self, [&] { return !app.Terminated(); }, inside);
           self.Synchronize([&] { app.Terminate(); });
         });
         t.Start();
         app.Run();
         // The worker is waited for before t, and the app and inside it refers to, go out of
         // scope.
         t.WaitFor();
       }},
      {"modal form", [](TApplication& app, std::atomic<bool>& inside) {
         // Given app as owner and not deleted here.
         auto* form = new TPlainForm(&app);
         TFuncThread t([&](TFuncThread& self) {
           // The form being visible is taken as the sign that ShowModal's loop has begun.
           SynchronizeInside(self, [&] { return form->Visible(); }, inside);
           // Setting the modal result from the synchronised call is what ends ShowModal, which
           // must then return mrOk.
           self.Synchronize([&] { form->SetModalResult(mrOk); });
         });
         t.Start();
         EXPECT_EQ(form->ShowModal(), mrOk);
         t.WaitFor();
       }},
      {"message box", [](TApplication& app, std::atomic<bool>& inside) {
         TFuncThread t([&](TFuncThread& self) {
           SynchronizeInside(self, [] { return FindBox("Thread box") != nullptr; }, inside);
           // Posting IDOK as WM_COMMAND closes the box as a click on OK would, so MessageBox
           // returns IDOK.
           self.Synchronize([] { PostMessageA(FindBox("Thread box"), WM_COMMAND, IDOK, 0); });
         });
         t.Start();
         EXPECT_EQ(app.MessageBox("Waiting for a worker", "Thread box", MB_OK), IDOK);
         t.WaitFor();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh application for each case, so no state carries from one loop to the next.
    TApplication app;
    app.Initialize();
    std::atomic<bool> inside{false};
    c.run(app, inside);
    EXPECT_TRUE(inside);
    MSG quit;  // Terminate's WM_QUIT would end the next case's loop at once
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
}

// Eight workers make 50 synchronised calls each; a call adds 1 only if it ran on the main thread,
// so total reaching 400 shows every call was served there through HandleMessage.
TEST(ThreadWindow, ManyWorkersThroughTheMessageLoop) {
  TApplication app;
  app.Initialize();
  constexpr int kWorkers = 8, kCalls = 50;
  int total = 0;
  std::vector<std::unique_ptr<TFuncThread>> workers;
  for (int i = 0; i < kWorkers; i++)
    workers.push_back(std::make_unique<TFuncThread>([&](TFuncThread& self) {
      for (int n = 0; n < kCalls; n++) self.Synchronize([&] { total += InMainThread(); });
    }));
  // The TThreadWindow window must exist once thread objects exist, before any has started; the
  // last check wants it gone once all are destroyed.
  ASSERT_NE(FindWindowA("TThreadWindow", nullptr), nullptr);
  for (auto& w : workers) w->Start();
  auto end = std::chrono::steady_clock::now() + 30s;
  // HandleMessage waits for a message, so after the workers fall silent the loop could block for
  // good; the 50 ms timer wakes it to compare against the 30 s deadline.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);  // so the deadline is looked at
  while (total < kWorkers * kCalls && std::chrono::steady_clock::now() < end) app.HandleMessage();
  KillTimer(nullptr, timer);
  EXPECT_EQ(total, kWorkers * kCalls);
  // Every worker is joined and destroyed before the window is looked for again.
  for (auto& w : workers) w->WaitFor();
  workers.clear();
  EXPECT_EQ(FindWindowA("TThreadWindow", nullptr), nullptr) << "the window outlives the last thread";
}

// Closes the first error box captioned with the title and keeps its text.
class TBoxCloser {
public:
  // Polls every 20 ms on its own thread for up to 20 s, because the box is modal and holds the
  // main thread that opened it; it keeps the text of control 65535 and closes the box with IDOK.
  explicit TBoxCloser(const char* caption)
      : FThread([this, caption] {
          auto end = std::chrono::steady_clock::now() + 20s;
          while (std::chrono::steady_clock::now() < end) {
            if (HWND box = FindBox(caption)) {
              char text[256] = "";
              GetDlgItemTextA(box, 65535, text, sizeof text);
              // Written on the closer's thread; Wait reads it only after join, which orders the
              // write before the read.
              Text = text;
              PostMessageA(box, WM_COMMAND, IDOK, 0);
              return;
            }
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  // Joins if Wait was never called, so an early return from a case does not destroy a joinable
  // std::thread, which would call std::terminate.
  ~TBoxCloser() {
    if (FThread.joinable()) FThread.join();
  }
  // Blocks until the box was closed or 20 s passed; on timeout Text stays empty and the comparison
  // fails instead of hanging.
  std::string Wait() {
    FThread.join();
    return Text;
  }
  std::string Text;

private:
  std::thread FThread;
};

// Throws std::bad_alloc, an error of no toolkit type, from inside a window procedure's paint.
class TThrowingHint : public THintWindow {
public:
  TThrowingHint() : THintWindow(nullptr) {}
  void Paint() override { throw std::bad_alloc(); }
};

// Each case raises an exception inside a window procedure; the box's text is the message with a
// full stop added, "broken" becoming "broken.", and bad_alloc is shown as "Out of memory.".
TEST(ErrorBox, WindowProceduresShowAnyError) {
  struct Case {
    const char* name;
    std::function<void(TApplication&)> provoke;
    const char* text;
  };
  const Case cases[] = {
      {"hint window paint", [](TApplication&) {
         TThrowingHint hint;
         hint.ActivateHint(Rect(10, 10, 80, 30), "hint");
         // UpdateWindow sends any pending WM_PAINT straight to the window procedure, so Paint
         // throws before provoke returns.
         UpdateWindow(FindWindowA("THintWindow", "hint"));
       }, "Out of memory."},
      {"click on a form", [](TApplication& app) {
         auto* form = new TPlainForm(&app);
         auto* button = new TSpeedButton(form);
         button->SetParent(form);
         button->SetBounds(0, 0, 20, 20);
         button->OnClick = [](TObject*) { throw std::runtime_error("broken"); };
         form->Show();
         // The messages go to the form's window; 5,5 lies inside the button's bounds of 0,0 to
         // 20,20.
         SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         SendMessageA(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
       }, "broken."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TApplication app;
    app.SetTitle("Error box test");
    app.Initialize();
    // Started before provoke, because the box it waits for holds this thread until it is closed.
    TBoxCloser closer("Error box test");
    c.provoke(app);
    EXPECT_EQ(closer.Wait(), c.text);
  }
}

// EAbort through every way an error reaches the box shows nothing: the
// first box the closer sees is the one of the ordinary error raised after
// them.
TEST(ErrorBox, AbortIsIgnoredSilently) {
  TApplication app;
  app.SetTitle("Abort test");
  app.Initialize();
  TBoxCloser closer("Abort test");
  auto* form = new TPlainForm(&app);
  auto* button = new TSpeedButton(form);
  button->SetParent(form);
  button->SetBounds(0, 0, 20, 20);
  int clicks = 0;
  // The first click aborts; any later click raises an ordinary error, whose box is the one the
  // closer must find.
  button->OnClick = [&](TObject*) {
    if (++clicks == 1) Abort();
    throw std::runtime_error("after the abort");
  };
  form->Show();
  auto click = [&] {
    SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  // An abort from an event handler inside a window procedure.
  click();
  try {
    // An abort handed to HandleException from a catch block.
    Abort();
  } catch (...) {
    app.HandleException();
  }
  // An abort given straight to ShowException.
  app.ShowException(EAbort("quiet"));
  // One click counted shows the first click did reach OnClick, so its abort was raised and dropped
  // without a box.
  EXPECT_EQ(clicks, 1);
  // Had any of the three aborts shown a box, the closer would have read that box's text instead of
  // this one's.
  click();
  EXPECT_EQ(closer.Wait(), "after the abort.");
}

TEST(Forms, FreedMainFormIsForgotten) {
  TApplication app;
  app.Initialize();
  TPlainForm* main = nullptr;
  // CreateForm makes the form and sets main to it; as the first form made it must be the main
  // form.
  app.CreateForm(main);
  ASSERT_EQ(app.MainForm(), main);
  delete main;
  // MainForm must not go on returning the freed pointer.
  EXPECT_EQ(app.MainForm(), nullptr);
}

// This test program has no "MAINICON": its windows, the task bar's among
// them, fall back to the system's default icon rather than to none.
TEST(Forms, WithoutAMainIconWindowsGetTheDefaultIcon) {
  TApplication app;
  app.Initialize();
  TPlainForm form(&app);
  // Both the application's window and the form's are checked: the large class icon must be the
  // very IDI_APPLICATION handle and the small one non-zero.
  for (HWND h : {app.Handle(), form.Handle()}) {
    SCOPED_TRACE(h == app.Handle() ? "application" : "form");
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(h, GCLP_HICON)), LoadIcon(nullptr, IDI_APPLICATION));
    EXPECT_NE(GetClassLongPtrA(h, GCLP_HICONSM), 0);
  }
}

// Each style starts from TPlainForm's 120 x 80 client at 40,30, so the frame the style adds must
// be fitted around the client area; then the style is switched to check that the setters rewrite
// the live window.
TEST(Forms, BorderStylesAndSetters) {
  struct Case {
    TBorderStyle border;
    bool caption;
    DWORD exStyle;
  };
  const Case cases[] = {{bsNone, false, 0},
                        {bsSingle, true, 0},
                        {bsDialog, true, WS_EX_DLGMODALFRAME},
                        {bsToolWindow, true, WS_EX_TOOLWINDOW}};
  TApplication app;
  app.Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    TPlainForm form(&app, c.border);
    HWND h = form.Handle();
    RECT client, window;
    GetClientRect(h, &client);
    GetWindowRect(h, &window);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 80);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 30);
    // Compared as a whole, since WS_CAPTION is WS_BORDER | WS_DLGFRAME and a bare border alone
    // would make a plain mask test true.
    EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & WS_CAPTION) == WS_CAPTION, c.caption);
    EXPECT_EQ(GetWindowLongA(h, GWL_EXSTYLE) & (WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW), c.exStyle);

    // Setters act on the live window; the client size survives a new frame.
    form.SetLeft(70);
    form.SetTop(60);
    form.SetClientWidth(150);
    form.SetClientHeight(90);
    // bsNone becomes bsToolWindow and any other style becomes bsNone, so a caption is expected
    // afterwards only for a form that started without one.
    form.SetBorderStyle(c.border == bsNone ? bsToolWindow : bsNone);
    GetClientRect(h, &client);
    GetWindowRect(h, &window);
    EXPECT_EQ(window.left, 70);
    EXPECT_EQ(window.top, 60);
    EXPECT_EQ(client.right, 150);
    EXPECT_EQ(client.bottom, 90);
    EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & WS_CAPTION) == WS_CAPTION, c.border == bsNone);
    // A move from outside is read back.
    SetWindowPos(h, nullptr, 15, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(form.Left(), 15);
    EXPECT_EQ(form.Top(), 25);
  }
}

// Reads a window's region as rectangles, empty when the window has none (GetWindowRgn returns
// ERROR); the nCount rectangles follow the header at dwSize bytes.
std::vector<RECT> WindowRegionRects(HWND h) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  std::vector<RECT> rects;
  if (GetWindowRgn(h, region) != ERROR) {
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<std::uint8_t> data(size);
    GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data()));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
    auto* r = reinterpret_cast<RECT*>(data.data() + header->dwSize);
    rects.assign(r, r + header->nCount);
  }
  DeleteObject(region);
  return rects;
}

// A region set before the window exists must be applied when the handle is made and again after
// RecreateWindow; nullopt removes it.
TEST(Forms, WindowRegionSurvivesRecreation) {
  TApplication app;
  app.Initialize();
  TPlainForm form(&app, bsNone);
  // Set before the window exists, then kept through a recreation.
  form.SetWindowRegion(std::vector<TRect>{Rect(10, 0, 110, 10), Rect(0, 10, 120, 80)});
  HWND h = form.Handle();
  // The two rectangles are the bands 0 to 10 and 10 to 80 of the 120 x 80 client; only the edges
  // that differ from a plain rectangle are checked.
  auto expectShape = [](HWND w) {
    std::vector<RECT> rects = WindowRegionRects(w);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 10);
    EXPECT_EQ(rects[0].right, 110);
    EXPECT_EQ(rects[1].top, 10);
    EXPECT_EQ(rects[1].bottom, 80);
  };
  expectShape(h);
  form.Show();
  // The handle may change here, so it is asked for again below.
  form.RecreateWindow();
  EXPECT_TRUE(form.Visible());
  expectShape(form.Handle());
  form.SetWindowRegion(std::nullopt);
  EXPECT_TRUE(WindowRegionRects(form.Handle()).empty());
}

}  // namespace

namespace {

// A form of windowed controls, one of them on a panel.
class TControlsForm : public TPlainForm {
public:
  // "Clicked" is registered before the description is loaded, since the description names it as
  // the OnClick of Ok and Box; each click records the sender's Name, and the edit lies inside the
  // panel with tab orders out of declaration order.
  explicit TControlsForm(TComponent* owner) : TPlainForm(owner) {
    RegisterMethod("Clicked", [this](TObject* s) { Clicks.push_back(static_cast<TComponent*>(s)->Name()); });
    LoadFromDescription(ParseFormDescription(
        "object F: TPlainForm\n ClientWidth = 200\n ClientHeight = 120\n"
        " object Ok: TButton\n  Left = 10\n  Top = 90\n  Width = 60\n  Height = 24\n  Caption = 'OK'\n"
        "  Default = True\n  TabOrder = 3\n  OnClick = Clicked\n end\n"
        " object Panel: TPanel\n  Left = 10\n  Top = 10\n  Width = 180\n  Height = 40\n  TabOrder = 1\n"
        "  object Name: TEdit\n   Left = 20\n   Top = 8\n   Width = 100\n   Height = 21\n   TabOrder = 0\n  end\n"
        " end\n"
        " object Box: TCheckBox\n  Left = 10\n  Top = 60\n  Width = 100\n  Height = 17\n  Caption = 'Box'\n"
        "  TabOrder = 2\n  OnClick = Clicked\n end\n"
        " object Cancel: TButton\n  Left = 120\n  Top = 90\n  Width = 60\n  Height = 24\n  Caption = 'Cancel'\n"
        "  Cancel = True\n  ModalResult = 2\n  TabOrder = 4\n end\n"
        "end",
        nullptr));
  }
  template <class T>
  T* Get(const char* name) { return FindLoaded<T>(*this, name); }
  // The handle of a windowed control's child window, or null when its Window() is not a
  // TChildWindow.
  HWND Window(const char* name) {
    auto* w = dynamic_cast<TChildWindow*>(Get<TWinControl>(name)->Window());
    return w ? w->Handle() : nullptr;
  }
  std::vector<std::string> Clicks;
};

// The window rectangle in screen coordinates, mapped into the parent's client coordinates by
// treating its two corners as two POINTs.
RECT ClientRectOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(WindowedControls, ChildWindowsFollowTheirControls) {
  TApplication app;
  app.Initialize();
  TControlsForm* form = nullptr;
  app.CreateForm(form);
  form->Show();
  // Made in tab order: the edit on the panel, the box, then the buttons.
  std::vector<HWND> order;
  // The form's children are exactly the four controls with no window for the panel, so the edit is
  // a direct child of the form and its position adds the panel's offset: 10 + 20 = 30 across, 10 +
  // 8 = 18 down.
  for (HWND h = GetWindow(form->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
  EXPECT_EQ(order, (std::vector<HWND>{form->Window("Name"), form->Window("Box"), form->Window("Ok"),
                                      form->Window("Cancel")}));
  RECT edit = ClientRectOf(form->Window("Name"));
  EXPECT_EQ(edit.left, 30);  // 10 + 20 in the panel
  EXPECT_EQ(edit.top, 18);
  // The edit has tab order 0 inside the panel of tab order 1, which puts it ahead of the box at 2.
  EXPECT_EQ(GetFocus(), form->Window("Name")) << "the first tab stop has the focus";

  // Text set from outside must reach the control, and SetText must reach the window.
  SendMessageA(form->Window("Name"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed"));
  EXPECT_EQ(form->Get<TEdit>("Name")->Text(), "typed");
  form->Get<TEdit>("Name")->SetText("set");
  char text[16] = "";
  GetWindowTextA(form->Window("Name"), text, sizeof text);
  EXPECT_STREQ(text, "set");

  // The check state, Checked and the Clicked handler must all agree after one click, with only
  // "Box" recorded.
  SendMessageA(form->Window("Box"), BM_CLICK, 0, 0);
  EXPECT_TRUE(form->Get<TCheckBox>("Box")->Checked());
  EXPECT_EQ(SendMessageA(form->Window("Box"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(form->Clicks, std::vector<std::string>{"Box"});

  // A hidden or disabled panel hides or disables what it holds.
  form->Get<TPanel>("Panel")->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(form->Window("Name")));
  form->Get<TPanel>("Panel")->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(form->Window("Name")));
  form->Get<TPanel>("Panel")->SetVisible(true);
  form->Get<TPanel>("Panel")->SetEnabled(true);
  EXPECT_TRUE(IsWindowVisible(form->Window("Name")));
  EXPECT_TRUE(IsWindowEnabled(form->Window("Name")));
  form->Hide();
}

TEST(WindowedControls, EnterAndEscapePressTheDefaultAndCancelButtons) {
  TApplication app;
  app.Initialize();
  TControlsForm* form = nullptr;
  app.CreateForm(form);
  // Makes the windows exist, so edit is not null when the keys are posted.
  form->Handle();
  HWND edit = form->Window("Name");
  // Keys wait in the queue until the modal loop hands them on.
  PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(form->Clicks, std::vector<std::string>{"Ok"});
}

}  // namespace

namespace {

// What a control hears of the mouse, in its own coordinates.
class TMouseLog : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  // Moves carry no button, so they store mbLeft and the test ignores their button.
  struct Event {
    char kind;  // 'd'own, 'u'p, 'm'ove
    TMouseButton button;
    TShiftState shift;
    int x, y;
  };
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override { Events.push_back({'d', b, s, x, y}); }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override { Events.push_back({'u', b, s, x, y}); }
  void MouseMove(TShiftState s, int x, int y) override { Events.push_back({'m', mbLeft, s, x, y}); }
  std::vector<Event> Events;
};

// A drag made of posted messages, as the system would queue them, reaches
// the pressed control with its button and keys, and the form holds the
// mouse only while a button is down.
TEST(Mouse, DragThroughPostedMessages) {
  struct Case {
    const char* name;
    UINT down, up;
    WPARAM keys;  // held through the drag, with the button
    TMouseButton button;
    TShiftState shift;
  };
  const Case cases[] = {
      {"left with Shift", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_SHIFT, mbLeft, {ssLeft, ssShift}},
      {"right with Ctrl", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON | MK_CONTROL, mbRight, {ssRight, ssCtrl}},
  };
  TApplication app;
  app.Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* form = new TPlainForm(&app, bsNone);
    auto* log = new TMouseLog(form);
    log->SetParent(form);
    log->SetBounds(10, 10, 30, 30);
    form->Show();
    HWND h = form->Handle();
    // On release the button's bit is gone and the modifier stays, e.g. MK_LBUTTON | MK_SHIFT
    // leaves MK_SHIFT.
    WPARAM keysAfter = c.keys & (MK_SHIFT | MK_CONTROL);
    // The control sits at 10,10 of the form, so 15,15 is 5,5 on it, 30,20 is 20,10 and 90,70 is
    // 80,60, outside its 30 x 30.
    PostMessageA(h, c.down, c.keys, MAKELPARAM(15, 15));
    PostMessageA(h, WM_MOUSEMOVE, c.keys, MAKELPARAM(30, 20));
    PostMessageA(h, WM_MOUSEMOVE, c.keys, MAKELPARAM(90, 70));  // off the control
    app.ProcessMessages();
    // The press must have given the form the capture, so the move off the control still reached
    // it.
    EXPECT_EQ(GetCapture(), h);
    // Sent rather than posted, so the capture is checked right after the release is handled.
    SendMessageA(h, c.up, keysAfter, MAKELPARAM(90, 70));
    EXPECT_NE(GetCapture(), h);
    ASSERT_EQ(log->Events.size(), 4u);
    const char kinds[] = {'d', 'm', 'm', 'u'};
    const int xs[] = {5, 20, 80, 80};
    for (std::size_t i = 0; i < 4; i++) {
      const TMouseLog::Event& e = log->Events[i];
      EXPECT_EQ(e.kind, kinds[i]);
      EXPECT_EQ(e.x, xs[i]);
      if (e.kind != 'm') EXPECT_EQ(e.button, c.button);
      // The release drops the button from the shift state and keeps the modifier: {ssLeft,
      // ssShift} becomes {ssShift}.
      TShiftState expected = e.kind == 'u' ? c.shift - TShiftState{ssLeft, ssRight} : c.shift;
      EXPECT_EQ(e.shift, expected);
    }
    // The log, owned by the form, goes with it.
    delete form;
  }
}

// A lasting canvas draws on the window between paints, at the control's
// place, and is dropped with the window.
TEST(LastingCanvas, DrawsOnTheWindowUntilItIsRecreated) {
  TApplication app;
  app.Initialize();
  TPlainForm form(&app, bsNone);
  auto* image = new TImage(&form);
  image->SetParent(&form);
  image->SetBounds(20, 10, 40, 30);
  EXPECT_EQ(image->LastingCanvas(), nullptr);  // no window yet
  form.Show();
  TCanvas* canvas = image->LastingCanvas();
  ASSERT_NE(canvas, nullptr);
  // A window DC, not a memory one.
  EXPECT_EQ(GetObjectType(reinterpret_cast<HDC>(canvas->Handle())), static_cast<DWORD>(OBJ_DC));
  canvas->Brush().SetColor(clRed);
  // The fill goes far past the control, whose 40 x 30 at 20,10 covers 20 to 59 across and 10 to 39
  // down; clRed reads back as 0x0000FF, since a COLORREF keeps red in its low byte.
  canvas->FillRect(Rect(-20, -20, 200, 200));
  HDC dc = GetDC(form.Handle());
  EXPECT_EQ(GetPixel(dc, 20, 10) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(GetPixel(dc, 59, 39) & 0xFFFFFF, 0x0000FFu);
  EXPECT_NE(GetPixel(dc, 60, 40) & 0xFFFFFF, 0x0000FFu);  // clipped to the control
  EXPECT_NE(GetPixel(dc, 19, 10) & 0xFFFFFF, 0x0000FFu);
  ReleaseDC(form.Handle(), dc);
  EXPECT_TRUE(TControl::CanvasValid(canvas));
  form.RecreateWindow();
  // The same pointer counts as invalid once the window is recreated, while a new canvas is still
  // handed out.
  EXPECT_FALSE(TControl::CanvasValid(canvas));
  EXPECT_NE(image->LastingCanvas(), nullptr);
}

TEST(Hints, CalcHintRectUsesTheHintWindowsFont) {
  TApplication app;
  app.Initialize();
  THintWindow hint(nullptr);
  // First measured with the hint's own font; with 32-pixel Arial the same text must give a box
  // more than 15 pixels higher and over twice as wide.
  TRect small = hint.CalcHintRect(600, "Switch the add-on on");
  hint.Canvas().Font().SetName("Arial");
  hint.Canvas().Font().SetHeight(-32);
  TRect large = hint.CalcHintRect(600, "Switch the add-on on");
  EXPECT_GT(large.Height(), small.Height() + 15);
  EXPECT_GT(large.Width(), small.Width() * 2);
  // Shown at the measured size, the window found by class and text must be visible and topmost.
  hint.ActivateHint(Rect(50, 60, 50 + large.Width(), 60 + large.Height()), "Switch the add-on on");
  HWND h = FindWindowA("THintWindow", "Switch the add-on on");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
}

// The snapshot is what the screen shows: a form painted in one colour.
TEST(Screen, SnapshotOfAWindow) {
  TApplication app;
  app.Initialize();
  TPlainForm form(&app, bsNone);
  form.SetColor(clLime);
  form.Show();
  form.Repaint();
  TBitmap shot;
  bool seen = false;
  // Up to 50 tries 20 ms apart, since the screen may show the form only after its paint has gone
  // through.
  for (int i = 0; i < 50 && !seen; i++) {
    app.ProcessMessages();
    // The form has no frame, so its client starts at 40,30; the 20 x 10 capture from 50,40 lies
    // inside it, and pixels 0,0 and 19,9 are its corners.
    CaptureScreen(Rect(40 + 10, 30 + 10, 40 + 30, 30 + 20), shot);
    seen = shot.PixelColor(0, 0) == clLime && shot.PixelColor(19, 9) == clLime;
    if (!seen) Sleep(20);
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(shot.GetWidth(), 20);
  EXPECT_EQ(shot.GetHeight(), 10);
  CaptureScreen(Rect(-10, -10, 0, 0), shot);  // off the screen: black
  EXPECT_EQ(shot.PixelColor(5, 5), clBlack);
}

}  // namespace
