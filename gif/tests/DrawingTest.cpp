// Rendering frames to bitmaps and masks, palettes, and drawing frames and
// composed pictures on the software canvas.
#include "gif/GIFImage.h"

#include "toolkit/base/SoftCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace GIFImageMessages;

namespace {

// Pure colours, so Picture() can name each pixel by one letter.
const TColor kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0), kBlue = RGBColor(0, 0, 255);
const TColor kGrey = RGBColor(128, 128, 128);

// An image of w x h whose global table holds `colors` (none: no table).
std::unique_ptr<TGIFImage> NewImage(int w, int h, std::vector<TColor> colors) {
  // Draw options are set before any frame is added. Tests that need other options set them again
  // later.
  auto image = std::make_unique<TGIFImage>();
  image->SetDrawOptions(TGIFDrawOptions{goTransparent, goAnimate, goLoop});
  for (TColor c : colors) image->GlobalColorMap()->Add(c);
  image->SetWidth(w);
  image->SetHeight(h);
  return image;
}

// A frame of `pixels` at (left, top); with a graphic control extension when
// `disposal` >= 0, transparent at `transparent` when that is >= 0.
TGIFSubImage* AddFrame(TGIFImage& image, int left, int top, int w, int h, const std::vector<std::uint8_t>& pixels,
                       int disposal = -1, int transparent = -1) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  // Bounds are set before pixels is copied into Data(); callers pass exactly w*h indices.
  frame->DoSetBounds(left, top, w, h);
  std::copy(pixels.begin(), pixels.end(), frame->Data());
  if (disposal >= 0 || transparent >= 0) {
    auto* gce = new TGIFGraphicControlExtension(frame.get());
    frame->Extensions()->Add(gce);
    // When only a transparent index is given, disposal is stored as 0.
    gce->SetDisposal(std::max(disposal, 0));
    if (transparent >= 0) {
      gce->SetTransparentColorIndex(transparent);
      gce->SetTransparent(true);
    }
  }
  // The pointer is taken before release. From then on the unique_ptr no longer deletes the frame,
  // and the image holds it.
  TGIFSubImage* f = frame.get();
  image.Add(frame.release());
  return f;
}

// A 24-bit bitmap filled with `color`, with a software canvas on it, or
// with the bitmap's own canvas (GDI on Windows) when `own`.
struct TSurface {
  TBitmap Bitmap;
  // Declared after Bitmap, so it is constructed on a bitmap that already exists.
  TSoftCanvas Soft{Bitmap};
  TCanvas& Canvas;
  // The reference is bound in the initializer list, before the body sets the bitmap's format and
  // size and fills it through whichever canvas was chosen.
  TSurface(int w, int h, TColor color, bool own = false) : Canvas(own ? Bitmap.Canvas() : Soft) {
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(w, h);
    Canvas.Brush().SetColor(color);
    Canvas.FillRect(Rect(0, 0, w, h));
  }
  // One letter per pixel: the colour's initial (R, G, B, K black, W white,
  // Y grey), '?' for others; rows separated by '|'.
  std::string Picture() {
    std::string s;
    for (int y = 0; y < Bitmap.GetHeight(); ++y) {
      if (y) s += '|';
      for (int x = 0; x < Bitmap.GetWidth(); ++x) {
        TColor c = Bitmap.PixelColor(x, y);
        // An exact match only; anything a canvas blends or dithers shows as '?'.
        s += c == kRed ? 'R' : c == kGreen ? 'G' : c == kBlue ? 'B' : c == clBlack ? 'K' : c == clWhite ? 'W'
                           : c == kGrey ? 'Y' : '?';
      }
    }
    return s;
  }
};

struct TProgressRecord {
  TProgressStage Stage;
  int Percent;
  std::string Message;
  // Lets EXPECT_EQ compare whole sequences of progress calls.
  bool operator==(const TProgressRecord& o) const {
    return Stage == o.Stage && Percent == o.Percent && Message == o.Message;
  }
};

