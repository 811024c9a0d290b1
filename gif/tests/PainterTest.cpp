// Animations played by painters on the fake clock: waits per delay and
// speed, the overrun rule, loop passes, pausing, stopping (also from the
// painter's own event handlers), drawing through a painter and errors
// carried out of it.
#include "gif/GIFImage.h"
#include "gif/src/Painter.h"
#include "Watchdog.h"

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/SoftCanvas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

const TColor kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0), kBlue = RGBColor(0, 0, 255);

// `count` frames of 2 x 1, frame i all of colour i % 3, each with a graphic
// control extension of `delay`; a loop extension of `loops` on frame
// `loopFrame` when loops >= 0.
std::unique_ptr<TGIFImage> NewAnimation(int count, int delay, TGIFDrawOptions options, int loops = -1,
                                        int loopFrame = 0) {
  auto image = std::make_unique<TGIFImage>();
  image->SetDrawOptions(options);
  for (TColor c : {kRed, kGreen, kBlue}) image->GlobalColorMap()->Add(c);
  image->SetWidth(2);
  image->SetHeight(1);
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(image.get());
    frame->DoSetBounds(0, 0, 2, 1);
    frame->Data()[0] = frame->Data()[1] = static_cast<std::uint8_t>(i % 3);
    if (i == loopFrame && loops >= 0) {
      auto* loop = new TGIFAppExtNSLoop(frame.get());
      loop->SetLoopCount(loops);
      frame->Extensions()->Add(loop);
    }
    auto* gce = new TGIFGraphicControlExtension(frame.get());
    gce->SetDelay(delay);
    frame->Extensions()->Add(gce);
    image->Add(frame.release());
  }
  return image;
}

struct TSurface {
  TBitmap Bitmap;
  TSoftCanvas Canvas{Bitmap};
  explicit TSurface(int w = 2, int h = 1) {
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(w, h);
    Canvas.Brush().SetColor(clWhite);
    Canvas.FillRect(Rect(0, 0, w, h));
  }
};

// The fake clock in place, with the main thread's side of a threaded
// painter: running its synchronised calls and moving time on.
class PainterTime : public ::testing::Test {
protected:
  TFakeClock FClock;
  void SetUp() override { SetClock(&FClock); }
  void TearDown() override { SetClock(nullptr); }

  // Runs synchronised calls until done() (false after 5 s of real time).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!CheckSynchronize()) std::this_thread::sleep_for(100us);
    }
    return true;
  }
  // Runs synchronised calls for a short real while, for things that must
  // not happen.
  void PumpAWhile() {
    const auto end = std::chrono::steady_clock::now() + 30ms;
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; });
  }
  bool PainterWaits() {
    return PumpUntil([&] { return FClock.Waiting() > 0; });
  }
  // Runs an unthreaded painter's call while another thread moves time on
  // whenever the call waits.
  void WithTimeKeeper(const std::function<void()>& call) {
    std::atomic<bool> done{false};
    std::thread keeper([&] {
      while (!done) {
        if (FClock.Waiting() > 0) FClock.Advance(10);
        std::this_thread::yield();
      }
    });
    try {
      call();
    } catch (...) {
      done = true;
      keeper.join();
      throw;
    }
    done = true;
    keeper.join();
  }
  // Moves time on in steps of `step` whenever someone waits, until done().
  bool PlayUntil(const std::function<bool()>& done, std::uint32_t step = 5) {
    return PumpUntil([&] {
      if (done()) return true;
      if (FClock.Waiting() > 0) FClock.Advance(step);
      return false;
    });
  }
};

// Counts frames shown and whether the painter ended.
struct TRecorder {
  std::atomic<int> Shown{0}, Ends{0}, Starts{0};
  void Attach(TGIFImage& image) {
    image.OnAfterFrame = [this](TObject*) { ++Shown; };
    image.OnPaintEnd = [this](TObject*) { ++Ends; };
    image.OnPaintStart = [this](TObject*) { ++Starts; };
  }
};

