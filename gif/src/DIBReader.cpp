// TDIBReader: a bitmap's rows in 24 or 32 bits per pixel.
#include "gif/GIFImage.h"

TDIBReader::TDIBReader(const TBitmap& bitmap, TPixelFormat format) : FBitmap(bitmap) {
  // Only 24- or 32-bit output is offered, so FBytes is 3 or 4.
  if (format != pf24bit && format != pf32bit) throw GIFException(GIFImageMessages::_sInvalidPixelFormat);
  FBytes = format == pf24bit ? 3 : 4;
  FRow.resize(static_cast<std::size_t>(bitmap.GetWidth()) * static_cast<std::size_t>(FBytes));
}

const std::uint8_t* TDIBReader::ScanLine(int y) {
  const std::uint8_t* source = FBitmap.ScanLine(y);
  int bits = FBitmap.BitsPerPixel();
  // A source already in the requested layout is returned as it stands, without a copy.
  if (bits == FBytes * 8) return source;
  int width = Width();
  std::uint8_t* out = FRow.data();
  // Between 24 and 32 bits, the blue, green and red bytes are copied and a 32-bit row gets 0 in
  // the fourth byte.
  if (bits == 24 || bits == 32) {
    int from = bits / 8;
    for (int x = 0; x < width; ++x, out += FBytes, source += from) {
      out[0] = source[0];
      out[1] = source[1];
      out[2] = source[2];
      if (FBytes == 4) out[3] = 0;
    }
  } else {
    // Other depths are read one pixel at a time through PixelColor.
    for (int x = 0; x < width; ++x, out += FBytes) {
      TColor c = FBitmap.PixelColor(x, y);
      out[0] = BlueOf(c);
      out[1] = GreenOf(c);
      out[2] = RedOf(c);
      if (FBytes == 4) out[3] = 0;
    }
  }
  // FRow is reused, so the returned row stays valid only until the next ScanLine call.
  return FRow.data();
}