// --- rendering ----------------------------------------------------------------

TEST(Rendering, IndicesUnderTheFramePaletteAndAMaskOfTheTransparentIndex) {
  auto image = NewImage(4, 2, {kRed, kGreen, kBlue});
  // Pixels {0,1,2,1,2,2,0,0} with transparent index 2 give mask bits at positions 2, 4 and 5.
  TGIFSubImage* f = AddFrame(*image, 0, 0, 4, 2, {0, 1, 2, 1, 2, 2, 0, 0}, 0, 2);
  TBitmap* b = f->GetBitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), pf8bit);
  EXPECT_EQ(b->ScanLine(0)[2], 2);
  EXPECT_EQ(b->PixelColor(1, 0), kGreen);
  ASSERT_TRUE(f->HasMask());
  const TBitmap& m = *f->Mask();
  EXPECT_TRUE(m.Monochrome());
  std::string bits;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) bits += m.PixelColor(x, y) == clWhite ? '1' : '0';
  EXPECT_EQ(bits, "00101100") << "bit 1 where the pixel is the transparent index";
  EXPECT_EQ(f->GetBitmap(), b) << "rendered once, then cached";
}

TEST(Rendering, NoMaskWithoutTransparentPixelsOrWithoutTransparency) {
  auto image = NewImage(2, 1, {kRed, kGreen, kBlue});
  // Index 2 is marked transparent but never used in the pixels.
  TGIFSubImage* unused = AddFrame(*image, 0, 0, 2, 1, {0, 1}, 0, 2);
  TGIFSubImage* opaque = AddFrame(*image, 0, 0, 2, 1, {2, 2}, 0);
  EXPECT_FALSE(unused->HasMask()) << "the transparent index does not occur";
  EXPECT_FALSE(opaque->HasMask());
  EXPECT_EQ(opaque->GetBitmap()->PixelColor(0, 0), kBlue);
}

TEST(Rendering, ProgressEveryThirtySecondRowAndAnAbortEndsQuietly) {
  auto image = NewImage(1, 70, {kRed});
  // Seventy rows of one pixel. Progress is expected at rows 0, 32 and 64: 32*100/70 = 45 and
  // 64*100/70 = 91 after truncation.
  TGIFSubImage* f = AddFrame(*image, 0, 0, 1, 70, std::vector<std::uint8_t>(70, 0));
  std::vector<TProgressRecord> seen;
  image->OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                          const std::string& msg) { seen.push_back({stage, percent, msg}); };
  ASSERT_NE(f->GetBitmap(), nullptr);
  const std::string r = _sProgressRendering;
  EXPECT_EQ(seen, (std::vector<TProgressRecord>{
                      {psStarting, 0, r}, {psRunning, 0, r}, {psRunning, 45, r}, {psRunning, 91, r}, {psEnding, 100, r}}));

  // Frees the cached bitmap so the next GetBitmap renders again and reports progress again.
  f->FreeBitmap();
  seen.clear();
  image->OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                          const std::string& msg) {
    seen.push_back({stage, percent, msg});
    // Throws at the first progress report above 0%, part way through rendering.
    if (stage == psRunning && percent > 0) throw EAbort("");
  };
  EXPECT_EQ(f->GetBitmap(), nullptr);
  EXPECT_EQ(seen.back(), (TProgressRecord{psEnding, 0, r}));
  // With no handler the render finishes, which shows the aborted attempt left nothing in the
  // cache.
  image->OnProgress = nullptr;
  EXPECT_NE(f->GetBitmap(), nullptr) << "nothing half-made was cached";
}

