#include "toolkit/base/Region.h"

#include <algorithm>

namespace {

using TRects = std::vector<TRect>;

bool Overlap(const TRect& a, const TRect& b) {
  return a.Right > b.Left && a.Left < b.Right && a.Bottom > b.Top && a.Top < b.Bottom;
}

bool Encloses(const TRect& outer, const TRect& inner) {
  return outer.Left <= inner.Left && outer.Right >= inner.Right && outer.Top <= inner.Top &&
         outer.Bottom >= inner.Bottom;
}

std::size_t BandEnd(const TRects& r, std::size_t start) {
  std::size_t end = start;
  while (end < r.size() && r[end].Top == r[start].Top) end++;
  return end;
}

// Joins the band at cur to the band at prev when both hold rectangles at the
// same places and the first ends where the second begins. Returns where the
// last band of r starts, for the next call.
std::size_t Coalesce(TRects& r, std::size_t prev, std::size_t cur) {
  std::size_t curEnd = BandEnd(r, cur);
  std::size_t last = cur;
  if (curEnd != r.size()) {
    last = r.size() - 1;
    while (r[last - 1].Top == r[last].Top) last--;
  }
  std::size_t count = curEnd - cur;
  if (count == 0 || count != cur - prev || r[prev].Bottom != r[cur].Top) return last;
  for (std::size_t i = 0; i < count; i++)
    if (r[prev + i].Left != r[cur + i].Left || r[prev + i].Right != r[cur + i].Right) return last;
  for (std::size_t i = 0; i < count; i++) r[prev + i].Bottom = r[cur + i].Bottom;
  r.erase(r.begin() + cur, r.begin() + curEnd);
  return curEnd == r.size() + count ? prev : last;
}

// One band's worth of a combination: the rectangles [b1, e1) of the first
// region and [b2, e2) of the second, cut to rows top..bottom.
struct TBandOp {
  virtual void Both(TRects& out, const TRect* b1, const TRect* e1, const TRect* b2, const TRect* e2, int top,
                    int bottom) const = 0;
  virtual bool KeepFirstAlone() const = 0;
  virtual bool KeepSecondAlone() const = 0;
};

void AddBand(TRects& out, const TRect* b, const TRect* e, int top, int bottom) {
  for (; b != e; ++b) out.push_back(TRect{b->Left, top, b->Right, bottom});
}

// Walks both regions band by band, splitting bands where the other region's
// bands begin or end, and coalesces each band with the one before as it is
// made; bands left over after one region runs out are appended and only the
// first of them is coalesced.
TRects RegionOp(const TRects& r1v, const TRect& ext1, const TRects& r2v, const TRect& ext2, const TBandOp& op) {
  TRects out;
  const TRect *r1 = r1v.data(), *r1End = r1 + r1v.size();
  const TRect *r2 = r2v.data(), *r2End = r2 + r2v.size();
  int ybot = std::min(ext1.Top, ext2.Top);
  std::size_t prevBand = 0;
  do {
    std::size_t curBand = out.size();
    const TRect* r1BandEnd = r1;
    while (r1BandEnd != r1End && r1BandEnd->Top == r1->Top) ++r1BandEnd;
    const TRect* r2BandEnd = r2;
    while (r2BandEnd != r2End && r2BandEnd->Top == r2->Top) ++r2BandEnd;
    int ytop;
    if (r1->Top < r2->Top) {
      int top = std::max(r1->Top, ybot), bot = std::min(r1->Bottom, r2->Top);
      if (top != bot && op.KeepFirstAlone()) AddBand(out, r1, r1BandEnd, top, bot);
      ytop = r2->Top;
    } else if (r2->Top < r1->Top) {
      int top = std::max(r2->Top, ybot), bot = std::min(r2->Bottom, r1->Top);
      if (top != bot && op.KeepSecondAlone()) AddBand(out, r2, r2BandEnd, top, bot);
      ytop = r1->Top;
    } else {
      ytop = r1->Top;
    }
    if (out.size() != curBand) prevBand = Coalesce(out, prevBand, curBand);
    ybot = std::min(r1->Bottom, r2->Bottom);
    curBand = out.size();
    if (ybot > ytop) op.Both(out, r1, r1BandEnd, r2, r2BandEnd, ytop, ybot);
    if (out.size() != curBand) prevBand = Coalesce(out, prevBand, curBand);
    if (r1->Bottom == ybot) r1 = r1BandEnd;
    if (r2->Bottom == ybot) r2 = r2BandEnd;
  } while (r1 != r1End && r2 != r2End);
  std::size_t curBand = out.size();
  const TRect *rest = nullptr, *restEnd = nullptr;
  if (r1 != r1End && op.KeepFirstAlone()) rest = r1, restEnd = r1End;
  else if (r2 != r2End && op.KeepSecondAlone()) rest = r2, restEnd = r2End;
  while (rest && rest != restEnd) {
    const TRect* bandEnd = rest;
    while (bandEnd != restEnd && bandEnd->Top == rest->Top) ++bandEnd;
    AddBand(out, rest, bandEnd, std::max(rest->Top, ybot), rest->Bottom);
    rest = bandEnd;
  }
  if (out.size() != curBand) Coalesce(out, prevBand, curBand);
  return out;
}

// Adds left..right to the band being built, joining a rectangle of the
// same band that it touches or overlaps.
void MergeInto(TRects& out, std::size_t bandStart, const TRect& r, int top, int bottom) {
  if (out.size() > bandStart && out.back().Right >= r.Left) {
    out.back().Right = std::max(out.back().Right, r.Right);
    return;
  }
  out.push_back(TRect{r.Left, top, r.Right, bottom});
}

struct TUnionOp : TBandOp {
  void Both(TRects& out, const TRect* b1, const TRect* e1, const TRect* b2, const TRect* e2, int top,
            int bottom) const override {
    std::size_t start = out.size();
    while (b1 != e1 && b2 != e2) {
      if (b1->Left < b2->Left) MergeInto(out, start, *b1++, top, bottom);
      else MergeInto(out, start, *b2++, top, bottom);
    }
    for (; b1 != e1; ++b1) MergeInto(out, start, *b1, top, bottom);
    for (; b2 != e2; ++b2) MergeInto(out, start, *b2, top, bottom);
  }
  bool KeepFirstAlone() const override { return true; }
  bool KeepSecondAlone() const override { return true; }
};

struct TIntersectOp : TBandOp {
  void Both(TRects& out, const TRect* b1, const TRect* e1, const TRect* b2, const TRect* e2, int top,
            int bottom) const override {
    while (b1 != e1 && b2 != e2) {
      int left = std::max(b1->Left, b2->Left), right = std::min(b1->Right, b2->Right);
      if (left < right) out.push_back(TRect{left, top, right, bottom});
      if (b1->Right < b2->Right) ++b1;
      else if (b2->Right < b1->Right) ++b2;
      else ++b1, ++b2;
    }
  }
  bool KeepFirstAlone() const override { return false; }
  bool KeepSecondAlone() const override { return false; }
};

// The minuend's rectangles [b1, e1) less the subtrahend's [b2, e2); left is
// how far the current minuend rectangle is used up.
struct TSubtractOp : TBandOp {
  void Both(TRects& out, const TRect* b1, const TRect* e1, const TRect* b2, const TRect* e2, int top,
            int bottom) const override {
    int left = b1->Left;
    auto nextMinuend = [&] {
      if (++b1 != e1) left = b1->Left;
    };
    while (b1 != e1 && b2 != e2) {
      if (b2->Right <= left) {
        ++b2;
      } else if (b2->Left <= left) {
        left = b2->Right;
        if (left >= b1->Right) nextMinuend();
        else ++b2;
      } else if (b2->Left < b1->Right) {
        out.push_back(TRect{left, top, b2->Left, bottom});
        left = b2->Right;
        if (left >= b1->Right) nextMinuend();
        else ++b2;
      } else {
        if (b1->Right > left) out.push_back(TRect{left, top, b1->Right, bottom});
        nextMinuend();
      }
    }
    while (b1 != e1) {
      out.push_back(TRect{left, top, b1->Right, bottom});
      nextMinuend();
    }
  }
  bool KeepFirstAlone() const override { return true; }
  bool KeepSecondAlone() const override { return false; }
};

TRect UnionOfBounds(const TRect& a, const TRect& b) {
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

// Floor of n / d for d > 0.
long long FloorDiv(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

void PutLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

int GetInt(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLE32(p)); }

TRect GetRect(const std::uint8_t* p) { return TRect{GetInt(p), GetInt(p + 4), GetInt(p + 8), GetInt(p + 12)}; }

void PutRect(std::uint8_t* p, const TRect& r) {
  PutLE32(p, static_cast<std::uint32_t>(r.Left));
  PutLE32(p + 4, static_cast<std::uint32_t>(r.Top));
  PutLE32(p + 8, static_cast<std::uint32_t>(r.Right));
  PutLE32(p + 12, static_cast<std::uint32_t>(r.Bottom));
}

// True when rects are in bands: each with area, sorted by top then left,
// one band sharing top and bottom, bands below one another, no overlap in
// a band.
bool InBands(const TRects& rects) {
  for (std::size_t i = 0; i < rects.size(); i++) {
    const TRect& r = rects[i];
    if (r.IsEmpty()) return false;
    if (i == 0) continue;
    const TRect& p = rects[i - 1];
    if (r.Top == p.Top) {
      if (r.Bottom != p.Bottom || r.Left < p.Right) return false;
    } else if (r.Top < p.Bottom) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Makes a region of rectangles already in bands.
class TRegionBuilder {
public:
  static TRegion Make(TRects rects, const TRect* bounds = nullptr) {
    TRegion r;
    r.FRects = std::move(rects);
    if (bounds) r.FBounds = *bounds;
    else r.SetExtents();
    return r;
  }
};

void TRegion::SetExtents() {
  if (FRects.empty()) {
    FBounds = TRect{};
    return;
  }
  FBounds = TRect{FRects.front().Left, FRects.front().Top, FRects.front().Right, FRects.back().Bottom};
  for (const TRect& r : FRects) {
    FBounds.Left = std::min(FBounds.Left, r.Left);
    FBounds.Right = std::max(FBounds.Right, r.Right);
  }
}

TRegion TRegion::FromRect(const TRect& r) {
  TRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
  if (n.IsEmpty()) return TRegion();
  return TRegionBuilder::Make({n});
}

// The corner rows come from an integer ellipse walk (error terms in 64
// bits) over the lower half of the ellipse, mirrored to the upper half; the
// middle row stretches down to the last straight row. Rows the walk does not
// reach (a tall ellipse much narrower than it is high) keep the span of the
// row above them.
TRegion TRegion::FromRoundRect(const TRect& r, int ellipseWidth, int ellipseHeight) {
  int left = std::min(r.Left, r.Right), right = std::max(r.Left, r.Right) - 1;
  int top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom) - 1;
  int ew = std::min(right - left, std::abs(ellipseWidth));
  int eh = std::min(bottom - top, std::abs(ellipseHeight));
  if (ew < 2 || eh < 2) return FromRect(TRect{left, top, right, bottom});
  std::vector<std::pair<int, int>> span(eh, {left, right});  // per corner row
  long long a = ew - 1, b = eh - 1;
  long long asq = 8 * a * a, bsq = 8 * b * b;
  long long dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + (b % 2));
  long long err = dx + dy + a * a * (b % 2);
  int x = 0, y = eh / 2;
  while (x <= ew / 2) {
    long long e2 = 2 * err;
    if (e2 >= dx) {
      x++;
      err += dx += bsq;
    }
    if (e2 <= dy) {
      y++;
      err += dy += asq;
      if (y < eh) span[y] = {left + x, right - x};
    }
  }
  for (int i = std::max(y + 1, eh / 2 + 1); i < eh; i++) span[i] = span[i - 1];
  TRects rects(eh);
  int half = eh / 2;
  for (int i = 0; i < eh; i++) {
    const auto& s = i < half ? span[b - i] : span[i];
    int rowTop = i < half ? top + i : bottom - eh + i;
    rects[i] = TRect{s.first, rowTop, s.second, rowTop + 1};
  }
  rects[half].Top = top + half;
  TRect bounds{left, top, right, bottom};
  return TRegionBuilder::Make(std::move(rects), &bounds);
}

namespace {

struct TEdge {
  int YTop, YBottom;  // rows YTop .. YBottom - 1
  long long X, DX, DY;  // top end, and the slope
  int Dir;  // +1 going down, -1 going up
  // The first pixel at or right of the edge on row y (x rounded up).
  int XAt(int y) const { return static_cast<int>(X - FloorDiv(-(static_cast<long long>(y) - YTop) * DX, DY)); }
};

struct TCrossing {
  int X, Dir;
};

// The spans of one row from its crossings in the active edges' order.
// Even-odd spans that touch are joined; winding spans are kept apart, as
// the platform keeps them.
void RowSpans(std::vector<TCrossing>& xs, TFillMode mode, int y, TRects& out) {
  std::size_t start = out.size();
  auto add = [&](int l, int r, bool join) {
    if (l >= r) return;
    if (join && out.size() > start && out.back().Right == l) out.back().Right = r;
    else out.push_back(TRect{l, y, r, y + 1});
  };
  if (mode == fmAlternate) {
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) add(xs[i].X, xs[i + 1].X, true);
    return;
  }
  int winding = 0, spanLeft = 0;
  for (const TCrossing& c : xs) {
    int before = winding;
    winding += c.Dir;
    if (before == 0 && winding != 0) spanLeft = c.X;
    else if (before != 0 && winding == 0) add(spanLeft, c.X, false);
  }
}

}  // namespace

namespace {

// The polygon's edges in the platform's order: from the last point to the
// first, then round; flat edges dropped.
std::vector<TEdge> PolygonEdges(const TPoint* points, std::size_t count) {
  std::vector<TEdge> edges;
  for (std::size_t k = 0; k < count; k++) {
    const TPoint& p = points[(k + count - 1) % count];
    const TPoint& q = points[k];
    if (p.Y == q.Y) continue;
    const TPoint& t = p.Y < q.Y ? p : q;
    const TPoint& b = p.Y < q.Y ? q : p;
    edges.push_back(TEdge{t.Y, b.Y, t.X, static_cast<long long>(b.X) - t.X, static_cast<long long>(b.Y) - t.Y,
                          p.Y < q.Y ? 1 : -1});
  }
  return edges;
}

// Edges by top row, then by x at the top; an edge goes after those it ties.
std::vector<std::size_t> EdgeTable(const std::vector<TEdge>& edges) {
  std::vector<std::size_t> order;
  for (std::size_t e = 0; e < edges.size(); e++) {
    auto at = order.begin();
    while (at != order.end() && (edges[*at].YTop < edges[e].YTop ||
                                 (edges[*at].YTop == edges[e].YTop && edges[*at].X <= edges[e].X)))
      ++at;
    order.insert(at, e);
  }
  return order;
}

// The edges crossing a row, kept from row to row in x order. Where edges
// tie, the order they had stays (a stable sort) and edges starting on the
// row go before those they tie: under the winding rule this decides
// whether spans meeting at one x stay apart, as the platform's do.
class TActiveEdges {
public:
  TActiveEdges(const std::vector<TEdge>& edges) : FEdges(edges), FTable(EdgeTable(edges)) {}

