// bench_gif: decoded pixels per second of TGIFImage::LoadFromStream, of
// giflib's DGifSlurp and of stb_image's stbi_load_gif_from_memory on the same
// bytes in memory, measured in the same run as medians of interleaved rounds
// with their quartiles, with the ratios (their time / ours; above 1 is
// faster) and the peak memory each decoder needs for one decode; then
// "gifkit info" against a giflib program (giflib_info) as whole processes
// reading the same files. giflib is built with our flags where its source
// was given (bench/giflib.cmake); the first lines say which.
//
// What each produces: ours and giflib the colour indices of every frame
// (checked identical before timing); stb RGBA screens, every frame composed.
#include "gif/GIFImage.h"

#include <gif_lib.h>

#include "GiflibMemory.h"
#include "bench/Rounds.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb/stb_image.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

using benchgif::MemReader;
using benchgif::ReadAll;
using benchgif::ReadMem;
using bench::Median;
using bench::Ratios;
using bench::Spread;

// Pixels decoded by giflib, or -1 when it rejects the file.
long long GiflibDecode(const Bytes& data) {
  MemReader m{&data, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&m, ReadMem, &err);
  if (!gif) return -1;
  long long pixels = -1;
  if (DGifSlurp(gif) == GIF_OK) {
    pixels = 0;
    for (int i = 0; i < gif->ImageCount; ++i)
      pixels += static_cast<long long>(gif->SavedImages[i].ImageDesc.Width) * gif->SavedImages[i].ImageDesc.Height;
  }
  DGifCloseFile(gif, &err);
  return pixels;
}

// Pixels decoded by stb_image, or -1 when it rejects the file. It composes
// the frames into RGBA screens, so it does more than an indexed decoder.
long long StbDecode(const Bytes& data) {
  int* delays = nullptr;
  int x = 0, y = 0, z = 0, comp = 0;
  stbi_uc* p = stbi_load_gif_from_memory(data.data(), static_cast<int>(data.size()), &delays, &x, &y, &z, &comp, 0);
  if (!p) return -1;
  stbi_image_free(p);
  stbi_image_free(delays);
  return static_cast<long long>(x) * y * z;
}

long long OurDecode(const Bytes& data) {
  TGIFImage image;
  TReadOnlyMemoryStream s(data.data(), data.size());
  image.LoadFromStream(s);
  long long pixels = 0;
  for (int i = 0; i < image.Images()->Count(); ++i) pixels += static_cast<long long>((*image.Images())[i]->DataSize());
  return pixels;
}

// Whether our frames hold exactly giflib's colour indices.
bool SameAsGiflib(const Bytes& data) {
  MemReader m{&data, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&m, ReadMem, &err);
  if (!gif) return false;
  bool same = DGifSlurp(gif) == GIF_OK;
  TGIFImage image;
  TReadOnlyMemoryStream s(data.data(), data.size());
  image.LoadFromStream(s);
  std::vector<TGIFSubImage*> frames;
  for (int i = 0; i < image.Images()->Count(); ++i)
    if ((*image.Images())[i]->HasDescriptor()) frames.push_back((*image.Images())[i]);
  same = same && static_cast<int>(frames.size()) == gif->ImageCount;
  for (int i = 0; same && i < gif->ImageCount; ++i) {
    const SavedImage& g = gif->SavedImages[i];
    std::size_t n = static_cast<std::size_t>(g.ImageDesc.Width) * static_cast<std::size_t>(g.ImageDesc.Height);
    same = frames[static_cast<std::size_t>(i)]->DataSize() == n &&
           (n == 0 || std::memcmp(frames[static_cast<std::size_t>(i)]->Data(), g.RasterBits, n) == 0);
  }
  DGifCloseFile(gif, &err);
  return same;
}

// Processor time of this thread for one run of `work`: the machine is
// shared, and every decoder runs on this one thread.
template <class F>
double Seconds(F&& work) {
  auto now = [] {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  const double a = now();
  work();
  return now() - a;
}

long ResidentKB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The process's peak resident size (VmHWM), in KB.
long PeakResidentKB() {
  long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(f);
  }
  return kb;
}

