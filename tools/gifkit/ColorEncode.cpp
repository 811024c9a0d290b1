/*
 * Turns PNG files into the frames of a GIF. Each file goes one of two ways. A palette PNG keeps
 * the indices and palette that ReadPalettePNG returns. Any other PNG is decoded to RGBA by
 * stb_image and split into a 24-bit colour bitmap and, when needed, a transparency mask, then
 * assigned to the frame. BuildAnimation puts the reduction, dither and bits on the image before
 * any frame is added. With more than one frame, Animate then gives every frame a delay and
 * disposal and puts a loop extension on the first.
 */
#include "ColorEncode.h"
#include "PaletteImage.h"

#include "toolkit/base/Bitmap.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Searched in order by ReductionByName and DitherByName, so a name must match exactly, case
// included.
const std::pair<const char*, TColorReduction> kReductions[] = {
    {"none", rmNone},           {"windows20", rmWindows20},   {"windows256", rmWindows256},
    {"windowsgray", rmWindowsGray}, {"monochrome", rmMonochrome}, {"grayscale", rmGrayScale},
    {"netscape", rmNetscape},   {"quantize", rmQuantize},     {"quantizewindows", rmQuantizeWindows},
};
const std::pair<const char*, TDitherMode> kDithers[] = {
    {"nearest", dmNearest}, {"floydsteinberg", dmFloydSteinberg}, {"stucki", dmStucki}, {"sierra", dmSierra},
    {"jajuni", dmJaJuNI},   {"stevearche", dmSteveArche},         {"burkes", dmBurkes},
};

// Worked out: 8 signature bytes, 4 length, 4 type, 4 width, 4 height and 1 bit depth give 25. This
// only holds because IHDR must be the first chunk.
constexpr std::size_t kColorTypeOffset = 8 + 8 + 9;  // signature, chunk head, IHDR fields before it
// An alpha of 127 or below is see-through and 128 or above is opaque.
constexpr int kOpaqueAlpha = 128;

struct TRGBA {
  int Width = 0, Height = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> Pixels{nullptr, stbi_image_free};
};

// CheckPngChunks runs first so that no chunk length runs past the file. stbi_info reads only the
// header, so oversized images are rejected before the full decode allocates their pixels. The
// product is taken in 64 bits because 65535 × 65535 would overflow int. Four components are forced
// whatever the file holds.
TRGBA DecodeRGBA(const std::vector<std::uint8_t>& file) {
  CheckPngChunks(file);
  TRGBA img;
  int comp = 0;
  if (!stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &img.Width, &img.Height, &comp))
    throw Exception("Invalid PNG: " + std::string(stbi_failure_reason() ? stbi_failure_reason() : "cannot decode"));
  if (img.Width > 65535 || img.Height > 65535) throw Exception("Invalid PNG: larger than a GIF can hold");
  if (std::uint64_t(img.Width) * std::uint64_t(img.Height) > GIFMaxFramePixels)
    throw Exception("Invalid PNG: too many pixels for a GIF frame");
  img.Pixels.reset(stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &img.Width, &img.Height, &comp, 4));
  if (!img.Pixels)
    throw Exception("Invalid PNG: " + std::string(stbi_failure_reason() ? stbi_failure_reason() : "cannot decode"));
  return img;
}

// The colours as a 24-bit bitmap and, when some pixel is see-through, a
// mask marking those pixels.
void ToBitmaps(const TRGBA& img, TBitmap& colors, std::unique_ptr<TBitmap>& mask) {
  colors.SetPixelFormat(pf24bit);
  colors.SetSize(img.Width, img.Height);
  for (int y = 0; y < img.Height; ++y) {
    // The row offset is computed in size_t, since width × height × 4 can pass the range of int.
    const stbi_uc* in = img.Pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.Width) * 4;
    std::uint8_t* out = colors.ScanLine(y);
    for (int x = 0; x < img.Width; ++x, in += 4, out += 3) {
      // stb gives red, green, blue, alpha; a 24-bit scan line stores blue, green, red.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (in[3] >= kOpaqueAlpha) continue;
      // The mask is made only at the first see-through pixel. A fully opaque image therefore has
      // none, and AddColorFrame skips ApplyMask.
      if (!mask) {
        mask = std::make_unique<TBitmap>();
        mask->SetPixelFormat(pf8bit);
        mask->SetSize(img.Width, img.Height);
      }
      mask->ScanLine(y)[x] = 1;
    }
  }
}

