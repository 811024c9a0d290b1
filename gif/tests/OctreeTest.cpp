// The optimised palettes against a plain octree written here: a pointer
// tree, per-level lists with the newest node in front, and the same
// reduction and reading rules.
#include "ReductionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>

namespace {

// A reference quantiser. Colours descend one bit per level to leaves at FDepth. When the leaf
// count passes FLimit, the newest interior node at the deepest non-empty level becomes one leaf
// holding its children's sums.
class TPlainOctree {
public:
  // FLists holds one list per interior level, 0 to depth-1; leaf levels have no list.
  TPlainOctree(int limit, int depth) : FLimit(limit), FDepth(depth), FLists(static_cast<std::size_t>(depth)) {}

  void Add(const TRGB& c) {
    if (!FRoot) FRoot = Make(0);
    TNode* n = FRoot.get();
    for (int level = 0; !n->Leaf; ++level) {
      int bit = 7 - level;
      // The child index takes bit 7-level of red, green and blue as weights 4, 2 and 1. For (255,
      // 0, 128) at level 0 this gives 4+0+1 = 5.
      int i = ((c.R >> bit) & 1) * 4 + ((c.G >> bit) & 1) * 2 + ((c.B >> bit) & 1);
      if (!n->Kids[i]) n->Kids[i] = Make(level + 1);
      n = n->Kids[i].get();
    }
    n->Count += 1;
    n->R += c.R;
    n->G += c.G;
    n->B += c.B;
    while (FLeaves > FLimit) Reduce();
  }

  std::vector<TRGB> Colours() const {
    std::vector<TRGB> out;
    if (FRoot) Walk(*FRoot, out);
    return out;
  }

private:
  struct TNode {
    bool Leaf = false;
    unsigned long long Count = 0, R = 0, G = 0, B = 0;
    std::unique_ptr<TNode> Kids[8];
  };

  std::unique_ptr<TNode> Make(int level) {
    auto n = std::make_unique<TNode>();
    // Only nodes at FDepth are leaves. Every other node is pushed to the front of its level's
    // list, so the front is the newest.
    if (level == FDepth) {
      n->Leaf = true;
      ++FLeaves;
    } else {
      // A node keeps its list entry until Reduce removes it; after that it is a leaf and Add stops
      // at it.
      FLists[static_cast<std::size_t>(level)].push_front(n.get());
    }
    return n;
  }

  void Reduce() {
    // Lists are tried deepest first. Once every deeper list is empty, each child of the chosen
    // node is already a leaf, so its sums are final.
    for (int level = FDepth - 1; level >= 0; --level) {
      auto& list = FLists[static_cast<std::size_t>(level)];
      if (list.empty()) continue;
      TNode* n = list.front();
      list.pop_front();
      int kids = 0;
      for (auto& k : n->Kids) {
        if (!k) continue;
        n->Count += k->Count;
        n->R += k->R;
        n->G += k->G;
        n->B += k->B;
        k.reset();
        ++kids;
      }
      n->Leaf = true;
      // The node's children stop counting as leaves and the node itself counts as one: with 3
      // children the count drops by 2.
      FLeaves -= kids - 1;
      return;
    }
  }

  static void Walk(const TNode& n, std::vector<TRGB>& out) {
    if (n.Leaf) {
      out.push_back(n.Count == 0 ? TRGB{}
                                 : TRGB{std::uint8_t(n.R / n.Count), std::uint8_t(n.G / n.Count),
                                        std::uint8_t(n.B / n.Count)});
      return;
    }
    // Depth-first walk in child-index order, which sets the palette order the optimised palette
    // must match.
    for (const auto& k : n.Kids)
      if (k) Walk(*k, out);
  }

  int FLimit, FDepth, FLeaves = 0;
  std::unique_ptr<TNode> FRoot;
  std::vector<std::deque<TNode*>> FLists;
};

std::vector<TRGB> Entries(const TPaletteHandle& p) {
  std::vector<TRGB> out;
  for (const TPaletteEntry& e : p->Entries) out.push_back({e.Red, e.Green, e.Blue});
  return out;
}

std::vector<TRGB> Expected(const TPixels& p, int limit, int depth) {
  TPlainOctree tree(limit, depth);
  for (const TRGB& c : p.Data) tree.Add(c);
  std::vector<TRGB> colours = tree.Colours();
  // The tree never has more leaves than the limit, so resize only pads.
  colours.resize(static_cast<std::size_t>(limit));  // black past the last colour
  return colours;
}

// Pixels drawn from `distinct` random colours.
TPixels FewColours(int width, int height, int distinct, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<TRGB> colours;
  for (int i = 0; i < distinct; ++i) colours.push_back({std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())});
  TPixels p{width, height, {}};
  // The colour of each pixel is picked at random from the list.
  for (int i = 0; i < width * height; ++i) p.Data.push_back(colours[rng() % colours.size()]);
  return p;
}

