// The painter's loop: passes over the frames, loop extensions, waits in
// time, and the synchronised painting and events.
#include "Painter.h"

#include <algorithm>
#include <cmath>
#include <thread>

TGIFCanvasCheck GIFCanvasCheck = nullptr;

std::atomic<int> TGIFPainter::FInstances{0};

int GIFFrameDelay(const TGIFSubImage& frame, bool async) {
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (!gce || gce->GetDelay() == 0) return GIFDefaultDelay;
  int delay = std::max<int>(gce->GetDelay(), GIFMinimumDelay);
  if (!async) delay = std::min(delay, GIFMaximumDelay);
  return delay;
}

// What one (re)start of the loop counts: passes left (-1 endless), the frame
// later passes begin at, and the time a wait is measured from.
struct TGIFPainter::TPass {
  int LoopsLeft = 1;
  int LoopStart = 0;
  bool LoopSeen = false;
  int Delay = 0;
  std::uint32_t LastTime = 0;
  std::int64_t Debt = 0;
};

TGIFPainter::TGIFPainter(TGIFImage& image, TCanvas& canvas, const TRect& rect, TGIFDrawOptions options,
                         TGIFPainter** reference)
    : FImage(&image), FCanvas(&canvas), FRect(rect), FOptions(options), FAnimationSpeed(image.AnimationSpeed()),
      FReference(reference) {
  FComposer = std::make_unique<TGIFFrameComposer>(image, canvas, rect, options);
  if (options.Contains(goValidateCanvas)) {
    FDeviceContext = canvas.Handle();
    FCanvasId = canvas.Id();
  }
  if (Async() && options.Contains(goAnimate) && image.Images()->Count() > 1 && FAnimationSpeed >= 0)
    FEvent = Clock().NewEvent(false, false);
  OnTerminate = [this](TObject*) { DoOnTerminate(); };
  SetFreeOnTerminate(Async());
  if (reference) *reference = this;
  ++FInstances;
}

TGIFPainter::~TGIFPainter() {
  if (!Async()) DoOnTerminate();
  EndThread();
  --FInstances;
}

void TGIFPainter::Start() {
  if (Async()) Resume();
}

void TGIFPainter::Stop() {
  Terminate();
  if (!Async()) return;
  if (FEvent) FEvent->SetEvent();
  SetPriority(tpNormal);
  if (Suspended()) Resume();
}

// The wake-up also ends a standing-still wait, so a restart takes hold at
// once at speed 0.
void TGIFPainter::Restart() {
  FRestart = true;
  if (!Async()) return;
  if (FEvent) FEvent->SetEvent();
  if (Suspended()) Resume();
}

void TGIFPainter::SetAnimationSpeed(int speed) {
  speed = std::min(std::max(speed, 0), 1000);
  if (speed == FAnimationSpeed.exchange(speed)) return;
  if (FEvent)
    FEvent->SetEvent();
  else
    FRestart = true;
}

bool TGIFPainter::Awaitable() const { return Async() && !(FInCall && InMainThread()); }

void TGIFPainter::LeaveImage(std::unique_ptr<TBitmap> target) {
  if (!FImage) return;
  FImage->PainterEnded(this, FReference);
  FImage = nullptr;
  FTarget = std::move(target);
}

void TGIFPainter::SetActiveImage(int index) {
  if (FImage && index >= 0 && index < FImage->Images()->Count()) FActiveImage = index;
}

std::exception_ptr TGIFPainter::RunHere() {
  Execute();
  return FException;
}

// Any error ends the painter; it is kept so that it can be raised again
// where someone is there to catch it.
void TGIFPainter::Execute() {
  try {
    PaintLoop();
  } catch (...) {
    Terminate();
    FException = std::current_exception();
  }
}

void TGIFPainter::PaintLoop() {
  FRestart = true;
  while (FRestart && !Terminated()) {
    FActiveImage = 0;
    DoEvent(OnPaintStart);
    FStarted = false;
    FRestart = false;
    TPass pass;
    pass.Delay = Async() ? 0 : 1;
    pass.LastTime = Clock().Now();
    FPreviousDisposal = dmNoDisposal;
    while ((pass.LoopsLeft != 0 || FOptions.Contains(goLoopContinously)) && Playing()) {
      PlayPass(pass);
      if (pass.LoopsLeft > 0) --pass.LoopsLeft;
      if (!FOptions.Contains(goAnimate) || !FOptions.Contains(goLoop)) break;
    }
  }
  FActiveImage = -1;
  DoEvent(OnPaintEnd);
}

void TGIFPainter::PlayPass(TPass& pass) {
  FActiveImage = pass.LoopStart;
  if (FStarted) DoEvent(OnLoopRestart);
  while (Playing() && FActiveImage < FImage->Images()->Count()) {
    if (!ShowFrame(pass) || !FOptions.Contains(goAnimate)) return;
  }
}

