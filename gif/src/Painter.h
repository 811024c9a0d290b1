// Playing an animation: a painter shows an image's frames one after another
// on a rectangle of a canvas, in time, through a TGIFFrameComposer.
//
// With goAsync the painter is a thread of its own (created suspended, it
// frees itself when it ends) that paints and fires its events on the main
// thread through Synchronize; without it the image runs the painter to its
// end inside the drawing call. Time comes from the toolkit's Clock(), so
// tests can play animations on a fake clock.
//
// While a threaded painter's synchronised call runs, the painter thread
// waits for it; so a caller inside that call (an event handler that stops
// the animation or frees the image) must not wait for the painter. The
// image then lets go of the painter at once (LeaveImage), and the painter,
// stopped, ends and frees itself once the call returns.
#pragma once

#include "gif/GIFImage.h"
#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Canvas.h"
#include "toolkit/base/Clock.h"
#include "toolkit/base/Thread.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>

// Delay units to wait before frame `index` is shown again after the frame
// before it: the graphic control extension's delay raised to
// GIFMinimumDelay (and, unless `async`, cut to GIFMaximumDelay);
// GIFDefaultDelay without an extension or for delay 0.
int GIFFrameDelay(const TGIFSubImage& frame, bool async);

class TGIFPainter : public TThread {
public:
  // The painter for `rect` of `canvas`, suspended; `reference` (if given) is
  // set to the painter now and cleared when it ends, unless it points to
  // another painter by then. Copies the image's speed and sets up the
  // composition buffers (which copy what lies under `rect`).
  TGIFPainter(TGIFImage& image, TCanvas& canvas, const TRect& rect, TGIFDrawOptions options,
              TGIFPainter** reference = nullptr);
  ~TGIFPainter() override;
  const char* ClassName() const override { return "TGIFPainter"; }

  // Resumes the thread (goAsync); an unthreaded painter runs in RunHere.
  void Start();
  // Asks the painter to end: cuts a wait short and lifts a suspension.
  void Stop();
  // Back to the first frame with the loop counters reset.
  void Restart();
  int AnimationSpeed() const { return FAnimationSpeed; }
  // Clamped to 0..1000; a change wakes a waiting painter (or restarts one
  // without a wake-up event) so the new speed takes hold at once.
  void SetAnimationSpeed(int speed);
  // The frame being shown, -1 when not painting. An OnAfterFrame handler
  // may choose the next frame with SetActiveImage (ignored out of range).
  int ActiveImage() const { return FActiveImage; }
  void SetActiveImage(int index);

  TGIFImage* Image() const { return FImage; }
  TCanvas* Canvas() const { return FCanvas; }
  const TRect& Rect() const { return FRect; }
  TGIFDrawOptions DrawOptions() const { return FOptions; }
  bool Async() const { return FOptions.Contains(goAsync); }
  // Set once a frame has been painted since the last (re)start.
  bool Started() const { return FStarted; }

  // Whether the calling thread may wait for the painter to end: not for an
  // unthreaded painter (it runs up the caller's stack), nor from inside a
  // threaded painter's own synchronised call (it waits for that call).
  bool Awaitable() const;
  // The image lets go of a painter it cannot wait for: out of the image's
  // list now, its reference cleared, the image forgotten. The painter keeps
  // `target` (the bitmap it may still be drawing into) until it ends. Does
  // nothing once the painter has left.
  void LeaveImage(std::unique_ptr<TBitmap> target);
  // Painters not yet destroyed, of all images: one let go of lives on until
  // its thread ends.
  static int InstanceCount() { return FInstances; }

  // Runs the painting loop in the calling thread (painters without goAsync)
  // and hands back what ended it with an error, if anything; the caller
  // deletes the painter and raises that error again.
  std::exception_ptr RunHere();
  // The error that ended the painting loop (copied, of the runtime's base
  // class), kept until the painter is destroyed.
  std::exception_ptr StoredException() const { return FException; }

  // Fired with the painter as sender; copied from the image at creation.
  TNotifyEvent OnPaintStart, OnBeforeFrame, OnAfterFrame, OnLoopRestart, OnPaintEnd;

protected:
  void Execute() override;

private:
  struct TPass;
  void PaintLoop();
  bool Playing() const { return !Terminated() && !FRestart; }
  void PlayPass(TPass& pass);
  bool ShowFrame(TPass& pass);
  void ReadLoopExtension(TPass& pass, const TGIFSubImage& frame);
  void Wait(TPass& pass);
  void WaitUnthreaded(std::uint32_t wait);
  void DoPaint();
  void DoSynchronize(const TThreadMethod& method);
  void DoEvent(TNotifyEvent& event);
  void DoOnTerminate();

  TGIFImage* FImage;
  TCanvas* FCanvas;
  TRect FRect;
  TGIFDrawOptions FOptions;
  std::atomic<int> FAnimationSpeed;
  std::atomic<int> FActiveImage{-1};
  std::uint8_t FDisposal = dmNoDisposal, FPreviousDisposal = dmNoDisposal;
  std::unique_ptr<TGIFFrameComposer> FComposer;
  std::uintptr_t FDeviceContext = 0;
  std::uint64_t FCanvasId = 0;  // the canvas's Id when the painter was made
  std::atomic<bool> FRestart{false};
  std::atomic<bool> FStarted{false};
  TGIFPainter** FReference;
  std::unique_ptr<TClockEvent> FEvent;
  std::exception_ptr FException;
  std::unique_ptr<TBitmap> FTarget;
  // Set on the main thread while the painter's synchronised call runs there.
  std::atomic<bool> FInCall{false};
  static std::atomic<int> FInstances;
};
