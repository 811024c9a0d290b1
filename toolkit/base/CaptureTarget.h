// The part of CaptureScreen that both hosts share (private to the toolkit).
#pragma once

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Canvas.h"

// Makes `into` a 24-bit bitmap of r's size filled with black, for the
// screen's pixels to be copied onto; null when r is empty.
inline TCanvas* PrepareCaptureTarget(const TRect& r, TBitmap& into) {
  into.SetPixelFormat(pf24bit);
  into.SetSize(r.Width() > 0 ? r.Width() : 0, r.Height() > 0 ? r.Height() : 0);
  if (into.GetEmpty()) return nullptr;
  TCanvas& canvas = into.Canvas();
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(clBlack);
  canvas.FillRect(Rect(0, 0, r.Width(), r.Height()));
  return &canvas;
}
