// "gifkit optimize": an image made smaller without changing what it shows.
#pragma once

#include "gif/GIFImage.h"

struct TOptimizeSettings {
  bool Crop = false, Merge = false, Cleanup = false, ColorMap = false, Global = false;
  // None chosen means all of them.
  bool NoneChosen() const { return !Crop && !Merge && !Cleanup && !ColorMap && !Global; }
};

// The distinct colours the frames' opaque pixels show, plus one when some
// pixel is transparent: at most 256 means one global table holds them all.
int ColorsShown(const TGIFImage& image);

// TGIFImage::Optimize with the chosen options, then, with Global, one
// global colour table when ColorsShown allows it without losing a colour.
// Returns false when Global was asked for and could not be done.
bool OptimizeImage(TGIFImage& image, const TOptimizeSettings& settings);
