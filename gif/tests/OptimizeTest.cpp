// Optimisation: colour tables sorted by use, cropping, merging, cleanup,
// one global table, and the property that matters: every optimised
// animation shows the same pixels as before.
#include "Compose.h"
#include "Fixtures.h"
#include "OptimizeCommand.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace GIFImageMessages;

// Frame settings for MakeFrame.
struct TFrameSpec {
  TFrameSpec(int left, int top, int width, int height, Bytes pixels, int transparent = -1, int disposal = dmNone,
             int delay = 0, std::vector<TGIFColor> local = {})
      : Left(left), Top(top), Width(width), Height(height), Pixels(std::move(pixels)), Transparent(transparent),
        Disposal(disposal), Delay(delay), Local(std::move(local)) {}
  int Left, Top, Width, Height;
  Bytes Pixels;
  int Transparent;
  int Disposal;
  int Delay;
  std::vector<TGIFColor> Local;  // empty: the global table
};

TGIFSubImage* MakeFrame(TGIFImage& image, const TFrameSpec& s) {
  auto f = std::make_unique<TGIFSubImage>(&image);
  f->DoSetBounds(s.Left, s.Top, s.Width, s.Height);
  std::copy(s.Pixels.begin(), s.Pixels.end(), f->Data());
  if (!s.Local.empty()) f->ColorMap()->ImportColorMap(s.Local.data(), static_cast<int>(s.Local.size()));
  if (s.Transparent >= 0 || s.Disposal != dmNone || s.Delay != 0) {
    auto* gce = new TGIFGraphicControlExtension(f.get());
    f->Extensions()->Add(gce);
    gce->SetDisposal(s.Disposal);
    gce->SetDelay(s.Delay);
    if (s.Transparent >= 0) {
      gce->SetTransparentColorIndex(s.Transparent);
      gce->SetTransparent(true);
    }
  }
  TGIFSubImage* raw = f.get();
  image.Add(f.release());
  return raw;
}

void SetGlobal(TGIFImage& image, const std::vector<TGIFColor>& colors) {
  image.GlobalColorMap()->ImportColorMap(colors.data(), static_cast<int>(colors.size()));
}

std::vector<TGIFColor> Greys(int n) {
  std::vector<TGIFColor> c;
  for (int i = 0; i < n; ++i) c.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  return c;
}

Bytes PixelsOf(const TGIFSubImage& f) { return f.GetEmpty() ? Bytes() : Bytes(f.Data(), f.Data() + f.DataSize()); }

