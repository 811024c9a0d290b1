// An animated picture on a form under the window system: a threaded
// painter's frames reach the screen through the picture's change notices,
// and closing and freeing the form ends the painter cleanly, as does an
// event handler of the animation that stops it.
#include "gif/GIFImage.h"
#include "gif/src/Painter.h"
#include "Watchdog.h"

#include "toolkit/forms/Controls.h"
#include "toolkit/win32/Forms.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class TAnimationForm : public TForm {
public:
  explicit TAnimationForm(TComponent* owner) : TForm(owner) {
    FBorderStyle = bsNone;
    FClientWidth = 80;
    FClientHeight = 40;
    FLeft = 40;
    FTop = 30;
  }
  const char* ClassName() const override { return "TAnimationForm"; }
};

// Two 40 x 20 frames, red then blue, 60 ms each, looping for ever.
TGIFImage* NewRedBlue() {
  auto* gif = new TGIFImage;
  gif->GlobalColorMap()->Add(RGBColor(255, 0, 0));
  gif->GlobalColorMap()->Add(RGBColor(0, 0, 255));
  gif->SetWidth(40);
  gif->SetHeight(20);
  for (int i = 0; i < 2; ++i) {
    auto* frame = new TGIFSubImage(gif);
    frame->DoSetBounds(0, 0, 40, 20);
    std::fill(frame->Data(), frame->Data() + 40 * 20, static_cast<std::uint8_t>(i));
    if (i == 0) {
      auto* loop = new TGIFAppExtNSLoop(frame);
      loop->SetLoopCount(0);
      frame->Extensions()->Add(loop);
    }
    auto* gce = new TGIFGraphicControlExtension(frame);
    gce->SetDelay(5);
    frame->Extensions()->Add(gce);
    gif->Add(frame);
  }
  return gif;
}

// The colour on screen at (x, y) of the form's client area.
COLORREF ScreenPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
  ReleaseDC(window, dc);
  return c;
}

// A picture control on `form` at (20, 10) showing its own copy of the red
// and blue animation, played by a thread of its own once shown.
struct TAnimatedPicture {
  TImage* Control;
  TGIFImage* Gif;
};

TAnimatedPicture NewAnimatedPicture(TForm* form) {
  auto* image = new TImage(form);
  image->SetParent(form);
  image->SetBounds(20, 10, 40, 20);
  std::unique_ptr<TGIFImage> source(NewRedBlue());
  image->Picture().SetGraphic(source.get());
  auto* gif = static_cast<TGIFImage*>(image->Picture().Graphic());
  gif->SetDrawOptions(TGIFDrawOptions{goAsync, goAnimate, goLoop});
  return {image, gif};
}

TEST(AnimationOnScreen, FramesAdvanceOnTheFormAndStopWithIt) {
  TApplication app;
  app.Initialize();
  GIFImageInitialize();
  auto* form = new TAnimationForm(&app);
  TGIFImage* gif = NewAnimatedPicture(form).Gif;
  form->Show();

  std::set<COLORREF> seen;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    app.ProcessMessages();
    const COLORREF c = ScreenPixel(form->Handle(), 40, 20);
    if (c == 0x0000FF || c == 0xFF0000) seen.insert(c);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(seen.size(), 2u) << "both frames showed at the same place, one after the other";
  EXPECT_EQ(gif->PainterCount(), 1);

  form->Close();
  delete form;  // frees the picture, which stops its painter and waits for it
  const auto settle = std::chrono::steady_clock::now() + 300ms;
  while (std::chrono::steady_clock::now() < settle) {
    app.ProcessMessages();
    std::this_thread::sleep_for(5ms);
  }
  GIFImageFinalize();
}

// Runs the application's messages until done() (false after 10 s).
bool PumpUntil(TApplication& app, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    app.ProcessMessages();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The handler runs on the main thread while the painter thread waits for
// it, so stopping there must not wait for the painter: the program goes on,
// and the painter ends and frees itself once the handler has returned.
// Stopping: the animation turned off (the picture settles on its first
// frame), or the picture's control freed.
TEST(AnimationOnScreen, ALoopHandlerThatStopsTheAnimationDoesNotHang) {
  for (bool freeControl : {false, true}) {
    const char* name = freeControl ? "the control freed" : "the animation turned off";
    SCOPED_TRACE(name);
    TWatchdog watchdog(name, 60s);
    TApplication app;
    app.Initialize();
    GIFImageInitialize();
    auto* form = new TAnimationForm(&app);
    const TAnimatedPicture picture = NewAnimatedPicture(form);
    TGIFImage* gif = picture.Gif;
    int loops = 0;
    bool returned = false;
    gif->OnLoopRestart = [&](TObject*) {
      if (++loops < 3) return;
      if (freeControl)
        delete picture.Control;
      else
        gif->SetDrawOptions(TGIFDrawOptions{goAsync, goLoop});
      returned = true;
    };
    form->Show();

    EXPECT_TRUE(PumpUntil(app, [&] { return returned; })) << "the handler returned";
    EXPECT_TRUE(PumpUntil(app, [] { return TGIFPainter::InstanceCount() == 0; })) << "the painter ended";
    if (!freeControl) {
      EXPECT_EQ(gif->PainterCount(), 0);
      EXPECT_TRUE(PumpUntil(app, [&] { return ScreenPixel(form->Handle(), 40, 20) == 0x0000FF; }))
          << "the first frame (red) shows";
    }
    form->Close();
    delete form;
    GIFImageFinalize();
  }
}

// A painter drawing straight onto a control's lasting canvas ends, without
// touching the canvas, once the window under it is recreated.
TEST(AnimationOnScreen, APainterOnALastingCanvasEndsWithTheWindow) {
  TApplication app;
  app.Initialize();
  GIFCanvasCheck = &TControl::CanvasValid;
  TAnimationForm form(&app);
  auto* image = new TImage(&form);
  image->SetParent(&form);
  image->SetBounds(20, 10, 40, 20);
  form.Show();
  std::unique_ptr<TGIFImage> gif(NewRedBlue());
  TCanvas* canvas = image->LastingCanvas();
  ASSERT_NE(canvas, nullptr);
  gif->Paint(*canvas, Rect(0, 0, 40, 20), TGIFDrawOptions{goAsync, goAnimate, goLoop, goDirectDraw, goValidateCanvas});
  std::set<COLORREF> seen;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    app.ProcessMessages();
    const COLORREF c = ScreenPixel(form.Handle(), 40, 20);
    if (c == 0x0000FF || c == 0xFF0000) seen.insert(c);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(seen.size(), 2u);
  form.RecreateWindow();
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (gif->PainterCount() > 0 && std::chrono::steady_clock::now() < end) {
    app.ProcessMessages();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(gif->PainterCount(), 0);
  GIFCanvasCheck = nullptr;
}

}  // namespace
