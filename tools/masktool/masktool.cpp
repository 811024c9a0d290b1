// masktool PICTURE.pbm [-o MASK.bin]: the stored form of a window mask (the
// count, the region header and the rectangles in bands) built from a 1-bit
// picture whose black pixels are inside. Prints the count, the bounds and
// the rectangles; -o also writes the stored bytes ("Mask.Data").
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "components/UPlasmaEd.h"
#include "tools/masktool/PbmMask.h"

int main(int argc, char** argv) {
  CLI::App app("A window mask's stored data (Mask.Data) from a 1-bit PBM picture whose black pixels are inside.",
               "masktool");
  std::string picture, output;
  app.add_option("PICTURE", picture, "1-bit picture (PBM, P1 or P4)")->required();
  app.add_option("-o", output, "Write the stored bytes to this file");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    std::ifstream in(picture, std::ios::binary);
    if (!in) throw Exception("Cannot open " + picture);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TPlasmaRegion mask(nullptr);
    mask.SetFromRegion(RegionFromPbm(file));
    const TRegion& region = *mask.Region();
    const TRect& b = region.Bounds();
    std::printf("rectangles %zu bounds %d %d %d %d\n", region.Rects().size(), b.Left, b.Top, b.Right, b.Bottom);
    for (const TRect& r : region.Rects()) std::printf("%d %d %d %d\n", r.Left, r.Top, r.Right, r.Bottom);
    if (!output.empty()) {
      std::vector<std::uint8_t> data = mask.Data();
      std::ofstream out(output, std::ios::binary);
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
      if (!out) throw Exception("Cannot write " + output);
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "masktool: %s\n", e.Message.c_str());
    return 1;
  }
  return 0;
}
