// The speech bubble's geometry and drawing, free of windows: where it goes
// for a pointer position, its tail, and its picture composed over a
// captured screen.
#pragma once

#include <array>
#include <string>

#include "components/NOVEnhancedClass.h"
#include "components/NOVTBackground.h"
#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Canvas.h"

namespace novhint {

// Width and height added to the hint text's rectangle.
constexpr int kExtraWidth = 16, kExtraUp = 20, kExtraDown = 29;

inline bool IsUp(int direction) { return direction < 2; }

struct TPlacement {
  TPoint Pos;     // the window's top left
  int Direction;  // a TNOVDirectionB
};

// The first direction, from `preferred` along the fall-over chain, whose
// box fits the screen horizontally and then vertically. When the chain
// comes round again without a fit, the last direction tried is kept and
// its box moved onto the screen.
TPlacement PlaceBubble(TPoint cursor, int width, int upHeight, int downHeight, int screenWidth, int screenHeight,
                       int preferred);

struct TTail {
  std::array<TPoint, 3> Points;  // base 1, base 2, tip
  std::array<TPoint, 3> Shadow;
  bool HasShadow;  // only the upward bubbles cast one
};
TTail TailPoints(int direction, int width, int height);

struct TBubbleLook {
  bool Speechbubble = false, Shadow = true;
  TColor Key = 0x00FF00, ShadowColor = 0;
  int Direction = 0;
};

// Shadow dots, body and tail onto the snapshot, in the key colour where
// the bubble's inside goes.
void DrawShapes(TCanvas& snapshot, int width, int height, const TBubbleLook& look);

// The text rectangle within the client area for a 3D offset.
TRect TextRect(const TRect& client, int direction, int offset);

// The whole bubble onto `target` (width x height): the background (or
// nothing) on a work bitmap, the shapes onto the snapshot, the snapshot
// over the work bitmap with the key colour transparent, the text, then a
// plain copy. Work surfaces are of the target's kind.
void PaintBubble(TCanvas& target, int width, int height, TBitmap& snapshot, const TBubbleLook& look,
                 TNOVBackground* background, const TNOVFont3D& font3D, const TFont& font, const std::string& text);

}  // namespace novhint
