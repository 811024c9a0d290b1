// bench_reduction: a 2000 x 2000 photo-like picture (made by ImageMagick in
// this run, in a temporary folder) reduced to 256 colours with
// Floyd-Steinberg dithering, by ReduceColors (rmQuantize, 8 bits) and by
// ImageMagick (`-dither FloydSteinberg -colors 256`; the setting has to come
// before the operator to take effect). Medians of several rounds, wall
// clock. ImageMagick runs as a process that also reads and writes the
// picture, so a pass that only reads and writes it is timed too and taken
// off. Prints the time ratio (ImageMagick's / ours: 1.0 or more is at least
// as fast) and the PSNR of each result against the original.
#include "gif/GIFImage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kMagick = "convert-im6.q16";
// Side length in pixels; it also forms the -size argument, here "2000x2000".
constexpr int kSize = 2000;
// Rounds per measurement. With 5 rounds, Median returns the third-smallest time.
constexpr int kRounds = 5;

// Pixels are stored row after row, three bytes per pixel in R, G, B order, with no padding.
struct TImage {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> RGB;
};

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
bool ReadPPM(const fs::path& path, TImage& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.Width >> image.Height >> maxval;
  // This consumes the single whitespace byte between maxval and the raster. Without it, the raster
  // would start one byte early.
  in.get();
  if (!in || magic != "P6" || maxval != 255) return false;
  // A 2000 x 2000 picture needs 12,000,000 bytes.
  image.RGB.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
  in.read(reinterpret_cast<char*>(image.RGB.data()), static_cast<std::streamsize>(image.RGB.size()));
  return static_cast<std::size_t>(in.gcount()) == image.RGB.size();
}

// stderr is merged into stdout. Only a zero result from std::system counts as success.
bool Run(const std::string& command) { return std::system((command + " 2>&1").c_str()) == 0; }

// steady_clock measures wall time that does not jump when the system clock is changed.
double Seconds(const std::function<void()>& f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The vector is taken by value, so sorting leaves the caller's list alone. For an even count, the
// upper middle element is returned.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// f runs in full every round, so a side effect such as the assignment to ours keeps the last
// round's result.
double MedianOf(const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) times.push_back(Seconds(f));
  return Median(times);
}

// Each pixel is written in reversed byte order (B, G, R): the image's third byte goes into the
// first byte of the scan line.
std::unique_ptr<TBitmap> ToBitmap(const TImage& image) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(image.Width, image.Height);
  for (int y = 0; y < image.Height; ++y) {
    std::uint8_t* row = b->ScanLine(y);
    const std::uint8_t* from = &image.RGB[static_cast<std::size_t>(y) * image.Width * 3];
    for (int x = 0; x < image.Width; ++x) {
      row[3 * x] = from[3 * x + 2];
      row[3 * x + 1] = from[3 * x + 1];
      row[3 * x + 2] = from[3 * x];
    }
  }
  return b;
}

// Each scan-line byte is read as an index into the palette. The colours are appended in row order,
// giving Width x Height x 3 bytes.
TImage FromBitmap(const TBitmap& b) {
  TImage image{b.GetWidth(), b.GetHeight(), {}};
  const auto& palette = b.Palette()->Entries;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const TPaletteEntry& e = palette[b.ScanLine(y)[x]];
      image.RGB.insert(image.RGB.end(), {e.Red, e.Green, e.Blue});
    }
  return image;
}

