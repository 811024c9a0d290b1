// The octree quantiser and the optimised palettes built with it.
#include "gif/src/Octree.h"

#include <algorithm>

#include "gif/src/SystemPalettes.h"

// The limit is raised to at least 1 and the depth kept within 1..8. There is one reducible list
// per inner level, 0..depth-1, each starting empty (-1).
TColorQuantizer::TColorQuantizer(int colorLimit, int colorBits)
    : FColorLimit(std::max(colorLimit, 1)),
      FDepth(std::min(std::max(colorBits, 1), 8)),
      FReducible(static_cast<std::size_t>(FDepth), -1) {}

// Nodes are indices into FNodes and never pointers, because FNodes may reallocate. Freed slots are
// reused after being reset to defaults.
std::int32_t TColorQuantizer::NewNode(int level) {
  std::int32_t n;
  if (FFree.empty()) {
    n = static_cast<std::int32_t>(FNodes.size());
    FNodes.emplace_back();
  } else {
    n = FFree.back();
    FFree.pop_back();
    FNodes[static_cast<std::size_t>(n)] = TOctreeNode();
  }
  TOctreeNode& node = FNodes[static_cast<std::size_t>(n)];
  // A node at full depth is a leaf and counts toward the limit. Any shallower node goes onto the
  // front of its level's reducible list.
  if (level == FDepth) {
    node.Leaf = true;
    ++FLeafCount;
  } else {
    node.NextReducible = FReducible[static_cast<std::size_t>(level)];
    FReducible[static_cast<std::size_t>(level)] = n;
  }
  return n;
}

void TColorQuantizer::FreeNode(std::int32_t node) { FFree.push_back(node); }

void TColorQuantizer::AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // The root is made lazily, so an empty quantizer has no nodes at all.
  if (FRoot < 0) FRoot = NewNode(0);
  std::int32_t n = FRoot;
  for (int level = 0;; ++level) {
    TOctreeNode* node = &FNodes[static_cast<std::size_t>(n)];
    if (node->Leaf) {
      ++node->PixelCount;
      node->RedSum += red;
      node->GreenSum += green;
      node->BlueSum += blue;
      break;
    }
    int shift = 7 - level;
    // Example at level 0: red 0x80, green 0x00, blue 0xFF give bits 1, 0, 1, so child 5.
    int child = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
    std::int32_t next = node->Children[child];
    if (next < 0) {
      next = NewNode(level + 1);  // may move FNodes
      FNodes[static_cast<std::size_t>(n)].Children[child] = next;
    }
    n = next;
  }
  // Reduction continues until the leaves fit the limit or nothing is left to reduce. A reduced
  // node is a leaf, so later colours stop there.
  while (FLeafCount > FColorLimit && ReduceTree()) {
  }
}

// The deepest level's lists hold only nodes whose children are all leaves:
// a child that was not would still be listed one level deeper.
bool TColorQuantizer::ReduceTree() {
  int level = FDepth - 1;
  while (level > 0 && FReducible[static_cast<std::size_t>(level)] < 0) --level;
  std::int32_t n = FReducible[static_cast<std::size_t>(level)];
  if (n < 0) return false;
  TOctreeNode& node = FNodes[static_cast<std::size_t>(n)];
  FReducible[static_cast<std::size_t>(level)] = node.NextReducible;
  int children = 0;
  for (std::int32_t& c : node.Children) {
    if (c < 0) continue;
    const TOctreeNode& child = FNodes[static_cast<std::size_t>(c)];
    node.PixelCount += child.PixelCount;
    node.RedSum += child.RedSum;
    node.GreenSum += child.GreenSum;
    node.BlueSum += child.BlueSum;
    FreeNode(c);
    c = -1;
    ++children;
  }
  node.Leaf = true;
  // The children's sums are merged and their slots freed, and the node itself becomes one leaf.
  // With 3 children, the leaf count drops by 2.
  FLeafCount -= children - 1;
  return true;
}

