/*
 * Test helpers for scratch folders, whole-file reads and writes, reproducible byte patterns and a
 * full-disk device. TempDir picks a random name under the system's temporary folder and removes
 * the whole tree on destruction. PatternStream keeps its generator state between Fill calls, so
 * Pattern and FileHoldsPattern produce the same bytes however the output is split into pieces.
 */
#include "testsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir(const std::string &prefix)
{
    // One generator per process, seeded once, so names differ between calls and between runs.
    // create_directory returns false for a name that already exists, so a clash just tries another
    // name, up to 100 times.
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100; attempt++) {
        fs::path p = fs::temp_directory_path() / (prefix + "-" + std::to_string(rng() % 1000000000));
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    // Write permission back first (on Windows: the read-only attribute off),
    // or the removal stops at a read-only file.
    std::error_code ec;
    // The error-code overloads keep the destructor from throwing. A failed walk ends the
    // permission pass, but removal is still tried.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    // trunc drops any longer old contents, so the file holds exactly these bytes afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each seed gives its own starting state; a stream started from the same seed repeats the same
// bytes.
PatternStream::PatternStream(uint32_t seed) : x_(seed * 2654435761u + 1) {}

void PatternStream::Fill(uint8_t *out, size_t size)
{
    // One xorshift step per byte, shifting by 13, 17 and 5 on the 32-bit state; the byte is the
    // state's low 8 bits. The state stays in x_, so Fill(a, 3) followed by Fill(b, 5) gives the
    // same 8 bytes as one Fill of 8.
    for (size_t i = 0; i < size; i++) {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        out[i] = static_cast<uint8_t>(x_);
    }
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> out(size);
    PatternStream(seed).Fill(out.data(), size);
    return out;
}

bool FileHoldsPattern(const fs::path &path, size_t size, uint32_t seed)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    PatternStream expected(seed);
    // The file is compared in 1 MiB pieces, with the expected bytes made piece by piece alongside.
    // A short read returns false, and the final peek rejects a file longer than size; with size 0
    // only an empty file passes.
    std::vector<char> got(1 << 20);
    std::vector<uint8_t> want(got.size());
    size_t left = size;
    while (left > 0) {
        size_t n = std::min(left, got.size());
        if (!in.read(got.data(), static_cast<std::streamsize>(n)))
            return false;
        expected.Fill(want.data(), n);
        if (std::memcmp(got.data(), want.data(), n) != 0)
            return false;
        left -= n;
    }
    return in.peek() == std::char_traits<char>::eof();
}

std::string FullDevice()
{
#ifdef _WIN32
    const std::string name = "Z:\\dev\\full";
#else
    const std::string name = "/dev/full";
#endif
    // Opening for update tests whether the device exists and can be written; the file is closed at
    // once and only its name is returned, or an empty string when it cannot be opened.
    std::FILE *f = std::fopen(name.c_str(), "r+b");
    if (!f)
        return std::string();
    std::fclose(f);
    return name;
}

}  // namespace testsupport
