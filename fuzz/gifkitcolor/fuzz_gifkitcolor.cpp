// Any bytes as a PNG for `gifkit encode`: it becomes a GIF frame or is
// refused with Exception; a GIF written from it (unless a palette PNG's
// indices reach past its palette) reads back with the same
// size, colours (the table padded to a power of two) and pixels. The last byte picks the colour reduction
// and dithering.
#include "ColorEncode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxPixels = 1 << 18;  // keeps reduction cheap

const TColorReduction kReductions[] = {rmNone, rmNetscape, rmQuantize, rmGrayScale, rmMonochrome, rmWindows20};

std::uint32_t BE32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 33 || std::uint64_t(BE32(data + 16)) * BE32(data + 20) > kMaxPixels) return 0;
  TEncodeSettings settings;
  const std::uint8_t pick = data[size - 1];
  settings.Reduction = kReductions[pick % 6];
  settings.Dither = static_cast<TDitherMode>((pick / 6) % 7);
  settings.Bits = 3 + pick % 6;
  TGIFImage image;
  try {
    BuildAnimation({std::vector<std::uint8_t>(data, data + size)}, settings, image);
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream out;
  try {
    image.SaveToStream(out);
  } catch (const GIFException& e) {
    // A palette PNG with indices past its palette.
    if (e.Message != GIFImageMessages::_sInvalidColor) std::abort();
    return 0;
  }
  TGIFImage back;
  TReadOnlyMemoryStream in(out.Memory(), static_cast<std::size_t>(out.Size()));
  back.LoadFromStream(in);
  if (back.Images()->Count() != 1) std::abort();
  const TGIFSubImage& a = *(*image.Images())[0];
  const TGIFSubImage& b = *(*back.Images())[0];
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.DataSize() != b.DataSize() ||
      a.ColorMap()->Count() > b.ColorMap()->Count() || a.Transparent() != b.Transparent())
    std::abort();
  if (a.DataSize() && std::memcmp(a.Data(), b.Data(), a.DataSize()) != 0) std::abort();
  for (int i = 0; i < a.ColorMap()->Count(); ++i)
    if (a.ColorMap()->GetGIFColor(i) != b.ColorMap()->GetGIFColor(i)) std::abort();
  return 0;
}
