// Frame composition: the buffers an animation keeps between frames, and
// what each disposal does to them.
#include "gif/GIFImage.h"
#include "Drawing.h"

#include "toolkit/base/Canvas.h"
#include "toolkit/base/SoftCanvas.h"

using namespace GIFImageMessages;
using gifdraw::ForEachTile;

// A buffer bitmap with a canvas of the same kind as the target's, so that
// copies between the two stay within one back end.
class TGIFFrameComposer::TBuffer {
public:
  TBuffer(const TRect& rect, TCanvas& like, TColor brush) {
    FBitmap.SetPixelFormat(pf24bit);
    FBitmap.SetSize(rect.Width(), rect.Height());
    // The buffer gets its own soft canvas over the bitmap only when the target is a TSoftCanvas;
    // otherwise Canvas() falls back to the bitmap's own canvas.
    if (dynamic_cast<TSoftCanvas*>(&like)) FSoft = std::make_unique<TSoftCanvas>(FBitmap);
    Canvas().SetCopyMode(cmSrcCopy);
    // FillRect in RestoreBackground paints with this brush, so clearing uses the painter's
    // background colour.
    Canvas().Brush().SetColor(brush);
    Canvas().Brush().SetStyle(bsSolid);
  }
  TBitmap& Bitmap() { return FBitmap; }
  TCanvas& Canvas() { return FSoft ? *FSoft : FBitmap.Canvas(); }
  TRect Area() const { return Rect(0, 0, FBitmap.GetWidth(), FBitmap.GetHeight()); }

private:
  // FSoft is declared after FBitmap, so it is destroyed before the bitmap it was made over.
  TBitmap FBitmap;
  std::unique_ptr<TSoftCanvas> FSoft;
};

namespace {

TColor PainterBackground(TGIFImage& image) {
  // The explicit paint background wins; otherwise the image's background colour, but only when
  // there is a global table; otherwise the system window colour.
  if (image.PaintBackgroundColor() != clNone) return ColorToRGB(image.PaintBackgroundColor());
  if (image.GlobalColorMap()->Count() > 0) return image.GetBackgroundColor();
  return ColorToRGB(clWindow);
}

}  // namespace

std::uint8_t FrameDisposal(const TGIFSubImage& frame) {
  std::uint8_t disposal = dmNoDisposal;
  TGIFExtensionList& extensions = *frame.Extensions();
  // When a frame has several graphic control extensions, the last one decides; a frame with none
  // counts as dmNoDisposal.
  for (int i = 0; i < extensions.Count(); ++i)
    if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extensions[i]))
      disposal = static_cast<std::uint8_t>(gce->GetDisposal());
  return disposal;
}

TGIFFrameComposer::TGIFFrameComposer(TGIFImage& image, TCanvas& canvas, const TRect& rect,
                                     TGIFDrawOptions options)
    : FImage(image), FCanvas(canvas), FRect(rect), FOptions(options),
      FBackgroundColor(PainterBackground(image)) {
  // goClearOnLoop counts as a background disposal because DoPaintFrame restores the background
  // before frame 0.
  bool background = options.Contains(goClearOnLoop), previous = false;
  for (int i = 0; i < image.Images()->Count(); ++i) {
    const std::uint8_t d = FrameDisposal(*(*image.Images())[i]);
    background = background || d == dmBackground;
    previous = previous || d == dmPrevious;
  }
  // With no background or previous disposal, or an empty rect, no buffers are made and Paint draws
  // each frame straight onto the target.
  if ((!background && !previous) || rect.IsEmpty()) return;
  CheckComposedSize(rect.Width(), rect.Height());
  const TRect area = Rect(0, 0, rect.Width(), rect.Height());
  // The background buffer holds what the target showed at construction, so transparent drawing can
  // restore it instead of filling with one colour.
  if (background && options.Contains(goTransparent)) {
    FBackgroundBuffer = std::make_unique<TBuffer>(rect, canvas, FBackgroundColor);
    FBackgroundBuffer->Canvas().CopyRect(area, canvas, rect);
  }
  FFrameBuffer = std::make_unique<TBuffer>(rect, canvas, FBackgroundColor);
  FFrameBuffer->Canvas().CopyRect(area, canvas, rect);
  // The previous buffer is written only when a dmPrevious frame follows a frame that was itself
  // disposed.
  FPreviousBuffer = std::make_unique<TBuffer>(rect, canvas, FBackgroundColor);
}