  void Advance(int y) {
    FActive.erase(std::remove_if(FActive.begin(), FActive.end(), [&](std::size_t e) { return FEdges[e].YBottom <= y; }),
                  FActive.end());
    for (std::size_t k = 1; k < FActive.size(); k++) {
      std::size_t e = FActive[k], m = k;
      for (; m > 0 && FEdges[FActive[m - 1]].XAt(y) > FEdges[e].XAt(y); m--) FActive[m] = FActive[m - 1];
      FActive[m] = e;
    }
    std::size_t pos = 0;
    for (; FNext < FTable.size() && FEdges[FTable[FNext]].YTop == y; FNext++) {
      int x = FEdges[FTable[FNext]].XAt(y);
      while (pos < FActive.size() && FEdges[FActive[pos]].XAt(y) < x) pos++;
      FActive.insert(FActive.begin() + static_cast<std::ptrdiff_t>(pos++), FTable[FNext]);
    }
  }

  void Crossings(int y, std::vector<TCrossing>& xs) const {
    xs.clear();
    for (std::size_t e : FActive) xs.push_back(TCrossing{FEdges[e].XAt(y), FEdges[e].Dir});
  }

private:
  const std::vector<TEdge>& FEdges;
  std::vector<std::size_t> FTable, FActive;
  std::size_t FNext = 0;
};

}  // namespace

TRegion TRegion::FromPolygon(const TPoint* points, std::size_t count, TFillMode mode) {
  if (count < 3) return TRegion();
  int ymin = points[0].Y, ymax = points[0].Y;
  for (std::size_t k = 0; k < count; k++) {
    ymin = std::min(ymin, points[k].Y);
    ymax = std::max(ymax, points[k].Y);
  }
  std::vector<TEdge> edges = PolygonEdges(points, count);
  TActiveEdges active(edges);
  TRects rects;
  std::vector<TCrossing> xs;
  std::size_t prevBand = 0;
  for (int y = ymin; y < ymax; y++) {
    active.Advance(y);
    active.Crossings(y, xs);
    std::size_t curBand = rects.size();
    RowSpans(xs, mode, y, rects);
    if (rects.size() != curBand) prevBand = Coalesce(rects, prevBand, curBand);
  }
  return TRegionBuilder::Make(std::move(rects));
}

TRegion TRegion::FromRects(const std::vector<TRect>& rects) {
  TRegion result;
  for (const TRect& r : rects)
    if (!r.IsEmpty()) result = Combine(result, TRegionBuilder::Make({r}), cmOr);
  return result;
}

TRegion TRegion::Combine(const TRegion& a, const TRegion& b, TCombineMode mode) {
  switch (mode) {
    case cmOr:
      if (a.IsEmpty()) return b;
      if (b.IsEmpty()) return a;
      if (a.FRects.size() == 1 && Encloses(a.FBounds, b.FBounds)) return a;
      if (b.FRects.size() == 1 && Encloses(b.FBounds, a.FBounds)) return b;
      {
        TRect bounds = UnionOfBounds(a.FBounds, b.FBounds);
        return TRegionBuilder::Make(RegionOp(a.FRects, a.FBounds, b.FRects, b.FBounds, TUnionOp()), &bounds);
      }
    case cmAnd:
      if (a.IsEmpty() || b.IsEmpty() || !Overlap(a.FBounds, b.FBounds)) return TRegion();
      return TRegionBuilder::Make(RegionOp(a.FRects, a.FBounds, b.FRects, b.FBounds, TIntersectOp()));
    case cmDiff:
      if (a.IsEmpty() || b.IsEmpty() || !Overlap(a.FBounds, b.FBounds)) return a;
      return TRegionBuilder::Make(RegionOp(a.FRects, a.FBounds, b.FRects, b.FBounds, TSubtractOp()));
    case cmXor:
      return Combine(Combine(a, b, cmDiff), Combine(b, a, cmDiff), cmOr);
  }
  return TRegion();
}

bool TRegion::Contains(int x, int y) const {
  if (x < FBounds.Left || x >= FBounds.Right || y < FBounds.Top || y >= FBounds.Bottom) return false;
  for (const TRect& r : FRects) {
    if (r.Top > y) break;
    if (y < r.Bottom && x >= r.Left && x < r.Right) return true;
  }
  return false;
}

std::vector<std::uint8_t> TRegion::Data() const {
  std::vector<std::uint8_t> data(HeaderSize + RectSize * FRects.size());
  PutLE32(&data[0], HeaderSize);
  PutLE32(&data[4], 1);
  PutLE32(&data[8], static_cast<std::uint32_t>(FRects.size()));
  PutLE32(&data[12], static_cast<std::uint32_t>(RectSize * FRects.size()));
  PutRect(&data[16], FBounds);
  for (std::size_t i = 0; i < FRects.size(); i++) PutRect(&data[HeaderSize + RectSize * i], FRects[i]);
  return data;
}

namespace {

// The nCount rectangles after the header, when they fit in size.
bool ReadRects(const std::uint8_t* data, std::size_t size, TRects& rects) {
  std::uint32_t count = GetLE32(data + 8);
  if (count > (size - TRegion::HeaderSize) / TRegion::RectSize) return false;
  rects.resize(count);
  for (std::uint32_t i = 0; i < count; i++) rects[i] = GetRect(data + TRegion::HeaderSize + TRegion::RectSize * i);
  return true;
}

}  // namespace

bool TRegion::ReadData(const std::uint8_t* data, std::size_t size, TRegion& out) {
  if (size < HeaderSize || GetLE32(data) != HeaderSize || GetLE32(data + 4) != 1) return false;
  std::uint32_t count = GetLE32(data + 8);
  if ((size - HeaderSize) / RectSize != count || (size - HeaderSize) % RectSize != 0 ||
      GetLE32(data + 12) != count * RectSize)
    return false;
  TRects rects;
  if (!ReadRects(data, size, rects) || !InBands(rects)) return false;
  TRegion region = TRegionBuilder::Make(std::move(rects));
  if (region.FBounds != GetRect(data + 16)) return false;
  out = std::move(region);
  return true;
}

bool TRegion::ReadAnyData(const std::uint8_t* data, std::size_t size, TRegion& out) {
  if (size < HeaderSize) return false;
  TRects rects;
  if (GetLE32(data) < HeaderSize || !ReadRects(data, size, rects)) return false;
  out = FromRects(rects);
  return true;
}