const TGIFDrawOptions kThreaded{goAsync, goAnimate, goLoop};

// The time between two frames at the nominal 12 ms per unit: a delay below
// the minimum is raised to 3 units, 0 means 10, and the speed scales.
TEST_F(PainterTime, FramesWaitTheirDelayScaledBySpeed) {
  struct Case { int Delay, Speed; std::uint32_t Wait; } cases[] = {
      {1, 100, 36}, {0, 100, 120}, {5, 100, 60}, {10, 200, 60}, {10, 50, 240}, {10, 1000, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.Delay << " speed " << c.Speed);
    auto image = NewAnimation(3, c.Delay, kThreaded);
    image->SetAnimationSpeed(c.Speed);
    TRecorder rec;
    rec.Attach(*image);
    TSurface surface;
    image->Paint(surface.Canvas, Rect(0, 0, 2, 1), image->DrawOptions());
    ASSERT_TRUE(PumpUntil([&] { return rec.Shown == 1; })) << "the first frame shows at once";
    ASSERT_TRUE(PainterWaits());
    FClock.Advance(c.Wait - 1);
    PumpAWhile();
    EXPECT_EQ(rec.Shown, 1) << "one millisecond early";
    FClock.Advance(1);
    EXPECT_TRUE(PumpUntil([&] { return rec.Shown == 2; }));
    image->PaintStop();
    EXPECT_EQ(image->PainterCount(), 0);
  }
}

// Painting frame 1 takes 20 ms; the wait before frame 2 is 10 ms shorter.
TEST_F(PainterTime, HalfAnOverrunComesOffTheNextWait) {
  auto image = NewAnimation(3, 10, kThreaded);
  TRecorder rec;
  rec.Attach(*image);
  image->OnBeforeFrame = [&](TObject* sender) {
    if (static_cast<TGIFPainter*>(sender)->ActiveImage() == 1) FClock.Advance(20);
  };
  TSurface surface;
  image->Paint(surface.Canvas, Rect(0, 0, 2, 1), image->DrawOptions());
  ASSERT_TRUE(PumpUntil([&] { return rec.Shown == 1; }));
  ASSERT_TRUE(PainterWaits());
  FClock.Advance(120);
  ASSERT_TRUE(PumpUntil([&] { return rec.Shown == 2; }));
  ASSERT_TRUE(PainterWaits());
  FClock.Advance(109);
  PumpAWhile();
  EXPECT_EQ(rec.Shown, 2);
  FClock.Advance(1);
  EXPECT_TRUE(PumpUntil([&] { return rec.Shown == 3; }));
  image->PaintStop();
}

TEST_F(PainterTime, SpeedZeroStandsStillUntilGivenASpeedOrStopped) {
  auto image = NewAnimation(3, 10, kThreaded, 0);
  image->SetAnimationSpeed(0);
  TRecorder rec;
  rec.Attach(*image);
  TSurface surface;
  TGIFPainter* painter = image->Paint(surface.Canvas, Rect(0, 0, 2, 1), image->DrawOptions());
  ASSERT_TRUE(PumpUntil([&] { return rec.Shown == 1; }));
  ASSERT_TRUE(PainterWaits());
  FClock.Advance(1000000);
  PumpAWhile();
  EXPECT_EQ(rec.Shown, 1);
  painter->SetAnimationSpeed(100);
  EXPECT_TRUE(PumpUntil([&] { return rec.Shown == 2; })) << "a new speed wakes it";

  image->SetAnimationSpeed(0);
  ASSERT_TRUE(PainterWaits());
  FClock.Advance(1000000);
  PumpAWhile();
  const int still = rec.Shown;
  ASSERT_TRUE(PainterWaits());
  FClock.Advance(1000000);
  PumpAWhile();
  EXPECT_EQ(rec.Shown, still);
  image->PaintStop();
  EXPECT_EQ(image->PainterCount(), 0) << "stopping ends a painter that stands still";
}

