// Stored region data over arbitrary bytes. First byte even: the strict
// reader; what it accepts is written back byte for byte. Odd: the reader
// that takes region data as the platform does; what it makes is in the
// stored form. Either way the region then combines and answers point tests.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/base/Region.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t *body = data + 1;
    size_t length = size - 1;
    TRegion region;
    if (data[0] % 2 == 0) {
        if (!TRegion::ReadData(body, length, region))
            return 0;
        if (region.Data() != std::vector<uint8_t>(body, body + length))
            abort();
    } else {
        if (!TRegion::ReadAnyData(body, length, region))
            return 0;
        std::vector<uint8_t> stored = region.Data();
        TRegion back;
        if (!TRegion::ReadData(stored.data(), stored.size(), back) || back != region)
            abort();
    }
    TRegion box = TRegion::FromRoundRect(TRect{-3, -2, 17, 11}, 8, 6);
    for (TCombineMode mode : {cmOr, cmAnd, cmDiff, cmXor}) {
        TRegion combined = TRegion::Combine(region, box, mode);
        std::vector<uint8_t> stored = combined.Data();
        TRegion back;
        if (!TRegion::ReadData(stored.data(), stored.size(), back))
            abort();
    }
    const TRect &b = region.Bounds();
    if (!region.IsEmpty() && !region.Contains(region.Rects()[0].Left, region.Rects()[0].Top))
        abort();
    (void)region.Contains(b.Right - 1, b.Bottom - 1);
    return 0;
}
