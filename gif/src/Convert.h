// Converting other pictures into a frame (the non-frame half of
// TGIFSubImage::Assign).
#pragma once

#include "gif/GIFImage.h"

// Converts a bitmap, another graphic or a picture's graphic into `frame`;
// false when `source` is none of these.
bool AssignToFrame(TGIFSubImage& frame, const TPersistent* source);
