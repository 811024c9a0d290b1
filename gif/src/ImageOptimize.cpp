// TGIFImage::Optimize: the optimisations of a whole image in their order.
// Each step keeps what every frame shows once composed; where a literal
// reading of a step would change that (a disposal that clears a larger
// area, a frame whose removal skips a disposal), the step is left out for
// that frame.
#include "gif/GIFImage.h"

#include <algorithm>
#include <cstring>

using namespace GIFImageMessages;

namespace {

// Progress over six steps per frame.
class TOptimizeProgress {
public:
  TOptimizeProgress(TGIFImage& image, int frames) : FImage(image), FTotal(6 * std::max(frames, 1)) {}
  void Step() {
    const int percent = std::min(100, ++FDone * 100 / FTotal);
    if (percent == FLast) return;
    FLast = percent;
    FImage.Progress(&FImage, psRunning, static_cast<std::uint8_t>(percent), false, Rect(0, 0, 0, 0),
                    _sProgressOptimizing);
  }

private:
  TGIFImage& FImage;
  int FTotal, FDone = 0, FLast = 0;
};

int DisposalOf(const TGIFSubImage& frame) {
  return frame.GraphicControlExtension() ? frame.GraphicControlExtension()->GetDisposal() : dmNone;
}

bool KeepsWhatIsUnder(const TGIFSubImage& frame) {
  const int d = DisposalOf(frame);
  return d != dmBackground && d != dmPrevious;
}

bool Covers(const TRect& outer, const TRect& inner) {
  return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
         outer.Bottom >= inner.Bottom;
}

void SortTables(TGIFImage& image, TOptimizeProgress& progress) {
  if (image.GlobalColorMap()->Count() > 0) image.GlobalColorMap()->Optimize();
  for (int i = 0; i < image.Images()->Count(); ++i) {
    TGIFColorMap* local = (*image.Images())[i]->ColorMap();
    if (local->Count() > 0) local->Optimize();
    progress.Step();
  }
}

// Transparency that no pixel uses is dropped (a frame without pixels keeps
// it: such a frame's extensions join the next frame when the image is read
// again); a disposal is reset when the next frame paints over all of this
// frame's rectangle with opaque pixels and does not itself restore what was
// under it.
void CleanupDisposals(TGIFImage& image, TOptimizeProgress& progress) {
  TGIFImageList& frames = *image.Images();
  for (int i = 0; i < frames.Count(); ++i) {
    TGIFSubImage& f = *frames[i];
    TGIFGraphicControlExtension* gce = f.GraphicControlExtension();
    if (f.Transparent() && gce && !f.GetEmpty() &&
        !std::memchr(f.Data(), gce->GetTransparentColorIndex(), f.DataSize()))
      gce->SetTransparent(false);
  }
  for (int i = 0; i + 1 < frames.Count(); ++i) {
    TGIFSubImage& f = *frames[i];
    const TGIFSubImage& next = *frames[i + 1];
    if (!KeepsWhatIsUnder(f) && !next.GetEmpty() && !next.Transparent() && DisposalOf(next) != dmPrevious &&
        Covers(next.GetBoundsRect(), f.GetBoundsRect()))
      f.GraphicControlExtension()->SetDisposal(dmNone);
    progress.Step();
  }
  progress.Step();
}

// Every frame against the nearest earlier frame that is not restored
// before it is drawn.
void MergeFrames(TGIFImage& image, TOptimizeProgress& progress) {
  TGIFImageList& frames = *image.Images();
  for (int i = frames.Count() - 1; i >= 1; --i) {
    int p = i - 1;
    while (p > 0 && frames[p]->GraphicControlExtension() && DisposalOf(*frames[p]) == dmPrevious) --p;
    frames[i]->Merge(frames[p]);
    progress.Step();
  }
  progress.Step();
}

void AddDelay(TGIFSubImage& frame, int delay) {
  if (delay == 0) return;
  TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (!gce) {
    gce = new TGIFGraphicControlExtension(&frame);
    frame.Extensions()->Add(gce);
  }
  gce->SetDelay(std::min(gce->GetDelay() + delay, 65535));
}

// A frame left with nothing to show goes, its delay added to the frame
// before, unless that frame disposes of itself (its disposal would then no
// longer show during this frame's time) or there is none: then one
// transparent pixel stays.
void CropFrames(TGIFImage& image, TOptimizeProgress& progress) {
  TGIFImageList& frames = *image.Images();
  for (int i = frames.Count() - 1; i >= 0; --i) {
    TGIFSubImage& f = *frames[i];
    progress.Step();
    if (f.GetEmpty() || !f.Transparent() || DisposalOf(f) == dmBackground) continue;
    f.Crop();
    if (!f.GetEmpty()) continue;
    if (i > 0 && KeepsWhatIsUnder(*frames[i - 1])) {
      AddDelay(*frames[i - 1], f.GraphicControlExtension()->GetDelay());
      frames.Delete(i);
    } else {
      f.DoSetBounds(f.Left(), f.Top(), 1, 1);
      f.Data()[0] = static_cast<std::uint8_t>(f.GraphicControlExtension()->GetTransparentColorIndex());
    }
  }
}

bool SaysNothing(const TGIFGraphicControlExtension& gce, bool single) {
  return (gce.GetDelay() == 0 || single) && !gce.GetTransparent() && !gce.GetUserInput() &&
         (gce.GetDisposal() == dmNone || gce.GetDisposal() == dmNoDisposal || single);
}

int GraphicControlCount(TGIFExtensionList& list) {
  int n = 0;
  for (int e = 0; e < list.Count(); ++e) n += dynamic_cast<TGIFGraphicControlExtension*>(list[e]) != nullptr;
  return n;
}

// A frame's graphic control that says nothing goes, unless the frame has
// another one: that would take its place when the image is read again (and
// may make the frame transparent or change how it is disposed of).
void CleanupExtensions(TGIFImage& image, TOptimizeProgress& progress) {
  TGIFImageList& frames = *image.Images();
  for (int i = frames.Count() - 1; i >= 0; --i) {
    TGIFSubImage& f = *frames[i];
    const bool single = frames.Count() == 1;
    TGIFExtensionList& list = *f.Extensions();
    const bool onlyControl = GraphicControlCount(list) == 1;
    for (int e = list.Count() - 1; e >= 0; --e) {
      TGIFExtension* x = list[e];
      const bool loop = dynamic_cast<TGIFAppExtNSLoop*>(x) != nullptr;
      const bool drop = dynamic_cast<TGIFCommentExtension*>(x) || dynamic_cast<TGIFTextExtension*>(x) ||
                        (dynamic_cast<TGIFApplicationExtension*>(x) && !loop) || (loop && (i != 0 || single));
      auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(x);
      if (drop || (gce && onlyControl && gce == f.GraphicControlExtension() && SaysNothing(*gce, single)))
        list.Delete(e);
    }
    // The last frame stays: an image without frames cannot be written.
    if (f.GetEmpty() && list.Count() == 0 && frames.Count() > 1) frames.Delete(i);
    progress.Step();
  }
}

}  // namespace

void TGIFImage::Optimize(TGIFOptimizeOptions options, TColorReduction colorReduction, TDitherMode, int) {
  if (GetEmpty()) return;
  StopPainters();
  std::lock_guard<std::recursive_mutex> lock(FPainterLock);
  const TRect none = Rect(0, 0, 0, 0);
  Progress(this, psStarting, 0, false, none, _sProgressOptimizing);
  try {
    if (options.Contains(ooReduceColors) && colorReduction == rmPalette && !options.Contains(ooCleanup))
      throw GIFException(_sInvalidReduction);
    TOptimizeProgress progress(*this, FImages->Count());
    if (options.Contains(ooColorMap)) SortTables(*this, progress);
    if (options.Contains(ooCleanup)) CleanupDisposals(*this, progress);
    if (options.Contains(ooMerge)) MergeFrames(*this, progress);
    if (options.Contains(ooCrop)) CropFrames(*this, progress);
    if (options.Contains(ooCleanup)) CleanupExtensions(*this, progress);
  } catch (...) {
    Progress(this, psEnding, 0, true, none, _sProgressOptimizing);
    throw;
  }
  FreeBitmap();
  Progress(this, psEnding, 100, true, none, _sProgressOptimizing);
  Changed(this);
}
