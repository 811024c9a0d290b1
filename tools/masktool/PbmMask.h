// A window outline from a 1-bit picture: a PBM file (binary "P4" or plain
// "P1"), whose set (black) pixels are inside. The region comes in the
// platform's bands, ready to be stored as a form's mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/base/Region.h"

// Raises Exception with the reason for a file that is not a PBM picture,
// one larger than 4096 pixels either way, or one of more than 262144
// runs of set pixels. Holds one row at a time.
TRegion RegionFromPbm(const std::vector<std::uint8_t>& file);
