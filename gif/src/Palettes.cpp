// The fixed palettes of colour reduction.
#include "gif/GIFImage.h"

namespace {

// The system's flag that keeps an entry from being matched to another
// palette's colour when the palette is realised.
constexpr std::uint8_t kNoCollapse = 4;

TPaletteHandle Greys(std::initializer_list<int> levels) {
  auto p = std::make_shared<TPaletteData>();
  for (int v : levels) {
    auto g = static_cast<std::uint8_t>(v);
    p->Entries.push_back({g, g, g, kNoCollapse});
  }
  return p;
}

}  // namespace

TPaletteHandle WebPalette() {
  auto p = std::make_shared<TPaletteData>();
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p->Entries.push_back({std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51), 0});
  return p;
}

TPaletteHandle GrayScalePalette() {
  auto p = std::make_shared<TPaletteData>();
  for (int i = 0; i < 256; ++i) {
    auto g = static_cast<std::uint8_t>(i);
    p->Entries.push_back({g, g, g, kNoCollapse});
  }
  return p;
}

TPaletteHandle WindowsGrayPalette() { return Greys({0, 128, 192, 255}); }

TPaletteHandle MonochromePalette() { return Greys({0, 255}); }
