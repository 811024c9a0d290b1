// Playing an animation frame by frame into RGBA pictures, for
// "gifkit render" and its tests.
#pragma once

#include "gif/GIFImage.h"

#include <cstdint>
#include <functional>
#include <vector>

// One shown picture: the logical screen as RGBA rows, top row first; areas
// where nothing of the animation shows have alpha 0 (and black).
struct TRenderedFrame {
  int Index = 0;   // the GIF frame that was shown last
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;
};

// Plays `image` as an animation without its waits, composing every frame
// with its disposal through TGIFFrameComposer on the software canvas, and
// hands each shown picture to `shown` (one at a time: none is kept).
// Follows the passes a painter makes: the first pass from frame 0, further
// ones from the frame holding the loop extension, as many as it asks (0:
// endless); a pass ends at an empty frame. Stops after `maxFrames` pictures,
// or after one pass when `maxFrames` is 0. Returns the number shown.
// Raises "Failed to allocate memory for GIF DIB" for a screen above
// GIFMaxComposedPixels, and whatever rendering a frame raises.
int RenderAnimation(TGIFImage& image, int maxFrames, const std::function<void(const TRenderedFrame&)>& shown);
