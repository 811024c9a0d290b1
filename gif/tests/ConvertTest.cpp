// Other pictures as frames: bitmaps of every depth, full-colour bitmaps
// through colour reduction, transparent bitmaps, other graphics, pictures.
#include "Support.h"

#include <gtest/gtest.h>

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Canvas.h"
#include "toolkit/base/Icon.h"
#include "toolkit/base/Metafile.h"

#include <random>

namespace {

using namespace GIFImageMessages;

// A 24-bit bitmap whose pixel i has the colour colors[i % colors.size()].
std::unique_ptr<TBitmap> ColorBitmap(int w, int h, const std::vector<TColor>& colors) {
  // Pixels are filled in row-major order, pixel i going to (i % w, i / w), and colours cycle. For
  // example, 20 x 16 with 257 colours puts pixel 256 at (16, 12), and every colour appears at
  // least once in the 320 pixels.
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int i = 0; i < w * h; ++i) b->SetPixelColor(i % w, i / w, colors[static_cast<std::size_t>(i) % colors.size()]);
  return b;
}

// Red is i truncated to a byte and green is i / 2, so n up to 257 stays distinct. For example, i =
// 256 gives (0, 128, 7), which differs from i = 0's (0, 0, 7) by its green.
std::vector<TColor> DistinctColors(int n) {
  std::vector<TColor> c;
  for (int i = 0; i < n; ++i) c.push_back(RGBColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 7));
  return c;
}

// The colour counts sit on both sides of the 256-entry limit of a GIF colour table: exactly 256
// must fit, and 257 must be refused.
TEST(ConvertBitmap, FullColourWithoutReductionBuildsTheTableUpTo256Colours) {
  struct Case {
    const char* name;
    int colors;
    bool overflow;
  } cases[] = {{"one", 1, false}, {"256 exactly", 256, false}, {"257", 257, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    // With reduction off, the frame must keep every exact colour, so more than 256 distinct
    // colours can only fail.
    image.SetColorReduction(rmNone);
    TGIFSubImage frame(&image);
    auto bitmap = ColorBitmap(20, 16, DistinctColors(c.colors));
    if (c.overflow) {
      try {
        frame.Assign(bitmap.get());
        FAIL() << "no exception";
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), _sTooManyColors);
      }
      // The overflow case has no frame to inspect, so the table and pixel checks are skipped.
      continue;
    }
    frame.Assign(bitmap.get());
    // The table holds one entry per distinct colour, so its count equals the number of colours
    // used.
    ASSERT_EQ(frame.ColorMap()->Count(), c.colors);
    ASSERT_EQ(frame.Width(), 20);
    // Every pixel's index is looked up in the table and converted back, and it must give the
    // bitmap's own colour.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x)
        ASSERT_EQ(TGIFColorMap::RGB2Color(frame.ColorMap()->GetGIFColor(frame.GetPixel(x, y))),
                  bitmap->PixelColor(x, y));
  }
}

TEST(ConvertBitmap, PaletteFormatsKeepTheirIndicesAndPalette) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit}) {
    SCOPED_TRACE(format);
    TBitmap b;
    b.SetPixelFormat(format);
    // At 13 pixels a row, 1-bit rows end 3 bits into their second byte, and 4-bit rows end halfway
    // through their seventh byte.
    b.SetSize(13, 3);  // rows that end inside a byte
    const int entries = static_cast<int>(b.Palette()->Entries.size());
    // Seeding with the format gives each format its own reproducible sequence of indices.
    std::mt19937 rng(format);
    std::vector<int> want;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 13; ++x) {
        // The index lies in [0, entries), so any entry of the bitmap's palette may be picked.
        const int index = static_cast<int>(rng() % static_cast<unsigned>(entries));
        want.push_back(index);
        const TPaletteEntry& e = b.Palette()->Entries[static_cast<std::size_t>(index)];
        b.SetPixelColor(x, y, RGBColor(e.Red, e.Green, e.Blue));
      }
    TGIFSubImage frame(nullptr);
    frame.Assign(&b);
    ASSERT_EQ(frame.ColorMap()->Count(), entries);
    // 39 is 13 x 3, every pixel of the bitmap.
    for (int i = 0; i < 39; ++i) {
      const TGIFColor got = frame.ColorMap()->GetGIFColor(frame.GetPixel(i % 13, i / 13));
      const TPaletteEntry& e = b.Palette()->Entries[static_cast<std::size_t>(want[static_cast<std::size_t>(i)])];
      ASSERT_EQ(got, (TGIFColor{e.Red, e.Green, e.Blue})) << i;
    }
    // Only the 1-bit frame checks its raw indices as well; the other formats are compared by
    // colour alone.
    if (format == pf1bit) {
      // Black and white: the indices themselves.
      for (int i = 0; i < 39; ++i) ASSERT_EQ(frame.GetPixel(i % 13, i / 13), want[static_cast<std::size_t>(i)]);
    }
  }
}

