#include "tools/masktool/PbmMask.h"

#include <cctype>

#include "toolkit/base/Classes.h"

namespace {

constexpr int kMaxSide = 4096;
// A window outline needs far fewer; the cap bounds the memory a hostile
// picture (a checkerboard) can claim.
constexpr std::size_t kMaxRuns = 1 << 18;

class PbmReader {
public:
  explicit PbmReader(const std::vector<std::uint8_t>& f) : FFile(f) {}

  void SkipSpace() {
    for (;;) {
      while (FPos < FFile.size() && std::isspace(FFile[FPos])) FPos++;
      if (FPos < FFile.size() && FFile[FPos] == '#') {
        while (FPos < FFile.size() && FFile[FPos] != '\n') FPos++;
      } else {
        return;
      }
    }
  }

  int Number() {
    SkipSpace();
    long v = 0;
    std::size_t start = FPos;
    while (FPos < FFile.size() && std::isdigit(FFile[FPos]) && v <= kMaxSide) v = v * 10 + (FFile[FPos++] - '0');
    if (FPos == start) throw Exception("Not a PBM picture: a number is missing");
    if (v < 1 || v > kMaxSide) throw Exception("PBM picture too large or empty");
    return static_cast<int>(v);
  }

  // The runs of set pixels, row by row, without holding the picture.
  std::vector<TRect> Runs() {
    if (FFile.size() < 2 || FFile[0] != 'P' || (FFile[1] != '4' && FFile[1] != '1'))
      throw Exception("Not a PBM picture");
    bool binary = FFile[1] == '4';
    FPos = 2;
    int w = Number(), h = Number();
    std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    if (binary) {
      FPos++;  // the single white space after the height
      if (FPos > FFile.size() || (FFile.size() - FPos) / rowBytes < static_cast<std::size_t>(h))
        throw Exception("PBM picture cut short");
    }
    std::vector<TRect> runs;
    std::vector<std::uint8_t> row(w);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) row[x] = binary ? (FFile[FPos + y * rowBytes + x / 8] >> (7 - x % 8)) & 1 : Plain();
      for (int x = 0; x < w;) {
        if (!row[x]) {
          x++;
          continue;
        }
        int start = x;
        while (x < w && row[x]) x++;
        if (runs.size() == kMaxRuns) throw Exception("PBM picture has too many runs for a mask");
        runs.push_back(Rect(start, y, x, y + 1));
      }
    }
    return runs;
  }

private:
  std::uint8_t Plain() {
    SkipSpace();
    if (FPos >= FFile.size() || (FFile[FPos] != '0' && FFile[FPos] != '1')) throw Exception("PBM picture cut short");
    return FFile[FPos++] - '0';
  }

  const std::vector<std::uint8_t>& FFile;
  std::size_t FPos = 0;
};

}  // namespace

TRegion RegionFromPbm(const std::vector<std::uint8_t>& file) {
  // Runs come in band order; the platform's union joins rows that agree
  // into one band.
  return TRegion::FromRects(PbmReader(file).Runs());
}