TEST(ColorMapSort, SortsByUseRemapsAndCutsUnusedEntries) {
  TGIFImage image;
  SetGlobal(image, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
  // Entry 2 used three times, 0 twice, 3 once (the transparent one), 1 never.
  MakeFrame(image, {0, 0, 3, 2, {2, 0, 2, 0, 3, 2}, 3});
  ASSERT_TRUE(image.GlobalColorMap()->Optimize());
  const TGIFColorMap& map = *image.GlobalColorMap();
  EXPECT_TRUE(map.Optimized());
  ASSERT_EQ(map.Count(), 3);
  EXPECT_EQ(map.GetGIFColor(0), (TGIFColor{3, 3, 3}));
  EXPECT_EQ(map.GetGIFColor(1), (TGIFColor{1, 1, 1}));
  EXPECT_EQ(map.GetGIFColor(2), (TGIFColor{4, 4, 4}));
  const TGIFSubImage& f = *(*image.Images())[0];
  EXPECT_EQ(PixelsOf(f), (Bytes{0, 1, 0, 1, 2, 0}));
  EXPECT_EQ(f.GraphicControlExtension()->GetTransparentColorIndex(), 2);
}

TEST(ColorMapSort, TableAlreadyInOrderOfUseOnlyGetsItsSortFlag) {
  TGIFImage image;
  TGIFSubImage* f = MakeFrame(image, {0, 0, 4, 1, {0, 0, 1, 0}, -1, dmNone, 0, Greys(4)});
  ASSERT_TRUE(f->ColorMap()->Optimize());
  EXPECT_TRUE(f->ColorMap()->Optimized());
  EXPECT_EQ(f->ColorMap()->Count(), 4);  // unused entries stay when nothing moved
  EXPECT_EQ(PixelsOf(*f), (Bytes{0, 0, 1, 0}));

  TGIFImage none;
  SetGlobal(none, Greys(3));
  EXPECT_FALSE(none.GlobalColorMap()->Optimize());  // no frames
  TGIFSubImage* one = MakeFrame(none, {0, 0, 1, 1, {0}, -1, dmNone, 0, Greys(1)});
  EXPECT_FALSE(one->ColorMap()->Optimize());
  EXPECT_FALSE(one->ColorMap()->Optimized());
}

TEST(Crop, CutsTheTransparentBorderAndEmptiesAFullyTransparentFrame) {
  TGIFImage image;
  SetGlobal(image, Greys(4));
  TGIFSubImage* f = MakeFrame(image, {2, 3, 4, 3,
                                      {3, 3, 3, 3,
                                       3, 1, 2, 3,
                                       3, 3, 0, 3}, 3});
  f->Crop();
  EXPECT_EQ(f->Left(), 3);
  EXPECT_EQ(f->Top(), 4);
  EXPECT_EQ(f->Width(), 2);
  EXPECT_EQ(f->Height(), 2);
  EXPECT_EQ(PixelsOf(*f), (Bytes{1, 2, 3, 0}));

  TGIFSubImage* clear = MakeFrame(image, {0, 0, 2, 2, {3, 3, 3, 3}, 3, dmNone, 9});
  clear->Crop();
  EXPECT_TRUE(clear->GetEmpty());
  EXPECT_EQ(clear->GraphicControlExtension()->GetDelay(), 9);

  TGIFSubImage* opaque = MakeFrame(image, {0, 0, 2, 1, {3, 3}});
  opaque->Crop();  // not transparent: nothing to cut
  EXPECT_EQ(opaque->Width(), 2);
}

TEST(Optimize, CropRemovesAnEmptiedFrameAndMovesItsDelay) {
  TGIFImage image;
  SetGlobal(image, Greys(4));
  MakeFrame(image, {0, 0, 2, 2, {1, 2, 1, 3}, 3, dmNone, 5});
  MakeFrame(image, {0, 0, 2, 2, {3, 3, 3, 3}, 3, dmNone, 7});
  image.Optimize({ooCrop}, rmNone, dmNearest, 8);
  ASSERT_EQ(image.Images()->Count(), 1);
  EXPECT_EQ((*image.Images())[0]->GraphicControlExtension()->GetDelay(), 12);
}

TEST(Merge, IdenticalOpaqueFramesLeaveOnlyWhatThePreviousFrameDoesNotShow) {
  TGIFImage image;
  SetGlobal(image, Greys(4));
  MakeFrame(image, {0, 0, 3, 1, {1, 2, 3}, 3});
  TGIFSubImage* second = MakeFrame(image, {0, 0, 3, 1, {1, 2, 3}});
  second->Merge((*image.Images())[0]);
  ASSERT_TRUE(second->Transparent());
  const int t = second->GraphicControlExtension()->GetTransparentColorIndex();
  // Pixel 2 lies over the previous frame's transparent pixel: it stays.
  EXPECT_EQ(PixelsOf(*second), (Bytes{std::uint8_t(t), std::uint8_t(t), 3}));
  EXPECT_NE(t, 1);
  EXPECT_NE(t, 2);
}

TEST(Merge, ComparesColoursAcrossTablesAndReusesATransparentIndex) {
  TGIFImage image;
  SetGlobal(image, Greys(4));
  // Local table with the same greys in another order.
  MakeFrame(image, {0, 0, 2, 1, {0, 1}, -1, dmNone, 0, {{2, 2, 2}, {1, 1, 1}}});
  TGIFSubImage* mapped = MakeFrame(image, {0, 0, 2, 1, {1, 2}});
  mapped->Merge((*image.Images())[0]);
  EXPECT_EQ(PixelsOf(*mapped), (Bytes{1, 2}));  // (1,1,1) over (2,2,2), (2,2,2) over (1,1,1)

  TGIFImage shared;
  SetGlobal(shared, Greys(4));
  MakeFrame(shared, {0, 0, 2, 1, {1, 2}, 0});  // transparent index 0
  TGIFSubImage* b = MakeFrame(shared, {0, 0, 2, 1, {1, 3}});
  b->Merge((*shared.Images())[0]);
  EXPECT_EQ(shared.GlobalColorMap()->Count(), 4);  // index 0 reused, no entry added
  EXPECT_EQ(PixelsOf(*b), (Bytes{0, 3}));
  // An index the frame itself shows cannot be reused: black is added.
  TGIFSubImage* c = MakeFrame(shared, {0, 0, 2, 1, {0, 3}});
  c->Merge(b);
  EXPECT_EQ(shared.GlobalColorMap()->Count(), 5);
  EXPECT_EQ(PixelsOf(*c), (Bytes{0, 4}));
}

TEST(Merge, NothingHappensWhereItCannot) {
  struct Case {
    const char* name;
    int previousDisposal;
    int tableSize;
    int secondLeft;
  } cases[] = {
      {"previous clears to background", dmBackground, 4, 0},
      {"previous restores", dmPrevious, 4, 0},
      {"table full", dmNone, 256, 0},
      {"no overlap", dmNone, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    SetGlobal(image, Greys(c.tableSize));
    MakeFrame(image, {0, 0, 2, 1, {1, 2}, -1, c.previousDisposal});
    TGIFSubImage* second = MakeFrame(image, {c.secondLeft, 0, 2, 1, {1, 2}});
    second->Merge((*image.Images())[0]);
    EXPECT_FALSE(second->Transparent());
    EXPECT_EQ(PixelsOf(*second), (Bytes{1, 2}));
    EXPECT_EQ(image.GlobalColorMap()->Count(), c.tableSize);
  }
}

TEST(Optimize, CleanupDropsWhatSaysNothing) {
  TGIFImage image;
  ASSERT_TRUE(LoadInto(image, Cat({kHeader, kLoop, kComment, Descriptor(0, 0, 2, 2), kPixels0110,
                                   kComment, kGCE, Descriptor(0, 0, 2, 2), kPixels0110, kTrailer}))
                  .Ok);
  // A frame with an empty graphic control and a comment.
  TGIFSubImage* third = MakeFrame(image, {0, 0, 2, 2, {1, 0, 0, 1}});
  auto* quiet = new TGIFGraphicControlExtension(third);
  third->Extensions()->Add(quiet);
  image.Optimize({ooCleanup}, rmNone, dmNearest, 8);
  ASSERT_EQ(image.Images()->Count(), 3);
  TGIFSubImage& first = *(*image.Images())[0];
  ASSERT_EQ(first.Extensions()->Count(), 1);  // the loop stays on the first frame
  EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>((*first.Extensions())[0]), nullptr);
  TGIFSubImage& second = *(*image.Images())[1];
  ASSERT_EQ(second.Extensions()->Count(), 1);  // transparent: the graphic control stays
  EXPECT_EQ(second.GraphicControlExtension()->GetDelay(), 7);
  EXPECT_EQ(third->Extensions()->Count(), 0);

  // ooReduceColors changes nothing; with rmPalette it needs ooCleanup.
  std::vector<std::string> progress;
  image.OnProgress = [&](TObject*, TProgressStage s, std::uint8_t p, bool, const TRect&, const std::string& m) {
    if (s != psRunning) progress.push_back(m + std::to_string(p));
  };
  try {
    image.Optimize({ooReduceColors}, rmPalette, dmNearest, 8);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), _sInvalidReduction);
  }
  EXPECT_EQ(progress, (std::vector<std::string>{"Optimizing...0", "Optimizing...0"}));
  image.Optimize({ooReduceColors, ooCleanup}, rmPalette, dmNearest, 8);
}