// The image defaults: the web palette, each pixel through the web lookup.
TEST(ConvertBitmap, DefaultsGiveTheWebPaletteWithoutDithering) {
  // No reduction is set here, so the conversion runs on the image's default settings.
  TGIFImage image;
  std::vector<TColor> colors;
  std::mt19937 rng(5);
  // 64 random 24-bit colours, one per pixel of the 8 x 8 bitmap.
  for (int i = 0; i < 64; ++i) colors.push_back(static_cast<TColor>(rng() & 0xFFFFFF));
  auto bitmap = ColorBitmap(8, 8, colors);
  TGIFSubImage frame(&image);
  frame.Assign(bitmap.get());
  // The web palette has 216 entries, whatever colours the bitmap holds.
  ASSERT_EQ(frame.ColorMap()->Count(), 216);
  TNetscapeColorLookup web;
  for (int i = 0; i < 64; ++i) {
    TGIFColor chosen;
    const TColor c = colors[static_cast<std::size_t>(i)];
    // An independent lookup gives the expected index and colour, and the frame must agree with it
    // on both.
    const int want = web.NearestIndex(RedOf(c), GreenOf(c), BlueOf(c), chosen);
    ASSERT_EQ(frame.GetPixel(i % 8, i / 8), want);
    ASSERT_EQ(frame.ColorMap()->GetGIFColor(want), chosen);
  }
}

TEST(ConvertBitmap, TransparentBitmapMarksItsTransparentColour) {
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255);
  TGIFImage image;
  image.SetColorReduction(rmNone);
  std::vector<std::string> progress;
  // Running updates are dropped, so only the start and end stages are recorded, each as message
  // plus percent.
  image.OnProgress = [&](TObject*, TProgressStage s, std::uint8_t p, bool, const TRect&, const std::string& m) {
    if (s != psRunning) progress.push_back(m + std::to_string(p));
  };
  // Each 4-pixel row repeats the cycle, so both rows read red, blue, blue, red.
  auto bitmap = ColorBitmap(4, 2, {red, blue, blue, red});
  bitmap->SetTransparent(true);
  // Fixed mode makes the blue set on the next line the transparent colour, rather than one taken
  // from the bitmap.
  bitmap->SetTransparentMode(tmFixed);
  bitmap->SetTransparentColor(blue);
  TGIFSubImage frame(&image);
  frame.Assign(bitmap.get());
  EXPECT_EQ(progress, (std::vector<std::string>{"Converting...0", "Converting...100"}));
  ASSERT_TRUE(frame.Transparent());
  const int t = frame.GraphicControlExtension()->GetTransparentColorIndex();
  // The table is sorted first, then black added as the transparent entry.
  EXPECT_EQ(t, frame.ColorMap()->Count() - 1);
  // A default TGIFColor is black, the colour given to the added transparent entry.
  EXPECT_EQ(frame.ColorMap()->GetGIFColor(t), TGIFColor());
  for (int i = 0; i < 8; ++i) {
    // A pixel must carry the transparent index exactly when its source pixel is blue.
    const bool transparent = bitmap->PixelColor(i % 4, i / 4) == blue;
    EXPECT_EQ(frame.GetPixel(i % 4, i / 4) == t, transparent) << i;
  }

  // A mask that marks nothing leaves no transparent entry behind.
  TGIFSubImage plain(&image);
  // A single red colour gives a one-entry table before the mask is applied.
  auto opaque = ColorBitmap(2, 2, {red});
  plain.Assign(opaque.get());
  TBitmap none;
  none.SetMonochrome(true);
  none.SetSize(2, 2);
  plain.ApplyMask(none);
  EXPECT_FALSE(plain.Transparent());
  // The table still holds only the red entry; no transparent entry was added.
  EXPECT_EQ(plain.ColorMap()->Count(), 1);
}

