/*
 * Optimizes a loaded GIF in place. OptimizeImage turns the chosen flags into TGIFOptimizeOptions
 * and runs the library optimizer with reduction off. Only afterwards, for Global, does it use
 * ColorsShown to check that one 256-entry table can hold every shown colour before folding the
 * tables.
 */
#include "OptimizeCommand.h"

#include <algorithm>
#include <cstdint>
#include <vector>

int ColorsShown(const TGIFImage& image) {
  std::vector<std::uint32_t> colors;
  bool transparency = false;
  for (int i = 0; i < image.Images()->Count(); ++i) {
    const TGIFSubImage& f = *(*image.Images())[i];
    if (f.GetEmpty()) continue;
    const TGIFGraphicControlExtension* gce = f.GraphicControlExtension();
    // An index counts as transparent only when the frame is transparent and has an extension
    // naming it.
    const int transparent = f.Transparent() && gce ? gce->GetTransparentColorIndex() : -1;
    bool used[256] = {};
    for (std::size_t p = 0; p < f.DataSize(); ++p) used[f.Data()[p]] = true;
    TGIFColorMap* map = f.GetActiveColorMap();
    for (int index = 0; index < 256; ++index) {
      if (!used[index]) continue;
      if (index == transparent) {
        transparency = true;
      } else if (index < map->Count()) {
        const TGIFColor c = map->GetGIFColor(index);
        colors.push_back(std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue);
      }
    }
  }
  std::sort(colors.begin(), colors.end());
  // Sorting then unique counts a colour once across frames: red in three frames adds one.
  const auto distinct = std::unique(colors.begin(), colors.end()) - colors.begin();
  return static_cast<int>(distinct) + (transparency ? 1 : 0);
}

bool OptimizeImage(TGIFImage& image, const TOptimizeSettings& settings) {
  const bool all = settings.NoneChosen();
  TGIFOptimizeOptions options;
  if (all || settings.Crop) options.Include(ooCrop);
  if (all || settings.Merge) options.Include(ooMerge);
  if (all || settings.Cleanup) options.Include(ooCleanup);
  if (all || settings.ColorMap) options.Include(ooColorMap);
  // No reduction and nearest colour keep every pixel's colour unchanged.
  image.Optimize(options, rmNone, dmNearest, 8);
  if (!all && !settings.Global) return true;
  // Returning false here leaves the per-frame tables as they are.
  if (ColorsShown(image) > 256) return false;
  image.OptimizeColorMap();
  return true;
}
