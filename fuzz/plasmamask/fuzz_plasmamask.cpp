// A stored window mask ("Mask.Data") read, written back and read again: what
// is kept must write back to the same bytes. Inputs starting with 'P' also
// go through masktool's PBM reader.
#include <cstdlib>

#include "components/UPlasmaEd.h"
#include "tools/masktool/PbmMask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (size > 0 && data[0] == 'P') {
    try {
      RegionFromPbm(bytes);
    } catch (const Exception&) {
    }
    return 0;
  }
  TPlasmaRegion mask(nullptr);
  try {
    mask.SetData(bytes);
  } catch (const EReadError&) {
    return 0;
  }
  std::vector<std::uint8_t> written = mask.Data();
  TPlasmaRegion again(nullptr);
  again.SetData(written);
  if (again.Data() != written) std::abort();
  return 0;
}
