// A window outline from a 1-bit picture: a PBM file (binary "P4" or plain
// "P1"), whose set (black) pixels are inside. The region comes in the
// platform's bands, ready to be stored as a form's mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/base/Region.h"

// Raises Exception with the reason for a file that is not a PBM picture,
// or one larger than 16384 pixels either way.
TRegion RegionFromPbm(const std::vector<std::uint8_t>& file);
// The region of the set pixels of rows of 0/1 values.
TRegion RegionFromRows(const std::vector<std::vector<std::uint8_t>>& rows);