// Frames shown by one painter run to its end (or until `endless` frames
// show for an endless one).
struct TLoopCase {
  const char* Name;
  bool Threaded;
  int Loops, LoopFrame;
  TGIFDrawOptions Extra;
  int Shown;  // -1: endless
};

TEST_F(PainterTime, LoopExtensionsGiveTheirNumberOfPasses) {
  const TLoopCase cases[] = {
      {"three passes", true, 3, 0, {}, 6},
      {"no extension plays once", true, -1, 0, {}, 2},
      {"0 loops endlessly in a thread", true, 0, 0, {}, -1},
      {"endless without extension when asked", true, -1, 0, {goLoopContinously}, -1},
      {"later passes start at the extension", true, 2, 1, {}, 5},
      {"0 plays once unthreaded", false, 0, 0, {}, 2},
      {"three passes unthreaded", false, 3, 0, {}, 6},
  };
  for (const TLoopCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFDrawOptions options = TGIFDrawOptions{goAnimate, goLoop} + c.Extra;
    if (c.Threaded) options.Include(goAsync);
    auto image = NewAnimation(c.LoopFrame == 1 ? 3 : 2, 10, options, c.Loops, c.LoopFrame);
    TRecorder rec;
    rec.Attach(*image);
    TSurface surface;
    if (!c.Threaded) {
      WithTimeKeeper([&] { image->Paint(surface.Canvas, Rect(0, 0, 2, 1), options); });
      EXPECT_EQ(rec.Shown, c.Shown);
      EXPECT_EQ(rec.Ends, 1);
      continue;
    }
    image->Paint(surface.Canvas, Rect(0, 0, 2, 1), options);
    if (c.Shown < 0) {
      ASSERT_TRUE(PlayUntil([&] { return rec.Shown >= 12; }));
      EXPECT_EQ(rec.Ends, 0);
      image->PaintStop();
      continue;
    }
    ASSERT_TRUE(PlayUntil([&] { return rec.Ends == 1; }));
    EXPECT_EQ(rec.Shown, c.Shown);
    EXPECT_TRUE(PumpUntil([&] { return image->PainterCount() == 0; })) << "an ended painter leaves the list";
  }
}

TEST_F(PainterTime, PauseFreezesAndResumeContinues) {
  auto image = NewAnimation(3, 10, kThreaded);
  TRecorder rec;
  rec.Attach(*image);
  TSurface surface;
  image->Paint(surface.Canvas, Rect(0, 0, 2, 1), image->DrawOptions());
  ASSERT_TRUE(PumpUntil([&] { return rec.Shown == 1; }));
  image->PaintPause();
  ASSERT_TRUE(PainterWaits());
  FClock.Advance(5000);
  PumpAWhile();
  EXPECT_EQ(rec.Shown, 1);
  image->PaintResume();
  // The paused time counts as an overrun, so the next frame may follow at once.
  EXPECT_TRUE(PumpUntil([&] { return rec.Shown >= 2; }));
  image->PaintStop();
  EXPECT_EQ(image->PainterCount(), 0);
}

// With goDirectDraw the painter draws on the caller's canvas: drawing at
// the same place again leaves it be, another rectangle moves it there.
TEST_F(PainterTime, DrawingAgainAtTheSamePlaceKeepsThePainter) {
  auto image = NewAnimation(3, 10, TGIFDrawOptions{goAsync, goAnimate, goLoop, goDirectDraw});
  TRecorder rec;
  rec.Attach(*image);
  TSurface surface(4, 1);
  image->Draw(surface.Canvas, Rect(0, 0, 2, 1));
  ASSERT_TRUE(PumpUntil([&] { return rec.Shown == 1; }));
  image->Draw(surface.Canvas, Rect(0, 0, 2, 1));
  PumpAWhile();
  EXPECT_EQ(rec.Starts, 1);
  EXPECT_EQ(image->PainterCount(), 1);

  image->Draw(surface.Canvas, Rect(2, 0, 4, 1));
  ASSERT_TRUE(PumpUntil([&] { return rec.Starts == 2; }));
  ASSERT_NE(image->Painter(), nullptr);
  EXPECT_EQ(image->Painter()->Rect(), Rect(2, 0, 4, 1));
  EXPECT_EQ(image->PainterCount(), 1) << "the first painter was stopped";
  image->PaintStop();
}