void TColorQuantizer::AddBitmap(const TBitmap& bitmap) {
  TDIBReader reader(bitmap, pf24bit);
  int width = reader.Width();
  for (int y = 0; y < reader.Height(); ++y) {
    const std::uint8_t* p = reader.ScanLine(y);
    // The 24-bit scanline bytes are taken as blue, green, red.
    for (int x = 0; x < width; ++x, p += 3) AddColor(p[2], p[1], p[0]);
  }
}

void TColorQuantizer::Collect(std::int32_t n, std::vector<TGIFColor>& table) const {
  const TOctreeNode& node = FNodes[static_cast<std::size_t>(n)];
  if (node.Leaf) {
    TGIFColor c;
    // A leaf with no pixels keeps the default TGIFColor.
    if (node.PixelCount > 0) {
      c.Red = static_cast<std::uint8_t>(node.RedSum / node.PixelCount);
      c.Green = static_cast<std::uint8_t>(node.GreenSum / node.PixelCount);
      c.Blue = static_cast<std::uint8_t>(node.BlueSum / node.PixelCount);
    }
    table.push_back(c);
    return;
  }
  for (std::int32_t c : node.Children)
    if (c >= 0) Collect(c, table);
}

std::vector<TGIFColor> TColorQuantizer::ColorTable() const {
  std::vector<TGIFColor> table;
  // An empty tree gives an empty table.
  if (FRoot >= 0) Collect(FRoot, table);
  return table;
}

// ---------------------------------------------------------------------------

namespace {

// Together with the 10 + 10 system entries, 236 colours fill 256 slots.
constexpr int kSystemColorLimit = 236;

// `limit` entries from the table, black past its end; with system colours
// framed by the default palette's halves.
TPaletteHandle BuildPalette(const std::vector<TGIFColor>& table, int limit, bool systemColors) {
  auto p = std::make_shared<TPaletteData>();
  TPaletteHandle system = systemColors ? SystemPaletteEntries(spDefault20) : TPaletteHandle();
  // The first 10 entries come from the system palette.
  if (system) p->Entries.assign(system->Entries.begin(), system->Entries.begin() + 10);
  for (int i = 0; i < limit; ++i) {
    // Missing table entries are filled with default colours, so exactly `limit` entries always
    // follow the system head.
    TGIFColor c = i < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(i)] : TGIFColor();
    p->Entries.push_back({c.Red, c.Green, c.Blue, 0});
  }
  if (system) p->Entries.insert(p->Entries.end(), system->Entries.end() - 10, system->Entries.end());
  return p;
}

int ColorLimit(int colorLimit, bool systemColors) {
  // System palettes always use 236. Otherwise the request is clamped to 1..256.
  return systemColors ? kSystemColorLimit : std::min(std::max(colorLimit, 1), 256);
}

}  // namespace

TPaletteHandle CreateOptimizedPaletteFromSingleBitmap(const TBitmap& bitmap, int colorLimit, int colorBits,
                                                      bool systemColors) {
  int limit = ColorLimit(colorLimit, systemColors);
  TColorQuantizer quantizer(limit, colorBits);
  quantizer.AddBitmap(bitmap);
  return BuildPalette(quantizer.ColorTable(), limit, systemColors);
}

TPaletteHandle CreateOptimizedPaletteFromManyBitmaps(const std::vector<const TBitmap*>* bitmaps, int colorLimit,
                                                     int colorBits, bool systemColors) {
  // A null or empty list throws. Null entries are skipped, and every bitmap feeds one quantizer,
  // so all of them share the palette.
  if (!bitmaps || bitmaps->empty()) throw GIFException(GIFImageMessages::_sInvalidBitmapList);
  int limit = ColorLimit(colorLimit, systemColors);
  TColorQuantizer quantizer(limit, colorBits);
  for (const TBitmap* b : *bitmaps)
    if (b) quantizer.AddBitmap(*b);
  return BuildPalette(quantizer.ColorTable(), limit, systemColors);
}
