// The ditherers: nearest colour, the kernel ditherers and Floyd-Steinberg.
#include "gif/GIFImage.h"

#include <algorithm>

namespace {

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::min(std::max(v, 0), 255)); }

// input + (accumulated + divisor div 2) div divisor, clamped; C++ division
// cuts toward zero as the rule wants.
std::uint8_t Corrected(std::uint8_t input, int accumulated, int divisor) {
  return Clamp(input + (accumulated + divisor / 2) / divisor);
}

}  // namespace

// A negative width is taken as 0, so the buffers sized from FWidth never get a negative size.
TDitherEngine::TDitherEngine(int width, TColorLookup& lookup)
    : FLookup(lookup), FWidth(std::max(width, 0)) {}

int TDitherEngine::MapPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  TGIFColor chosen;
  int index = FLookup.NearestIndex(red, green, blue, chosen);
  // Each mapped or skipped pixel moves the column one step in the row's direction; EndRow reverses
  // that direction, so rows are walked alternately left to right and right to left.
  FColumn += FDirection;
  return index;
}

void TDitherEngine::SkipPixel() { FColumn += FDirection; }

void TDitherEngine::EndRow() {
  FDirection = -FDirection;
  // After reversing, the column starts where the new direction begins: 0 going right, FWidth - 1
  // going left.
  FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

// ---------------------------------------------------------------------------

TKernelDitherer::TKernelDitherer(int width, TColorLookup& lookup, std::vector<TDitherWeight> kernel,
                                 int rows, int reach, int divisor)
    : TDitherEngine(width, lookup),
      FKernel(std::move(kernel)),
      FRows(rows),
      FReach(reach),
      FDivisor(divisor),
      FStride((FWidth + 2 * reach) * 3),
      FErrors(static_cast<std::size_t>(rows) * static_cast<std::size_t>(FStride)) {}

int* TKernelDitherer::Cell(int row, int column) {
  // FErrors is a ring of FRows rows with FTop as the current one, and each row has FReach spare
  // cells on both sides, so a kernel reaching FReach columns past either end stays inside.
  // Example: width 10 and reach 2 give a stride of (10 + 4) * 3 = 42 ints, and column -2 maps to
  // the row's first cell.
  std::size_t stored = static_cast<std::size_t>((FTop + row) % FRows);
  return &FErrors[stored * static_cast<std::size_t>(FStride) + static_cast<std::size_t>(column + FReach) * 3];
}

int TKernelDitherer::MapPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int* acc = Cell(0, FColumn);
  std::uint8_t r = Corrected(red, acc[0], FDivisor);
  std::uint8_t g = Corrected(green, acc[1], FDivisor);
  std::uint8_t b = Corrected(blue, acc[2], FDivisor);
  TGIFColor chosen;
  int index = FLookup.NearestIndex(r, g, b, chosen);
  // The error is taken against the corrected value, so what the accumulated error pushed in is
  // carried on too.
  int error[3] = {r - chosen.Red, g - chosen.Green, b - chosen.Blue};
  if (error[0] != 0 || error[1] != 0 || error[2] != 0) {
    for (const TDitherWeight& w : FKernel) {
      // Offsets are multiplied by the direction, so on a right-to-left row the kernel is mirrored
      // and still points at pixels not yet mapped. Each entry's Row must be below FRows and its
      // Offset at most FReach either way for the cell to stay inside FErrors.
      int* cell = Cell(w.Row, FColumn + w.Offset * FDirection);
      for (int c = 0; c < 3; ++c) cell[c] += error[c] * w.Weight;
    }
  }
  FColumn += FDirection;
  return index;
}

void TKernelDitherer::EndRow() {
  // The current row is cleared from its left margin across the whole stride before FTop moves past
  // it, so it comes back as the farthest row (row FRows - 1) with no error in it.
  std::fill_n(Cell(0, -FReach), FStride, 0);
  FTop = (FTop + 1) % FRows;
  TDitherEngine::EndRow();
}

