// The toolkit's regions against the platform's own: for every shape and
// combination the stored region data must equal GetRegionData of the region
// GDI makes, byte for byte, since windows are shaped from those bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "toolkit/win32/RegionGdi.h"

namespace {

std::vector<std::uint8_t> GdiData(HRGN h) {
  DWORD size = GetRegionData(h, 0, nullptr);
  std::vector<DWORD> buffer((size + 3) / 4);
  GetRegionData(h, size, reinterpret_cast<RGNDATA*>(buffer.data()));
  auto bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::string Describe(const std::vector<std::uint8_t>& data) {
  TRegion r;
  if (!TRegion::ReadData(data.data(), data.size(), r)) return "(not in bands)";
  std::string s;
  for (const TRect& q : r.Rects())
    s += "[" + std::to_string(q.Left) + "," + std::to_string(q.Top) + "," + std::to_string(q.Right) + "," +
         std::to_string(q.Bottom) + "]";
  return s;
}

// Compares and deletes h; counts the cases looked at.
void ExpectSame(HRGN h, const TRegion& mine, const std::string& what, int& failures) {
  ASSERT_NE(h, nullptr) << what;
  std::vector<std::uint8_t> gdi = GdiData(h);
  DeleteObject(h);
  if (gdi == mine.Data()) return;
  if (++failures <= 10)
    ADD_FAILURE() << what << "\n  gdi:  " << Describe(gdi) << "\n  mine: " << Describe(mine.Data());
}

// GDI under Wine walks a round rectangle's corner ellipse until its x has
// reached half the ellipse's width; an ellipse much taller than wide is
// left with rows the walk never reached, which hold whatever the heap held
// (the toolkit repeats the narrowest span there). Those shapes are not
// compared. The walk is the platform's, repeated here to find them.
bool WalkReachesEveryRow(int w, int h, int ew, int eh) {
  ew = std::min(std::abs(w) - 1, std::abs(ew));
  eh = std::min(std::abs(h) - 1, std::abs(eh));
  if (ew < 2 || eh < 2) return true;
  long long a = ew - 1, b = eh - 1;
  long long dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + (b % 2)), err = dx + dy + a * a * (b % 2);
  int x = 0, y = eh / 2;
  while (x <= ew / 2) {
    long long e2 = 2 * err;
    if (e2 >= dx) x++, err += dx += 8 * b * b;
    if (e2 <= dy) y++, err += dy += 8 * a * a;
  }
  return y >= eh - 1;
}

TEST(RegionGdi, RectanglesAndRoundRectangles) {
  int failures = 0, skipped = 0;
  const int sizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 30, 31, 33, 40, 42};
  for (int w : sizes)
    for (int h : sizes) {
      ExpectSame(CreateRectRgn(3, 5, 3 + w, 5 + h), TRegion::FromRect(TRect{3, 5, 3 + w, 5 + h}), "rect", failures);
      ExpectSame(CreateRectRgn(3 + w, 5 + h, 3, 5), TRegion::FromRect(TRect{3 + w, 5 + h, 3, 5}), "swapped rect",
                 failures);
      for (int ew : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 15, 16, 25, 50})
        for (int eh : {0, 1, 2, 3, 4, 5, 6, 7, 9, 12, 20, 33, 50}) {
          if (!WalkReachesEveryRow(w, h, ew, eh)) {
            skipped++;
            continue;
          }
          std::string what = "round rect " + std::to_string(w) + "x" + std::to_string(h) + " ellipse " +
                             std::to_string(ew) + "x" + std::to_string(eh);
          ExpectSame(CreateRoundRectRgn(-2, 1, w - 2, h + 1, ew, eh),
                     TRegion::FromRoundRect(TRect{-2, 1, w - 2, h + 1}, ew, eh), what, failures);
        }
    }
  // The bubble's boxes and the launcher's window sizes.
  const int big[][4] = {{116, 33, 16, 16}, {116, 42, 16, 16}, {116, 33, 40, 30}, {40, 30, 40, 30}, {40, 30, 10, 10},
                        {441, 331, 441, 331}, {440, 331, 60, 60}, {251, 164, 30, 30}, {274, 275, 274, 275}};
  for (const auto& b : big)
    for (int sign : {1, -1})
      ExpectSame(CreateRoundRectRgn(0, 0, b[0], b[1], sign * b[2], sign * b[3]),
                 TRegion::FromRoundRect(TRect{0, 0, b[0], b[1]}, sign * b[2], sign * b[3]),
                 "round rect " + std::to_string(b[0]) + "x" + std::to_string(b[1]), failures);
  EXPECT_EQ(failures, 0);
  EXPECT_LT(skipped, 21 * 21 * 14 * 13 / 4);  // most shapes are compared
}

