// TGIFImage::OptimizeColorMap: every colour table folded into one global
// table, most used colours first.
#include "gif/GIFImage.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace GIFImageMessages;

namespace {

// This value is no index of a 256-entry table, so it marks an entry that got no new place, such as
// a colour no pixel uses.
constexpr int kUnassigned = 256;

struct THistogramEntry {
  int Count = 0;
  int OldIndex = 0;
  int NewIndex = kUnassigned;
  TGIFColor Color;
  THistogramEntry* FoldedInto = nullptr;  // the entry of the same colour that stands for it
};

// One colour table and the frames drawn with it.
struct THistogram {
  TGIFColorMap* Map = nullptr;
  std::vector<TGIFSubImage*> Frames;
  std::array<THistogramEntry, 256> Entries;
  std::vector<THistogramEntry*> Used;  // most used first
};

// Execute runs the steps in order: it gathers a histogram per colour table, counts the pixels,
// builds one new table, and then rewrites every frame's pixels into it.
class TColorMapOptimizer {
public:
  explicit TColorMapOptimizer(TGIFImage& image) : FImage(image) {}
  void Execute();

private:
  void CollectHistograms();
  void Count(THistogram& h);
  void CountFrame(THistogram& h, TGIFSubImage& frame);
  void BuildTable();
  void MapFrames();
  void MapFramesWithoutPixels();

  TGIFImage& FImage;
  std::vector<std::unique_ptr<THistogram>> FHistograms;
  std::vector<THistogramEntry*> FList;
  bool FTransparencyUsed = false;
  // Index of the slot added at the end of the new table for transparent pixels, or -1 when no
  // frame has any.
  int FNewTransparentIndex = -1;
  std::vector<TGIFColor> FNewTable;
};

void TColorMapOptimizer::CollectHistograms() {
  TGIFImageList& frames = *FImage.Images();
  TGIFColorMap* global = FImage.GlobalColorMap();
  // Frames that use the global table share one histogram, which is put first. A frame with its own
  // table gets its own histogram. A frame with neither table, or with no pixels, gets none.
  auto shared = std::make_unique<THistogram>();
  shared->Map = global;
  for (int i = 0; i < frames.Count(); ++i) {
    TGIFSubImage* f = frames[i];
    if (f->GetEmpty()) continue;
    if (f->ColorMap()->Count() > 0) {
      auto own = std::make_unique<THistogram>();
      own->Map = f->ColorMap();
      own->Frames.push_back(f);
      FHistograms.push_back(std::move(own));
    } else if (global->Count() > 0) {
      shared->Frames.push_back(f);
    }
  }
  if (!shared->Frames.empty()) FHistograms.insert(FHistograms.begin(), std::move(shared));
}

// Transparent pixels are not counted; a pixel past the table becomes 0; a
// frame whose transparent index never occurs is transparent no more.
void TColorMapOptimizer::CountFrame(THistogram& h, TGIFSubImage& frame) {
  TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  // -1 can never match a pixel byte, so frames without transparency count every pixel.
  const int transparent = frame.Transparent() && gce ? gce->GetTransparentColorIndex() : -1;
  const int size = h.Map->Count();
  bool sawTransparent = false, warned = false;
  std::uint8_t* p = frame.Data();
  for (std::size_t i = 0, n = frame.DataSize(); i < n; ++i) {
    if (p[i] == transparent) {
      sawTransparent = true;
      continue;
    }
    if (p[i] >= size) {
      if (!warned) frame.Warning(gsWarning, _sInvalidColor);
      warned = true;
      p[i] = 0;
    }
    ++h.Entries[p[i]].Count;
  }
  if (sawTransparent) {
    FTransparencyUsed = true;
  } else if (transparent >= 0) {
    gce->SetTransparent(false);
    gce->SetTransparentColorIndex(0);
  }
}

void TColorMapOptimizer::Count(THistogram& h) {
  // Entries past the table keep a zero colour and a count of 0, since out-of-range pixels were
  // already set to 0.
  for (int i = 0; i < 256; ++i) {
    h.Entries[static_cast<std::size_t>(i)].OldIndex = i;
    if (i < h.Map->Count()) h.Entries[static_cast<std::size_t>(i)].Color = h.Map->GetGIFColor(i);
  }
  for (TGIFSubImage* f : h.Frames) CountFrame(h, *f);
  for (THistogramEntry& e : h.Entries)
    if (e.Count > 0) h.Used.push_back(&e);
  // The sort is stable, so entries used equally often stay in index order.
  std::stable_sort(h.Used.begin(), h.Used.end(),
                   [](const THistogramEntry* a, const THistogramEntry* b) { return a->Count > b->Count; });
}

int ChannelSum(const TGIFColor& c) { return c.Red + c.Green + c.Blue; }

bool ColorLess(const THistogramEntry* a, const THistogramEntry* b) {
  const TGIFColor &x = a->Color, &y = b->Color;
  if (x.Red != y.Red) return x.Red < y.Red;
  if (x.Green != y.Green) return x.Green < y.Green;
  return x.Blue < y.Blue;
}

// Equal colours folded, the most used kept, the rest mapped to the kept
// entry nearest in red + green + blue.
void TColorMapOptimizer::BuildTable() {
  std::vector<THistogramEntry*> all;
  for (auto& h : FHistograms) all.insert(all.end(), h->Used.begin(), h->Used.end());
  // Sorting by colour puts equal colours next to each other, so one pass can fold them.
  std::stable_sort(all.begin(), all.end(), ColorLess);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0 && all[i]->Color == all[i - 1]->Color) {
      // Counts gather on the first entry of each run, so a colour found in three tables ends up
      // with the sum of all three.
      THistogramEntry* root = all[i - 1]->FoldedInto ? all[i - 1]->FoldedInto : all[i - 1];
      root->Count += all[i]->Count;
      all[i]->FoldedInto = root;
    } else {
      FList.push_back(all[i]);
    }
  }
  std::stable_sort(FList.begin(), FList.end(),
                   [](const THistogramEntry* a, const THistogramEntry* b) { return a->Count > b->Count; });
  // When transparency is used, one slot is held back for the transparent entry added at the end.
  const std::size_t limit = FTransparencyUsed ? 255 : 256;
  const std::size_t kept = std::min(FList.size(), limit);
  for (std::size_t i = 0; i < kept; ++i) {
    FList[i]->NewIndex = static_cast<int>(i);
    FNewTable.push_back(FList[i]->Color);
  }
  for (std::size_t i = kept; i < FList.size(); ++i) {
    // A colour that does not fit takes the kept entry closest in channel sum. For example, (10,
    // 20, 30), with sum 60, goes to a kept colour of sum 50 rather than one of sum 200. Ties go to
    // the earlier, more used entry.
    int best = 0, bestDistance = 1 << 30;
    for (std::size_t k = 0; k < kept; ++k) {
      const int d = std::abs(ChannelSum(FNewTable[k]) - ChannelSum(FList[i]->Color));
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(k);
      }
    }
    FList[i]->NewIndex = best;
  }
  // Folded entries take their root's index only now, after every root has one.
  for (THistogramEntry* e : all)
    if (e->FoldedInto) e->NewIndex = e->FoldedInto->NewIndex;
  if (FTransparencyUsed) {
    FNewTransparentIndex = static_cast<int>(FNewTable.size());
    FNewTable.push_back(TGIFColor());
  }
}