// False when the pass ends here (an empty frame, or the painter stopping).
bool TGIFPainter::ShowFrame(TPass& pass) {
  TGIFSubImage& frame = *(*FImage->Images())[FActiveImage];
  if (frame.GetEmpty()) return false;
  Wait(pass);
  if (Terminated()) return false;
  DoEvent(OnBeforeFrame);
  if (Terminated()) return false;
  ReadLoopExtension(pass, frame);
  DoSynchronize([this] { DoPaint(); });
  FPreviousDisposal = FDisposal;
  if (Terminated()) return false;
  pass.Delay = GIFFrameDelay(frame, Async());
  const int shown = FActiveImage;
  DoEvent(OnAfterFrame);
  if (Terminated()) return false;
  int expected = shown;
  FActiveImage.compare_exchange_strong(expected, shown + 1);
  return true;
}

// The first loop extension of a (re)start sets the passes; an endless
// count only loops endlessly in a thread of its own, since an unthreaded
// painter would never give its caller back.
void TGIFPainter::ReadLoopExtension(TPass& pass, const TGIFSubImage& frame) {
  FDisposal = dmNoDisposal;
  TGIFExtensionList& extensions = *frame.Extensions();
  for (int i = 0; i < extensions.Count(); ++i) {
    if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extensions[i])) {
      if (pass.LoopSeen) continue;
      pass.LoopSeen = true;
      pass.LoopsLeft = loop->LoopCount();
      pass.LoopStart = FActiveImage;
      if ((pass.LoopsLeft == 0 || FOptions.Contains(goLoopContinously)) && Async()) pass.LoopsLeft = -1;
    } else if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extensions[i])) {
      FDisposal = static_cast<std::uint8_t>(gce->GetDisposal());
    }
  }
}

// The frame is rendered before the clock is read, so rendering time is
// part of the wait; half of the time the last frame overran its wait comes
// off this one.
void TGIFPainter::Wait(TPass& pass) {
  if (pass.Delay <= 0) {
    std::this_thread::yield();
    return;
  }
  (*FImage->Images())[FActiveImage]->GetBitmap();
  const std::uint32_t now = Clock().Now();
  const int speed = FAnimationSpeed;
  std::int64_t wait = std::int64_t(GIFMaximumDelay) * GIFDelayExp;
  if (speed > 0) {
    const std::int64_t elapsed = (std::int64_t(std::int32_t(now - pass.LastTime)) - pass.Debt) / 2;
    wait = std::llround(double(std::int64_t(pass.Delay) * GIFDelayExp - elapsed) * 100.0 / speed);
    pass.Debt = wait;
  }
  pass.LastTime = now;
  if (!Async()) {
    WaitUnthreaded(std::uint32_t(std::min<std::int64_t>(std::max<std::int64_t>(wait, 1), WaitForever - 1)));
    return;
  }
  if (wait <= 0 && speed > 0) return;
  const std::uint32_t timeout =
      speed == 0 ? WaitForever : std::uint32_t(std::min<std::int64_t>(wait, WaitForever - 1));
  if (!FEvent) {
    Clock().Sleep(timeout == WaitForever ? 0 : timeout);
    return;
  }
  if (FEvent->WaitFor(timeout) == wrSignaled) {
    pass.Debt = 0;
    pass.LastTime = Clock().Now();
  }
}

// In the caller's thread the window system must keep going: short sleeps
// with its messages dispatched between them. A quit request is left for
// the program's own loop and ends the painter.
void TGIFPainter::WaitUnthreaded(std::uint32_t wait) {
  std::int64_t left = wait;
  while (left > 0 && Playing()) {
    const std::uint32_t before = Clock().Now();
    Clock().Sleep(std::uint32_t(std::min<std::int64_t>(left, 100)));
    left -= std::int64_t(Clock().Now() - before);
    if (ProcessMessages()) Terminate();
  }
}

// A canvas that went away, or whose device context was exchanged, ends the
// painter quietly. A canvas made later at the same address is another
// canvas: its Id tells them apart.
void TGIFPainter::DoPaint() {
  if (FOptions.Contains(goValidateCanvas) &&
      ((GIFCanvasCheck && (!GIFCanvasCheck(FCanvas) || FCanvas->Id() != FCanvasId)) ||
       FCanvas->Handle() != FDeviceContext)) {
    Terminate();
    return;
  }
  FComposer->Paint(FActiveImage, FDisposal, FPreviousDisposal);
  FStarted = true;
}

// After a synchronised call the painter may have been let go of by its
// image (see LeaveImage): it is stopped then, and the loop looks at
// Terminated before it touches the image again.
void TGIFPainter::DoSynchronize(const TThreadMethod& method) {
  if (Terminated()) return;
  if (!Async()) {
    method();
    return;
  }
  Synchronize([this, &method] {
    FInCall = true;
    try {
      method();
    } catch (...) {
      FInCall = false;
      throw;
    }
    FInCall = false;
  });
}

void TGIFPainter::DoEvent(TNotifyEvent& event) {
  DoSynchronize([this, &event] {
    if (event) event(this);
  });
}

// Runs on the main thread (asynchronous painters) or from the destructor.
// A threaded painter's error has nobody to catch it where the painter is
// destroyed (its own thread), so the image reports it as an error instead;
// an image that let go of the painter hears nothing more of it.
void TGIFPainter::DoOnTerminate() {
  TGIFImage* image = FImage;
  LeaveImage(nullptr);
  if (image && FException && Async()) {
    std::string message = "Animation failed";
    try {
      std::rethrow_exception(FException);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
    image->Warning(this, gsError, message);
  }
  FComposer.reset();
  FTarget.reset();
}
