// Optimising one frame: cropping its transparent border and merging it with
// the frame it is drawn over.
#include "gif/GIFImage.h"

#include <algorithm>
#include <cstring>

using namespace GIFImageMessages;

namespace {

// The smallest rectangle (right and bottom exclusive) holding a pixel other
// than `transparent`; empty when there is none.
TRect OpaqueBounds(const std::uint8_t* pixels, int width, int height, std::uint8_t transparent) {
  // Starts inverted (left = width, right = 0) so the first opaque row sets each edge through min
  // and max; with no opaque pixel it stays empty.
  TRect r = Rect(width, height, 0, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    int first = 0;
    while (first < width && row[first] == transparent) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (row[last] == transparent) --last;
    r.Left = std::min(r.Left, first);
    r.Right = std::max(r.Right, last + 1);
    r.Top = std::min(r.Top, y);
    // Rows are visited top to bottom, so the last opaque row found sets the bottom.
    r.Bottom = y + 1;
  }
  return r;
}

bool Disposes(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  // A frame disposed to background or previous does not stay under the next frame.
  return gce && (gce->GetDisposal() == dmBackground || gce->GetDisposal() == dmPrevious);
}

int TransparentIndexOf(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  // -1 when the frame is not transparent or has no graphic control.
  return frame.Transparent() && gce ? gce->GetTransparentColorIndex() : -1;
}

bool Contains(const TGIFSubImage& frame, int index) {
  const std::uint8_t* p = frame.Data();
  // memchr compares bytes, so `index` is taken as an unsigned char.
  return std::memchr(p, index, frame.DataSize()) != nullptr;
}

// Whether pixel `a` of a frame drawn with `mapA` shows the colour of pixel
// `b` drawn with `mapB`.
bool SameColor(TGIFColorMap* mapA, int a, TGIFColorMap* mapB, int b) {
  // The same map and index always match, even past the map's end; otherwise an index past either
  // map never matches.
  if (mapA == mapB && a == b) return true;
  if (a >= mapA->Count() || b >= mapB->Count()) return false;
  return mapA->GetGIFColor(a) == mapB->GetGIFColor(b);
}

}  // namespace

void TGIFSubImage::Crop() {
  const int transparent = TransparentIndexOf(*this);
  // Without a transparent index no pixel could be dropped.
  if (GetEmpty() || transparent < 0) return;
  const int width = Width(), height = Height();
  const TRect keep = OpaqueBounds(FData.Data(), width, height, static_cast<std::uint8_t>(transparent));
  FreeBitmap();
  FreeMask();
  // All pixels transparent: the frame keeps its position but has no pixels and a 0 x 0 size.
  if (keep.Right <= keep.Left) {
    FreeImage();
    FImageDescriptor.Width = 0;
    FImageDescriptor.Height = 0;
    return;
  }
  if (keep.Left == 0 && keep.Top == 0 && keep.Right == width && keep.Bottom == height) return;
  const int w = keep.Right - keep.Left, h = keep.Bottom - keep.Top;
  std::vector<std::uint8_t> kept(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(&kept[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)],
                FData.Data() + static_cast<std::size_t>(keep.Top + y) * static_cast<std::size_t>(width) + keep.Left,
                static_cast<std::size_t>(w));
  FreeImage();
  // The origin moves by the columns and rows cut off, e.g. a frame at (10,5) whose first opaque
  // pixel is at column 3, row 2 moves to (13,7).
  FImageDescriptor.Left = static_cast<std::uint16_t>(Left() + keep.Left);
  FImageDescriptor.Top = static_cast<std::uint16_t>(Top() + keep.Top);
  FImageDescriptor.Width = static_cast<std::uint16_t>(w);
  FImageDescriptor.Height = static_cast<std::uint16_t>(h);
  // The pixels were copied aside because FreeImage drops the old buffer and NewImage allocates one
  // for the new size.
  NewImage();
  std::memcpy(FData.Data(), kept.data(), kept.size());
}

// A new transparent index for a frame that has none: black added to its
// local table, or, drawing with the global table, another transparent
// frame's index that this frame's pixels do not use, else black added to
// the global table. The caller made sure the table has room.
static int NewTransparentIndex(TGIFSubImage& frame) {
  const TColor black = TGIFColorMap::RGB2Color(TGIFColor());
  // With a local table the new colour always goes there.
  if (frame.ColorMap()->Count() > 0) return frame.ColorMap()->Add(black);
  TGIFImage* image = frame.Image();
  TGIFColorMap* global = image->GlobalColorMap();
  for (int i = 0; i < image->Images()->Count(); ++i) {
    TGIFSubImage* other = (*image->Images())[i];
    const int index = TransparentIndexOf(*other);
    // Only another global-table frame's index is reused, and only if this frame's pixels never use
    // it, so no visible pixel turns transparent.
    if (other != &frame && other->ColorMap()->Count() == 0 && index >= 0 && index < global->Count() &&
        !Contains(frame, index))
      return index;
  }
  return global->Add(black);
}

void TGIFSubImage::Merge(TGIFSubImage* previous) {
  // Pixels can only be dropped when the previous frame stays on screen under this one.
  if (!previous || previous == this || GetEmpty() || previous->GetEmpty() || Disposes(*previous)) return;
  const TRect a = GetBoundsRect(), b = previous->GetBoundsRect();
  const TRect overlap = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                             std::min(a.Bottom, b.Bottom));
  if (overlap.Left >= overlap.Right || overlap.Top >= overlap.Bottom) return;
  int transparent = TransparentIndexOf(*this);
  const bool needIndex = transparent < 0;
  if (needIndex) {
    const bool local = FColorMap->Count() > 0;
    const int tableSize = local ? FColorMap->Count() : (FGIFImage ? FGIFImage->GlobalColorMap()->Count() : 0);
    // A new index needs a free slot: a full 256-entry table, or no global table to draw with, ends
    // the merge.
    if ((!local && tableSize == 0) || tableSize >= 256) return;
  }
  TGIFColorMap* mine = GetActiveColorMap();
  TGIFColorMap* theirs = previous->GetActiveColorMap();
  const int theirTransparent = TransparentIndexOf(*previous);
  for (int y = overlap.Top; y < overlap.Bottom; ++y) {
    std::uint8_t* row = FData.Data() + static_cast<std::size_t>(y - Top()) * static_cast<std::size_t>(Width()) +
                        (overlap.Left - Left());
    const std::uint8_t* under = previous->Data() +
                                static_cast<std::size_t>(y - previous->Top()) * static_cast<std::size_t>(previous->Width()) +
                                (overlap.Left - previous->Left());
    for (int x = 0; x < overlap.Right - overlap.Left; ++x) {
      // A pixel already transparent stays; one over a transparent pixel of the previous frame
      // shows what lies beneath that frame, so it must be kept.
      if (row[x] == transparent || under[x] == theirTransparent) continue;
      if (!SameColor(mine, row[x], theirs, under[x])) continue;
      // Made only when the first pixel is cleared, so a frame with no matching pixel gets no new
      // colour.
      if (transparent < 0) transparent = NewTransparentIndex(*this);
      row[x] = static_cast<std::uint8_t>(transparent);
    }
  }
  if (needIndex && transparent >= 0) {
    // A new graphic control becomes the frame's FGCE in its constructor.
    if (!FGCE) FExtensions->Add(new TGIFGraphicControlExtension(this));
    FGCE->SetTransparentColorIndex(transparent);
    FGCE->SetTransparent(true);
  }
  // The cached bitmap and mask no longer match the pixels.
  FreeBitmap();
  FreeMask();
}
