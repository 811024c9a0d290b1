// The image's side of animation: starting painters, the list of them under
// its recursive lock, and pausing, restarting and stopping them all.
//
// Threaded painters end on the main thread (their end notice runs there
// through Synchronize), so waiting for them from the main thread keeps
// running synchronised calls; the lock is recursive so that the end notice
// can take it while the waiting code still holds it. A painter that cannot
// be waited for (see TGIFPainter::Awaitable) is stopped and let go of.
#include "gif/GIFImage.h"
#include "Painter.h"

#include "toolkit/base/Bitmap.h"

#include <algorithm>
#include <thread>

namespace {

using TLock = std::lock_guard<std::recursive_mutex>;

void LetPaintersRun() {
  if (!CheckSynchronize()) std::this_thread::yield();
}

}  // namespace

TGIFPainter* TGIFImage::Paint(TCanvas& canvas, const TRect& rect, TGIFDrawOptions options) {
  TGIFPainter* painter = InternalPaint(nullptr, canvas, rect, options);
  if (painter) painter->Start();
  return painter;
}

TGIFPainter* TGIFImage::InternalPaint(TGIFPainter** reference, TCanvas& canvas, const TRect& rect,
                                      TGIFDrawOptions options) {
  if (GetEmpty() || rect.IsEmpty()) {
    if (reference) *reference = nullptr;
    return nullptr;
  }
  if (FImages->Count() == 1) options = options - TGIFDrawOptions{goAsync, goAnimate};
  TGIFPainter* painter;
  {
    TLock lock(FPainterLock);
    painter = new TGIFPainter(*this, canvas, rect, options, reference);
    FPainters.push_back(painter);
    painter->OnPaintStart = OnPaintStart;
    painter->OnBeforeFrame = OnBeforeFrame;
    painter->OnAfterFrame = OnAfterFrame;
    painter->OnLoopRestart = OnLoopRestart;
    painter->OnPaintEnd = OnPaintEnd;
    if (painter->Async()) {
      painter->SetPriority(FThreadPriority);
      return painter;
    }
  }
  // The painter's end clears the reference; the image itself may be gone
  // by then, freed by one of the painter's event handlers.
  std::exception_ptr error = painter->RunHere();
  delete painter;
  if (error) std::rethrow_exception(error);
  return nullptr;
}

// The composed bitmap goes with a painter that may still be drawing into it.
void TGIFImage::LetGo(TGIFPainter* painter) {
  std::unique_ptr<TBitmap> target;
  if (FBitmap && painter->Canvas() == &FBitmap->Canvas()) target = std::move(FBitmap);
  painter->LeaveImage(std::move(target));
}

void TGIFImage::PainterEnded(TGIFPainter* painter, TGIFPainter** reference) {
  TLock lock(FPainterLock);
  if (reference && *reference == painter) *reference = nullptr;
  FPainters.erase(std::remove(FPainters.begin(), FPainters.end(), painter), FPainters.end());
}

TGIFPainter* TGIFImage::Painter() {
  TLock lock(FPainterLock);
  return FPainter;
}

int TGIFImage::PainterCount() {
  TLock lock(FPainterLock);
  return static_cast<int>(FPainters.size());
}

void TGIFImage::PaintStart() {
  TLock lock(FPainterLock);
  for (TGIFPainter* painter : FPainters)
    if (painter->Async() && painter->Suspended()) painter->Resume();
}

void TGIFImage::PaintPause() {
  TLock lock(FPainterLock);
  for (TGIFPainter* painter : FPainters)
    if (painter->Async()) painter->Suspend();
}

void TGIFImage::PaintRestart() {
  TLock lock(FPainterLock);
  for (TGIFPainter* painter : FPainters) painter->Restart();
}

// An unthreaded painter is somewhere up the caller's stack, and a threaded
// one whose event handler called this waits for it to return: told to
// stop, they end when control gets back to them, so only the others are
// waited for.
void TGIFImage::PaintStop() {
  for (;;) {
    {
      TLock lock(FPainterLock);
      int awaited = 0;
      for (auto i = FPainters.rbegin(); i != FPainters.rend(); ++i) {
        (*i)->Stop();
        if ((*i)->Awaitable()) ++awaited;
      }
      if (awaited == 0) {
        while (!FPainters.empty()) LetGo(FPainters.back());
        break;
      }
    }
    LetPaintersRun();
  }
  FBitmap.reset();
}

void TGIFImage::StopDraw() {
  for (;;) {
    {
      TLock lock(FPainterLock);
      TGIFPainter* painter = FPainter;
      if (!painter) break;
      painter->Stop();
      if (!painter->Awaitable()) {
        LetGo(painter);
        break;
      }
    }
    LetPaintersRun();
  }
  FBitmap.reset();
}

// An animation draws through a painter: onto the caller's canvas with
// goDirectDraw, otherwise into the composed bitmap, which starts as a copy
// of what lies under the picture and is shown once the first frame is in.
// Drawing again where the painter already paints changes nothing.
void TGIFImage::DrawAnimated(TCanvas& canvas, const TRect& rect) {
  const bool direct = FDrawOptions.Contains(goDirectDraw);
  TGIFPainter* painter;
  {
    TLock lock(FPainterLock);
    if (FPainter && FPainter->Canvas() == &canvas && FPainter->Rect() == rect) return;
    StopDraw();
    TCanvas* target = &canvas;
    TRect area = rect;
    if (!direct) {
      FBitmap = NewBitmap();
      area = Rect(0, 0, GetWidth(), GetHeight());
      FBitmap->Canvas().CopyRect(area, canvas, rect);
      target = &FBitmap->Canvas();
    }
    painter = InternalPaint(&FPainter, *target, area, FDrawOptions);
    if (painter) painter->Start();
  }
  if (direct) return;
  WaitForFirstFrame(painter);
  DrawComposed(canvas, rect);
}

// The painter may itself be blocked until this thread runs its paint.
void TGIFImage::WaitForFirstFrame(TGIFPainter* painter) {
  if (!painter) return;
  for (;;) {
    {
      TLock lock(FPainterLock);
      if (FPainter != painter || painter->Started()) return;
    }
    LetPaintersRun();
  }
}