// Without goDirectDraw the painter composes into the image's bitmap; each
// frame is a change of the image, which is how a window learns to repaint.
TEST_F(PainterTime, DrawShowsTheComposedBitmapAndEachFrameChangesTheImage) {
  auto image = NewAnimation(3, 10, kThreaded);
  std::atomic<int> changes{0};
  image->OnChange = [&](TObject*) { ++changes; };
  TSurface surface;
  image->Draw(surface.Canvas, Rect(0, 0, 2, 1));
  EXPECT_EQ(surface.Bitmap.PixelColor(1, 0), kRed) << "Draw waits for the first frame";
  const int first = changes;
  EXPECT_GT(first, 0);
  ASSERT_TRUE(PainterWaits());
  FClock.Advance(120);
  ASSERT_TRUE(PumpUntil([&] { return changes > first; }));
  TSurface later;
  image->Draw(later.Canvas, Rect(0, 0, 2, 1));
  EXPECT_EQ(later.Bitmap.PixelColor(0, 0), kGreen) << "the running painter's current picture";
  image->StopDraw();
  EXPECT_EQ(image->Painter(), nullptr);
  EXPECT_EQ(image->PainterCount(), 0);
}

// An error in a painter ends it; an unthreaded painter's is raised to the
// caller, a threaded one's is reported as an error of the image.
TEST_F(PainterTime, ErrorsAreCarriedOutOfThePainter) {
  auto image = NewAnimation(2, 10, TGIFDrawOptions{goAnimate});
  image->OnAfterFrame = [](TObject*) { throw Exception("painter failed"); };
  TSurface surface;
  try {
    WithTimeKeeper([&] { image->Paint(surface.Canvas, Rect(0, 0, 2, 1), image->DrawOptions()); });
    ADD_FAILURE() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "painter failed");
  }
  EXPECT_EQ(image->PainterCount(), 0);

  auto threaded = NewAnimation(2, 10, kThreaded);
  threaded->OnAfterFrame = [](TObject*) { throw Exception("painter failed"); };
  std::string reported;
  threaded->OnWarning = [&](TObject*, TGIFSeverity severity, const std::string& message) {
    if (severity == gsError) reported = message;
  };
  threaded->Paint(surface.Canvas, Rect(0, 0, 2, 1), threaded->DrawOptions());
  EXPECT_TRUE(PumpUntil([&] { return threaded->PainterCount() == 0; }));
  EXPECT_EQ(reported, "painter failed");
}

// A canvas that goes away ends the painter quietly: no error, no end event.
// So does one replaced by another canvas at the same address, which the
// check of what is alive cannot tell from the first (its Id can).
TEST_F(PainterTime, AValidatedCanvasThatGoesAwayEndsThePainter) {
  static std::atomic<bool> alive;
  GIFCanvasCheck = [](const TCanvas*) { return alive.load(); };
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced at the same address" : "gone");
    alive = true;
    auto image = NewAnimation(3, 10, TGIFDrawOptions{goAsync, goAnimate, goLoop, goValidateCanvas}, 0);
    TRecorder rec;
    rec.Attach(*image);
    std::string warning;
    image->OnWarning = [&](TObject*, TGIFSeverity, const std::string& m) { warning = m; };
    TSurface surface;
    image->Paint(surface.Canvas, Rect(0, 0, 2, 1), image->DrawOptions());
    ASSERT_TRUE(PumpUntil([&] { return rec.Shown == 1; }));
    if (replaced) {  // the painter waits for its next frame's time meanwhile
      surface.Canvas.~TSoftCanvas();
      new (&surface.Canvas) TSoftCanvas(surface.Bitmap);
    } else {
      alive = false;
    }
    EXPECT_TRUE(PlayUntil([&] { return image->PainterCount() == 0; }));
    EXPECT_EQ(rec.Shown, 1);
    EXPECT_EQ(rec.Ends, 0);
    EXPECT_EQ(warning, "");
  }
  GIFCanvasCheck = nullptr;
}

