// The platform half of TMetafile: win32/MetafileGdi.cpp plays the bytes
// through GDI; MetafilePortable.cpp has no player.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/base/Canvas.h"

// Plays a checked enhanced metafile (TMetafile::Data) so that its frame
// fills rect on the canvas's device context. Raises EInvalidGraphic
// SMetafileNoDevice when the canvas has none, SInvalidImage when the
// platform refuses the bytes.
void PlayMetafile(TCanvas& canvas, const std::vector<std::uint8_t>& data, const TRect& rect);