std::vector<POINT> ToPoints(const std::vector<TPoint>& p) {
  std::vector<POINT> out;
  for (const TPoint& q : p) out.push_back(POINT{q.X, q.Y});
  return out;
}

TEST(RegionGdi, Polygons) {
  int failures = 0;
  std::mt19937 random(17);
  std::vector<std::vector<TPoint>> shapes = {
      {{0, 0}, {8, 0}, {4, 6}},                                      // triangle
      {{58, 0}, {0, 33}, {116, 33}},                                 // the bubble's size
      {{5, 0}, {8, 10}, {0, 4}, {10, 4}, {2, 10}},                   // star: the fill modes differ
      {{0, 0}, {4, 4}, {4, 0}, {8, 4}, {8, 0}},                      // spans that touch
      {{0, 0}, {2, 0}, {2, 4}, {4, 4}, {4, 0}, {6, 0}, {6, 6}, {0, 6}},  // two-span bands
      {{1, 1}, {5, 1}, {5, 4}, {1, 4}},                              // a rectangle
      {{0, 0}, {5, 5}}, {{3, 3}},                                    // too few points
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 2}, {8, 2}, {8, 8}, {2, 8}},  // frame drawn as one
  };
  for (int i = 0; i < 400; i++) {
    std::uniform_int_distribution<int> count(3, 9), coord(i < 200 ? -6 : -40, i < 200 ? 12 : 60);
    std::vector<TPoint> p(count(random));
    for (TPoint& q : p) q = TPoint{coord(random), coord(random)};
    shapes.push_back(p);
  }
  for (std::size_t s = 0; s < shapes.size(); s++) {
    std::vector<POINT> pts = ToPoints(shapes[s]);
    for (TFillMode mode : {fmAlternate, fmWinding}) {
      HRGN h = CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), mode == fmAlternate ? ALTERNATE : WINDING);
      ExpectSame(h, TRegion::FromPolygon(shapes[s].data(), shapes[s].size(), mode),
                 "polygon " + std::to_string(s) + (mode == fmAlternate ? " alternate" : " winding"), failures);
    }
  }
  EXPECT_EQ(failures, 0);
}

// A random shape, the same on both sides.
struct TShape {
  TRegion Mine;
  HRGN Gdi;
};

TShape RandomShape(std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 2), coord(-10, 30), ell(0, 14);
  int l = coord(random), t = coord(random), r = coord(random), b = coord(random);
  switch (kind(random)) {
    case 0:
      return {TRegion::FromRect(TRect{l, t, r, b}), CreateRectRgn(l, t, r, b)};
    case 1: {
      int ew = ell(random), eh = ell(random);
      if (!WalkReachesEveryRow(r - l, b - t, ew, eh)) ew = eh = 0;
      return {TRegion::FromRoundRect(TRect{l, t, r, b}, ew, eh), CreateRoundRectRgn(l, t, r, b, ew, eh)};
    }
    default: {
      std::vector<TPoint> p{{l, t}, {r, b}, {coord(random), coord(random)}, {coord(random), coord(random)}};
      std::vector<POINT> pts = ToPoints(p);
      return {TRegion::FromPolygon(p.data(), p.size(), fmWinding), CreatePolygonRgn(pts.data(), 4, WINDING)};
    }
  }
}

