// The shapes of one gradient step, by fill style. Private to the component.
#pragma once

#include "components/NOVTBackground.h"

namespace novgradient {

// a * b / c rounded to the nearest integer, halves away from zero; -1 when
// c is 0, as the platform's MulDiv answers.
int MulDiv(int a, int b, int c);
// num / den (den > 0) rounded to the nearest integer, halves to the even
// neighbour, as the quantities of the styles are rounded.
int RoundHalfEven(long long num, long long den);

// Where a step stands: the area, the number of colour pairs q, the steps
// per pair s, the pair r and the step k; P the step colour, M the mirror.
struct TStep {
  int W, H, q, s, r, k;
  TColor P, M;
};

// Draws the shapes of one step with pen and brush already set to P.
void DrawStep(TCanvas& canvas, TNOVFillStyle style, const TStep& step);

// The step and mirror colours of step k between c1 and c2 (both RGB, or
// clNone for white).
void StepColors(TColor c1, TColor c2, int k, int s, TColor& P, TColor& M);

}  // namespace novgradient