// What an event handler does to the animation it is called from.
enum TStopAction { saPaintStop, saStopDraw, saFreeImage };

// A painter waits for its synchronised event handler to return, so a
// handler that stops the animation, or frees the image, must not wait for
// that painter: it is let go of, ends once the handler returns, and frees
// itself. Every event, threaded and not, with each way of stopping.
TEST_F(PainterTime, AHandlerStopsItsOwnAnimation) {
  struct TEvent {
    const char* Name;
    TNotifyEvent TGIFImage::*Event;
    int Loops;  // the loop extension's count; -1: none (plays once)
    bool Later;  // wait for frame 1 (the events before and after each frame)
  };
  const TEvent events[] = {
      {"OnPaintStart", &TGIFImage::OnPaintStart, 0, false},
      {"OnBeforeFrame", &TGIFImage::OnBeforeFrame, 0, true},
      {"OnAfterFrame", &TGIFImage::OnAfterFrame, 0, true},
      {"OnLoopRestart", &TGIFImage::OnLoopRestart, 2, false},
      {"OnPaintEnd", &TGIFImage::OnPaintEnd, -1, false},
  };
  const char* const actions[] = {"PaintStop", "StopDraw", "free the image"};
  // Painters of earlier tests free themselves just after they leave their image.
  ASSERT_TRUE(PumpUntil([] { return TGIFPainter::InstanceCount() == 0; }));
  for (bool threaded : {true, false}) {
    for (const TEvent& e : events) {
      for (TStopAction action : {saPaintStop, saStopDraw, saFreeImage}) {
        const std::string name = std::string(threaded ? "threaded " : "unthreaded ") + e.Name + ", " +
                                 actions[action];
        SCOPED_TRACE(name);
        TWatchdog watchdog(name);
        TGIFDrawOptions options{goAnimate, goLoop};
        if (threaded) options.Include(goAsync);
        auto image = NewAnimation(3, 10, options, e.Loops);
        TGIFImage* seen = image.get();
        std::atomic<int> afterStop{0};
        bool stopped = false, returned = false;
        int listed = -1;
        auto count = [&](TObject*) {
          if (stopped) ++afterStop;
        };
        seen->OnPaintStart = seen->OnBeforeFrame = seen->OnAfterFrame = seen->OnLoopRestart = seen->OnPaintEnd =
            count;
        seen->*e.Event = [&](TObject* sender) {
          if (stopped) {
            ++afterStop;
            return;
          }
          if (e.Later && static_cast<TGIFPainter*>(sender)->ActiveImage() != 1) return;
          stopped = true;
          if (action == saPaintStop) {
            seen->PaintStop();
            listed = seen->PainterCount();
          } else if (action == saStopDraw) {
            seen->StopDraw();
            listed = seen->PainterCount();
            EXPECT_EQ(seen->Painter(), nullptr);
          } else {
            image.reset();
          }
          returned = true;
        };
        TSurface surface;
        auto play = [&] {
          if (action == saStopDraw)
            seen->Draw(surface.Canvas, Rect(0, 0, 2, 1));
          else
            seen->Paint(surface.Canvas, Rect(0, 0, 2, 1), options);
        };
        if (threaded) {
          play();
          ASSERT_TRUE(PlayUntil([&] { return returned; }));
        } else {
          WithTimeKeeper(play);
          ASSERT_TRUE(returned);
        }
        if (action != saFreeImage) {
          EXPECT_EQ(listed, 0) << "the stopped painter left the image's list";
        }
        EXPECT_TRUE(PlayUntil([] { return TGIFPainter::InstanceCount() == 0; })) << "the painter freed itself";
        PumpAWhile();
        EXPECT_EQ(afterStop, 0) << "no event after the stop";
        if (image) {
          EXPECT_EQ(image->PainterCount(), 0);
        }
      }
    }
  }
}