// A graphic that only knows how to draw itself: a red rectangle.
class TRedBox : public TGraphic {
public:
  // Fills whatever rectangle it is given, so the converted frame is red wherever it is drawn.
  void Draw(TCanvas& canvas, const TRect& r) override {
    canvas.Brush().SetColor(RGBColor(255, 0, 0));
    canvas.FillRect(r);
  }
  // A fixed 5 x 3 size is reported, and the size setters ignore their argument.
  bool GetEmpty() const override { return false; }
  int GetWidth() const override { return 5; }
  int GetHeight() const override { return 3; }
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  // Streaming and clipboard transfer do nothing, so the conversion can only draw the graphic.
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  void LoadFromClipboardFormat(TClipboardFormat, THandle, TPaletteHandle) override {}
  void SaveToClipboardFormat(TClipboardFormat&, THandle&, TPaletteHandle&) override {}
};

TEST(ConvertGraphic, OtherGraphicsAreDrawnAndPicturesGiveTheirGraphic) {
  TGIFImage image;
  image.SetColorReduction(rmNone);
  TRedBox box;
  TGIFSubImage frame(&image);
  // The box is drawn at its reported size; a single fill colour leaves a one-entry table.
  frame.Assign(&box);
  ASSERT_EQ(frame.Width(), 5);
  ASSERT_EQ(frame.Height(), 3);
  ASSERT_EQ(frame.ColorMap()->Count(), 1);
  EXPECT_EQ(frame.ColorMap()->GetGIFColor(0), (TGIFColor{255, 0, 0}));

  // The bitmap class is registered only around SetGraphic and is removed before Assign, so the
  // conversion runs with it unregistered.
  static const TGraphicClass bitmapClass{"TBitmap", [] { return static_cast<TGraphic*>(new TBitmap); }};
  TPicture::RegisterFileFormat("bmp", "Bitmap", &bitmapClass);
  TPicture picture;
  auto bitmap = ColorBitmap(3, 2, {RGBColor(0, 255, 0)});
  picture.SetGraphic(bitmap.get());
  TPicture::UnregisterGraphicClass(&bitmapClass);
  frame.Assign(&picture);
  EXPECT_EQ(frame.Width(), 3);
  EXPECT_EQ(frame.ColorMap()->GetGIFColor(0), (TGIFColor{0, 255, 0}));

  // The image takes a bitmap as one frame.
  TGIFImage gif;
  gif.SetColorReduction(rmNone);
  // Assigning a bitmap to the whole image makes one frame, and the image takes that frame's width.
  gif.Assign(bitmap.get());
  ASSERT_EQ(gif.Images()->Count(), 1);
  EXPECT_EQ(gif.GetWidth(), 3);
}