TEST(Rendering, DitheredIntoTheWebPaletteWithTheMaskAlongTheSerpentine) {
  // A web colour maps onto its own entry; a grey between two levels
  // dithers into both, averaging out near itself.
  auto image = NewImage(16, 2, {RGBColor(51, 102, 255), kGrey, clBlack});
  // goDither replaces goAnimate and goLoop, so the frame is dithered into the web palette.
  image->SetDrawOptions(TGIFDrawOptions{goTransparent, goDither});
  std::vector<std::uint8_t> pixels(32, 1);
  pixels[0] = 0;
  // Index 2 (black) is the transparent index. It is placed at the end of row 0 and at the start of
  // row 1, which is the last pixel scanned in that backward row.
  pixels[15] = 2;
  pixels[16] = 2;
  TGIFSubImage* f = AddFrame(*image, 0, 0, 16, 2, pixels, 0, 2);
  TBitmap* b = f->GetBitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Palette()->Entries.size(), 216u);
  // Web palette index is 36*r + 6*g + b over the levels 0, 51, 102, 153, 204, 255. So (51, 102,
  // 255) is 36*1 + 6*2 + 5 = 53.
  EXPECT_EQ(b->ScanLine(0)[0], 36 * 1 + 6 * 2 + 5);
  int sum = 0, n = 0, low = 0;
  for (int i = 0; i < 32; ++i) {
    if (pixels[static_cast<std::size_t>(i)] != 1) continue;
    const int idx = b->ScanLine(i / 16)[i % 16];
    // Grey 128 lies between levels 102 (index 86 = 72+12+2) and 153 (index 129 = 108+18+3).
    ASSERT_TRUE(idx == 86 || idx == 129) << idx;  // (102, 102, 102) or (153, 153, 153)
    sum += idx == 86 ? 102 : 153;
    low += idx == 86;
    ++n;
  }
  EXPECT_GT(low, 0);
  EXPECT_LT(low, n);
  // Both levels must appear, and their mean must stay within 8 of 128.
  EXPECT_NEAR(static_cast<double>(sum) / n, 128, 8);
  ASSERT_TRUE(f->HasMask());
  EXPECT_EQ(f->Mask()->PixelColor(15, 0), clWhite);
  EXPECT_EQ(f->Mask()->PixelColor(0, 1), clWhite) << "the mask bit of a row scanned backwards";
  EXPECT_EQ(f->Mask()->PixelColor(1, 1), clBlack);
  EXPECT_EQ(f->GetPalette(), b->Palette());
}

// --- palettes ---------------------------------------------------------------

TEST(Palettes, FrameAndImagePalettesAndTheirSources) {
  auto image = NewImage(2, 1, {kRed, kGreen});
  // The two frames share the global two-colour table; only the second gets a local table.
  TGIFSubImage* global = AddFrame(*image, 0, 0, 1, 1, {1});
  TGIFSubImage* local = AddFrame(*image, 1, 0, 1, 1, {0});
  local->ColorMap()->Add(kBlue);
  EXPECT_EQ(global->GetPalette(), image->GetPalette()) << "a frame without a local table uses the image's";
  EXPECT_EQ(image->GetPalette()->Entries.size(), 2u);
  EXPECT_EQ(local->GetPalette()->Entries.size(), 1u);
  // Index 0 of the one-entry local table.
  EXPECT_EQ(local->GetBitmap()->PixelColor(0, 0), kBlue);

  auto noGlobal = NewImage(1, 1, {});
  TGIFSubImage* first = AddFrame(*noGlobal, 0, 0, 1, 1, {0});
  first->ColorMap()->Add(kGreen);
  EXPECT_EQ(noGlobal->GetPalette(), first->GetPalette()) << "an image without a global table takes its first frame's";

  auto none = NewImage(1, 1, {});
  TGIFSubImage* bare = AddFrame(*none, 0, 0, 1, 1, {0});
  // A try/catch rather than EXPECT_THROW, so the message can be checked too.
  try {
    none->GetPalette();
    FAIL() << "no table anywhere";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), _sNoColorTable);
  }
  // Rendering the frame needs the same missing table and fails with the same exception type.
  EXPECT_THROW(bare->GetBitmap(), GIFException);
}

