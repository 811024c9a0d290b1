/*
 * Plays a GIF through two TUnderlay composers, one filled black and one white, painted in step
 * with the same frame, disposal and previous disposal. Both hold the same picture except where the
 * background shows, and Capture turns each pair into one RGBA frame. TLoops watches for the first
 * loop extension to set where repeat passes start and how many run. RenderAnimation drives the
 * passes and hands each captured frame to the caller.
 */
#include "Render.h"

#include "toolkit/base/SoftCanvas.h"

#include <memory>

namespace {

// Where nothing is drawn, the canvas under the animation shows. Playing it
// twice at once, over black and over white, tells those pixels apart from
// drawn ones exactly: only they differ between the two.
class TUnderlay {
public:
  // FCanvas takes FTarget, which must already exist. This works because FTarget is declared before
  // FCanvas.
  TUnderlay(TGIFImage& image, TColor under, TGIFDrawOptions options) : FCanvas(FTarget) {
    FTarget.SetPixelFormat(pf24bit);
    FTarget.SetSize(image.GetWidth(), image.GetHeight());
    FCanvas.Brush().SetColor(under);
    FCanvas.FillRect(Rect(0, 0, image.GetWidth(), image.GetHeight()));
    // The composer is made after the fill, so it starts from the plain underlay colour.
    FComposer = std::make_unique<TGIFFrameComposer>(image, FCanvas, Rect(0, 0, image.GetWidth(), image.GetHeight()),
                                                    options);
  }
  void Paint(int index, std::uint8_t disposal, std::uint8_t previous) { FComposer->Paint(index, disposal, previous); }
  const TBitmap& Target() const { return FTarget; }

private:
  TBitmap FTarget;
  TSoftCanvas FCanvas;
  std::unique_ptr<TGIFFrameComposer> FComposer;
};

void Capture(const TBitmap& overBlack, const TBitmap& overWhite, TRenderedFrame& frame) {
  frame.Width = overBlack.GetWidth();
  frame.Height = overBlack.GetHeight();
  frame.Rgba.assign(static_cast<std::size_t>(frame.Width) * static_cast<std::size_t>(frame.Height) * 4, 0);
  std::uint8_t* out = frame.Rgba.data();
  for (int y = 0; y < frame.Height; ++y) {
    const std::uint8_t* black = overBlack.ScanLine(y);  // blue, green, red per pixel
    const std::uint8_t* white = overWhite.ScanLine(y);
    for (int x = 0; x < frame.Width; ++x, out += 4) {
      const std::uint8_t* b = black + 3 * x;
      const std::uint8_t* w = white + 3 * x;
      // Differing pixels keep the zeros from assign: black with alpha 0.
      if (b[0] != w[0] || b[1] != w[1] || b[2] != w[2]) continue;
      out[0] = b[2];
      out[1] = b[1];
      out[2] = b[0];
      out[3] = 255;
    }
  }
}

// The first loop extension met sets how many passes there are in all and
// where the later ones start.
struct TLoops {
  int Left = 1;  // -1: endless
  int Start = 0;
  bool Seen = false;
  void Meet(const TGIFSubImage& frame, int index) {
    if (Seen) return;
    for (int i = 0; i < frame.Extensions()->Count(); ++i)
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>((*frame.Extensions())[i])) {
        Seen = true;
        Start = index;
        // A loop count of 0 means endless and is kept as -1. Otherwise Left becomes the count
        // itself.
        Left = loop->LoopCount() == 0 ? -1 : loop->LoopCount();
        return;
      }
  }
};

}  // namespace

int RenderAnimation(TGIFImage& image, int maxFrames, const std::function<void(const TRenderedFrame&)>& shown) {
  if (image.GetEmpty()) return 0;
  CheckComposedSize(image.GetWidth(), image.GetHeight());
  // Drops asynchronous and direct drawing and canvas checks, and adds transparency and animation,
  // for the off-screen software canvas.
  const TGIFDrawOptions options = image.DrawOptions() - TGIFDrawOptions{goAsync, goValidateCanvas, goDirectDraw} +
                                  TGIFDrawOptions{goTransparent, goAnimate};
  TUnderlay overBlack(image, clBlack, options), overWhite(image, clWhite, options);
  TLoops loops;
  // Worked case: loop count 2 set on frame 0, three frames, maxFrames 10. Pass one shows frames 0
  // to 2 and Left falls to 1. Pass two shows three more and Left falls to 0. That stops at six
  // pictures, when goLoop is set.
  std::uint8_t previous = dmNoDisposal;
  int count = 0;
  const bool onePass = maxFrames <= 0;
  TRenderedFrame frame;
  while (loops.Left != 0 && (onePass || count < maxFrames)) {
    const int before = count;
    for (int i = loops.Start; i < image.Images()->Count() && (onePass || count < maxFrames); ++i) {
      TGIFSubImage& f = *(*image.Images())[i];
      // An empty frame ends the current pass.
      if (f.GetEmpty()) break;
      loops.Meet(f, i);
      const std::uint8_t disposal = FrameDisposal(f);
      overBlack.Paint(i, disposal, previous);
      overWhite.Paint(i, disposal, previous);
      previous = disposal;
      frame.Index = i;
      Capture(overBlack.Target(), overWhite.Target(), frame);
      shown(frame);
      ++count;
    }
    if (loops.Left > 0) --loops.Left;
    // A pass that showed nothing, such as one starting at an empty frame, breaks the loop so an
    // endless count cannot spin forever.
    if (onePass || !options.Contains(goLoop) || count == before) break;
  }
  return count;
}