void AddPaletteFrame(const TPaletteImage& png, TGIFSubImage& frame) {
  frame.DoSetBounds(0, 0, png.Width, png.Height);
  // The copy is skipped for no indices, where the vector's data pointer may be null.
  if (!png.Indices.empty()) std::memcpy(frame.Data(), png.Indices.data(), png.Indices.size());
  frame.ColorMap()->ImportColorMap(png.Palette.data(), static_cast<int>(png.Palette.size()));
  // Without a transparent entry the frame gets no graphic control extension at all.
  if (png.TransparentIndex < 0) return;
  auto* gce = new TGIFGraphicControlExtension(&frame);
  frame.Extensions()->Add(gce);
  gce->SetTransparentColorIndex(png.TransparentIndex);
  gce->SetTransparent(true);
}

void AddColorFrame(const std::vector<std::uint8_t>& file, TGIFSubImage& frame) {
  TRGBA img = DecodeRGBA(file);
  TBitmap colors;
  std::unique_ptr<TBitmap> mask;
  ToBitmaps(img, colors, mask);
  // The RGBA buffer is freed before Assign, so it is not held while the frame is built.
  img.Pixels.reset();
  frame.Assign(&colors);
  if (mask) frame.ApplyMask(*mask);
}

void Animate(TGIFImage& image, int delay) {
  TGIFImageList& frames = *image.Images();
  for (int i = 0; i < frames.Count(); ++i) {
    TGIFSubImage& f = *frames[i];
    // A palette frame with a transparent entry already has an extension. It is reused here so a
    // frame never gets a second one.
    TGIFGraphicControlExtension* gce = f.GraphicControlExtension();
    if (!gce) {
      gce = new TGIFGraphicControlExtension(&f);
      f.Extensions()->Add(gce);
    }
    gce->SetDelay(delay);
    // Each frame shows its own picture only: where the next one (the first,
    // after the last) is transparent, this one must be cleared first.
    const TGIFSubImage& next = *frames[(i + 1) % frames.Count()];
    gce->SetDisposal(next.Transparent() ? dmBackground : dmNone);
  }
  // Goes first among frame 0's extensions; RenderAnimation takes the frame holding it as the start
  // of later passes.
  auto* loop = new TGIFAppExtNSLoop(frames[0]);
  frames[0]->Extensions()->Insert(0, loop);
}

}  // namespace

TColorReduction ReductionByName(const std::string& name) {
  for (const auto& r : kReductions)
    if (name == r.first) return r.second;
  throw Exception("Unknown reduction method: " + name);
}

TDitherMode DitherByName(const std::string& name) {
  for (const auto& d : kDithers)
    if (name == d.first) return d.second;
  throw Exception("Unknown dither mode: " + name);
}

bool IsPalettePNG(const std::vector<std::uint8_t>& file) {
  // Offset 12 is the chunk type right after the signature and the first chunk's length. The
  // signature itself is not checked here; ReadPalettePNG checks it.
  return file.size() > kColorTypeOffset && std::memcmp(file.data() + 12, "IHDR", 4) == 0 &&
         file[kColorTypeOffset] == 3;
}

void BuildAnimation(const std::vector<std::vector<std::uint8_t>>& pngs, const TEncodeSettings& settings,
                    TGIFImage& image) {
  image.Clear();
  image.SetColorReduction(settings.Reduction);
  image.SetDitherMode(settings.Dither);
  image.SetReductionBits(settings.Bits);
  for (const auto& file : pngs) {
    // The frame stays owned by the unique_ptr until it is added, so a PNG that throws while
    // decoding does not leak it.
    auto frame = std::make_unique<TGIFSubImage>(&image);
    if (IsPalettePNG(file))
      AddPaletteFrame(ReadPalettePNG(file), *frame);
    else
      AddColorFrame(file, *frame);
    image.Add(frame.release());
  }
  // A single frame gets no delay, disposal or loop extension.
  if (image.Images()->Count() > 1) Animate(image, settings.Delay);
}
