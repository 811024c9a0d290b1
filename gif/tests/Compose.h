// A plain compositor for checking what an animation shows, written apart
// from the library's renderer: every frame drawn over the screen in turn
// (transparent pixels left out), then disposed of (dmBackground clears its
// rectangle, dmPrevious puts back what was under it). Screen pixels are
// 0 where nothing was drawn, else 0xFF000000 | red << 16 | green << 8 | blue.
#pragma once

#include "gif/GIFImage.h"

#include <cstdint>
#include <string>
#include <vector>

class TComposer {
public:
  explicit TComposer(const TGIFImage& image);
  // Draws the next frame; false after the last one.
  bool Next();
  // The screen while the frame drawn last is shown.
  const std::vector<std::uint32_t>& Shown() const { return FShown; }
  int Delay() const { return FDelay; }
  // Whether the frame drawn last put no pixel on the screen.
  bool DrewNothing() const { return FDrewNothing; }

private:
  void Dispose();
  const TGIFImage& FImage;
  int FNext = 0;
  std::vector<std::uint32_t> FShown, FBefore;
  int FDelay = 0, FDisposal = dmNone;
  TRect FLast{};
  bool FDrewNothing = true;
};

// Whether a frame has a pixel past its colour table (what such a pixel
// shows is not defined, so comparisons skip these images).
bool HasPixelsPastTable(const TGIFImage& image);

// "" when `after` shows what `before` shows: the same screens in the same
// order, where `before` may have frames more that change nothing (their
// screen is the one shown before them) or draw nothing for no time, and the
// same total delay (unless `after` has one frame). Otherwise what differs.
std::string CompareShown(const TGIFImage& before, const TGIFImage& after);
