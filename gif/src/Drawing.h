// Geometry shared by frame drawing, the composed bitmap and composition.
#pragma once

#include "toolkit/base/Classes.h"

#include <algorithm>
#include <cstdint>

namespace gifdraw {

// a * b / c rounded to the nearest integer (halves away from zero), in 64
// bits so that screen-sized products cannot overflow. 0 when c is 0.
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  std::int64_t p = static_cast<std::int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  std::int64_t n = p < 0 ? -p : p, d = c < 0 ? -static_cast<std::int64_t>(c) : c;
  std::int64_t q = (n + d / 2) / d;
  return static_cast<int>(negative ? -q : q);
}

inline TRect Intersect(const TRect& a, const TRect& b) {
  return Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
              std::min(a.Bottom, b.Bottom));
}

// Calls f(cell) for every cell of `width` x `height` placed at `origin` plus
// multiples of (stepX, stepY) whose top-left corner lies inside `area`,
// with the cell cut to `area` passed as `visible`: f(cell, visible). Steps
// below 1 give the first cell only.
template <class F>
void ForEachTile(const TRect& area, TPoint origin, int width, int height, int stepX, int stepY, F f) {
  if (width <= 0 || height <= 0) return;
  for (int top = origin.Y; top < area.Bottom; top += std::max(stepY, 1)) {
    for (int left = origin.X; left < area.Right; left += std::max(stepX, 1)) {
      TRect cell = Rect(left, top, left + width, top + height);
      TRect visible = Intersect(cell, area);
      if (!visible.IsEmpty()) f(cell, visible);
      if (stepX < 1) break;
    }
    if (stepY < 1) break;
  }
}

}  // namespace gifdraw
