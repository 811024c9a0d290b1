// The composed frames of every case of the pygif test suite, read in place
// from the peer corpus, against the pictures each case's .conf names.
//
// The suite's viewer shows an image together with the ones after it until
// an image with a delay (or every image, with "force-animation = yes"); our
// animation shows each image by itself. So the suite's frame k is compared
// with our picture after the last image of its group. Cases where we differ
// on purpose are listed with the reason; the test fails when another case
// differs, and when a listed one has come to agree.
#include "../Render.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string SuiteDir() {
  if (const char* env = std::getenv("GIF_CORPUS_DIR"))
    if (fs::is_directory(fs::path(env) / "pygif-test-suite")) return (fs::path(env) / "pygif-test-suite").string();
#ifdef GIF_CORPUS_DEFAULT
  if (fs::is_directory(fs::path(GIF_CORPUS_DEFAULT) / "pygif-test-suite"))
    return (fs::path(GIF_CORPUS_DEFAULT) / "pygif-test-suite").string();
#endif
  return "";
}

// A case's .conf: sections of "key = value" lines.
using TSection = std::map<std::string, std::string>;

std::map<std::string, TSection> ReadConf(const fs::path& file) {
  std::map<std::string, TSection> conf;
  std::ifstream in(file);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const std::size_t eq = line.find(" = ");
    if (eq != std::string::npos) conf[section][line.substr(0, eq)] = line.substr(eq + 3);
    else if (line.size() > 2 && line.compare(line.size() - 2, 2, " =") == 0)
      conf[section][line.substr(0, line.size() - 2)] = "";
  }
  return conf;
}

std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An expected picture: raw RGBA, or a PNG.
std::vector<std::uint8_t> ReadPicture(const fs::path& file) {
  std::vector<std::uint8_t> bytes = ReadBytes(file);
  if (file.extension() != ".png") return bytes;
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!p) return {};
  std::vector<std::uint8_t> rgba(p, p + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(p);
  return rgba;
}

// The images after which the suite's viewer shows a frame.
std::vector<int> GroupEnds(TGIFImage& image, bool forceAnimation) {
  std::vector<int> ends;
  const int n = image.Images()->Count();
  for (int i = 0; i < n; ++i) {
    TGIFGraphicControlExtension* gce = (*image.Images())[i]->GraphicControlExtension();
    if (forceAnimation || i == n - 1 || (gce && gce->GetDelay() > 0)) ends.push_back(i);
  }
  return ends;
}

std::string Hex(const std::uint8_t* p) {
  char s[12];
  std::snprintf(s, sizeof s, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
  return s;
}

// "" when the case's frames come out as the suite expects, else why not.
std::string RunCase(const fs::path& dir, const std::string& name) {
  std::map<std::string, TSection> conf = ReadConf(dir / (name + ".conf"));
  TSection& config = conf["config"];
  std::vector<std::string> expected = SplitList(config["frames"]);
  const int width = std::atoi(config["width"].c_str()), height = std::atoi(config["height"].c_str());
  TGIFImage image;
  std::vector<TRenderedFrame> frames;
  try {
    image.LoadFromFile((dir / config["input"]).string());
    std::vector<int> ends = GroupEnds(image, config["force-animation"] == "yes");
    RenderAnimation(image, 0, [&](const TRenderedFrame& f) {
      if (std::find(ends.begin(), ends.end(), f.Index) != ends.end()) frames.push_back(f);
    });
  } catch (const std::exception& e) {
    if (expected.empty()) return "";
    return std::string("fails: ") + e.what();
  }
  if (frames.size() != expected.size())
    return "shows " + std::to_string(frames.size()) + " frames, expected " + std::to_string(expected.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const TRenderedFrame& f = frames[k];
    if (f.Width != width || f.Height != height)
      return "screen " + std::to_string(f.Width) + "x" + std::to_string(f.Height) + ", expected " +
             std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::uint8_t> want = ReadPicture(dir / conf[expected[k]]["pixels"]);
    if (want.size() != f.Rgba.size()) return "frame " + std::to_string(k) + ": expected picture has another size";
    for (std::size_t p = 0; p < want.size(); p += 4)
      if (!std::equal(want.begin() + static_cast<std::ptrdiff_t>(p), want.begin() + static_cast<std::ptrdiff_t>(p + 4),
                      f.Rgba.begin() + static_cast<std::ptrdiff_t>(p))) {
        const int at = static_cast<int>(p / 4);
        return "frame " + std::to_string(k) + " pixel (" + std::to_string(at % width) + ", " +
               std::to_string(at / width) + ") is " + Hex(&f.Rgba[p]) + ", expected " + Hex(&want[p]);
      }
  }
  return "";
}

// Where we differ from the suite on purpose, and why.
const std::map<std::string, std::string> kKnownDifferences = {
    {"image-outside-bg", "a frame reaching past the logical screen enlarges the screen when read"},
    {"image-overlap-bg", "a frame reaching past the logical screen enlarges the screen when read"},
    {"image-zero-width", "a frame of width 0 takes the screen's size, its missing pixels index 0"},
    {"image-zero-height", "the frame announces a local table the file does not hold: the load fails"},
    {"image-zero-size", "the frame announces a local table the file does not hold: the load fails"},
    {"no-data", "an image without frames shows nothing, not an empty screen"},
    {"invalid-code", "the reader is tolerant: what decodes before a bad code is shown"},
    {"overflow-codes", "the reader is tolerant: a full code table goes on at 12 bits"},
    {"overflow-codes-max", "the reader is tolerant: a full code table goes on at 12 bits"},
    {"invalid-colors", "indices past the colour table show black instead of failing"},
    {"plain-text", "plain text extensions are kept but not drawn; the frame's pixels show"},
    {"unknown-extension", "an unregistered extension label aborts the load"},
};

TEST(RenderSuite, EveryCaseShowsTheExpectedFramesOrIsAKnownDifference) {
  const std::string suite = SuiteDir();
  if (suite.empty()) GTEST_SKIP() << "pygif-test-suite not found (GIF_CORPUS_DIR)";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(suite))
    if (e.path().extension() == ".conf") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 80u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string difference = RunCase(suite, name);
    auto known = kKnownDifferences.find(name);
    if (!difference.empty())
      std::cout << "[ differs ] " << name << ": " << difference << " -- "
                << (known == kKnownDifferences.end() ? "NOT EXPECTED" : known->second) << "\n";
    if (known == kKnownDifferences.end())
      EXPECT_EQ(difference, "") << "unexpected difference";
    else
      EXPECT_NE(difference, "") << "listed as differing (" << known->second << ") but now agrees";
  }
}

}  // namespace
