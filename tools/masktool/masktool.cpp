// masktool PICTURE.pbm [-o MASK.bin]: the stored form of a window mask (the
// count, the region header and the rectangles in bands) built from a 1-bit
// picture whose black pixels are inside. Prints the count, the bounds and
// the rectangles; -o also writes the stored bytes ("Mask.Data").
#include <cstdio>
#include <fstream>
#include <iterator>

#include "components/UPlasmaEd.h"
#include "tools/masktool/PbmMask.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: masktool PICTURE.pbm [-o MASK.bin]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "-o")) return Usage();
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw Exception(std::string("Cannot open ") + argv[1]);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TPlasmaRegion mask(nullptr);
    mask.SetFromRegion(RegionFromPbm(file));
    const TRegion& region = *mask.Region();
    const TRect& b = region.Bounds();
    std::printf("rectangles %zu bounds %d %d %d %d\n", region.Rects().size(), b.Left, b.Top, b.Right, b.Bottom);
    for (const TRect& r : region.Rects()) std::printf("%d %d %d %d\n", r.Left, r.Top, r.Right, r.Bottom);
    if (argc == 4) {
      std::vector<std::uint8_t> data = mask.Data();
      std::ofstream out(argv[3], std::ios::binary);
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
      if (!out) throw Exception(std::string("Cannot write ") + argv[3]);
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "masktool: %s\n", e.Message.c_str());
    return 1;
  }
  return 0;
}
