// bench_optimize: `gifkit optimize` (every option) against `gifsicle -O2`
// on the same GIFs: a 100-frame sprite animation made here with the GIF
// library, the 100-frame animation of the decoding benchmark, and every
// animation of the corpus. Both run as processes that read and write files,
// interleaved, median of several rounds. For each input it prints both
// output sizes and their ratio (ours / gifsicle's; the target is at most
// 1.25), whether our output shows every pixel of every composed frame as
// the input does (checked here with a compositor of the tests), and both
// times with their ratio (gifsicle's / ours: above 1 is faster).
#include "gif/GIFImage.h"
#include "gif/tests/Compose.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kTarget = 1.25;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Wall-clock seconds of a command, or -1 when it fails.
double Timed(const std::string& command) {
  const auto start = Clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Load(const fs::path& path, TGIFImage& image) {
  try {
    TFileStream s(path.string(), fmOpenReadShareDenyWrite);
    image.LoadFromStream(s);
    return !image.GetEmpty();
  } catch (const Exception&) {
    return false;
  }
}

// Full-screen opaque frames as a plain encoder writes them: a textured
// background, a ball crossing it and a blinking bar.
void MakeSpriteAnimation(const fs::path& path) {
  const int w = 320, h = 240, colors = 128;
  TGIFImage image;
  std::vector<TGIFColor> table;
  for (int i = 0; i < colors; ++i)
    table.push_back({std::uint8_t(i * 2), std::uint8_t(255 - i * 2), std::uint8_t((i * 37) & 255)});
  image.GlobalColorMap()->ImportColorMap(table.data(), colors);
  std::mt19937 rng(11);
  std::vector<std::uint8_t> background(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      background[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(((x / 8 + y / 8) * 5 + rng() % 3) % 100);
  for (int i = 0; i < 100; ++i) {
    std::vector<std::uint8_t> frame = background;
    const int cx = 20 + i * 28 / 10, cy = 120 + static_cast<int>(60 * std::sin(i / 8.0));
    for (int y = -18; y <= 18; ++y)
      for (int x = -18; x <= 18; ++x)
        if (x * x + y * y <= 324 && cx + x >= 0 && cx + x < w && cy + y >= 0 && cy + y < h)
          frame[static_cast<std::size_t>((cy + y) * w + cx + x)] = static_cast<std::uint8_t>(100 + (x + y + 40) % 20);
    if (i % 10 < 5)
      for (int y = 220; y < 232; ++y)
        for (int x = 10; x < 90; ++x) frame[static_cast<std::size_t>(y * w + x)] = 127;
    auto f = std::make_unique<TGIFSubImage>(&image);
    f->DoSetBounds(0, 0, w, h);
    std::copy(frame.begin(), frame.end(), f->Data());
    auto* gce = new TGIFGraphicControlExtension(f.get());
    f->Extensions()->Add(gce);
    gce->SetDelay(4);
    image.Add(f.release());
  }
  image.SaveToFile(path.string());
}

struct TRow {
  std::string Name;
  int Frames = 0;
  std::uintmax_t Input = 0, Ours = 0, Theirs = 0;
  std::string Kept;  // "yes", or what differs
  double OurTime = 0, TheirTime = 0;
};

bool Measure(const std::string& name, const fs::path& input, const fs::path& work, TRow& row) {
  TGIFImage original;
  if (!Load(input, original) || original.Images()->Count() < 2 || HasPixelsPastTable(original)) return false;
  row.Name = name;
  row.Frames = original.Images()->Count();
  row.Input = fs::file_size(input);
  const fs::path ours = work / "ours.gif", theirs = work / "theirs.gif";
  const std::string q = "'";
  const std::string ourCommand = std::string(GIFKIT) + " optimize " + q + input.string() + q + " -o " + ours.string();
  const std::string theirCommand = std::string(GIFSICLE) + " -O2 " + q + input.string() + q + " -o " + theirs.string();
  const int rounds = row.Input > 200000 ? 3 : 5;
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    a.push_back(Timed(ourCommand));
    b.push_back(Timed(theirCommand));
    if (a.back() < 0 || b.back() < 0) return false;
  }
  row.OurTime = Median(a);
  row.TheirTime = Median(b);
  row.Ours = fs::file_size(ours);
  row.Theirs = fs::file_size(theirs);
  TGIFImage optimised;
  row.Kept = Load(ours, optimised) ? CompareShown(original, optimised) : "cannot read the output";
  if (row.Kept.empty()) row.Kept = "yes";
  return true;
}

void Print(const TRow& r) {
  std::printf("%-44s %4d %9ju %9ju %9ju %6.3f %6.1f %6.1f %6.2f  %s\n", r.Name.c_str(), r.Frames, r.Input, r.Ours,
              r.Theirs, double(r.Ours) / double(r.Theirs), r.OurTime * 1000, r.TheirTime * 1000,
              r.TheirTime / r.OurTime, r.Kept.c_str());
}

std::vector<std::pair<std::string, fs::path>> Inputs(const fs::path& work) {
  std::vector<std::pair<std::string, fs::path>> inputs;
  MakeSpriteAnimation(work / "sprite100.gif");
  inputs.emplace_back("generated: sprite100.gif", work / "sprite100.gif");
  const std::string make = std::string("sh ") + BENCH_MAKE_INPUTS + " " + BENCH_DATA_DIR + " >/dev/null 2>&1";
  if (std::system(make.c_str()) == 0 && fs::exists(fs::path(BENCH_DATA_DIR) / "anim100.gif"))
    inputs.emplace_back("generated: anim100.gif", fs::path(BENCH_DATA_DIR) / "anim100.gif");
  const char* env = std::getenv("GIF_CORPUS_DIR");
  const fs::path corpus = env ? env : GIF_CORPUS_DEFAULT;
  std::vector<fs::path> files;
  if (fs::is_directory(corpus))
    for (const auto& e : fs::recursive_directory_iterator(corpus))
      if (e.path().extension() == ".gif" && e.path().string().find("/afl/") == std::string::npos)
        files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) inputs.emplace_back(fs::relative(p, corpus).string(), p);
  return inputs;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_optimize.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path work = pattern;
  std::printf("bench_optimize: gifkit optimize against gifsicle -O2 (sizes in bytes, times in ms, medians)\n");
  std::printf("%-44s %4s %9s %9s %9s %6s %6s %6s %6s  %s\n", "input", "frm", "input", "ours", "gifsicle", "size",
              "ours", "gifs.", "speed", "pixels kept");
  std::vector<double> ratios;
  std::uintmax_t ours = 0, theirs = 0;
  int rows = 0, kept = 0, withinTarget = 0;
  for (const auto& [name, path] : Inputs(work)) {
    TRow row;
    if (!Measure(name, path, work, row)) continue;
    Print(row);
    ++rows;
    kept += row.Kept == "yes";
    const double ratio = double(row.Ours) / double(row.Theirs);
    withinTarget += ratio <= kTarget;
    ratios.push_back(ratio);
    ours += row.Ours;
    theirs += row.Theirs;
  }
  fs::remove_all(work);
  if (rows == 0) {
    std::printf("no animations measured\n");
    return 1;
  }
  std::printf("\n%d animations: every shown pixel kept in %d; size ratio (ours / gifsicle) median %.3f, "
              "total %.3f, within %.2f in %d\n",
              rows, kept, Median(ratios), double(ours) / double(theirs), kTarget, withinTarget);
  return kept == rows ? 0 : 1;
}