TEST(Palettes, SetPaletteDropsTheComposedBitmapAndSignalsAChange) {
  auto image = NewImage(2, 2, {kRed, kGreen});
  AddFrame(*image, 0, 0, 1, 1, {1});
  // Builds the composed bitmap first, so SetPalette has something to drop.
  ASSERT_NE(image->GetBitmap(), nullptr);
  int changes = 0;
  // The handler is installed after the first GetBitmap, so only SetPalette calls are counted.
  image->OnChange = [&](TObject*) { ++changes; };
  image->SetPalette(image->GetPalette());
  EXPECT_EQ(changes, 0) << "an unchanged palette is ignored";
  image->SetPalette(WebPalette());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(image->PaletteModified());
  EXPECT_EQ(image->GetPalette()->Entries.size(), 216u);
}

TEST(Palettes, PackMovesALoneFrameTableIntoTheGlobalOne) {
  auto image = NewImage(1, 1, {});
  TGIFSubImage* f = AddFrame(*image, 0, 0, 1, 1, {1});
  f->ColorMap()->Add(kRed);
  f->ColorMap()->Add(kBlue);
  // Index 1 of the frame's local table, before Pack.
  ASSERT_EQ(f->GetBitmap()->PixelColor(0, 0), kBlue);
  image->Pack();
  EXPECT_EQ(image->GlobalColorMap()->Count(), 2);
  EXPECT_EQ(f->ColorMap()->Count(), 0);
  EXPECT_EQ(f->GetBitmap()->PixelColor(0, 0), kBlue) << "rendered anew from the global table";
}

// --- placing and drawing frames ----------------------------------------------

