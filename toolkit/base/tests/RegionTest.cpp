// Regions: each shape's rectangles for small shapes worked out by hand,
// combinations, point tests, and the stored region data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Region.h"
#include "toolkit/base/SoftCanvas.h"

namespace {

using TRects = std::vector<TRect>;

struct Case {
  const char* Name;
  TRegion Region;
  TRects Expected;
};

void ExpectRects(const Case& c) {
  SCOPED_TRACE(c.Name);
  EXPECT_EQ(c.Region.Rects(), c.Expected);
  TRect bounds;
  if (!c.Expected.empty()) {
    bounds = c.Expected.front();
    for (const TRect& r : c.Expected) {
      bounds.Left = std::min(bounds.Left, r.Left);
      bounds.Right = std::max(bounds.Right, r.Right);
      bounds.Bottom = std::max(bounds.Bottom, r.Bottom);
    }
  }
  EXPECT_EQ(c.Region.Bounds(), bounds);
}

TEST(Region, RectanglesAndRoundRectangles) {
  const Case cases[] = {
      {"no width", TRegion::FromRect({0, 0, 0, 5}), {}},
      {"corners swapped", TRegion::FromRect({5, 6, 1, 2}), {{1, 2, 5, 6}}},
      // The box loses its last column and row; below 2 pixels of ellipse
      // it is that plain rectangle.
      {"round, ellipse 1", TRegion::FromRoundRect({0, 0, 5, 5}, 1, 1), {{0, 0, 4, 4}}},
      {"round, 1 x 1 box", TRegion::FromRoundRect({0, 0, 1, 1}, 4, 4), {}},
      // Ellipse 6 x 4 in a 9 x 7 box: one row of each corner is cut by one
      // pixel, the next by none; the middle rows stretch down to row 6.
      {"round 10 x 8, ellipse 6 x 4", TRegion::FromRoundRect({0, 0, 10, 8}, 6, 4),
       {{1, 0, 8, 1}, {0, 1, 9, 2}, {0, 2, 9, 6}, {1, 6, 8, 7}}},
      {"same with corners swapped, ellipse negative", TRegion::FromRoundRect({10, 8, 0, 0}, -6, -4),
       {{1, 0, 8, 1}, {0, 1, 9, 2}, {0, 2, 9, 6}, {1, 6, 8, 7}}},
      // A full circle of 9: rows agreeing in their spans stay apart.
      {"circle 10 x 10", TRegion::FromRoundRect({0, 0, 10, 10}, 10, 10),
       {{3, 0, 6, 1}, {1, 1, 8, 2}, {1, 2, 8, 3}, {0, 3, 9, 4}, {0, 4, 9, 5}, {0, 5, 9, 6}, {1, 6, 8, 7},
        {1, 7, 8, 8}, {3, 8, 6, 9}}},
      {"round 5 x 5, ellipse 2", TRegion::FromRoundRect({0, 0, 5, 5}, 2, 2), {{0, 0, 4, 1}, {0, 1, 4, 4}}},
  };
  for (const Case& c : cases) ExpectRects(c);
}

TRegion Poly(std::vector<TPoint> p, TFillMode mode) { return TRegion::FromPolygon(p.data(), p.size(), mode); }

TEST(Region, Polygons) {
  const Case cases[] = {
      // Left edge x = 2y/3 and right edge x = 8 - 2y/3, each rounded up.
      {"triangle", Poly({{0, 0}, {8, 0}, {4, 6}}, fmAlternate),
       {{0, 0, 8, 1}, {1, 1, 8, 2}, {2, 2, 7, 3}, {2, 3, 6, 4}, {3, 4, 6, 5}, {4, 5, 5, 6}}},
      {"rectangle", Poly({{1, 1}, {5, 1}, {5, 4}, {1, 4}}, fmWinding), {{1, 1, 5, 4}}},
      {"two points", Poly({{0, 0}, {5, 5}}, fmAlternate), {}},
      // Bands of two spans join vertically like any other.
      {"U", Poly({{0, 0}, {2, 0}, {2, 4}, {4, 4}, {4, 0}, {6, 0}, {6, 6}, {0, 6}}, fmAlternate),
       {{0, 0, 2, 4}, {4, 0, 6, 4}, {0, 4, 6, 6}}},
      // Two triangles meeting at x = 4 on row 0: even-odd joins the spans
      // there, winding keeps them apart.
      {"touching, alternate", Poly({{0, 0}, {4, 4}, {4, 0}, {8, 4}, {8, 0}}, fmAlternate),
       {{0, 0, 8, 1}, {1, 1, 4, 2}, {5, 1, 8, 2}, {2, 2, 4, 3}, {6, 2, 8, 3}, {3, 3, 4, 4}, {7, 3, 8, 4}}},
      {"touching, winding", Poly({{0, 0}, {4, 4}, {4, 0}, {8, 4}, {8, 0}}, fmWinding),
       {{0, 0, 4, 1}, {4, 0, 8, 1}, {1, 1, 4, 2}, {5, 1, 8, 2}, {2, 2, 4, 3}, {6, 2, 8, 3}, {3, 3, 4, 4},
        {7, 3, 8, 4}}},
      // A square drawn twice round: even-odd leaves it empty.
      {"twice round, alternate", Poly({{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 3}, {0, 3}}, fmAlternate),
       {}},
      {"twice round, winding", Poly({{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 3}, {0, 3}}, fmWinding),
       {{0, 0, 3, 3}}},
  };
  for (const Case& c : cases) ExpectRects(c);
}

TEST(Region, Combinations) {
  TRegion a = TRegion::FromRect({0, 0, 4, 4}), b = TRegion::FromRect({2, 2, 6, 6});
  TRegion far = TRegion::FromRect({10, 0, 12, 2});
  TRegion circle = TRegion::FromRoundRect({0, 0, 10, 10}, 10, 10);
  const Case cases[] = {
      {"or", TRegion::Combine(a, b, cmOr), {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
      {"and", TRegion::Combine(a, b, cmAnd), {{2, 2, 4, 4}}},
      {"diff", TRegion::Combine(a, b, cmDiff), {{0, 0, 4, 2}, {0, 2, 2, 4}}},
      {"xor", TRegion::Combine(a, b, cmXor), {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}},
      {"and, apart", TRegion::Combine(a, far, cmAnd), {}},
      {"diff, apart", TRegion::Combine(a, far, cmDiff), {{0, 0, 4, 4}}},
      {"or, side by side", TRegion::Combine(a, TRegion::FromRect({4, 0, 6, 4}), cmOr), {{0, 0, 6, 4}}},
      // Joined with nothing, a round rectangle keeps its rows apart; cut
      // by a rectangle around it, equal rows are joined.
      {"or empty", TRegion::Combine(circle, TRegion(), cmOr), circle.Rects()},
      {"and with a cover", TRegion::Combine(circle, TRegion::FromRect({-1, -1, 20, 20}), cmAnd),
       {{3, 0, 6, 1}, {1, 1, 8, 3}, {0, 3, 9, 6}, {1, 6, 8, 8}, {3, 8, 6, 9}}},
      {"rects in any order", TRegion::FromRects({{0, 2, 4, 3}, {0, 0, 4, 1}, {5, 0, 6, 1}, {3, 3, 1, 1}, {0, 1, 4, 2}}),
       {{0, 0, 4, 1}, {5, 0, 6, 1}, {0, 1, 4, 3}}},
  };
  for (const Case& c : cases) ExpectRects(c);
}

// The 40 x 30 box of the speech bubble: a point is in the region exactly
// where the software canvas fills the round rectangle without a pen. GDI
// fills such a box through the region of the box one pixel wider and
// higher (shown under Wine by RegionGdi.RoundBoxContainsWhatGdiFills), and
// the software canvas gives GDI's pixels.
TEST(Region, RoundBoxContainsWhatTheCanvasFills) {
  for (int ellipse : {10, 16, 30}) {
    SCOPED_TRACE(ellipse);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(44, 34);
    TSoftCanvas canvas(bitmap);
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect({0, 0, 44, 34});
    canvas.Pen().SetStyle(psClear);
    canvas.Brush().SetColor(clBlack);
    canvas.RoundRect({2, 2, 42, 32}, ellipse, ellipse);
    TRegion region = TRegion::FromRoundRect({2, 2, 43, 33}, ellipse, ellipse);
    int differ = 0;
    for (int y = 0; y < 34; y++)
      for (int x = 0; x < 44; x++)
        if (region.Contains(x, y) != (canvas.GetPixel(x, y) == clBlack)) differ++;
    EXPECT_EQ(differ, 0);
  }
}

std::vector<std::uint8_t> Bytes(std::initializer_list<std::int32_t> words) {
  std::vector<std::uint8_t> out;
  for (std::int32_t w : words)
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * i)));
  return out;
}