void TColorMapOptimizer::MapFrames() {
  for (auto& h : FHistograms) {
    std::uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
      const int n = h->Entries[static_cast<std::size_t>(i)].NewIndex;
      // Unused entries map to 0; no counted pixel refers to them.
      map[i] = static_cast<std::uint8_t>(n == kUnassigned ? 0 : n);
    }
    for (TGIFSubImage* f : h->Frames) {
      TGIFGraphicControlExtension* gce = f->GraphicControlExtension();
      const int transparent = f->Transparent() && gce ? gce->GetTransparentColorIndex() : -1;
      std::uint8_t* p = f->Data();
      for (std::size_t i = 0, n = f->DataSize(); i < n; ++i)
        p[i] = p[i] == transparent ? static_cast<std::uint8_t>(FNewTransparentIndex) : map[p[i]];
      if (transparent >= 0) gce->SetTransparentColorIndex(FNewTransparentIndex);
      // The frame's bitmap and mask are dropped because they no longer match the rewritten pixels.
      f->FreeBitmap();
      f->FreeMask();
    }
  }
  MapFramesWithoutPixels();
}

// A frame without pixels has no histogram, but its extensions join the next
// frame when the image is read again: its transparent index follows the
// others' to the new one (or goes when no frame uses transparency).
void TColorMapOptimizer::MapFramesWithoutPixels() {
  TGIFImageList& frames = *FImage.Images();
  for (int i = 0; i < frames.Count(); ++i) {
    TGIFSubImage* f = frames[i];
    TGIFGraphicControlExtension* gce = f->GraphicControlExtension();
    if (!f->GetEmpty() || !gce || !gce->GetTransparent()) continue;
    if (FNewTransparentIndex >= 0) {
      gce->SetTransparentColorIndex(FNewTransparentIndex);
    } else {
      gce->SetTransparent(false);
      gce->SetTransparentColorIndex(0);
    }
  }
}

void TColorMapOptimizer::Execute() {
  CollectHistograms();
  // With no frame to count, every table is left as it was.
  if (FHistograms.empty()) return;
  for (auto& h : FHistograms) Count(*h);
  BuildTable();
  TGIFColorMap* global = FImage.GlobalColorMap();
  const int background = FImage.GetBackgroundColorIndex();
  // The background colour is read before the tables are cleared. An index outside the old global
  // table has no colour to keep.
  const bool hadBackground = background < global->Count();
  const TGIFColor backgroundColor = hadBackground ? global->GetGIFColor(background) : TGIFColor();
  // Every frame's own table is emptied, so all frames draw from the new global one.
  for (int i = 0; i < FImage.Images()->Count(); ++i) (*FImage.Images())[i]->ColorMap()->Clear();
  // Frames are remapped while the global table is empty, so that setting a
  // transparent index cannot warn about the old table's size.
  global->Clear();
  MapFrames();
  global->ImportColorMap(FNewTable.data(), static_cast<int>(FNewTable.size()));
  // Marks the new table as ordered by use, so IndexOf searches it from the front.
  global->SetOptimized(true);
  // The background keeps its colour when the new table has it.
  int newBackground = 0;
  // Takes the first slot with the old background colour, skipping the transparent slot. With no
  // match, the background becomes 0.
  for (std::size_t i = 0; hadBackground && i < FNewTable.size(); ++i)
    if (FNewTable[i] == backgroundColor && static_cast<int>(i) != FNewTransparentIndex) {
      newBackground = static_cast<int>(i);
      break;
    }
  FImage.SetBackgroundColorIndex(newBackground);
}

}  // namespace

void TGIFImage::OptimizeColorMap() {
  // Painters are stopped before the pixels are rewritten under them. The lock keeps new painters
  // waiting until the work is done.
  StopPainters();
  std::lock_guard<std::recursive_mutex> lock(FPainterLock);
  TColorMapOptimizer(*this).Execute();
  FreeBitmap();
  // The bitmap and palette built from the old tables are dropped.
  SetPalette({});
  Changed(this);
}