// A frame painted into the composed bitmap is a change of the image: a
// change handler that stops the drawing runs inside the painter's paint,
// which goes on using that bitmap until it returns (frames that restore
// the background are composed aside and copied onto it).
TEST_F(PainterTime, AChangeHandlerStopsTheDrawingItIsCalledFrom) {
  for (bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "threaded" : "unthreaded");
    TWatchdog watchdog(threaded ? "change handler, threaded" : "change handler, unthreaded");
    TGIFDrawOptions options{goAnimate, goLoop};
    if (threaded) options.Include(goAsync);
    auto image = NewAnimation(3, 10, options, 0);
    for (int i = 0; i < image->Images()->Count(); ++i)
      (*image->Images())[i]->GraphicControlExtension()->SetDisposal(dmBackground);
    bool returned = false;
    image->OnChange = [&](TObject*) {
      TGIFPainter* painter = image->Painter();
      if (returned || !painter || painter->ActiveImage() != 1) return;
      image->StopDraw();
      EXPECT_EQ(image->Painter(), nullptr);
      returned = true;
    };
    TSurface surface;
    if (threaded) {
      image->Draw(surface.Canvas, Rect(0, 0, 2, 1));
      ASSERT_TRUE(PlayUntil([&] { return returned; }));
    } else {
      WithTimeKeeper([&] { image->Draw(surface.Canvas, Rect(0, 0, 2, 1)); });
      ASSERT_TRUE(returned);
    }
    EXPECT_TRUE(PlayUntil([] { return TGIFPainter::InstanceCount() == 0; }));
    EXPECT_EQ(image->PainterCount(), 0);
  }
}

// Stopping from one painter's handler still waits for the image's other
// painters.
TEST_F(PainterTime, AHandlerStopStillWaitsForTheOtherPainters) {
  TWatchdog watchdog("other painters");
  auto image = NewAnimation(3, 10, kThreaded, 0);
  TGIFPainter* first = nullptr;
  bool returned = false;
  std::atomic<int> shown{0};
  image->OnAfterFrame = [&](TObject* sender) {
    ++shown;
    if (sender != first || returned) return;
    image->PaintStop();
    EXPECT_EQ(image->PainterCount(), 0) << "the other painter ended meanwhile";
    returned = true;
  };
  TSurface surface, other;
  first = image->Paint(surface.Canvas, Rect(0, 0, 2, 1), kThreaded);
  image->Paint(other.Canvas, Rect(0, 0, 2, 1), kThreaded);
  ASSERT_TRUE(PlayUntil([&] { return returned; }));
  EXPECT_TRUE(PlayUntil([] { return TGIFPainter::InstanceCount() == 0; }));
}

TEST(Painter, NothingToPaintGivesNoPainter) {
  auto image = NewAnimation(2, 10, kThreaded);
  TSurface surface;
  TGIFPainter* reference = reinterpret_cast<TGIFPainter*>(1);
  EXPECT_EQ(image->InternalPaint(&reference, surface.Canvas, Rect(1, 0, 1, 1), kThreaded), nullptr);
  EXPECT_EQ(reference, nullptr);
  auto single = NewAnimation(1, 10, kThreaded);
  EXPECT_EQ(single->Paint(surface.Canvas, Rect(0, 0, 2, 1), kThreaded), nullptr) << "one frame paints in the call";
  EXPECT_EQ(surface.Bitmap.PixelColor(0, 0), kRed);
}

}  // namespace