// A disposal is reset only where the next frame paints over all of it.
TEST(Optimize, CleanupResetsDisposalsThatAnOpaqueFrameHides) {
  struct Case {
    const char* name;
    TFrameSpec next;
    int want;
  } cases[] = {
      {"covered", {0, 0, 3, 3, Bytes(9, 1)}, dmNone},
      {"partly covered", {1, 0, 2, 3, Bytes(6, 1)}, dmBackground},
      {"next transparent", {0, 0, 3, 3, Bytes(9, 2), 2}, dmBackground},
      {"next restores", {0, 0, 3, 3, Bytes(9, 1), -1, dmPrevious}, dmBackground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    SetGlobal(image, Greys(4));
    MakeFrame(image, {0, 0, 2, 2, Bytes(4, 3), -1, dmBackground, 5});
    MakeFrame(image, c.next);
    image.Optimize({ooCleanup}, rmNone, dmNearest, 8);
    EXPECT_EQ((*image.Images())[0]->GraphicControlExtension()->GetDisposal(), c.want);
  }
}

TEST(OptimizeColorMap, FoldsLocalTablesIntoOneGlobalTable) {
  TGIFImage image;
  image.SetWidth(16);
  image.SetHeight(16);
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // Two frames of 256 distinct colours each, half of them shared.
  std::vector<TGIFColor> a, b;
  for (int i = 0; i < 256; ++i) {
    a.push_back({std::uint8_t(i), 0, 0});
    b.push_back({std::uint8_t(i < 128 ? i : 0), std::uint8_t(i < 128 ? 0 : i), 0});
  }
  MakeFrame(image, {0, 0, 16, 16, all, -1, dmNone, 0, a});
  MakeFrame(image, {0, 0, 16, 16, all, 5, dmNone, 0, b});
  TGIFImage before;
  before.Assign(&image);
  image.OptimizeColorMap();
  EXPECT_EQ(image.GlobalColorMap()->Count(), 256);  // 255 colours and the transparent black
  EXPECT_TRUE(image.GlobalColorMap()->Optimized());
  for (int i = 0; i < 2; ++i) {
    const TGIFSubImage& f = *(*image.Images())[i];
    EXPECT_EQ(f.ColorMap()->Count(), 0);
  }
  const TGIFSubImage& second = *(*image.Images())[1];
  ASSERT_TRUE(second.Transparent());
  EXPECT_EQ(second.GraphicControlExtension()->GetTransparentColorIndex(), 255);
  // Colours that fit keep their colour; the one that does not goes to the
  // nearest by channel sum.
  int exact = 0;
  for (int i = 0; i < 2; ++i) {
    const TGIFSubImage& f = *(*image.Images())[i];
    const TGIFSubImage& old = *(*before.Images())[i];
    for (int p = 0; p < 256; ++p) {
      if (old.Transparent() && old.Data()[p] == 5) continue;
      const TGIFColor want = old.ColorMap()->GetGIFColor(old.Data()[p]);
      const TGIFColor got = image.GlobalColorMap()->GetGIFColor(f.Data()[p]);
      if (got == want) ++exact;
      EXPECT_LE(std::abs((got.Red + got.Green + got.Blue) - (want.Red + want.Green + want.Blue)), 1);
    }
  }
  // 384 distinct colours in use, 255 kept.
  EXPECT_GE(exact, 255);
}

TEST(OptimizeColorMap, EqualColoursFoldAndUnusedTransparencyGoes) {
  TGIFImage image;
  SetGlobal(image, {{9, 9, 9}, {0, 0, 0}, {9, 9, 9}});
  MakeFrame(image, {0, 0, 3, 1, {0, 2, 0}, 1});  // transparent index never used
  std::vector<TWarn> warnings;
  image.OnWarning = [&](TObject*, TGIFSeverity s, const std::string& m) { warnings.push_back({s, m}); };
  MakeFrame(image, {0, 0, 2, 1, {2, 7}});  // 7 is past the table
  image.OptimizeColorMap();
  EXPECT_EQ(warnings, (std::vector<TWarn>{{gsWarning, _sInvalidColor}}));
  ASSERT_EQ(image.GlobalColorMap()->Count(), 1);
  EXPECT_FALSE((*image.Images())[0]->Transparent());
  EXPECT_EQ(PixelsOf(*(*image.Images())[0]), (Bytes{0, 0, 0}));
  EXPECT_EQ(PixelsOf(*(*image.Images())[1]), (Bytes{0, 0}));
}

// --- what the optimised image shows -------------------------------------------

// Optimise as gifkit does: every option, then one global table when the
// colours fit.
void OptimizeAll(TGIFImage& image) { OptimizeImage(image, TOptimizeSettings()); }

// Writes `image` and reads it into `back`.
bool Reload(TGIFImage& image, TGIFImage& back) {
  TMemoryStream s;
  image.SaveToStream(s);
  const auto* p = static_cast<const std::uint8_t*>(s.Memory());
  return LoadInto(back, Bytes(p, p + s.Size())).Ok;
}

// A sprite moving over a still background, with a blinking overlay that
// clears to the background and one that restores what was under it.
void MakeAnimation(TGIFImage& image, int frames, unsigned seed) {
  std::mt19937 rng(seed);
  const int w = 40, h = 30;
  image.SetWidth(w);
  image.SetHeight(h);
  SetGlobal(image, Greys(32));
  Bytes background(static_cast<std::size_t>(w * h));
  for (auto& p : background) p = static_cast<std::uint8_t>(rng() % 4);
  MakeFrame(image, {0, 0, w, h, background, -1, dmNone, 10});
  for (int i = 1; i < frames; ++i) {
    Bytes screen = background;
    const int x0 = static_cast<int>(rng() % (w - 8)), y0 = static_cast<int>(rng() % (h - 8));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        screen[static_cast<std::size_t>((y0 + y) * w + x0 + x)] = static_cast<std::uint8_t>(8 + (x + y + i) % 8);
    const int disposal = static_cast<int>(rng() % 4);
    const int transparent = rng() % 3 == 0 ? 31 : -1;
    if (transparent >= 0)
      for (int k = 0; k < 20; ++k) screen[rng() % screen.size()] = 31;
    MakeFrame(image, {0, 0, w, h, screen, transparent, disposal, static_cast<int>(rng() % 5)});
  }
}

TEST(OptimizeShown, GeneratedAnimationsShowTheSamePixels) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    TGIFImage image;
    MakeAnimation(image, 12, seed);
    TGIFImage before;
    before.Assign(&image);
    OptimizeAll(image);
    EXPECT_EQ(CompareShown(before, image), "");
    image.OptimizeColorMap();  // 32 greys and black: nothing lost
    EXPECT_EQ(CompareShown(before, image), "");
    TGIFImage back;
    ASSERT_TRUE(Reload(image, back));
    EXPECT_EQ(CompareShown(before, back), "");
  }
}