TGIFFrameComposer::~TGIFFrameComposer() = default;

const TBitmap* TGIFFrameComposer::FrameBuffer() const { return FFrameBuffer ? &FFrameBuffer->Bitmap() : nullptr; }

void TGIFFrameComposer::Paint(int index, std::uint8_t disposal, std::uint8_t previous) {
  if (FFrameBuffer)
    DoPaintFrame(index, disposal, previous);
  else
    DoPaint(index);
}

void TGIFFrameComposer::DoPaint(int index) {
  (*FImage.Images())[index]->Draw(FCanvas, FRect, FOptions.Contains(goTransparent), FOptions.Contains(goTile));
}

void TGIFFrameComposer::DoPaintFrame(int index, std::uint8_t disposal, std::uint8_t previous) {
  TGIFSubImage& frame = *(*FImage.Images())[index];
  TBuffer* buffer = FFrameBuffer.get();
  // After a frame of background or previous disposal, the frame buffer is copied into the previous
  // buffer and drawn there, so the frame buffer keeps the state to return to. Otherwise the frame
  // goes straight onto the target, and the next frame's full copy from the frame buffer removes
  // it. For example, if frame 2 uses dmPrevious after a dmNoDisposal frame 1, frame 2 is drawn on
  // the target, and frame 3's copy covers it.
  if (disposal == dmPrevious) {
    if (previous == dmBackground || previous == dmPrevious) {
      FPreviousBuffer->Canvas().CopyRect(FPreviousBuffer->Area(), FFrameBuffer->Canvas(), FFrameBuffer->Area());
      buffer = FPreviousBuffer.get();
    } else {
      buffer = nullptr;
    }
  }
  TCanvas& canvas = buffer ? buffer->Canvas() : FCanvas;
  const TRect area = buffer ? buffer->Area() : FRect;
  canvas.SelectPalette(frame.GetPalette(), false);
  canvas.RealizePalette();
  // RestoreBackground always works on the frame buffer, so frame 0 starts a new loop without the
  // last loop's pixels.
  if (FOptions.Contains(goClearOnLoop) && index == 0) RestoreBackground(frame);
  frame.Draw(canvas, area, FOptions.Contains(goTransparent), FOptions.Contains(goTile));
  canvas.SelectPalette({}, false);
  if (buffer) CopyToTarget(*buffer);
  // Clearing happens after the copy, so the target still shows this frame while the next one
  // starts from a restored area.
  if (disposal == dmBackground) RestoreBackground(frame);
}

void TGIFFrameComposer::CopyToTarget(TBuffer& buffer) {
  // The target's copy mode is saved and put back; cmSrcCopy makes the buffer replace the target
  // pixels outright.
  const TCopyMode mode = FCanvas.CopyMode();
  FCanvas.SetCopyMode(cmSrcCopy);
  FCanvas.CopyRect(FRect, buffer.Canvas(), buffer.Area());
  FCanvas.SetCopyMode(mode);
}

// Tiled, every tile of the frame is restored: a frame as wide as the image
// but shorter still repeats down the buffer, and each copy must go.
void TGIFFrameComposer::RestoreBackground(TGIFSubImage& frame) {
  TCanvas& canvas = FFrameBuffer->Canvas();
  const TRect area = FFrameBuffer->Area();
  auto restore = [&](const TRect& r) {
    // Restoring copies from the background buffer when one exists and drawing is transparent;
    // otherwise it fills with the buffer's background brush.
    if (FBackgroundBuffer && FOptions.Contains(goTransparent))
      canvas.CopyRect(r, FBackgroundBuffer->Canvas(), r);
    else
      canvas.FillRect(r);
  };
  if (!FOptions.Contains(goTile)) {
    // Untiled, only the frame's rectangle, scaled into the buffer's area and clipped to it, is
    // restored.
    restore(gifdraw::Intersect(frame.ScaleRect(area), area));
    return;
  }
  ForEachTile(area, TPoint{frame.Left(), frame.Top()}, frame.Width(), frame.Height(), FImage.GetWidth(),
              FImage.GetHeight(), [&](const TRect&, const TRect& visible) { restore(visible); });
}
