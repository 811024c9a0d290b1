// What the toolkit needs to know about the screen.
#pragma once

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Classes.h"

// Bits per pixel times colour planes of the screen (24 where there is none).
int ScreenColorDepth();
// The screen's size in pixels; natively the fake screen's, or 1024 x 768
// without one.
int ScreenWidth();
int ScreenHeight();
// The height of the mouse pointer (32 natively).
int CursorHeight();

// Copies what the screen shows under r (screen coordinates) into `into`,
// which becomes a 24-bit bitmap of r's size; what lies off the screen is
// black. On Windows from the screen's device context; natively from the
// fake screen, all black without one.
void CaptureScreen(const TRect& r, TBitmap& into);
// Natively, the bitmap that stands for the screen (null: none); the caller
// keeps it alive while it is set. The Windows build reads the real screen
// and ignores it.
void SetFakeScreen(const TBitmap* screen);