TEST(ConvertGraphic, IconsKeepTheirMaskAsTransparency) {
  const TColor red = RGBColor(255, 0, 0), green = RGBColor(0, 255, 0);
  // Both rows read red, green, red, black, so column 3 is the black column that the mask covers.
  auto colors = ColorBitmap(4, 2, {red, green, red, clBlack});
  TBitmap mask;
  mask.SetMonochrome(true);
  mask.SetSize(4, 2);
  mask.SetPixelColor(3, 0, clWhite);  // over a black image pixel: see-through
  mask.SetPixelColor(3, 1, clWhite);
  TIcon icon;
  icon.SetImages(*colors, mask);
  TGIFImage image;
  image.SetColorReduction(rmNone);
  TGIFSubImage frame(&image);
  frame.Assign(&icon);
  ASSERT_EQ(frame.Width(), 4);
  ASSERT_TRUE(frame.Transparent());
  const int t = frame.GraphicControlExtension()->GetTransparentColorIndex();
  for (int i = 0; i < 8; ++i) {
    const int x = i % 4, y = i / 4;
    // Only column 3 is masked; every other pixel must keep its exact colour and avoid the
    // transparent index.
    if (x == 3) {
      EXPECT_EQ(frame.GetPixel(x, y), t) << i;
      continue;
    }
    EXPECT_NE(frame.GetPixel(x, y), t) << i;
    EXPECT_EQ(TGIFColorMap::RGB2Color(frame.ColorMap()->GetGIFColor(frame.GetPixel(x, y))), colors->PixelColor(x, y));
  }
}

// An enhanced metafile of 8 x 6 pixels (1 mm each on its reference device)
// holding one rectangle in the default pen and brush.
Bytes RectangleMetafile() {
  Bytes b;
  // Each value is written as 4 little-endian bytes.
  auto put = [&](std::initializer_list<std::int32_t> values) {
    for (std::int32_t v : values)
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
  };
  // The header is 88 bytes, the rectangle record 24 and the end record 20, 132 bytes in all.
  const std::int32_t total = 88 + 24 + 20;
  // The inclusive bounds 0..7 by 0..5 give 8 x 6 pixels. The frame is 800 x 600 hundredths of a
  // millimetre, and the device is 1000 x 1000 in both pixels and millimetres, so one pixel spans
  // one millimetre. The header then gives 3 records and 1 handle.
  put({1, 88, 0, 0, 7, 5, 0, 0, 800, 600, 0x464D4520, 0x10000, total, 3, 1, 0, 0, 0, 1000, 1000, 1000, 1000});
  put({43, 24, 2, 1, 6, 5});  // rectangle (2, 1) - (6, 5)
  put({14, 20, 0, 16, 20});   // end of file
  return b;
}

TEST(ConvertGraphic, MetafilesLeaveWhatTheyDoNotPaintTransparent) {
  const Bytes bytes = RectangleMetafile();
  TMetafile metafile;
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  metafile.LoadFromStream(s);
  // Width is read from the header bounds alone, so this check holds on every platform.
  ASSERT_EQ(metafile.GetWidth(), 8);
  TGIFImage image;
  image.SetColorReduction(rmNone);
  TGIFSubImage frame(&image);
#ifdef _WIN32
  // On Windows the metafile is played into the frame at its 8 x 6 size.
  frame.Assign(&metafile);
  ASSERT_EQ(frame.Width(), 8);
  ASSERT_EQ(frame.Height(), 6);
  ASSERT_TRUE(frame.Transparent());
  const int t = frame.GraphicControlExtension()->GetTransparentColorIndex();
  // Pixels outside the rectangle are never painted, so they must carry the transparent index.
  EXPECT_EQ(frame.GetPixel(0, 0), t);  // outside the rectangle
  EXPECT_EQ(frame.GetPixel(7, 0), t);
  const int inside = frame.GetPixel(4, 3);
  ASSERT_NE(inside, t);
  EXPECT_EQ(frame.ColorMap()->GetGIFColor(inside), (TGIFColor{255, 255, 255}));  // the white brush
#else
  // Only a device context plays metafiles.
  try {
    // Without a device context, Assign must throw EInvalidGraphic instead of producing a frame.
    frame.Assign(&metafile);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), SMetafileNoDevice);
  }
#endif
}

}  // namespace