// Memory one run of `work` takes at its peak beyond what the process held
// before, in MB, measured in a child process of its own. The child first
// hands back the heap's free pages, has large blocks mapped afresh (so
// memory freed by earlier rounds does not hide what the decode touches) and
// resets its peak resident size, which it inherited from this process.
template <class F>
double PeakMB(F&& work) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
    long before = ResidentKB();
    work();
    long extra = PeakResidentKB() - before;
    if (write(fd[1], &extra, sizeof extra) != sizeof extra) _exit(1);
    _exit(0);
  }
  close(fd[1]);
  long extra = -1024;
  if (read(fd[0], &extra, sizeof extra) != sizeof extra) extra = -1024;
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return extra / 1024.0;
}

// Decodes the inputs with each decoder in turn, `rounds` times, and prints
// the medians, the ratios against our decoder and each one's peak memory.
void Report(const char* name, const std::vector<const Bytes*>& inputs, long long pixels, int rounds) {
  auto ours = [&] { for (const Bytes* b : inputs) OurDecode(*b); };
  auto gl = [&] { for (const Bytes* b : inputs) GiflibDecode(*b); };
  auto stb = [&] { for (const Bytes* b : inputs) StbDecode(*b); };
  bool same = true;
  for (const Bytes* b : inputs) same = same && SameAsGiflib(*b);
  // One untimed round each first: the first decodes pay for the heap's
  // growth and first touches of its pages, several times a decode's cost on
  // the small inputs.
  ours();
  gl();
  std::vector<double> to, tg, ts;
  for (int r = 0; r < rounds; ++r) {
    to.push_back(Seconds(ours));
    tg.push_back(Seconds(gl));
  }
  // stb_image is many times slower, and the decode after one of its large
  // frees pays for mapping the memory again: it runs five rounds of its own
  // afterwards, compared with our median.
  stb();
  for (int r = 0; r < 5; ++r) ts.push_back(Seconds(stb));
  double o = Median(to), g = Median(tg), st = Median(ts);
  std::printf("%s: %lld px, %d rounds (then 5 of stb), indices %s giflib's\n", name, pixels, rounds,
              same ? "identical to" : "DIFFERENT FROM");
  std::printf("  ours    %8.1f Mpx/s %9.3f ms %-21s peak %7.1f MB\n", pixels / o / 1e6, o * 1e3,
              Spread(to, 1e3, "%.3f").c_str(), PeakMB(ours));
  std::printf("  giflib  %8.1f Mpx/s %9.3f ms %-21s peak %7.1f MB  ratio %.2f %s (target >= 2.0)\n",
              pixels / g / 1e6, g * 1e3, Spread(tg, 1e3, "%.3f").c_str(), PeakMB(gl), g / o,
              Spread(Ratios(tg, to)).c_str());
  std::printf("  stb     %8.1f Mpx/s %9.3f ms %-21s peak %7.1f MB  ratio %.2f %s (to our median; stb composes every frame into RGBA)\n",
              pixels / st / 1e6, st * 1e3, Spread(ts, 1e3, "%.3f").c_str(), PeakMB(stb), st / o,
              Spread(ts, 1 / o).c_str());
}


// --- Whole processes ---------------------------------------------------------

struct ProcessRun {
  double wall = 0, cpu = 0;  // seconds; cpu = user + system
  int status = -1;
  std::string out;
};

// Runs `argv` with its output captured (kept only when `keep`), and times it.
ProcessRun RunProcess(const std::vector<std::string>& argv, bool keep) {
  ProcessRun r;
  int fd[2];
  if (pipe(fd) != 0) return r;
  auto a = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(fd[0]);
    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0)
    if (keep) r.out.append(buf, static_cast<std::size_t>(n));
  close(fd[0]);
  rusage ru{};
  wait4(pid, &r.status, 0, &ru);
  r.wall = std::chrono::duration<double>(Clock::now() - a).count();
  r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  return r;
}

