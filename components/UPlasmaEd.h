// The region mask of a shaped form, stored as the binary property "Data"
// (so "Mask.Data" in a form description):
//
//   0  N      signed 32-bit byte count of the region data that follows;
//             0 or less: no region, nothing follows
//   4  the region data (toolkit/base/Region.h): a 32-byte header and the
//      rectangles in bands, right and bottom exclusive
//
// Reading keeps the rectangles as stored, so writing gives the same bytes
// back. Data that does not make a region leaves the mask without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/base/Classes.h"
#include "toolkit/base/Region.h"

class TPlasmaForm;

class TPlasmaRegion : public TPersistent {
public:
  explicit TPlasmaRegion(TPlasmaForm* owner) : FOwner(owner) {}
  const char* ClassName() const override { return "TPlasmaRegion"; }

  TPlasmaForm* Owner() const { return FOwner; }
  // None: the window keeps its plain rectangle.
  const std::optional<TRegion>& Region() const { return FRegion; }

  // Replaces the region by the one stored in the region data block (header
  // and rectangles); none for a null buffer or data the platform would not
  // make a region of.
  void SetFromData(const std::uint8_t* data, std::size_t size);
  // Replaces the region by a copy of `region` (none for none).
  void SetFromRegion(const std::optional<TRegion>& region);

  // The "Data" property: the count and the region data. Reading raises
  // EReadError when the stream ends before the count says.
  void ReadData(TStream& stream);
  void WriteData(TStream& stream) const;
  // The property value as bytes, and read from bytes.
  std::vector<std::uint8_t> Data() const;
  void SetData(const std::vector<std::uint8_t>& bytes);

private:
  TPlasmaForm* FOwner;
  std::optional<TRegion> FRegion;
};
