#include "tools/masktool/PbmMask.h"

#include <cctype>

#include "toolkit/base/Classes.h"

namespace {

constexpr int kMaxSide = 16384;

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

  std::vector<std::vector<std::uint8_t>> Rows() {
    if (FFile.size() < 2 || FFile[0] != 'P' || (FFile[1] != '4' && FFile[1] != '1'))
      throw Exception("Not a PBM picture");
    bool binary = FFile[1] == '4';
    FPos = 2;
    int w = Number(), h = Number();
    std::vector<std::vector<std::uint8_t>> rows(h, std::vector<std::uint8_t>(w));
    if (binary) {
      FPos++;  // the single white space after the height
      std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
      if (FPos > FFile.size() || FFile.size() - FPos < rowBytes * h) throw Exception("PBM picture cut short");
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) rows[y][x] = (FFile[FPos + y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
    } else {
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          SkipSpace();
          if (FPos >= FFile.size() || (FFile[FPos] != '0' && FFile[FPos] != '1'))
            throw Exception("PBM picture cut short");
          rows[y][x] = FFile[FPos++] - '0';
        }
    }
    return rows;
  }

private:
  const std::vector<std::uint8_t>& FFile;
  std::size_t FPos = 0;
};

}  // namespace

TRegion RegionFromRows(const std::vector<std::vector<std::uint8_t>>& rows) {
  // Runs of set pixels, row by row: already in band order, and the
  // platform's union joins rows that agree into one band.
  std::vector<TRect> runs;
  for (int y = 0; y < static_cast<int>(rows.size()); y++) {
    const auto& row = rows[y];
    for (int x = 0; x < static_cast<int>(row.size());) {
      if (!row[x]) {
        x++;
        continue;
      }
      int start = x;
      while (x < static_cast<int>(row.size()) && row[x]) x++;
      runs.push_back(Rect(start, y, x, y + 1));
    }
  }
  return TRegion::FromRects(runs);
}

TRegion RegionFromPbm(const std::vector<std::uint8_t>& file) { return RegionFromRows(PbmReader(file).Rows()); }
