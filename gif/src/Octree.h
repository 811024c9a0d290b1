// The octree colour quantiser behind the optimised palettes.
#pragma once

#include "gif/GIFImage.h"

#include <cstdint>
#include <vector>

// Sorts colours into a tree `colorBits` levels deep (child index at level l:
// bit 7 - l of red, green, blue as a 3-bit number) and keeps at most
// `colorLimit` leaves: whenever a colour makes one too many, the newest
// inner node of the deepest level that has one absorbs its children.
class TColorQuantizer {
public:
  TColorQuantizer(int colorLimit, int colorBits);
  void AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void AddBitmap(const TBitmap& bitmap);
  int LeafCount() const { return FLeafCount; }
  // The leaves' mean colours, depth first, children in index order.
  std::vector<TGIFColor> ColorTable() const;

private:
  struct TOctreeNode {
    bool Leaf = false;
    std::uint32_t PixelCount = 0;
    std::uint64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
    std::int32_t Children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t NextReducible = -1;
  };
  std::int32_t NewNode(int level);
  void FreeNode(std::int32_t node);
  bool ReduceTree();
  void Collect(std::int32_t node, std::vector<TGIFColor>& table) const;

  int FColorLimit, FDepth;
  int FLeafCount = 0;
  std::int32_t FRoot = -1;
  std::vector<TOctreeNode> FNodes;
  std::vector<std::int32_t> FFree;
  std::vector<std::int32_t> FReducible;  // per level, newest first
};