TEST(Drawing, ScaleRectRoundsToTheNearestPixel) {
  // Each frame edge is scaled by Onto's size over the image size and rounded. For "thirds": left
  // 1*10/3 = 3.33 gives 3, right 2*10/3 = 6.67 gives 7, top 8/3 = 2.67 gives 3, bottom 16/3 = 5.33
  // gives 5. For "halves": 2.5 gives 3, 7.5 gives 8, 1.5 gives 2.
  struct Case {
    const char* Name;
    int ImageW, ImageH, Left, Top, W, H;
    TRect Onto, Expected;
  } cases[] = {
      {"same size", 6, 4, 1, 2, 3, 1, Rect(0, 0, 6, 4), Rect(1, 2, 4, 3)},
      {"offset target", 6, 4, 1, 2, 3, 1, Rect(10, 20, 16, 24), Rect(11, 22, 14, 23)},
      {"thirds to the nearest", 3, 3, 1, 1, 1, 1, Rect(0, 0, 10, 8), Rect(3, 3, 7, 5)},
      {"halves round up", 4, 4, 1, 1, 2, 3, Rect(0, 0, 10, 6), Rect(3, 2, 8, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto image = NewImage(c.ImageW, c.ImageH, {kRed});
    TGIFSubImage* f = AddFrame(*image, c.Left, c.Top, c.W, c.H, std::vector<std::uint8_t>(c.W * c.H, 0));
    EXPECT_EQ(f->ScaleRect(c.Onto), c.Expected);
  }
}

TEST(Drawing, TransparentPixelsShowTheCanvasUnscaledAndScaled) {
  auto image = NewImage(2, 2, {kRed, kGreen});
  // Index 1 (green) is transparent, so with masking only the red diagonal is drawn.
  TGIFSubImage* f = AddFrame(*image, 0, 0, 2, 2, {0, 1, 1, 0}, 0, 1);
  TSurface plain(2, 2, clWhite), masked(2, 2, clWhite), scaled(4, 4, clWhite);
  f->Draw(plain.Canvas, Rect(0, 0, 2, 2), false, false);
  EXPECT_EQ(plain.Picture(), "RG|GR");
  f->Draw(masked.Canvas, Rect(0, 0, 2, 2), true, false);
  EXPECT_EQ(masked.Picture(), "RW|WR");
  // Font and background colours are set to values the draw is expected to leave unchanged.
  scaled.Canvas.Font().SetColor(kBlue);
  scaled.Canvas.SetBackgroundColor(kGrey);
  f->Draw(scaled.Canvas, Rect(0, 0, 4, 4), true, false);
  EXPECT_EQ(scaled.Picture(), "RRWW|RRWW|WWRR|WWRR");
  EXPECT_EQ(scaled.Canvas.Font().Color(), kBlue) << "text and background colours are put back";
  EXPECT_EQ(scaled.Canvas.BackgroundColor(), kGrey);
}

TEST(Drawing, TilesRepeatTheFrameAtItsPlaceWithinTheRectangleOnly) {
  // A 1 x 1 frame at (1, 0) of a 2 x 2 image, tiled over (0, 0)-(5, 3) of a
  // 6 x 4 canvas: at x = 1 and 3 of rows 0 and 2; x = 5 lies outside.
  auto image = NewImage(2, 2, {kRed});
  TGIFSubImage* dot = AddFrame(*image, 1, 0, 1, 1, {0});
  TSurface s(6, 4, clWhite);
  // The last two arguments pick no mask and tiling.
  dot->Draw(s.Canvas, Rect(0, 0, 5, 3), false, true);
  EXPECT_EQ(s.Picture(), "WRWRWW|WWWWWW|WRWRWW|WWWWWW");
  // A tile reaching past the rectangle is cut at its edge.
  auto full = NewImage(2, 2, {kGreen});
  TGIFSubImage* block = AddFrame(*full, 0, 0, 2, 2, {0, 0, 0, 0});
  TSurface t(4, 4, clWhite);
  block->Draw(t.Canvas, Rect(0, 0, 3, 3), false, true);
  // Tiles start at 0 and 2; the second tile's column 3 lies outside the rectangle.
  EXPECT_EQ(t.Picture(), "GGGW|GGGW|GGGW|WWWW");
}

// --- the image ----------------------------------------------------------------

TEST(ImageDrawing, FirstFrameOnlyUnlessAComposedPictureExists) {
  auto image = NewImage(2, 1, {kRed, kGreen});
  // Index 1 is transparent, so with goTransparent the white canvas shows at the second pixel.
  AddFrame(*image, 0, 0, 2, 1, {0, 1}, 0, 1);
  TSurface single(2, 1, clWhite);
  image->Draw(single.Canvas, Rect(0, 0, 2, 1));
  EXPECT_EQ(single.Picture(), "RW") << "one frame: drawn transparently with goTransparent";

  // Adding a second frame turns the image into an animation.
  AddFrame(*image, 0, 0, 2, 1, {1, 1});
  TSurface animated(2, 1, clWhite);
  image->Draw(animated.Canvas, Rect(0, 0, 2, 1));
  EXPECT_EQ(animated.Picture(), "GG") << "without goAsync the animation plays to its end inside Draw";
  image->SetDrawOptions(TGIFDrawOptions{goTransparent});
  TSurface still(2, 1, clBlue);
  // Only the first frame is drawn transparently, so blue shows where index 1 is.
  image->Draw(still.Canvas, Rect(0, 0, 2, 1));
  EXPECT_EQ(still.Picture(), "RB") << "without goAnimate: the first frame";

  image->SetDrawOptions(TGIFDrawOptions{goTransparent, goAnimate});
  // Creating the composed picture changes how Draw behaves, as the next expectation shows.
  ASSERT_NE(image->GetBitmap(), nullptr);
  TSurface composed(4, 2, clBlue);
  image->Draw(composed.Canvas, Rect(0, 0, 4, 2));
  EXPECT_EQ(composed.Picture(), "RRGG|RRGG") << "the composed picture, stretched and opaque";
}

TEST(ImageDrawing, GetBitmapComposesTheFirstFrameAndAssignToCopiesIt) {
  auto image = NewImage(3, 2, {kRed, kGreen, kBlue});
  // The frame covers (1,1)-(2,1) of a 3x2 image, with index 2 transparent.
  AddFrame(*image, 1, 1, 2, 1, {2, 1}, 0, 2);
  TBitmap* composed = image->GetBitmap();
  ASSERT_NE(composed, nullptr);
  ASSERT_EQ(composed->GetWidth(), 3);
  // Drawn opaquely: index 2 is blue even though it is the transparent index.
  EXPECT_EQ(composed->PixelColor(1, 1), kBlue) << "drawn opaquely";
  EXPECT_EQ(composed->PixelColor(2, 1), kGreen);
  EXPECT_EQ(image->GetBitmap(), composed);
  TBitmap copy;
  copy.Assign(image.get());
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(copy.PixelColor(2, 1), kGreen);

  auto whole = NewImage(2, 1, {kRed, kGreen});
  AddFrame(*whole, 0, 0, 2, 1, {1, 0});
  EXPECT_EQ(whole->GetBitmap()->PixelColor(0, 0), kGreen) << "a full-size frame is copied";
  // An image with no frames gives no composed bitmap.
  EXPECT_EQ(TGIFImage().GetBitmap(), nullptr);
}

// A tiny stream may declare a huge screen: nothing of its size is made.
TEST(ImageDrawing, AHugeScreenIsRefusedBeforeAnythingIsAllocated) {
  auto image = NewImage(65535, 65535, {kRed});
  // A one-pixel frame with disposal 2, so composing would need a screen-sized picture.
  AddFrame(*image, 0, 0, 1, 1, {0}, 2);
  try {
    image->GetBitmap();
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), _sOutOfMemDIB);
  }
  TSurface s(1, 1, clWhite);
  EXPECT_THROW(TGIFFrameComposer(*image, s.Canvas, Rect(0, 0, 65535, 65535), image->DrawOptions()), GIFException);
  // Expected not to throw.
  image->Draw(s.Canvas, Rect(0, 0, 1, 1));  // the first frame alone needs no screen-sized picture
}