// The corpus animations: the same pixels after optimisation, and after a
// save and reload of the optimised image.
TEST(OptimizeShown, CorpusImagesShowTheSamePixels) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "peer corpus not found";
  int checked = 0;
  for (const std::string& path : ListGIFs(dir)) {
    if (path.find("/afl/") != std::string::npos) continue;
    TGIFImage image;
    if (!LoadInto(image, ReadFileBytes(path)).Ok || image.GetEmpty() || HasPixelsPastTable(image)) continue;
    SCOPED_TRACE(path);
    TGIFImage before;
    before.Assign(&image);
    OptimizeAll(image);
    ASSERT_EQ(CompareShown(before, image), "");
    TGIFImage back;
    ASSERT_TRUE(Reload(image, back));
    ASSERT_EQ(CompareShown(before, back), "");
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

// Inputs the fuzzer once broke: optimised, they show the same and can be
// written and read back (an image whose one frame was empty once lost it
// and could no longer be written).
TEST(OptimizeShown, FuzzFoundFiles) {
  const std::vector<std::string> files = ListGIFs(OPTIMIZE_DATA_DIR);
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    TGIFImage image;
    ASSERT_TRUE(LoadInto(image, ReadFileBytes(path)).Ok);
    TGIFImage before;
    before.Assign(&image);
    OptimizeAll(image);
    EXPECT_EQ(CompareShown(before, image), "");
    TGIFImage plain, back;
    ASSERT_TRUE(Reload(before, plain));
    ASSERT_TRUE(Reload(image, back));
    // Only where the image's own stream form shows the same.
    if (CompareShown(before, plain).empty()) {
      EXPECT_EQ(CompareShown(before, back), "");
    }
  }
}

TEST(WriteData, OptimisesFirstWhenAsked) {
  TGIFImage image;
  SetGlobal(image, Greys(4));
  Bytes pixels(256);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 3);
  MakeFrame(image, {0, 0, 16, 16, pixels, -1, dmNone, 5});
  pixels[17] = 3;
  MakeFrame(image, {0, 0, 16, 16, pixels, -1, dmNone, 5});
  TMemoryStream plain, optimised;
  image.WriteData(plain);
  GIFImageOptimizeOnStream = true;
  image.WriteData(optimised);
  GIFImageOptimizeOnStream = false;
  EXPECT_LT(optimised.Size(), plain.Size());
  // The second frame is cropped to its one changed pixel.
  const TGIFSubImage& second = *(*image.Images())[1];
  EXPECT_EQ(second.GetBoundsRect(), Rect(1, 1, 2, 2));
}

}  // namespace
