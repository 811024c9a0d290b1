// The standard palettes' fixed tables; under Wine SystemPalettesGdiTest
// holds them against the platform's own.
#include <gtest/gtest.h>

#include "toolkit/base/SystemPalettes.h"

namespace {

bool Same(const TPaletteEntry& a, const TPaletteEntry& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Flags == b.Flags;
}

TEST(SystemPalettes, TablesHoldTheStaticColoursAtBothEnds) {
  const auto& def = StandardDefaultPalette()->Entries;
  const auto& half = StandardHalftonePalette()->Entries;
  ASSERT_EQ(def.size(), 20u);
  ASSERT_EQ(half.size(), 256u);
  for (int i = 0; i < 10; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Same(half[i], def[i]));
    EXPECT_TRUE(Same(half[246 + i], def[10 + i]));
  }
  // The four named static colours (money green, sky blue, cream, medium
  // grey) and a corner of the cube at each end.
  const struct {
    const std::vector<TPaletteEntry>* Table;
    int Index;
    TPaletteEntry Entry;
  } cases[] = {{&def, 8, {192, 220, 192, 0}},  {&def, 9, {166, 202, 240, 0}}, {&def, 10, {255, 251, 240, 0}},
               {&def, 11, {160, 160, 164, 0}}, {&half, 10, {64, 32, 0, 0}},   {&half, 245, {160, 192, 192, 0}},
               {&half, 63, {224, 224, 0, 0}},  {&half, 64, {0, 0, 64, 0}}};
  for (const auto& c : cases) EXPECT_TRUE(Same((*c.Table)[c.Index], c.Entry)) << c.Index;
}

#ifndef _WIN32
TEST(SystemPalettes, WithoutThePlatformTheTablesAreThePalettes) {
  EXPECT_EQ(DefaultPalette(), StandardDefaultPalette());
  EXPECT_EQ(HalftonePalette(), StandardHalftonePalette());
}
#endif

}  // namespace
