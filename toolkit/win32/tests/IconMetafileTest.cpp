// Icons and metafiles against the platform under Wine: an icon drawn by the
// toolkit (GDI canvas and software canvas) gives the pixels the platform's
// own DrawIconEx gives for the same .ico bytes, and a metafile recorded
// here plays through TMetafile into a bitmap.
#include <windows.h>

#include <gtest/gtest.h>

#include "toolkit/base/Icon.h"
#include "toolkit/base/Metafile.h"
#include "toolkit/base/SoftCanvas.h"
#include "toolkit/base/tests/IcoBuilder.h"

namespace {

using icobuild::Filled;

constexpr TColor kBackground = 0x00336699;

// Reads a little-endian 32-bit value.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The platform's icon from the image of a one-entry .ico file.
HICON PlatformIcon(std::vector<std::uint8_t>& ico, int side) {
  // In a one-entry .ico, the 6-byte header is followed by the entry, whose image size sits at byte
  // 14 and image offset at byte 18.
  std::uint32_t size = Get32(&ico[14]), offset = Get32(&ico[18]);
  return CreateIconFromResourceEx(ico.data() + offset, size, TRUE, 0x00030000, side, side, LR_DEFAULTCOLOR);
}

// Counts the pixels whose colours differ; both bitmaps are taken to be the same size.
int Differing(const TBitmap& a, const TBitmap& b) {
  int n = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (a.PixelColor(x, y) != b.PixelColor(x, y)) ++n;
  return n;
}

// Each case draws the same .ico bytes at (3,5) three ways and requires the toolkit's two results
// to match the platform's pixel for pixel.
TEST(IconGdi, ToolkitDrawsThePlatformsPixels) {
  struct Case {
    const char* name;
    int side, bits;
  } cases[] = {{"16x16, 4 bits", 16, 4}, {"32x32, 8 bits", 32, 8}, {"16x16, 1 bit", 16, 1},
               {"32x32, 24 bits", 32, 24}, {"32x32, 32 bits with alpha", 32, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = icobuild::IcoFile({icobuild::SampleIcon(c.side, c.bits)});
    HICON platform = PlatformIcon(bytes, c.side);
    ASSERT_NE(platform, nullptr);
    // The extra 7 and 9 pixels leave a margin on every side, so any drawing outside the icon also
    // counts as a difference.
    auto expected = Filled(c.side + 7, c.side + 9, kBackground);
    ASSERT_TRUE(DrawIconEx(reinterpret_cast<HDC>(expected->Canvas().Handle()), 3, 5, platform, c.side, c.side, 0,
                           nullptr, DI_NORMAL));
    DestroyIcon(platform);

    TIcon icon;
    TReadOnlyMemoryStream s(bytes.data(), bytes.size());
    icon.LoadFromStream(s);
    auto gdi = Filled(c.side + 7, c.side + 9, kBackground);
    gdi->Canvas().Draw(3, 5, icon);
    auto soft = Filled(c.side + 7, c.side + 9, kBackground);
    TSoftCanvas softCanvas(*soft);
    softCanvas.Draw(3, 5, icon);
    EXPECT_EQ(Differing(*gdi, *expected), 0) << "GDI canvas against DrawIconEx";
    EXPECT_EQ(Differing(*soft, *expected), 0) << "software canvas against DrawIconEx";
  }
}

// A metafile of a red rectangle with a black outline at (8, 8)-(40, 30),
// framed as 64 x 48 pixels of the screen it was recorded for.
std::vector<std::uint8_t> RecordRectangle() {
  HDC screen = GetDC(nullptr);
  // The frame is in hundredths of a millimetre: 64 pixels on a 1024-pixel, 320 mm wide screen give
  // 64*32000/1024 = 2000.
  RECT frame{0, 0, MulDiv(64, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, HORZRES)),
             MulDiv(48, GetDeviceCaps(screen, VERTSIZE) * 100, GetDeviceCaps(screen, VERTRES))};
  HDC dc = CreateEnhMetaFileA(screen, nullptr, &frame, nullptr);
  ReleaseDC(nullptr, screen);
  if (!dc) return {};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ old = SelectObject(dc, red);
  Rectangle(dc, 8, 8, 40, 30);
  SelectObject(dc, old);
  DeleteObject(red);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  std::vector<std::uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(emf);
  return bytes;
}

TEST(MetafileGdi, PlaysARecordedRectangleIntoABitmap) {
  std::vector<std::uint8_t> bytes = RecordRectangle();
  ASSERT_FALSE(bytes.empty());
  TMetafile metafile;
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  metafile.LoadFromStream(s);
  // The size read back is the 64 x 48 pixels the frame was set to.
  EXPECT_EQ(metafile.GetWidth(), 64);
  EXPECT_EQ(metafile.GetHeight(), 48);

  TBitmap bitmap;
  bitmap.Assign(&metafile);
  ASSERT_EQ(bitmap.GetWidth(), 64);
  ASSERT_EQ(bitmap.GetHeight(), 48);
  int wrong = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Rectangle excludes the right and bottom coordinates, so the outline is columns 8 and 39
      // and rows 8 and 29.
      bool inside = x >= 8 && x < 40 && y >= 8 && y < 30;
      bool edge = inside && (x == 8 || x == 39 || y == 8 || y == 29);
      TColor want = !inside ? clWhite : edge ? clBlack : clRed;
      // Every wrong pixel is counted, but only the first three are reported.
      if (bitmap.PixelColor(x, y) != want && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << bitmap.PixelColor(x, y);
    }
  EXPECT_EQ(wrong, 0);

  TMemoryStream out;
  metafile.SaveToStream(out);
  // Saving has to give back exactly the bytes that were loaded.
  EXPECT_EQ(out.Bytes(), bytes);
}

}  // namespace