// The bitmap's own canvas is the platform's: the same pictures there.
TEST(Drawing, TheBitmapsOwnCanvasShowsTheSamePictures) {
  auto image = NewImage(2, 2, {kRed, kGreen, kBlue});
  TGIFSubImage* f = AddFrame(*image, 0, 0, 2, 2, {0, 1, 1, 0}, 0, 1);
  // These surfaces use the bitmap's own canvas.
  TSurface masked(2, 2, clWhite, true), scaled(4, 4, clWhite, true), tiled(5, 3, clWhite, true);
  f->Draw(masked.Canvas, Rect(0, 0, 2, 2), true, false);
  EXPECT_EQ(masked.Picture(), "RW|WR");
  f->Draw(scaled.Canvas, Rect(0, 0, 4, 4), true, false);
  EXPECT_EQ(scaled.Picture(), "RRWW|RRWW|WWRR|WWRR");
  f->Draw(tiled.Canvas, Rect(0, 0, 5, 3), false, true);
  EXPECT_EQ(tiled.Picture(), "RGRGR|GRGRG|RGRGR");

  auto anim = NewImage(2, 1, {kRed, kGreen, kBlue});
  // Frame 0 fills red (disposal 1), frame 1 puts green at x = 1 (disposal 2), and frame 2 puts
  // blue at x = 0.
  AddFrame(*anim, 0, 0, 2, 1, {0, 0}, 1);
  AddFrame(*anim, 1, 0, 1, 1, {1}, 2);
  AddFrame(*anim, 0, 0, 1, 1, {2}, 1);
  TSurface s(2, 1, clWhite, true);
  TGIFFrameComposer c(*anim, s.Canvas, Rect(0, 0, 2, 1), TGIFDrawOptions{goAnimate, goTransparent});
  // Paint takes the frame index, that frame's disposal, then the previous frame's disposal.
  c.Paint(0, dmNoDisposal, dmNoDisposal);
  c.Paint(1, dmBackground, dmNoDisposal);
  EXPECT_EQ(s.Picture(), "RG");
  c.Paint(2, dmNoDisposal, dmBackground);
  // Frame 1's area at x = 1 is restored. Drawing transparently, it goes back to the white canvas
  // under the animation.
  EXPECT_EQ(s.Picture(), "BW");
}