TEST(Region, StoredDataRoundTrip) {
  TRegion circle = TRegion::FromRoundRect({0, 0, 10, 8}, 6, 4);
  std::vector<std::uint8_t> data = circle.Data();
  EXPECT_EQ(data, Bytes({32, 1, 4, 64, 0, 0, 9, 7, 1, 0, 8, 1, 0, 1, 9, 2, 0, 2, 9, 6, 1, 6, 8, 7}));
  TRegion back;
  ASSERT_TRUE(TRegion::ReadData(data.data(), data.size(), back));
  EXPECT_EQ(back, circle);
  EXPECT_EQ(back.Data(), data);
  EXPECT_EQ(TRegion().Data(), Bytes({32, 1, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(TRegion::ReadData(TRegion().Data().data(), 32, back));
  EXPECT_TRUE(back.IsEmpty());
}

TEST(Region, StoredDataRefused) {
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Data;
  } cases[] = {
      {"short header", Bytes({32, 1, 0, 0, 0, 0, 0})},
      {"header size", Bytes({36, 1, 1, 16, 0, 0, 4, 1, 0, 0, 4, 1, 0})},
      {"type", Bytes({32, 2, 1, 16, 0, 0, 4, 1, 0, 0, 4, 1})},
      {"size of the list", Bytes({32, 1, 1, 0, 0, 0, 4, 1, 0, 0, 4, 1})},
      {"bounds", Bytes({32, 1, 1, 16, 0, 0, 5, 1, 0, 0, 4, 1})},
      {"more rectangles than bytes", Bytes({32, 1, 2, 32, 0, 0, 4, 1, 0, 0, 4, 1})},
      {"bytes left over", Bytes({32, 1, 1, 16, 0, 0, 4, 1, 0, 0, 4, 1, 0})},
      {"count overflowing the list size", Bytes({32, 1, 0x10000001, 16, 0, 0, 4, 1, 0, 0, 4, 1})},
      {"empty rectangle", Bytes({32, 1, 1, 16, 0, 0, 0, 1, 0, 0, 0, 1})},
      {"bands out of order", Bytes({32, 1, 2, 32, 0, 0, 4, 2, 0, 1, 4, 2, 0, 0, 4, 1})},
      {"overlapping in a band", Bytes({32, 1, 2, 32, 0, 0, 6, 1, 0, 0, 4, 1, 3, 0, 6, 1})},
      {"uneven band", Bytes({32, 1, 2, 32, 0, 0, 6, 2, 0, 0, 4, 1, 5, 0, 6, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRegion kept = TRegion::FromRect({1, 1, 2, 2}), r = kept;
    EXPECT_FALSE(TRegion::ReadData(c.Data.data(), c.Data.size(), r));
    EXPECT_EQ(r, kept);
  }
  // What the platform takes to make a region, put into bands.
  std::vector<std::uint8_t> any = Bytes({32, 7, 2, 0, 0, 0, 0, 0, 0, 1, 4, 2, 0, 0, 4, 1});
  TRegion r;
  ASSERT_TRUE(TRegion::ReadAnyData(any.data(), any.size(), r));
  EXPECT_EQ(r.Rects(), (TRects{{0, 0, 4, 2}}));
  EXPECT_FALSE(TRegion::ReadAnyData(any.data(), any.size() - 1, r));
}

TEST(Region, Contains) {
  TRegion r = TRegion::Combine(TRegion::FromRect({0, 0, 4, 4}), TRegion::FromRect({6, 2, 8, 6}), cmOr);
  const struct {
    int X, Y;
    bool In;
  } points[] = {{0, 0, true},  {3, 3, true},  {4, 3, false}, {5, 3, false}, {6, 2, true},
                {7, 5, true},  {8, 5, false}, {7, 6, false}, {0, 4, false}, {-1, 0, false}};
  for (const auto& p : points) EXPECT_EQ(r.Contains(p.X, p.Y), p.In) << p.X << "," << p.Y;
}

}  // namespace