// The "frames: N" line of a summary, or "" when there is none.
std::string FramesLine(const std::string& out) {
  std::size_t at = out.find("frames: ");
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// "gifkit info FILE" against "giflib_info FILE", interleaved rounds; both
// must succeed and agree on the frame count before anything is timed.
void ReportProcesses(const fs::path& file, int rounds) {
  const std::vector<std::string> ours{GIFKIT_PATH, "info", file.string()}, theirs{GIFLIB_INFO_PATH, file.string()};
  ProcessRun o = RunProcess(ours, true), g = RunProcess(theirs, true);
  if (o.status != 0 || g.status != 0 || FramesLine(o.out).empty() || FramesLine(o.out) != FramesLine(g.out)) {
    std::printf("%s: gifkit info and giflib_info disagree (%s / %s); not timed\n", file.filename().c_str(),
                FramesLine(o.out).c_str(), FramesLine(g.out).c_str());
    return;
  }
  const std::string frames = FramesLine(o.out);
  std::vector<double> ow, oc, gw, gc;
  for (int r = 0; r < rounds; ++r) {
    o = RunProcess(ours, false);
    g = RunProcess(theirs, false);
    ow.push_back(o.wall);
    oc.push_back(o.cpu);
    gw.push_back(g.wall);
    gc.push_back(g.cpu);
  }
  std::printf("%-16s gifkit info %6.1f ms %s, cpu %.1f %s;  giflib_info %6.1f ms %s, cpu %.1f %s  [%s]\n",
              file.filename().c_str(), Median(ow) * 1e3, Spread(ow, 1e3, "%.1f").c_str(), Median(oc) * 1e3,
              Spread(oc, 1e3, "%.1f").c_str(), Median(gw) * 1e3, Spread(gw, 1e3, "%.1f").c_str(),
              Median(gc) * 1e3, Spread(gc, 1e3, "%.1f").c_str(), frames.c_str());
  std::printf("%-16s ratio %.2f %s, cpu %.2f %s\n", "", Median(gw) / Median(ow), Spread(Ratios(gw, ow)).c_str(),
              Median(gc) / Median(oc), Spread(Ratios(gc, oc)).c_str());
}

}  // namespace

int main() {
  std::vector<Bytes> corpus;
  long long corpusPixels = 0;
  const char* corpusDir = std::getenv("GIF_CORPUS_DIR") ? std::getenv("GIF_CORPUS_DIR") : GIF_CORPUS_DEFAULT;
  if (fs::is_directory(corpusDir)) {
    for (const auto& e : fs::recursive_directory_iterator(corpusDir)) {
      if (e.path().extension() != ".gif" || e.path().string().find("/afl/") != std::string::npos) continue;
      Bytes b = ReadAll(e.path());
      long long px = GiflibDecode(b);
      if (px <= 0 || StbDecode(b) < 0) continue;  // only files all three decode
      try {
        OurDecode(b);
      } catch (const GIFException&) {
        continue;
      }
      corpusPixels += px;
      corpus.push_back(std::move(b));
    }
  } else {
    std::printf("peer corpus not found at %s; corpus row skipped\n", corpusDir);
  }

  std::string cmd = std::string("sh ") + BENCH_MAKE_INPUTS + " " + BENCH_DATA_DIR;
  if (std::system(cmd.c_str()) != 0) std::printf("could not generate the large inputs (ImageMagick missing?)\n");

  benchgif::PrintBuilds();
  std::printf("bench_gif: medians of interleaved rounds (thread CPU time) [lower-upper quartile of the rounds];"
              " ratio = their median time / ours (>= 1.0: we are at least as fast) [quartiles of the round-by-round"
              " ratios]\n");
  if (!corpus.empty()) {
    std::vector<const Bytes*> all;
    for (const Bytes& b : corpus) all.push_back(&b);
    Report(("corpus (" + std::to_string(corpus.size()) + " files)").c_str(), all, corpusPixels, 31);
  }
  const char* const big[] = {"photo2000.gif", "photo2000i.gif", "anim100.gif", "flat2000.gif", "noise2000.gif"};
  for (const auto& in : big) {
    fs::path p = fs::path(BENCH_DATA_DIR) / in;
    if (!fs::exists(p)) continue;
    Bytes b = ReadAll(p);
    long long px = GiflibDecode(b);
    if (px <= 0) continue;
    Report(in, {&b}, px, 31);
  }

  std::printf("\nwhole processes: gifkit info FILE against giflib_info FILE (DGifOpenFileName + DGifSlurp),"
              " medians of 15 interleaved runs [quartiles]; ratio = giflib time / gifkit time (target >= 2.0), of wall-clock"
              " time and of processor time (user + system, the steadier one on a shared machine)\n");
  for (const auto& in : big) {
    fs::path p = fs::path(BENCH_DATA_DIR) / in;
    if (fs::exists(p)) ReportProcesses(p, 15);
  }
  return 0;
}