namespace {

// Current row +1, +2; next row -2..+2; row after -2..+2.
std::vector<TDitherWeight> FiveByThree(const int (&w)[12]) {
  std::vector<TDitherWeight> kernel{{0, 1, w[0]}, {0, 2, w[1]}};
  for (int row = 1; row <= 2; ++row)
    for (int offset = -2; offset <= 2; ++offset) kernel.push_back({row, offset, w[2 + (row - 1) * 5 + offset + 2]});
  return kernel;
}

// Each divisor used below is its table's sum: Stucki 12 + 20 + 10 = 42, Sierra 8 + 17 + 7 = 32,
// JaJuNi 12 + 23 + 13 = 48, so all of a pixel's error is passed on.
const int kStucki[12] = {8, 4, 2, 4, 8, 4, 2, 1, 2, 4, 2, 1};
const int kSierra[12] = {5, 3, 2, 4, 5, 4, 2, 0, 2, 3, 2, 0};
const int kJaJuNi[12] = {7, 5, 3, 5, 7, 5, 3, 1, 3, 5, 3, 1};

// Sierra's two zero weights are dropped here, leaving ten entries, so MapPixel never spends a pass
// adding zero to a cell.
std::vector<TDitherWeight> WithoutZeros(std::vector<TDitherWeight> kernel) {
  kernel.erase(std::remove_if(kernel.begin(), kernel.end(), [](const TDitherWeight& w) { return w.Weight == 0; }),
               kernel.end());
  return kernel;
}

}  // namespace

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup, const int (&weights)[12], int divisor)
    : TKernelDitherer(width, lookup, WithoutZeros(FiveByThree(weights)), 3, 2, divisor) {}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, kStucki, 42) {}
TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, kSierra, 32) {}
TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, kJaJuNi, 48) {}

// Rows up to 3 and offsets up to 3 need a four-row ring and a reach of 3; the weights sum to 32 +
// 84 + 50 + 34 = 200, the divisor.
TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup,
                      {{0, 2, 32},
                       {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                       {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
                       {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}},
                      4, 3, 200) {}

// Two rows and a reach of 2 cover this kernel, whose weights sum to the divisor 32.
TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}},
                      2, 2, 32) {}

// ---------------------------------------------------------------------------

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), FBelow(static_cast<std::size_t>(FWidth + 2) * 3) {}

// Below(x) was read when x was mapped, so the cell behind the current pixel
// is free to take the next row's sum: 3 e of this pixel, 5 e of the one
// before and 1 e of the one before that.
void TFloydSteinbergDitherer::Spread(const int (&error)[3]) {
  int* behind = Below(FColumn - FDirection);
  for (int c = 0; c < 3; ++c) {
    behind[c] = FTerms.Behind[c] + 3 * error[c];
    FTerms.Behind[c] = FTerms.Under[c] + 5 * error[c];
    FTerms.Under[c] = error[c];
    // Ahead is set, not added to, because only the next pixel in this row takes that share; 7 + 3
    // + 5 + 1 = 16 is the divisor MapPixel uses.
    FTerms.Ahead[c] = 7 * error[c];
  }
  FColumn += FDirection;
}

int TFloydSteinbergDitherer::MapPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int* below = Below(FColumn);
  // Example: a red error of 16 on the pixel before gives Ahead 112; with nothing below, (112 + 8)
  // / 16 = 7 is added to the red input.
  std::uint8_t r = Corrected(red, FTerms.Ahead[0] + below[0], 16);
  std::uint8_t g = Corrected(green, FTerms.Ahead[1] + below[1], 16);
  std::uint8_t b = Corrected(blue, FTerms.Ahead[2] + below[2], 16);
  TGIFColor chosen;
  int index = FLookup.NearestIndex(r, g, b, chosen);
  Spread({r - chosen.Red, g - chosen.Green, b - chosen.Blue});
  return index;
}

// A skipped pixel spreads no error but still shifts the running sums, so the cell below it gets
// what its mapped neighbours sent and the next pixel gets no Ahead share.
void TFloydSteinbergDitherer::SkipPixel() { Spread({0, 0, 0}); }

// The last pixel's cell below gets its running sum; cells of a row left
// unfinished get only what their mapped neighbours sent.
void TFloydSteinbergDitherer::EndRow() {
  // Cells from where the row stopped onward were not rewritten this row and still hold the
  // previous row's sums, so they are zeroed; on a finished row the column is already past the end
  // and nothing is cleared.
  for (int x = FColumn; x >= 0 && x < FWidth; x += FDirection) std::fill_n(Below(x), 3, 0);
  for (int c = 0; c < 3; ++c) {
    if (InRow()) Below(FColumn)[c] = FTerms.Under[c];
    Below(FColumn - FDirection)[c] = FTerms.Behind[c];
  }
  // The running sums are reset so the next row's first pixel takes nothing from this row's last
  // one.
  FTerms = TTerms();
  TDitherEngine::EndRow();
}

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode mode, int width, TColorLookup& lookup) {
  switch (mode) {
    case dmNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case dmFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case dmStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case dmSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case dmJaJuNI: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case dmSteveArche: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case dmBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
  }
  // A mode outside the listed cases yields no engine.
  return nullptr;
}