// The squared error is averaged over all bytes of all three channels. A size mismatch gives 0, and
// identical images give infinity. For example, an MSE of 65.025 gives 10 x log10(65025 / 65.025),
// which is 30 dB.
double PSNR(const TImage& a, const TImage& b) {
  if (a.RGB.size() != b.RGB.size()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.RGB.size(); ++i) {
    double d = double(a.RGB[i]) - double(b.RGB[i]);
    sum += d * d;
  }
  double mse = sum / double(a.RGB.size());
  return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// One flag per 24-bit colour (2^24 entries), so each distinct colour is counted once.
int CountColours(const TImage& image) {
  std::vector<bool> seen(1 << 24);
  int n = 0;
  for (std::size_t i = 0; i < image.RGB.size(); i += 3) {
    // The bytes are promoted to int before shifting. For example, 0x12, 0x34, 0x56 become
    // 0x123456.
    std::uint32_t c = (image.RGB[i] << 16) | (image.RGB[i + 1] << 8) | image.RGB[i + 2];
    if (!seen[c]) {
      seen[c] = true;
      ++n;
    }
  }
  return n;
}

int Bench(const fs::path& dir) {
  const fs::path photo = dir / "photo.ppm", theirs = dir / "theirs.ppm", copy = dir / "copy.ppm";
  const std::string size = std::to_string(kSize) + "x" + std::to_string(kSize);
  // A fixed seed makes the plasma and the noise repeatable. If the tool is missing, the benchmark
  // is skipped with 0 rather than failing.
  if (!Run(std::string(kMagick) + " -size " + size + " -seed 42 plasma:fractal -blur 0x1.5 -attenuate 0.3 " +
           "+noise Gaussian -depth 8 " + photo.string())) {
    std::printf("bench_reduction: %s could not make the picture; skipped\n", kMagick);
    return 0;
  }
  TImage original;
  if (!ReadPPM(photo, original)) {
    std::printf("bench_reduction: cannot read %s\n", photo.string().c_str());
    return 1;
  }
  auto bitmap = ToBitmap(original);
  std::unique_ptr<TBitmap> ours;
  // Only ReduceColors is timed; the conversion to a bitmap is done beforehand.
  double ourTime = MedianOf([&] { ours = ReduceColors(*bitmap, rmQuantize, dmFloydSteinberg, 8); });

  const std::string quantise = std::string(kMagick) + " " + photo.string() +
                               " -dither FloydSteinberg -colors 256 -depth 8 " + theirs.string();
  const std::string readWrite = std::string(kMagick) + " " + photo.string() + " -depth 8 " + copy.string();
  bool ok = true;
  // Run comes first, so every round runs the command even after a failure, and ok stays false once
  // any round fails.
  double theirTotal = MedianOf([&] { ok = Run(quantise) && ok; });
  double theirIO = MedianOf([&] { ok = Run(readWrite) && ok; });
  TImage theirResult;
  if (!ok || !ReadPPM(theirs, theirResult)) {
    std::printf("bench_reduction: %s failed\n", kMagick);
    return 1;
  }
  // The clamp keeps theirTime positive, so a read-and-write pass slower than the full pass cannot
  // give a zero or negative ratio.
  double theirTime = std::max(theirTotal - theirIO, 1e-6);
  TImage ourResult = FromBitmap(*ours);

  std::printf("picture: %dx%d, %d colours\n", original.Width, original.Height, CountColours(original));
  std::printf("ReduceColors rmQuantize + dmFloydSteinberg: %.3f s, %d colours, PSNR %.2f dB\n", ourTime,
              CountColours(ourResult), PSNR(original, ourResult));
  std::printf("ImageMagick -colors 256 FloydSteinberg: %.3f s (process %.3f s less read and write %.3f s), "
              "%d colours, PSNR %.2f dB\n",
              theirTime, theirTotal, theirIO, CountColours(theirResult), PSNR(original, theirResult));
  // For example, 0.9 s for ImageMagick against 0.3 s for ours prints 3.00.
  std::printf("time ratio ImageMagick / ours: %.2f (>= 1.0: at least as fast)\n", theirTime / ourTime);
  return 0;
}

}  // namespace

int main() {
  // mkdtemp replaces the six X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/bench_reduction.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path dir(pattern);
  int rc = Bench(dir);
  // The error_code overload means a failed cleanup does not throw, and Bench's result is returned
  // either way.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