TEST(RegionGdi, Combinations) {
  int failures = 0;
  std::mt19937 random(41);
  const struct {
    TCombineMode Mode;
    int Gdi;
    const char* Name;
  } modes[] = {{cmOr, RGN_OR, "or"}, {cmAnd, RGN_AND, "and"}, {cmDiff, RGN_DIFF, "diff"}, {cmXor, RGN_XOR, "xor"}};
  for (int i = 0; i < 300; i++) {
    TShape a = RandomShape(random), b = RandomShape(random);
    // A third shape folded in, so combined regions are combined again.
    TShape c = RandomShape(random);
    for (const auto& m : modes) {
      HRGN ab = CreateRectRgn(0, 0, 0, 0), abc = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(ab, a.Gdi, b.Gdi, m.Gdi);
      CombineRgn(abc, ab, c.Gdi, m.Gdi);
      TRegion mine = TRegion::Combine(a.Mine, b.Mine, m.Mode);
      ExpectSame(ab, mine, std::string(m.Name) + " " + std::to_string(i), failures);
      ExpectSame(abc, TRegion::Combine(mine, c.Mine, m.Mode), std::string(m.Name) + " again " + std::to_string(i),
                 failures);
    }
    DeleteObject(a.Gdi);
    DeleteObject(b.Gdi);
    DeleteObject(c.Gdi);
  }
  EXPECT_EQ(failures, 0);
}

// Region data in any order, as ExtCreateRegion takes it, and handles made
// from and into the toolkit's regions.
TEST(RegionGdi, RegionDataAndHandles) {
  int failures = 0;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> count(0, 12), coord(-5, 20);
  for (int i = 0; i < 300; i++) {
    std::vector<std::uint8_t> data(TRegion::HeaderSize + TRegion::RectSize * count(random));
    std::uint32_t n = static_cast<std::uint32_t>((data.size() - TRegion::HeaderSize) / TRegion::RectSize);
    RGNDATAHEADER header{32, RDH_RECTANGLES, n, n * 16, {0, 0, 0, 0}};
    memcpy(data.data(), &header, sizeof header);
    for (std::size_t k = TRegion::HeaderSize; k < data.size(); k += 4) {
      LONG v = coord(random);
      memcpy(&data[k], &v, 4);
    }
    TRegion mine;
    ASSERT_TRUE(TRegion::ReadAnyData(data.data(), data.size(), mine));
    HRGN h = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    ExpectSame(h, mine, "region data " + std::to_string(i), failures);

    HRGN back = RegionToHandle(mine);
    TRegion again;
    ASSERT_TRUE(RegionFromHandle(back, again));
    EXPECT_EQ(again, mine);
    DeleteObject(back);
  }
  TRegion none;
  EXPECT_FALSE(RegionFromHandle(nullptr, none));
  EXPECT_EQ(failures, 0);
}

// The 40 x 30 box of the speech bubble: without a pen GDI fills a round
// rectangle through the region of the box one pixel wider and higher (the
// region leaves out the box's last column and row), so a point is in that
// region exactly where GDI fills.
TEST(RegionGdi, RoundBoxContainsWhatGdiFills) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 44, -34, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, dib);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  for (int ellipse : {10, 16, 30}) {
    SCOPED_TRACE(ellipse);
    memset(bits, 0xFF, 44 * 34 * 4);
    RoundRect(dc, 2, 2, 42, 32, ellipse, ellipse);
    GdiFlush();
    TRegion region = TRegion::FromRoundRect({2, 2, 43, 33}, ellipse, ellipse);
    int differ = 0;
    const std::uint32_t* pixels = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < 34; y++)
      for (int x = 0; x < 44; x++)
        if (region.Contains(x, y) != ((pixels[y * 44 + x] & 0xFFFFFF) == 0)) differ++;
    EXPECT_EQ(differ, 0);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBitmap);
  DeleteObject(dib);
  DeleteDC(dc);
}

}  // namespace