TEST(Octree, SamePaletteAsPlainOctree) {
  struct TCase {
    int Limit, Depth, Distinct;
    bool Noise;
  };
  // Cases cover limits 1 and 256, shallow depths 3 and 5, and fewer or more distinct colours than
  // the limit.
  const TCase cases[] = {{2, 8, 0, true},  {8, 8, 0, true},   {16, 5, 0, true},  {256, 8, 0, true},
                         {236, 8, 0, true}, {64, 3, 0, true}, {16, 8, 40, false}, {200, 8, 300, false},
                         {1, 8, 0, true}};
  unsigned seed = 10;
  for (const TCase& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.Limit) + " depth " + std::to_string(c.Depth) + " distinct " +
                 std::to_string(c.Distinct));
    // Noise cases use fully random pixels; the others draw from a fixed set of Distinct colours.
    TPixels p = c.Noise ? RandomPixels(61, 47, ++seed, false) : FewColours(50, 40, c.Distinct, ++seed);
    auto bitmap = MakeBitmap24(p);
    TPaletteHandle palette = CreateOptimizedPaletteFromSingleBitmap(*bitmap, c.Limit, c.Depth, false);
    EXPECT_EQ(Entries(palette), Expected(p, c.Limit, c.Depth));
    for (const TPaletteEntry& e : palette->Entries) EXPECT_EQ(e.Flags, 0);
  }
}

// Each distinct colour is a leaf of its own; the depth-first walk orders
// them by their interleaved bits.
TEST(Octree, FewerColoursThanTheLimitKeepsThemAll) {
  TPixels p = FewColours(30, 30, 37, 4);
  auto bitmap = MakeBitmap24(p);
  auto palette = Entries(CreateOptimizedPaletteFromSingleBitmap(*bitmap, 64, 8, false));
  ASSERT_EQ(palette.size(), 64u);
  auto key = [](const TRGB& c) {
    std::uint32_t k = 0;
    // Interleaves the bits from most to least significant, three per level. This matches the child
    // index in Add, so sorting by it gives the walk order.
    for (int bit = 7; bit >= 0; --bit) k = k * 8 + ((c.R >> bit) & 1) * 4 + ((c.G >> bit) & 1) * 2 + ((c.B >> bit) & 1);
    return k;
  };
  std::vector<TRGB> distinct;
  for (const TRGB& c : p.Data)
    if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
  std::sort(distinct.begin(), distinct.end(), [&](const TRGB& a, const TRGB& b) { return key(a) < key(b); });
  ASSERT_EQ(distinct.size(), 37u);
  EXPECT_EQ(std::vector<TRGB>(palette.begin(), palette.begin() + 37), distinct);
  // The 27 slots after the 37 colours are black.
  for (std::size_t i = 37; i < palette.size(); ++i) EXPECT_EQ(palette[i], TRGB{});
}

TEST(Octree, SystemColoursFrameTheQuantisedOnes) {
  TPixels p = RandomPixels(40, 40, 5, false);
  auto bitmap = MakeBitmap24(p);
  // The 20-colour system palette, read from a reduction to rmWindows20.
  auto system = Entries(ReduceColors(*bitmap, rmWindows20, dmNearest, 8)->Palette());
  ASSERT_EQ(system.size(), 20u);
  // The colour limit asked for does not matter: 236 quantised colours.
  auto palette = Entries(CreateOptimizedPaletteFromSingleBitmap(*bitmap, 16, 8, true));
  ASSERT_EQ(palette.size(), 256u);
  // The first ten system colours come first, the remaining ten fill the last slots, and the 236
  // quantised colours sit between them.
  EXPECT_EQ(std::vector<TRGB>(palette.begin(), palette.begin() + 10), std::vector<TRGB>(system.begin(), system.begin() + 10));
  EXPECT_EQ(std::vector<TRGB>(palette.begin() + 246, palette.end()), std::vector<TRGB>(system.begin() + 10, system.end()));
  EXPECT_EQ(std::vector<TRGB>(palette.begin() + 10, palette.begin() + 246), Expected(p, 236, 8));

  auto reduced = ReduceColors(*bitmap, rmQuantizeWindows, dmFloydSteinberg, 8);
  // Quantising with rmQuantizeWindows gives the same 256 entries.
  EXPECT_EQ(Entries(reduced->Palette()), palette);
}

// The list variant feeds the bitmaps in turn: the same as one bitmap
// holding their rows one after the other.
TEST(Octree, ManyBitmapsAreQuantisedInTurn) {
  TPixels a = RandomPixels(20, 9, 6, false), b = RandomPixels(20, 13, 7, true);
  // The two pictures stacked: 9 rows of a, then 13 rows of b, 20 wide.
  TPixels both{20, 22, a.Data};
  both.Data.insert(both.Data.end(), b.Data.begin(), b.Data.end());
  auto ba = MakeBitmap24(a), bb = MakeBitmap24(b), bboth = MakeBitmap24(both);
  std::vector<const TBitmap*> list{ba.get(), bb.get()};
  EXPECT_EQ(Entries(CreateOptimizedPaletteFromManyBitmaps(&list, 32, 8, false)),
            Entries(CreateOptimizedPaletteFromSingleBitmap(*bboth, 32, 8, false)));

  using TList = std::vector<const TBitmap*>;
  const TList none;
  // A null list and an empty list are both rejected with the same message.
  for (const TList* l : {static_cast<const TList*>(nullptr), &none}) {
    try {
      CreateOptimizedPaletteFromManyBitmaps(l, 32, 8, false);
      ADD_FAILURE() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Invalid bitmap list");
    }
  }
}

}  // namespace
