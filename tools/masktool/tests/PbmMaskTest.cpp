// Masks from 1-bit pictures: both PBM forms, bands as the platform makes
// them, and pictures that are not PBM.
#include <gtest/gtest.h>

#include <string>

#include "tools/masktool/PbmMask.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

TEST(PbmMask, PlainAndBinaryGiveTheSameBands) {
  // A plus sign: three bands, the middle one a single wide rectangle.
  std::string plain = "P1\n# plus\n5 4\n0 0 1 0 0\n0 0 1 0 0\n1 1 1 1 1\n0 1 0 1 0\n";
  std::string binary = std::string("P4\n5 4\n") + "\x20\x20\xF8\x50";
  TRegion a = RegionFromPbm(Bytes(plain)), b = RegionFromPbm(Bytes(binary));
  std::vector<TRect> expected = {Rect(2, 0, 3, 2), Rect(0, 2, 5, 3), Rect(1, 3, 2, 4), Rect(3, 3, 4, 4)};
  EXPECT_EQ(a.Rects(), expected);
  EXPECT_EQ(b, a);
  EXPECT_EQ(a.Bounds(), Rect(0, 0, 5, 4));
}

TEST(PbmMask, RefusesWhatIsNotAPbmPicture) {
  for (const char* bad : {"", "P2\n1 1\n0\n", "P1\n2 2\n1 0 1\n", "P4\n9 2\n\x01", "P1\n0 5\n",
                          "P4\n99999999999 1\n", "P4\n4097 1\n", "P1\nx 1\n"}) {
    EXPECT_THROW(RegionFromPbm(Bytes(bad)), Exception) << bad;
  }
}

TEST(PbmMask, RefusesACheckerboardOfTooManyRuns) {
  std::string picture = "P4\n4096 4096\n" + std::string(4096 / 8 * 4096, '\xAA');
  EXPECT_THROW(RegionFromPbm(Bytes(picture)), Exception);
}

}  // namespace
