// Full-colour PNGs (and several PNGs as an animation) as GIFs, for
// "gifkit encode".
#pragma once

#include "gif/GIFImage.h"

#include <cstdint>
#include <string>
#include <vector>

struct TEncodeSettings {
  TColorReduction Reduction = GIFImageDefaultColorReduction;
  TDitherMode Dither = GIFImageDefaultDitherMode;
  int Bits = GIFImageDefaultColorReductionBits;
  int Delay = 10;  // hundredths of a second between frames of an animation
};

// The names --reduce and --dither take ("none", "netscape", "quantize",
// ...; "nearest", "floydsteinberg", ...); Exception "Unknown reduction
// method: <name>" (resp. dither mode) for others.
TColorReduction ReductionByName(const std::string& name);
TDitherMode DitherByName(const std::string& name);

// Whether the PNG file holds a palette image (colour type 3).
bool IsPalettePNG(const std::vector<std::uint8_t>& file);

// Replaces `image` by one frame per PNG, each at (0, 0) with its own
// colour table: palette PNGs keep their indices and palette, full-colour
// ones go through the image's colour reduction. Pixels with alpha below 128
// become transparent. Several frames get the delay and an endless loop.
// Raises Exception "Invalid PNG: <reason>" and the GIF unit's errors
// ("Color table overflow" with reduction "none" and too many colours).
void BuildAnimation(const std::vector<std::vector<std::uint8_t>>& pngs, const TEncodeSettings& settings,
                    TGIFImage& image);
