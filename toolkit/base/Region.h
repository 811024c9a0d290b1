// Regions: sets of pixels kept as the platform keeps them, a list of
// rectangles in bands.
//
// The rectangles come sorted by top, then by left; the rectangles of one
// band share their top and bottom, bands do not overlap, and rectangles of
// one band do not overlap. Right and bottom are exclusive. Each shape is
// built exactly as the platform builds it (the same rectangles in the same
// order, merged or left apart as the platform merges them), so that the
// stored region data written here equals the platform's own byte for byte
// and a window shaped from either looks the same. Shapes are made from
// coordinates within +-2^30 (beyond that their arithmetic would overflow);
// stored data may hold any coordinates.
//
// Stored region data (all numbers little-endian, signed 32-bit unless
// noted):
//
//   0  dwSize    header size, 32
//   4  iType     1 (rectangles)
//   8  nCount    number of rectangles (unsigned)
//  12  nRgnSize  bytes of rectangles, nCount * 16 (unsigned)
//  16  rcBound   left, top, right, bottom of all rectangles (0s when empty)
//  32  nCount rectangles, each left, top, right, bottom
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/base/Canvas.h"
#include "toolkit/base/Classes.h"

enum TCombineMode { cmOr, cmAnd, cmDiff, cmXor };

class TRegion {
public:
  static constexpr std::size_t HeaderSize = 32;
  static constexpr std::size_t RectSize = 16;

  TRegion() = default;  // empty

  // The pixels of r; corners in either order. Empty when r has no area.
  static TRegion FromRect(const TRect& r);
  // A rectangle with corners rounded by an ellipse of ellipseWidth x
  // ellipseHeight, as the platform makes it: the rectangle loses its last
  // column and row, the ellipse is cut to the rectangle, and below 2 pixels
  // in either direction the result is the plain (shrunk) rectangle. Each
  // row of the corners is a band of its own, also where two rows agree.
  static TRegion FromRoundRect(const TRect& r, int ellipseWidth, int ellipseHeight);
  // The pixels (x, y), taken as the points (x, y), that lie inside the
  // closed polygon under the fill mode; a point on a left or top edge is
  // inside, one on a right or bottom edge outside. Fewer than 3 points give
  // an empty region.
  static TRegion FromPolygon(const TPoint* points, std::size_t count, TFillMode mode);
  // The union of the given rectangles in order, as the platform builds a
  // region from region data; rectangles without area are skipped.
  static TRegion FromRects(const std::vector<TRect>& rects);

  // a op b, rectangles as the platform's combination gives them.
  static TRegion Combine(const TRegion& a, const TRegion& b, TCombineMode mode);

  bool IsEmpty() const { return FRects.empty(); }
  const std::vector<TRect>& Rects() const { return FRects; }
  // (0, 0, 0, 0) when empty.
  const TRect& Bounds() const { return FBounds; }
  bool Contains(int x, int y) const;
  bool operator==(const TRegion& o) const { return FRects == o.FRects && FBounds == o.FBounds; }
  bool operator!=(const TRegion& o) const { return !(*this == o); }

  // The stored region data: header and rectangles.
  std::vector<std::uint8_t> Data() const;

  // Reads stored region data as the platform writes it: a header of size
  // 32 and type 1, nRgnSize = nCount * 16, rcBound the bounds of the
  // rectangles, and exactly nCount rectangles after it, each with area, in
  // bands. The rectangles are kept as they are, so Data() gives back the
  // same bytes. False (out left alone) for anything else.
  static bool ReadData(const std::uint8_t* data, std::size_t size, TRegion& out);
  // Reads region data as the platform accepts it when making a region:
  // dwSize at least 32 (iType, nRgnSize and rcBound are not looked at) and
  // nCount rectangles from offset 32, which need not be in bands
  // (FromRects). False (out left alone) when the header is short or the
  // rectangles do not fit in size.
  static bool ReadAnyData(const std::uint8_t* data, std::size_t size, TRegion& out);

private:
  friend class TRegionBuilder;
  void SetExtents();
  std::vector<TRect> FRects;
  TRect FBounds;
};
