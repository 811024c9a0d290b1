/*
 * Draws one step of a multi-colour gradient by fill style and works out its colours, with the
 * integer rounding the shapes rely on. A caller walks the colour pairs r and the steps k of each
 * pair, gets P and M from StepColors, sets pen and brush to P and calls DrawStep, which picks a
 * shape helper for the style. Each helper turns the area and q into a band size, offsets it by the
 * pair r and places step k by MulDiv over s. Where shapes overlap, later steps cover earlier ones.
 */
#include "components/src/GradientSteps.h"

#include <cstdlib>

namespace novgradient {

// The product is taken in 64 bits so a * b cannot overflow. Adding half the divisor before
// dividing the magnitudes rounds halves away from zero: MulDiv(3, 5, 2) gives (30 + 2) / 4 = 8,
// and -8 when exactly one sign is negative.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  bool negative = (p < 0) != (c < 0);
  long long ap = std::llabs(p), ac = std::llabs(static_cast<long long>(c));
  long long q = (2 * ap + ac) / (2 * ac);
  return static_cast<int>(negative ? -q : q);
}

int RoundHalfEven(long long num, long long den) {
  // C++ division truncates towards zero, so a negative remainder is first turned into a floor
  // quotient. For -5 / 2: q -2 and rem -1 become q -3 and rem 1, and the exact half with odd q
  // gives -2. For 7 / 2, odd q 3 becomes 4; for 5 / 2, q 2 stays.
  long long q = num / den, rem = num % den;
  if (rem < 0) {
    --q;
    rem += den;
  }
  if (2 * rem > den || (2 * rem == den && (q & 1))) ++q;
  return static_cast<int>(q);
}

