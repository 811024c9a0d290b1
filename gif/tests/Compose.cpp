/*
 * Draws each frame of a GIF onto a flat screen buffer so that tests can compare what two images
 * show. TComposer::Next first disposes of the frame drawn last, then reads the new frame's delay
 * and disposal, saves the screen when the disposal is dmPrevious, and paints the frame's pixels
 * clipped to the screen. CompareShown steps two composers side by side.
 */
#include "Compose.h"

#include <algorithm>

TComposer::TComposer(const TGIFImage& image)
    : FImage(image), FShown(static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight())) {}

void TComposer::Dispose() {
  const int w = FImage.GetWidth();
  // The dmPrevious frame returns at the next line after restoring the snapshot; only dmBackground
  // zeroes FLast, the clipped rectangle.
  if (FDisposal == dmPrevious) FShown = FBefore;
  if (FDisposal != dmBackground) return;
  for (int y = FLast.Top; y < FLast.Bottom; ++y)
    for (int x = FLast.Left; x < FLast.Right; ++x) FShown[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = 0;
}

bool TComposer::Next() {
  if (FNext >= FImage.Images()->Count()) return false;
  Dispose();
  const TGIFSubImage& f = *(*FImage.Images())[FNext++];
  const TGIFGraphicControlExtension* gce = f.GraphicControlExtension();
  FDelay = gce ? gce->GetDelay() : 0;
  FDisposal = gce ? gce->GetDisposal() : dmNone;
  const int transparent = f.Transparent() && gce ? gce->GetTransparentColorIndex() : -1;
  // Taken before drawing so that the next Dispose can put back what lay under this frame.
  if (FDisposal == dmPrevious) FBefore = FShown;
  const int w = FImage.GetWidth(), h = FImage.GetHeight();
  // Clipped to the screen: a frame at Left 30 with width 20 on a 40-wide screen gives Left 30,
  // Right 40.
  FLast = Rect(std::min(f.Left(), w), std::min(f.Top(), h), std::min(f.Left() + f.Width(), w),
               std::min(f.Top() + f.Height(), h));
  FDrewNothing = true;
  if (f.GetEmpty()) return true;
  TGIFColorMap* map = f.GetActiveColorMap();
  for (int y = FLast.Top; y < FLast.Bottom; ++y)
    for (int x = FLast.Left; x < FLast.Right; ++x) {
      const int index = f.GetPixel(x - f.Left(), y - f.Top());
      // transparent is -1 without a transparent graphic control, so no index matches it; indices
      // past the table leave the screen unchanged.
      if (index == transparent || index >= map->Count()) continue;
      const TGIFColor c = map->GetGIFColor(index);
      FShown[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
      FDrewNothing = false;
    }
  return true;
}

bool HasPixelsPastTable(const TGIFImage& image) {
  for (int i = 0; i < image.Images()->Count(); ++i) {
    const TGIFSubImage& f = *(*image.Images())[i];
    if (f.GetEmpty()) continue;
    const int size = f.GetActiveColorMap()->Count();
    for (std::size_t p = 0; p < f.DataSize(); ++p)
      if (f.Data()[p] >= size) return true;
  }
  return false;
}

std::string CompareShown(const TGIFImage& before, const TGIFImage& after) {
  if (before.GetWidth() != after.GetWidth() || before.GetHeight() != after.GetHeight()) return "screen size";
  TComposer a(before), b(after);
  std::vector<std::uint32_t> previous(a.Shown());
  long long delayA = 0, delayB = 0;
  int frameA = 0, frameB = 0;
  // b's first frame is drawn before the loop, so each a frame is checked against b's current
  // screen.
  bool haveB = b.Next();
  if (haveB) delayB += b.Delay();
  while (a.Next()) {
    delayA += a.Delay();
    if (haveB && a.Shown() == b.Shown()) {
      previous = a.Shown();
      haveB = b.Next();
      if (haveB) delayB += b.Delay();
      ++frameB;
    } else if (a.Shown() != previous && !(a.DrewNothing() && a.Delay() == 0)) {
      return "frame " + std::to_string(frameA) + " shows other pixels (optimised frame " + std::to_string(frameB) + ")";
    }
    ++frameA;
  }
  if (haveB) return "optimised image has more frames";
  // A single frame is shown for no time.
  if (after.Images()->Count() > 1 && delayA != delayB) return "total delay " + std::to_string(delayB) + " instead of " + std::to_string(delayA);
  return "";
}