// --- composition ----------------------------------------------------------------

TEST(Composition, BackgroundColourChoice) {
  auto withTable = NewImage(1, 1, {kRed, kGreen});
  withTable->SetBackgroundColorIndex(1);
  AddFrame(*withTable, 0, 0, 1, 1, {0});
  TSurface s(1, 1, clWhite);
  // No explicit paint colour: background index 1 of the global table, green.
  EXPECT_EQ(TGIFFrameComposer(*withTable, s.Canvas, Rect(0, 0, 1, 1), {}).BackgroundColor(), kGreen);
  // An explicit paint background colour takes precedence over the table index.
  withTable->SetPaintBackgroundColor(clBlue);
  EXPECT_EQ(TGIFFrameComposer(*withTable, s.Canvas, Rect(0, 0, 1, 1), {}).BackgroundColor(), kBlue);
  auto noTable = NewImage(1, 1, {});
  TGIFSubImage* f = AddFrame(*noTable, 0, 0, 1, 1, {0});
  f->ColorMap()->Add(kRed);
  // Without a global table the background falls back to the system window colour.
  EXPECT_EQ(TGIFFrameComposer(*noTable, s.Canvas, Rect(0, 0, 1, 1), {}).BackgroundColor(), ColorToRGB(clWindow));
}

// Frames restoring to the background go back to what lay under the
// animation when drawing transparently, else to the background colour.
TEST(Composition, RestoringToBackgroundWithAndWithoutTransparency) {
  for (bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    auto image = NewImage(2, 1, {kRed, kGreen});
    AddFrame(*image, 0, 0, 2, 1, {0, 0}, 1);
    AddFrame(*image, 1, 0, 1, 1, {1}, 2);
    AddFrame(*image, 0, 0, 1, 1, {1}, 1);
    TSurface s(2, 1, clWhite);
    TGIFDrawOptions options{goAnimate};
    if (transparent) options.Include(goTransparent);
    TGIFFrameComposer c(*image, s.Canvas, Rect(0, 0, 2, 1), options);
    // Frame 1 restores to the background, so the composer keeps a buffer.
    ASSERT_TRUE(c.Buffered());
    // FrameDisposal reads frame 0's own disposal, which is 1.
    c.Paint(0, FrameDisposal(*(*image->Images())[0]), dmNoDisposal);
    EXPECT_EQ(s.Picture(), "RR");
    c.Paint(1, dmBackground, dmNoDisposal);
    EXPECT_EQ(s.Picture(), "RG") << "shown before it is restored";
    c.Paint(2, dmNoDisposal, dmBackground);
    EXPECT_EQ(s.Picture(), transparent ? "GW" : "GR");  // background colour: index 0, red
  }
}

// Frames: red fill (1), green at x = 0 (2), blue at x = 1 (3), green at x = 2 (1). Opaque, so
// background means index 0, red.
TEST(Composition, RestoringToPreviousAfterABackgroundFrame) {
  auto image = NewImage(3, 1, {kRed, kGreen, kBlue});
  AddFrame(*image, 0, 0, 3, 1, {0, 0, 0}, 1);
  AddFrame(*image, 0, 0, 1, 1, {1}, 2);
  AddFrame(*image, 1, 0, 1, 1, {2}, 3);
  AddFrame(*image, 2, 0, 1, 1, {1}, 1);
  TSurface s(3, 1, clWhite);
  TGIFFrameComposer c(*image, s.Canvas, Rect(0, 0, 3, 1), TGIFDrawOptions{goAnimate});
  // Frame 2 first clears frame 1's green to red. Frame 3 then undoes frame 2's blue back to what
  // lay before it.
  const char* shown[] = {"RRR", "GRR", "RBR", "RRG"};
  // Each Paint is given the disposal of the frame painted just before it.
  std::uint8_t previous = dmNoDisposal;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t d = FrameDisposal(*(*image->Images())[i]);
    c.Paint(i, d, previous);
    previous = d;
    EXPECT_EQ(s.Picture(), shown[i]);
  }
}