namespace {

// The brush fills rectangles given as (x, y, width, height); a negative
// extent reaches towards smaller coordinates.
void Box(TCanvas& c, int x, int y, int w, int h) { c.FillRect(NormalizeRect(Rect(x, y, x + w, y + h))); }

void Line(TCanvas& c, int x1, int y1, int x2, int y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// Band height and width over the pairs, plus one where the style says so.
int BandH(const TStep& t, int plus) { return RoundHalfEven(t.H, t.q) + plus; }
int BandW(const TStep& t, int plus) { return RoundHalfEven(t.W, t.q) + plus; }
int MD(const TStep& t, int a, int b) { return MulDiv(a, b, t.s); }

// Circle and Spectral: slanted lines across the area, the running index
// deciding the colour when `alternate` (odd: P, even: M).
void Lines(TCanvas& c, const TStep& t, bool alternate) {
  // The lines of step k sweep indices from MulDiv(k, band, s) to MulDiv(k + 2, band, s), shifted
  // by r bands. For example W 100, q 1, s 10, k 3: band 101 and j runs from 30 to 51, because 50.5
  // rounds away from zero.
  int bh = BandH(t, 1), oy = bh * t.r, bw = BandW(t, 1), ox = bw * t.r;
  auto pen = [&](int index) {
    if (alternate) c.Pen().SetColor(index % 2 != 0 ? t.P : t.M);
  };
  for (int j = MD(t, t.k, bw); j <= MD(t, t.k + 2, bw); ++j) {
    pen(j);
    Line(c, j + ox, 0, t.W - j - ox, t.H);
  }
  for (int i = MD(t, t.k, bh); i <= MD(t, t.k + 2, bh); ++i) {
    pen(i);
    Line(c, 0, i + oy, t.W, t.H - i - oy);
  }
}

void Horizontal_(TCanvas& c, const TStep& t) {
  // Each band spans two steps. With H 100, q 1, s 10 and k 3 it fills rows 30 to 50; the next step
  // starts at row 40 and covers the rest of it.
  int bh = BandH(t, 1), oy = bh * t.r, a = MD(t, t.k, bh), b = MD(t, t.k + 2, bh);
  Box(c, 0, oy + a, t.W, oy + b - a);
}

void Vertical_(TCanvas& c, const TStep& t) {
  int bw = BandW(t, 1), ox = bw * t.r, a = MD(t, t.k, bw), b = MD(t, t.k + 2, bw);
  Box(c, ox + a, 0, ox + b - a, t.H);
}

void LeftBottom_(TCanvas& c, const TStep& t) {
  int bh = BandH(t, 1), oy = bh * t.r, bw = BandW(t, 1), ox = bw * t.r;
  int x = MD(t, t.k, bw), y = MD(t, t.k, bh);
  Box(c, ox + x, oy + y, t.W - x, t.H - y);
}

void RoundMiddle_(TCanvas& c, const TStep& t) {
  // Half a band per side, rounded half to even and plus one; pair r moves the ellipse inwards by r
  // half-bands from every side.
  int bh = BandH(t, 1), oy = RoundHalfEven(1LL * bh * t.r, 2) + 1;
  int bw = BandW(t, 1), ox = RoundHalfEven(1LL * bw * t.r, 2) + 1;
  int x = MD(t, t.k, RoundHalfEven(bw, 2) + 1), y = MD(t, t.k, RoundHalfEven(bh, 2) + 1);
  c.Ellipse(Rect(ox + x, oy + y, t.W - x - ox, t.H - y - oy));
}

void SquareMiddle_(TCanvas& c, const TStep& t) {
  int bh = BandH(t, 0), oy = RoundHalfEven(1LL * bh * t.r, 2);
  int bw = BandW(t, 0), ox = RoundHalfEven(1LL * bw * t.r, 2);
  int x = MD(t, t.k, RoundHalfEven(bw, 2)), y = MD(t, t.k, RoundHalfEven(bh, 2));
  Box(c, ox + x, oy + y, t.W - 2 * x - 2 * ox, t.H - 2 * y - 2 * oy);
}

// The second ellipse is given from its far corner back to (0, 0), mirroring the first through the
// centre of the area.
void DoppelFlash_(TCanvas& c, const TStep& t) {
  int bh = BandH(t, 1), oy = bh * t.r + 1, bw = BandW(t, 1), ox = bw * t.r + 1;
  int x = MD(t, t.k, bw), y = MD(t, t.k, bh);
  c.Ellipse(Rect(ox + x, oy + y, t.W, t.H));
  c.Ellipse(Rect(t.W - x - ox, t.H - y - oy, 0, 0));
}

void Singleflash_(TCanvas& c, const TStep& t) {
  int bh = BandH(t, 0), oy = bh * t.r, bw = BandW(t, 0), ox = bw * t.r;
  int x = MD(t, t.k, bw), y = MD(t, t.k, bh);
  c.Ellipse(Rect(ox + x, oy + y, t.W, t.H));
}

// MiddleHBar and MiddleVBar: one band from the far edge inwards and one
// from the near edge, along an axis of length `extent`; `box` places a
// band (start, length) on the other axis's full extent.
template <class Place>
void MiddleBars(const TStep& t, int extent, int band, Place box) {
  // a and b count back from the far edge, so b - a is negative and Box draws that band towards
  // smaller coordinates. The near band adds one pixel to its length.
  int o = RoundHalfEven(1LL * band * t.r, 2) + 1, half = RoundHalfEven(band, 2);
  int a = extent - MD(t, t.k, half + 1), b = extent - MD(t, t.k + 2, half + 1);
  int c = MD(t, t.k, half), d = MD(t, t.k + 2, half);
  box(a - o - 1, b - a);
  box(o + c, d - c + 1);
}

// VerticalDoppelBar and HorizontalDoppelBar: three bands around the thirds.
template <class Place>
void DoppelBars(const TStep& t, int extent, int band, Place box) {
  int o = RoundHalfEven(1LL * band * t.r, 3) + 1, third = RoundHalfEven(band, 3) + 1;
  // These bands use steps k to k + 1 rather than k + 2. The second band mirrors the first about T,
  // and the third is the first moved on by 2T.
  int c = MD(t, t.k, third), d = MD(t, t.k + 1, third), T = RoundHalfEven(extent, 3);
  box(o + c, d - c);
  box(2 * T - d - o, d - c);
  box(2 * T + o + c, d - c);
}

}  // namespace

void DrawStep(TCanvas& c, TNOVFillStyle style, const TStep& t) {
  auto across = [&](int y, int h) { Box(c, 0, y, t.W, h); };
  auto down = [&](int x, int w) { Box(c, x, 0, w, t.H); };
  switch (style) {
    case Circle: return Lines(c, t, false);
    case Spectral: return Lines(c, t, true);
    case Horizontal: return Horizontal_(c, t);
    case Vertical: return Vertical_(c, t);
    case LeftBottom: return LeftBottom_(c, t);
    case RoundMiddle: return RoundMiddle_(c, t);
    case SquareMiddle: return SquareMiddle_(c, t);
    case DoppelFlash: return DoppelFlash_(c, t);
    case Singleflash: return Singleflash_(c, t);
    case MiddleHBar: return MiddleBars(t, t.H, BandH(t, 1), across);
    case MiddleVBar: return MiddleBars(t, t.W, BandW(t, 1), down);
    case VerticalDoppelBar: return DoppelBars(t, t.W, BandW(t, 1), down);
    case HorizontalDoppelBar: return DoppelBars(t, t.H, BandH(t, 1), across);
  }
}

void StepColors(TColor c1, TColor c2, int k, int s, TColor& P, TColor& M) {
  // With fewer than two steps there is nothing to blend, so both colours are c1.
  if (s < 2) {
    P = M = RGBColor(RedOf(c1), GreenOf(c1), BlueOf(c1));
  } else {
    auto channel = [&](std::uint8_t a, std::uint8_t b, int step) {
      // Each channel moves from a towards b by step / (s - 1) of the difference, rounded by
      // MulDiv, and M takes the mirror step s - 1 - k. For red 0 to 255 with s 4 and k 1, P's red
      // is 85 and M's is 170.
      return static_cast<std::uint8_t>(a + MulDiv(step, b - a, s - 1));
    };
    P = RGBColor(channel(RedOf(c1), RedOf(c2), k), channel(GreenOf(c1), GreenOf(c2), k),
                 channel(BlueOf(c1), BlueOf(c2), k));
    M = RGBColor(channel(RedOf(c1), RedOf(c2), s - 1 - k), channel(GreenOf(c1), GreenOf(c2), s - 1 - k),
                 channel(BlueOf(c1), BlueOf(c2), s - 1 - k));
  }
  // A zero channel is drawn as 1 in the step colour (not in the mirror).
  auto lift = [](std::uint8_t v) { return static_cast<std::uint8_t>(v == 0 ? 1 : v); };
  P = RGBColor(lift(RedOf(P)), lift(GreenOf(P)), lift(BlueOf(P)));
}

}  // namespace novgradient
