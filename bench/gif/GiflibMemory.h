// Shared by the GIF benchmarks: whole files, giflib reading from memory and
// how each side was built.
#pragma once

#include <gif_lib.h>

#include "bench_peers.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace benchgif {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// giflib's input function over bytes in memory (DGifOpen's user data).
struct MemReader {
  const Bytes* data;
  std::size_t pos;
};

inline int ReadMem(GifFileType* gif, GifByteType* buf, int n) {
  auto* m = static_cast<MemReader*>(gif->UserData);
  std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), m->data->size() - m->pos);
  std::memcpy(buf, m->data->data() + m->pos, k);
  m->pos += k;
  return static_cast<int>(k);
}

// Which giflib is measured and how both sides were compiled: the ratios
// mean little when the builds differ.
inline void PrintBuilds() {
  std::printf("giflib %d.%d.%d: %s\nours: %s\n", GIFLIB_MAJOR, GIFLIB_MINOR, GIFLIB_RELEASE, BENCH_GIFLIB_BUILD,
              BENCH_OUR_BUILD);
}

}  // namespace benchgif