// Tiled without transparency, every tile of a frame as wide as the image
// but shorter is filled with the background colour, not one scaled band.
TEST(Composition, TiledRestoreCoversEveryTile) {
  auto image = NewImage(2, 2, {kRed, kGreen, kBlue});
  // Background index 2, blue, so restored areas show as 'B'.
  image->SetBackgroundColorIndex(2);
  AddFrame(*image, 0, 0, 2, 2, {0, 0, 0, 0}, 1);
  AddFrame(*image, 0, 1, 2, 1, {1, 1}, 2);
  AddFrame(*image, 0, 0, 1, 1, {0}, 1);
  TSurface s(4, 4, clWhite);
  // Tiling a 2x2 image over 4x4 repeats each frame twice across and twice down.
  TGIFFrameComposer c(*image, s.Canvas, Rect(0, 0, 4, 4), TGIFDrawOptions{goAnimate, goTile});
  c.Paint(0, dmNoDisposal, dmNoDisposal);
  c.Paint(1, dmBackground, dmNoDisposal);
  // Frame 1 is the 2x1 green band at row 1, repeated at rows 1 and 3.
  EXPECT_EQ(s.Picture(), "RRRR|GGGG|RRRR|GGGG");
  c.Paint(2, dmNoDisposal, dmBackground);
  EXPECT_EQ(s.Picture(), "RRRR|BBBB|RRRR|BBBB");
}

TEST(Composition, ClearOnLoopRestoresTheFirstFrameArea) {
  auto image = NewImage(2, 1, {kRed, kGreen});
  // Frame 0 is green then transparent (index 0 is transparent). Frame 1 then puts red at x = 1.
  AddFrame(*image, 0, 0, 2, 1, {1, 0}, 1, 0);
  AddFrame(*image, 1, 0, 1, 1, {0}, 1);
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "goClearOnLoop" : "without");
    TSurface s(2, 1, clWhite);
    TGIFDrawOptions options{goAnimate, goTransparent};
    if (clear) options.Include(goClearOnLoop);
    TGIFFrameComposer c(*image, s.Canvas, Rect(0, 0, 2, 1), options);
    c.Paint(0, dmNoDisposal, dmNoDisposal);
    c.Paint(1, dmNoDisposal, dmNoDisposal);
    EXPECT_EQ(s.Picture(), "GR");
    // Painting frame 0 again starts a new loop. With goClearOnLoop the area is cleared to the
    // canvas, so white shows through frame 0's transparent pixel.
    c.Paint(0, dmNoDisposal, dmNoDisposal);
    EXPECT_EQ(s.Picture(), clear ? "GW" : "GR");
  }
}

TEST(Composition, WithoutRestoringFramesTheyAreDrawnStraightOn) {
  auto image = NewImage(2, 1, {kRed, kGreen});
  AddFrame(*image, 0, 0, 2, 1, {0, 0}, 1);
  AddFrame(*image, 1, 0, 1, 1, {1}, 0);
  TSurface s(2, 1, clWhite);
  TGIFFrameComposer c(*image, s.Canvas, Rect(0, 0, 2, 1), TGIFDrawOptions{goAnimate, goTransparent});
  // Neither frame restores anything, so there is no buffer and frames go straight onto the canvas.
  EXPECT_FALSE(c.Buffered());
  c.Paint(0, dmNoDisposal, dmNoDisposal);
  c.Paint(1, dmNone, dmNoDisposal);
  EXPECT_EQ(s.Picture(), "RG");
}

}  // namespace
