/*
 * Answers screen queries from the platform's display metrics and copies screen pixels into a
 * bitmap; the fake screen setter does nothing here.
 */
#include "toolkit/base/Screen.h"

#include <windows.h>

#include "toolkit/base/CaptureTarget.h"

int ScreenColorDepth() {
  HDC dc = GetDC(nullptr);
  // Without a screen device context the depth falls back to 24.
  if (!dc) return 24;
  int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return depth;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
int CursorHeight() { return GetSystemMetrics(SM_CYCURSOR); }

void SetFakeScreen(const TBitmap*) {}

void CaptureScreen(const TRect& r, TBitmap& into) {
  TCanvas* target = PrepareCaptureTarget(r, into);
  if (!target) return;
  TCanvas& canvas = *target;
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  // Pixels off the screen keep the black fill: the copy is cut to the screen.
  RECT on{r.Left, r.Top, r.Right, r.Bottom};
  RECT all{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (IntersectRect(&on, &on, &all)) {
    auto dc = reinterpret_cast<HDC>(canvas.Handle());
    // The part on the screen is placed at its offset in the bitmap, e.g. r from (-10,-5) puts
    // screen (0,0) at (10,5).
    BitBlt(dc, on.left - r.Left, on.top - r.Top, on.right - on.left, on.bottom - on.top, screen, on.left, on.top,
           SRCCOPY);
    // Finishes batched GDI drawing before the bitmap's pixels are read.
    GdiFlush();
  }
  ReleaseDC(nullptr, screen);
}
