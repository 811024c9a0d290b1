// Icons read from .ico bytes made here, drawn through their masks, written
// back; bitmaps made from other graphics; metafiles as far as they go
// without a platform to play them. On Windows the same tests draw through
// GDI, since a bitmap's canvas is a GDI one there.
#include <gtest/gtest.h>

#include "testsupport/testsupport.h"
#include "toolkit/base/Icon.h"
#include "toolkit/base/Metafile.h"
#include "toolkit/base/SoftCanvas.h"
#include "toolkit/base/tests/IcoBuilder.h"

namespace {

using icobuild::Filled;
using icobuild::IcoFile;
using icobuild::SampleIcon;

// Every channel is non-zero and distinct, so an inverted pixel or a red and blue swap changes the
// compared value.
constexpr TColor kBackground = 0x00336699;  // blue 0x33, green 0x66, red 0x99

// Nothing is caught here; a throw from LoadFromStream reaches the caller, which
// RefusesDamagedStreams relies on.
void LoadIcon(TIcon& icon, const std::vector<std::uint8_t>& bytes) {
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  icon.LoadFromStream(s);
}

// What an icon pixel leaves on `below`: its colour where the mask is 0;
// where it is 1, `below` with the colour's bits inverted (nothing changes
// under black). A 32-bit icon's alpha takes the mask's place.
TColor Expected(const TTestIcon& icon, int x, int y, TColor below) {
  // For 32 bits the top byte decides: an alpha of 127 counts as transparent, 128 as opaque.
  bool transparent = icon.Bits == 32 ? (icon.Pixel(x, y) >> 24) < 128 : icon.Masked(x, y);
  TColor c = icon.ColorAt(x, y);
  // For example, a transparent white pixel over kBackground gives 0x00336699 ^ 0x00FFFFFF =
  // 0x00CC9966.
  return transparent ? below ^ c : c;
}

struct IconCase {
  const char* name;
  int side, bits;
};
// Covers depths 1, 4, 8, 24 and 32, each loaded as a one-entry .ico.
const IconCase kIconCases[] = {
    {"16x16, 4 bits", 16, 4}, {"32x32, 8 bits", 32, 8}, {"16x16, 1 bit", 16, 1},
    {"32x32, 24 bits", 32, 24}, {"32x32, 32 bits with alpha", 32, 32},
};

TEST(Icon, DrawsThroughItsMaskAtEveryDepth) {
  for (const IconCase& c : kIconCases) {
    SCOPED_TRACE(c.name);
    TTestIcon sample = SampleIcon(c.side, c.bits);
    TIcon icon;
    LoadIcon(icon, IcoFile({sample}));
    ASSERT_EQ(icon.GetWidth(), c.side);
    ASSERT_EQ(icon.GetHeight(), c.side);
    EXPECT_EQ(icon.Image().BitsPerPixel(), c.bits);
    // A set mask bit reads back as white; the sample's mask is set at the corner and clear just
    // below the centre.
    EXPECT_EQ(icon.Mask().PixelColor(0, 0), clWhite);
    EXPECT_EQ(icon.Mask().PixelColor(c.side / 2, c.side / 2 + 1), clBlack);

    // The target is 7 wider and 9 higher and the icon goes at 3,5, so with side 16 it is 23 x 25
    // and the icon covers x 3..18, y 5..20; the margin must stay kBackground.
    auto target = Filled(c.side + 7, c.side + 9, kBackground);
    target->Canvas().Draw(3, 5, icon);
    int wrong = 0;
    for (int y = 0; y < target->GetHeight(); ++y)
      for (int x = 0; x < target->GetWidth(); ++x) {
        bool inside = x >= 3 && y >= 5 && x < 3 + c.side && y < 5 + c.side;
        TColor want = inside ? Expected(sample, x - 3, y - 5, kBackground) : kBackground;
        // Counts every wrong pixel but reports only the first three, so one bad icon cannot flood
        // the log.
        if (target->PixelColor(x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << target->PixelColor(x, y)
                        << ", expected " << want;
      }
    EXPECT_EQ(wrong, 0);

    // The software canvas draws the same pixels on any platform.
    auto soft = Filled(c.side + 7, c.side + 9, kBackground);
    // Compared with the bitmap's canvas result pixel for pixel, not with Expected.
    TSoftCanvas softCanvas(*soft);
    softCanvas.Draw(3, 5, icon);
    int differing = 0;
    for (int y = 0; y < soft->GetHeight(); ++y)
      for (int x = 0; x < soft->GetWidth(); ++x)
        if (soft->PixelColor(x, y) != target->PixelColor(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << "pixels differ between the bitmap's canvas and the software canvas";
  }
}

TEST(Icon, BitmapAssignedFromAnIconShowsItOnWhite) {
  for (const IconCase& c : kIconCases) {
    SCOPED_TRACE(c.name);
    TTestIcon sample = SampleIcon(c.side, c.bits);
    TIcon icon;
    LoadIcon(icon, IcoFile({sample}));
    TBitmap bitmap;
    // The 8-bit 3 x 3 bitmap shows that Assign replaces both format and size: the result is 24-bit
    // at the icon's size, whatever the icon's depth.
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(3, 3);
    bitmap.Assign(&icon);
    ASSERT_EQ(bitmap.GetWidth(), c.side);
    ASSERT_EQ(bitmap.GetHeight(), c.side);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    int wrong = 0;
    for (int y = 0; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x)
        if (bitmap.PixelColor(x, y) != Expected(sample, x, y, clWhite)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
  // An empty graphic gives an empty bitmap; a bitmap still copies as before.
  TIcon empty;
  TBitmap b;
  b.SetSize(4, 4);
  // The earlier 4 x 4 size does not survive; an empty source empties the bitmap.
  b.Assign(&empty);
  EXPECT_TRUE(b.GetEmpty());
  TBitmap indexed;
  indexed.SetPixelFormat(pf4bit);
  indexed.SetSize(5, 2);
  // At 4 bits one byte holds two pixels, here pixels 0 and 1 of row 1, so the check covers a
  // packed row copied unchanged.
  indexed.ScanLine(1)[0] = 0x9A;
  b.Assign(&indexed);
  EXPECT_EQ(b.PixelFormat(), pf4bit);
  EXPECT_EQ(b.ScanLine(1)[0], 0x9A);
}

TEST(Icon, WritesBackWhatItRead) {
  for (const IconCase& c : kIconCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = IcoFile({SampleIcon(c.side, c.bits)});
    TIcon icon;
    LoadIcon(icon, bytes);
    TMemoryStream out;
    icon.SaveToStream(out);
    // Byte-for-byte equality means every directory, entry and header field IcoBuilder wrote is
    // written back the same.
    EXPECT_EQ(out.Bytes(), bytes);
  }
  TIcon empty;
  TMemoryStream out;
  // An empty icon still writes a stream that loads again, and loads as empty.
  empty.SaveToStream(out);
  TIcon back;
  LoadIcon(back, out.Bytes());
  EXPECT_TRUE(back.GetEmpty());
}

TEST(Icon, TakesTheEntryNearestTheStandardSize) {
  auto entry = [](int side, int bits) { return SampleIcon(side, bits); };
  TTestIcon png = SampleIcon(32, 32);
  // A PNG entry at the standard 32 is still skipped, so the 16 x 16 entry wins.
  png.Png = true;
  struct Case {
    const char* name;
    std::vector<TTestIcon> entries;
    int side, bits;
  } cases[] = {
      {"32 among 16 and 48", {entry(16, 8), entry(48, 8), entry(32, 4)}, 32, 4},
      {"most colours of the same size", {entry(32, 4), entry(32, 24), entry(32, 8)}, 32, 24},
      {"of two as near, the larger", {entry(16, 4), entry(48, 4)}, 48, 4},
      {"PNG entries passed over", {png, entry(16, 4)}, 16, 4},
  };
  // The cases show the order of choice: nearness to 32 first, then more bits, and of two as near,
  // the larger.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIcon icon;
    LoadIcon(icon, IcoFile(c.entries));
    EXPECT_EQ(icon.GetWidth(), c.side);
    EXPECT_EQ(icon.Image().BitsPerPixel(), c.bits);
  }
}

TEST(Icon, RefusesDamagedStreams) {
  std::vector<std::uint8_t> good = IcoFile({SampleIcon(16, 4)});
  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = good;
    b[at] = value;
    return b;
  };
  // Offsets: directory 0..5, entry 6..21, info header from 22.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"cursor type", changed(2, 2)},
      {"entry beyond the end", changed(18, 0xF0)},
      {"bits per pixel 3", changed(22 + 14, 3)},
      {"run-length compressed", changed(22 + 16, 2)},
      {"height of zero", changed(22 + 8, 0)},
      {"wider than 256", changed(22 + 5, 2)},
      {"header size 12", changed(22, 12)},
      {"more colours than bits allow", changed(22 + 32, 17)},
  };
  // Worked offsets: 18 is the image offset's low byte, so 0xF0 puts 296 bytes of image at 240 in a
  // 318-byte file; 22 + 5 makes width 16 into 0x0210 = 528; 22 + 16 sets compression 2; 22 + 32
  // asks for 17 colours where 4 bits allow 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIcon icon;
    try {
      LoadIcon(icon, c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      // Every damaged stream gives the same message; only PNG gets its own.
      EXPECT_STREQ(e.what(), SInvalidImage);
    }
  }
  // Every shorter stream announces more than it holds.
  for (std::size_t n = 0; n < good.size(); ++n) {
    TIcon icon;
    // n starts at 0, so the empty stream is refused too.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(LoadIcon(icon, cut), EInvalidGraphic) << n << " bytes";
  }
  TTestIcon png = SampleIcon(32, 8);
  png.Png = true;
  TIcon icon;
  try {
    LoadIcon(icon, IcoFile({png}));
    ADD_FAILURE() << "accepted a PNG icon";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), SIconPng);
  }
}

TEST(Icon, MissingMaskIsOpaqueAndSizeIsFixed) {
  TTestIcon sample = SampleIcon(16, 24);
  // With no AND mask written, every mask pixel reads black, which is opaque.
  sample.WithMask = false;
  TIcon icon;
  LoadIcon(icon, IcoFile({sample}));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(icon.Mask().PixelColor(x, y), clBlack);
  // Changing the width throws, while setting the height it already has is accepted.
  EXPECT_THROW(icon.SetWidth(20), EInvalidGraphic);
  EXPECT_NO_THROW(icon.SetHeight(16));
}

TEST(Icon, PicturesLoadIconFilesAndStoredIcons) {
  // Called twice, and loading still works after the repeated registration.
  RegisterIconFormat();
  RegisterIconFormat();
  testsupport::TempDir dir("icon");
  std::vector<std::uint8_t> bytes = IcoFile({SampleIcon(16, 4)});
  testsupport::WriteFile(dir / "sample.ico", bytes);
  TPicture picture;
  picture.LoadFromFile((dir / "sample.ico").string());
  ASSERT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_NE(TPicture::GraphicFilter().find("Icon (*.ico)|*.ico"), std::string::npos);

  TMemoryStream stored;
  picture.WriteData(stored);
  // WriteData leaves the position at the end, so it is reset before ReadData.
  stored.SetPosition(0);
  TPicture copy;
  copy.ReadData(stored);
  TMemoryStream again;
  copy.Graphic()->SaveToStream(again);
  // The stored picture keeps the icon's bytes exactly, not a re-encoding.
  EXPECT_EQ(again.Bytes(), bytes);
}

// The smallest enhanced metafile: a header record for a reference device
// of 1024 x 768 pixels on 320 x 240 mm, framing `frame` hundredths of a
// millimetre, then the end record.
std::vector<std::uint8_t> TinyMetafile(std::uint32_t frameWidth, std::uint32_t frameHeight) {
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint32_t v) { icobuild::Put(out, v, 4); };
  put(1);  // EMR_HEADER
  // 88 is the header record's size; with the 20-byte end record the file is 108 bytes.
  put(88);
  for (int i = 0; i < 4; ++i) put(0);  // bounds
  put(0), put(0), put(frameWidth), put(frameHeight);
  put(0x464D4520);  // " EMF"
  // Version field of the header.
  put(0x10000);
  put(88 + 20);  // file size
  put(2);        // records
  put(1);        // handles, reserved
  // No description (count and offset 0) and no palette entries.
  put(0), put(0), put(0);
  // Reference device in pixels, then in millimetres: 1024 / 320 gives 3.2 pixels a millimetre
  // across, 768 / 240 gives 3.2 down.
  put(1024), put(768), put(320), put(240);
  put(14);  // EMR_EOF
  put(20);
  // End record: palette count 0, palette offset 0, then its own size repeated at its end.
  put(0), put(0), put(20);
  return out;
}

TEST(Metafile, ReadsItsFrameAndCannotPlayWithoutADevice) {
  std::vector<std::uint8_t> bytes = TinyMetafile(2000, 1000);  // 20 x 10 mm
  TMetafile m;
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  m.LoadFromStream(s);
  EXPECT_EQ(m.GetWidth(), 64);   // 20 mm at 3.2 pixels a mm
  EXPECT_EQ(m.GetHeight(), 32);  // 10 mm at 3.2
  TMemoryStream out;
  m.SaveToStream(out);
  // Saving reproduces the loaded bytes exactly.
  EXPECT_EQ(out.Bytes(), bytes);

  TBitmap target;
  target.SetSize(8, 8);
  TSoftCanvas canvas(target);
  try {
    // The software canvas throws instead of leaving the target untouched.
    canvas.Draw(0, 0, m);
    ADD_FAILURE() << "played on the software canvas";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), SMetafileNoDevice);
  }

  struct Case {
    const char* name;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"not a header record", 0, 2},   {"no signature", 40, 0x464D4521}, {"longer than the stream", 48, 200},
      {"header longer than the file", 4, 112}, {"record size not a multiple of 4", 92, 18},
      {"last record not the end", 88, 5}, {"no reference device", 72, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> b = bytes;
    // Writes the value little-endian over 4 bytes; offsets are 40 signature, 48 file size (200 >
    // 108), 4 header size (112 > 108), 92 end record size, 88 end record type, 72 device width.
    for (int i = 0; i < 4; ++i) b[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    TReadOnlyMemoryStream in(b.data(), b.size());
    TMetafile bad;
    EXPECT_THROW(bad.LoadFromStream(in), EInvalidGraphic);
  }
}

}  // namespace
