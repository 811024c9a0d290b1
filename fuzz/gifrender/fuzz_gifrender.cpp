// Any bytes: the image loads or raises GIFException; a loaded one renders
// every frame, draws it (scaled, tiled, transparent) and composes the
// animation on a small software canvas, raising nothing but GIFException.
#include "gif/GIFImage.h"
#include "toolkit/base/SoftCanvas.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TGIFImage image;
  image.OnWarning = [](TObject*, TGIFSeverity, const std::string&) {};
  TReadOnlyMemoryStream stream(data, size);
  try {
    image.LoadFromStream(stream);
  } catch (const GIFException&) {
    return 0;
  }
  // The reader lets a few bytes stand for millions of pixels; rendering
  // those is slow under the sanitizers and proves nothing more.
  std::size_t pixels = 0;
  for (int i = 0; i < image.Images()->Count(); ++i) pixels += (*image.Images())[i]->DataSize();
  if (pixels > (std::size_t(1) << 18)) return 0;
  TBitmap target;
  target.SetSize(24, 16);
  TSoftCanvas canvas(target);
  const bool dither = size > 0 && (data[size - 1] & 1);
  image.SetDrawOptions(dither ? TGIFDrawOptions{goTransparent, goAnimate, goDither}
                              : TGIFDrawOptions{goTransparent, goAnimate, goClearOnLoop});
  try {
    TGIFFrameComposer composer(image, canvas, Rect(0, 0, 24, 16), image.DrawOptions());
    std::uint8_t previous = dmNoDisposal;
    for (int i = 0; i < image.Images()->Count(); ++i) {
      TGIFSubImage* frame = (*image.Images())[i];
      if (frame->GetEmpty()) break;
      frame->HasMask();
      frame->Draw(canvas, Rect(1, 2, 9, 7), true, true);
      const std::uint8_t disposal = FrameDisposal(*frame);
      composer.Paint(i, disposal, previous);
      previous = disposal;
    }
    image.Draw(canvas, Rect(0, 0, 5, 5));
    if (static_cast<long long>(image.GetWidth()) * image.GetHeight() <= 4096) image.GetBitmap();
  } catch (const GIFException&) {
  }
  return 0;
}
