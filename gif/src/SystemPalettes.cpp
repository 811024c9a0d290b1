// The system palettes, as fixed tables on every platform for now.
//
// The 20 default colours are those the Windows documentation lists for the
// stock default palette (GetStockObject(DEFAULT_PALETTE)): the 16 VGA
// colours plus money green, sky blue, cream and medium grey, in the order
// the system palette holds them. The halftone palette here is our own fixed
// table of the same size and frame: those 20 colours at 0-9 and 246-255, a
// 6 x 6 x 6 colour cube and 20 greys between.
#include "gif/src/SystemPalettes.h"

#include "gif/GIFImage.h"

#include <memory>

namespace {

const TPaletteEntry kDefault20[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

TPaletteHandle Default20() {
  auto p = std::make_shared<TPaletteData>();
  p->Entries.assign(std::begin(kDefault20), std::end(kDefault20));
  return p;
}

TPaletteHandle Halftone() {
  auto p = std::make_shared<TPaletteData>();
  p->Entries.assign(std::begin(kDefault20), std::begin(kDefault20) + 10);
  TPaletteHandle cube = WebPalette();
  p->Entries.insert(p->Entries.end(), cube->Entries.begin(), cube->Entries.end());
  // Greys between the cube's steps (multiples of 51 are in the cube).
  for (int i = 1; p->Entries.size() < 246; ++i) {
    std::uint8_t v = static_cast<std::uint8_t>(i * 255 / 21);
    p->Entries.push_back({v, v, v, 0});
  }
  p->Entries.insert(p->Entries.end(), std::begin(kDefault20) + 10, std::end(kDefault20));
  return p;
}

}  // namespace

TPaletteHandle SystemPaletteEntries(TSystemPalette which) {
  static const TPaletteHandle defaults = Default20();
  static const TPaletteHandle halftone = Halftone();
  return which == spDefault20 ? defaults : halftone;
}
