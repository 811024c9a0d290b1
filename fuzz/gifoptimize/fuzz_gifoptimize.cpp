// Any bytes that load as a GIF: `gifkit optimize` (every option of
// Optimize, and one global table when the colours fit) keeps every pixel of
// every composed frame, and the result writes and reads back showing the
// same (where the unoptimised image does).
#include "gif/GIFImage.h"
#include "gif/tests/Compose.h"
#include "OptimizeCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Composing costs a screen per frame: keep it cheap.
constexpr std::size_t kMaxScreens = 1 << 21;

bool Load(TGIFImage& image, const void* data, std::size_t size) {
  TReadOnlyMemoryStream s(data, size);
  try {
    image.LoadFromStream(s);
  } catch (const GIFException&) {
    return false;
  }
  return true;
}

void Reload(TGIFImage& image, TGIFImage& back) {
  TMemoryStream out;
  image.SaveToStream(out);
  if (!Load(back, out.Memory(), static_cast<std::size_t>(out.Size()))) std::abort();
}

void Check(const TGIFImage& before, const TGIFImage& after, const char* stage) {
  const std::string diff = CompareShown(before, after);
  if (diff.empty()) return;
  std::fprintf(stderr, "%s: %s\n", stage, diff.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TGIFImage image;
  if (!Load(image, data, size) || image.GetEmpty() || HasPixelsPastTable(image)) return 0;
  if (std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()) * std::size_t(image.Images()->Count()) >
      kMaxScreens)
    return 0;
  TGIFImage before;
  before.Assign(&image);
  OptimizeImage(image, TOptimizeSettings());
  Check(before, image, "optimize");
  // Only for images whose own stream form shows what they show (a frame of
  // extensions alone, for one, gives them to the next frame when written).
  TGIFImage plain, back;
  Reload(before, plain);
  if (!CompareShown(before, plain).empty()) return 0;
  Reload(image, back);
  Check(before, back, "written and read back");
  return 0;
}
