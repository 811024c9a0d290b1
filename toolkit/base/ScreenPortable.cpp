/*
 * Serves screen queries and captures from a bitmap registered with SetFakeScreen, falling back to
 * fixed sizes without one; CaptureScreen copies the screen-covered part of r into the capture
 * target.
 */
#include "toolkit/base/Screen.h"

#include "toolkit/base/CaptureTarget.h"

namespace {
const TBitmap* FakeScreen = nullptr;
}  // namespace

int ScreenColorDepth() { return 24; }
int ScreenWidth() { return FakeScreen ? FakeScreen->GetWidth() : 1024; }
int ScreenHeight() { return FakeScreen ? FakeScreen->GetHeight() : 768; }
int CursorHeight() { return 32; }

void SetFakeScreen(const TBitmap* screen) { FakeScreen = screen; }

void CaptureScreen(const TRect& r, TBitmap& into) {
  TCanvas* target = PrepareCaptureTarget(r, into);
  if (!target) return;
  TCanvas& canvas = *target;
  if (!FakeScreen) return;
  // Clips r to the fake screen and offsets into the target; e.g. r = (-10, -5, 50, 40) on a 30 x
  // 20 screen gives on = (0, 0, 30, 20), dest = (10, 5, 40, 25).
  TRect on = Rect(r.Left < 0 ? 0 : r.Left, r.Top < 0 ? 0 : r.Top, r.Right, r.Bottom);
  if (on.Right > FakeScreen->GetWidth()) on.Right = FakeScreen->GetWidth();
  if (on.Bottom > FakeScreen->GetHeight()) on.Bottom = FakeScreen->GetHeight();
  if (on.IsEmpty()) return;
  TRect dest = Rect(on.Left - r.Left, on.Top - r.Top, on.Right - r.Left, on.Bottom - r.Top);
  canvas.StretchBitmap(dest, *FakeScreen, on, cmSrcCopy);
}
