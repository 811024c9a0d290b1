// Sorting a colour table by use: the most used entries first, unused ones
// dropped, every frame that uses the table remapped.
#include "gif/GIFImage.h"

#include <algorithm>

namespace {

// Adds the frame's pixels to `histogram` (pixels past it are ignored). The
// image's pixel bound keeps every sum below 2^31.
void CountPixels(const TGIFSubImage& frame, std::vector<TUsageCount>& histogram) {
  if (frame.GetEmpty()) return;
  const std::size_t entries = histogram.size();
  std::size_t counts[256] = {};
  const std::uint8_t* p = frame.Data();
  for (std::size_t i = 0, n = frame.DataSize(); i < n; ++i) ++counts[p[i]];
  for (std::size_t i = 0; i < entries; ++i) histogram[i].Count += static_cast<int>(counts[i]);
}

// Rewrites the frame's pixels and transparent index through `map` (entries
// past the map stay as they are).
void MapFrame(TGIFSubImage& frame, const std::vector<int>& map) {
  std::uint8_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<std::uint8_t>(i < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(i)] : i);
  if (!frame.GetEmpty()) {
    std::uint8_t* p = frame.Data();
    for (std::size_t i = 0, n = frame.DataSize(); i < n; ++i) p[i] = table[p[i]];
  }
  // The table still has its old size here, so the setter cannot warn.
  TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (gce && gce->GetTransparent() && gce->GetTransparentColorIndex() < static_cast<int>(map.size()))
    gce->SetTransparentColorIndex(table[gce->GetTransparentColorIndex()]);
  frame.FreeBitmap();
  frame.FreeMask();
}

}  // namespace

bool TGIFColorMap::DoOptimize() {
  if (FCount < 2) return false;
  FOptimized = true;
  std::vector<TUsageCount> histogram = BuildHistogram();
  histogram.resize(static_cast<std::size_t>(FCount));
  for (int i = 0; i < FCount; ++i) histogram[static_cast<std::size_t>(i)].Index = i;
  std::stable_sort(histogram.begin(), histogram.end(),
                   [](const TUsageCount& a, const TUsageCount& b) { return a.Count > b.Count; });
  auto firstUnused = std::find_if(histogram.begin(), histogram.end(), [](const TUsageCount& u) { return u.Count == 0; });
  // An entry that must stay moves to the front of the unused ones.
  const int kept = KeptEntry();
  auto keep = std::find_if(firstUnused, histogram.end(), [kept](const TUsageCount& u) { return u.Index == kept; });
  if (keep != histogram.end()) std::rotate(firstUnused, keep, keep + 1);
  const int count = static_cast<int>(firstUnused - histogram.begin()) + (keep != histogram.end() ? 1 : 0);

  bool same = true;
  for (int i = 0; i < FCount && same; ++i) same = histogram[static_cast<std::size_t>(i)].Index == i;
  if (same) return true;
  std::vector<int> map(static_cast<std::size_t>(FCount));
  for (int i = 0; i < FCount; ++i) map[static_cast<std::size_t>(histogram[static_cast<std::size_t>(i)].Index)] = i;
  MapImages(map);
  std::vector<TGIFColor> sorted(FColors.size());
  for (int i = 0; i < FCount; ++i)
    sorted[static_cast<std::size_t>(i)] = FColors[static_cast<std::size_t>(histogram[static_cast<std::size_t>(i)].Index)];
  FColors.swap(sorted);
  FCount = count;
  Changed();
  return true;
}

// --- the global table: every frame without a table of its own ---------------

bool TGIFGlobalColorMap::Optimize() {
  TGIFImage* image = FHeader->Image();
  if (!image || image->Images()->Count() == 0) return false;
  return DoOptimize();
}

std::vector<TUsageCount> TGIFGlobalColorMap::BuildHistogram() const {
  std::vector<TUsageCount> histogram(static_cast<std::size_t>(Count()));
  TGIFImageList* frames = FHeader->Image()->Images();
  for (int i = 0; i < frames->Count(); ++i)
    if ((*frames)[i]->GetActiveColorMap() == this) CountPixels(*(*frames)[i], histogram);
  return histogram;
}

void TGIFGlobalColorMap::MapImages(const std::vector<int>& map) {
  TGIFImageList* frames = FHeader->Image()->Images();
  for (int i = 0; i < frames->Count(); ++i)
    if ((*frames)[i]->GetActiveColorMap() == this) MapFrame(*(*frames)[i], map);
  const int background = FHeader->GetBackgroundColorIndex();
  if (background < static_cast<int>(map.size()))
    FHeader->SetBackgroundColorIndex(map[static_cast<std::size_t>(background)]);
}

// The background colour keeps its entry even when no pixel uses it.
int TGIFGlobalColorMap::KeptEntry() const { return FHeader->GetBackgroundColorIndex(); }

// --- a local table: its own frame -------------------------------------------

bool TGIFLocalColorMap::Optimize() { return DoOptimize(); }

std::vector<TUsageCount> TGIFLocalColorMap::BuildHistogram() const {
  std::vector<TUsageCount> histogram(static_cast<std::size_t>(Count()));
  CountPixels(*FSubImage, histogram);
  return histogram;
}

void TGIFLocalColorMap::MapImages(const std::vector<int>& map) { MapFrame(*FSubImage, map); }
