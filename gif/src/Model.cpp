// The object model: items, lists, header, trailer and frames (everything
// but reading, writing and decoding).
#include "gif/GIFImage.h"
#include "Convert.h"
#include "StreamIO.h"

#include "toolkit/base/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace GIFImageMessages;
using namespace gifio;

// --- TGIFItem --------------------------------------------------------------

void TGIFItem::Warning(TGIFSeverity severity, const std::string& message) {
  if (FGIFImage) FGIFImage->Warning(this, severity, message);
}

// The buffered writer is declared after the file stream, so it is destroyed first; the explicit
// Flush pushes its remaining bytes into the file while the file is still open.
void TGIFItem::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  TBufferedWriteStream s(file);
  SaveToStream(s);
  s.Flush();
}

void TGIFItem::LoadFromFile(const std::string& fileName) {
  TFileStream s(fileName, fmOpenReadShareDenyWrite);
  LoadFromStream(s);
}

// --- TGIFList --------------------------------------------------------------

TGIFItem* TGIFList::Item(int index) const {
  // Valid indices are 0..Count()-1. Anything else throws with the index in the message, including
  // on an empty list.
  if (index < 0 || index >= Count())
    throw Exception(FormatMessage1(SListIndexError, std::to_string(index)));
  return FItems[static_cast<std::size_t>(index)];
}

// No duplicate check, and the item's image is not touched here. The returned index is the new last
// position.
int TGIFList::Add(TGIFItem* item) {
  FItems.push_back(item);
  return Count() - 1;
}

void TGIFList::Insert(int index, TGIFItem* item) {
  // Unlike Item, index == Count() is accepted and appends.
  if (index < 0 || index > Count())
    throw Exception(FormatMessage1(SListIndexError, std::to_string(index)));
  FItems.insert(FItems.begin() + index, item);
}

void TGIFList::Delete(int index) {
  // Item validates the index before anything is erased. The list owns its items, so the removed
  // item is deleted afterwards.
  TGIFItem* item = Item(index);
  FItems.erase(FItems.begin() + index);
  delete item;
}

// Only unlinks and never deletes. It scans from the end, so with a duplicate the last occurrence
// goes: in [a, b, a], Remove(a) erases index 2 and returns 2. It returns -1 when the item is
// absent.
int TGIFList::Remove(TGIFItem* item) {
  // Items usually leave from the end (clearing, failed reads).
  for (std::size_t i = FItems.size(); i-- > 0;) {
    if (FItems[i] == item) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      return static_cast<int>(i);
    }
  }
  return -1;
}

int TGIFList::IndexOf(const TGIFItem* item) const {
  // Returns the first occurrence, unlike Remove.
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == item) return static_cast<int>(i);
  return -1;
}

void TGIFList::Clear() {
  // The vector is swapped out before any delete. A frame's destructor calls Remove on its image's
  // list, and it then finds an empty list instead of erasing from the vector being walked here.
  // Items are deleted last first.
  std::vector<TGIFItem*> items;
  items.swap(FItems);
  for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
}

void TGIFList::Warning(TGIFSeverity severity, const std::string& message) {
  if (FImage) FImage->Warning(this, severity, message);
}

void TGIFList::SaveToStream(TStream& stream) {
  for (TGIFItem* item : FItems) item->SaveToStream(stream);
}

// Re-points every item at the image. MoveToImage uses it to carry a frame's extensions along.
void TGIFList::SetImage(TGIFImage* image) {
  FImage = image;
  for (TGIFItem* item : FItems) item->FGIFImage = image;
}

TGIFSubImage* TGIFImageList::operator[](int index) const {
  return static_cast<TGIFSubImage*>(Item(index));
}

int TGIFImageList::Add(TGIFSubImage* frame) {
  // Adding a frame already in the list returns its index without moving it. MoveToImage may throw
  // when the pixel reservation is refused, and then the frame is not added.
  int at = IndexOf(frame);
  if (at >= 0) return at;
  frame->MoveToImage(Image());
  return TGIFList::Add(frame);
}

TGIFExtensionList::TGIFExtensionList(TGIFSubImage* subImage)
    : TGIFList(subImage->Image()), FSubImage(subImage) {}

TGIFExtension* TGIFExtensionList::operator[](int index) const {
  return static_cast<TGIFExtension*>(Item(index));
}

// --- TGIFBlock -------------------------------------------------------------

void TGIFBlock::LoadFromStream(TStream& stream) { ReadExact(stream, FData.data(), FData.size()); }

void TGIFBlock::SaveToStream(TStream& stream) const {
  // Written as a sub-block: a length byte, then the bytes.
  WriteByte(stream, static_cast<std::uint8_t>(FData.size()));
  stream.WriteBuffer(FData.data(), FData.size());
}

// --- TGIFHeader ------------------------------------------------------------

TGIFHeader::TGIFHeader(TGIFImage* image) : TGIFItem(image), FColorMap(new TGIFGlobalColorMap(this)) {}

TGIFHeader::~TGIFHeader() { delete FColorMap; }

TGIFVersion TGIFHeader::GetVersion() const {
  // An optimized colour map or a nonzero aspect ratio needs 89a; otherwise 87a.
  return (FColorMap->Optimized() || FLogicalScreenDescriptor.AspectRatio != 0) ? gv89a : gv87a;
}

void TGIFHeader::SetBackgroundColorIndex(int index) {
  // With a 4-colour map, index 7 warns and stores 0. An empty map accepts the index unchecked.
  if (FColorMap->Count() > 0 && index >= FColorMap->Count()) {
    Warning(gsWarning, _sBadColorIndex);
    index = 0;
  }
  FLogicalScreenDescriptor.BackgroundColorIndex = static_cast<std::uint8_t>(index);
}

TColor TGIFHeader::GetBackgroundColor() {
  return FColorMap->GetColor(FLogicalScreenDescriptor.BackgroundColorIndex);
}

void TGIFHeader::SetBackgroundColor(TColor color) {
  // Whatever index AddUnique returns becomes the background index, through the same range check.
  SetBackgroundColorIndex(FColorMap->AddUnique(color));
}

void TGIFHeader::Clear() {
  FColorMap->Clear();
  // The signature version is not reset; Assign copies it but Clear leaves it.
  FLogicalScreenDescriptor = TLogicalScreenDescriptor();
}

void TGIFHeader::Assign(const TPersistent* source) {
  // Self-assignment is a no-op. Sources that are not headers go to the base class.
  if (auto h = dynamic_cast<const TGIFHeader*>(source)) {
    if (h == this) return;
    FColorMap->Assign(h->FColorMap);
    FLogicalScreenDescriptor = h->FLogicalScreenDescriptor;
    FSignatureVersion = h->FSignatureVersion;
    return;
  }
  TGIFItem::Assign(source);
}

// --- TGIFPixels ------------------------------------------------------------

bool TGIFPixels::Allocate(std::size_t size) {
  // Any old buffer is released first. Size 0 succeeds with no buffer. calloc zero-fills, and on
  // failure FSize stays 0, so the object still reads as empty.
  Free();
  if (size == 0) return true;
  FData = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!FData) return false;
  FSize = size;
  return true;
}

void TGIFPixels::Free() {
  std::free(FData);
  FData = nullptr;
  FSize = 0;
}

// --- TGIFSubImage ----------------------------------------------------------

TGIFSubImage::TGIFSubImage(TGIFImage* image)
    : TGIFItem(image), FExtensions(new TGIFExtensionList(this)),
      FColorMap(new TGIFLocalColorMap(this)) {}

TGIFSubImage::~TGIFSubImage() {
  // The image list does not delete on Remove, so the frame unlinks itself here. FreeImage runs
  // while FGIFImage is still set, so the image's pixel count gets released.
  if (FGIFImage) FGIFImage->Images()->Remove(this);
  FreeImage();
  delete FExtensions;  // clears FGCE through the extension's destructor
  FExtensions = nullptr;
  delete FColorMap;
}

int TGIFSubImage::GetBounds(int index) const {
  // Index 1..4 selects left, top, width, height; any other index reads 0 and is ignored by
  // SetBounds.
  switch (index) {
    case 1: return Left();
    case 2: return Top();
    case 3: return Width();
    case 4: return Height();
    default: return 0;
  }
}

void TGIFSubImage::SetBounds(int index, int value) {
  switch (index) {
    case 1: DoSetBounds(value, Top(), Width(), Height()); break;
    case 2: DoSetBounds(Left(), value, Width(), Height()); break;
    case 3: DoSetBounds(Left(), Top(), value, Height()); break;
    case 4: DoSetBounds(Left(), Top(), Width(), value); break;
    default: break;
  }
}

TRect TGIFSubImage::GetBoundsRect() const {
  return Rect(Left(), Top(), Left() + Width(), Top() + Height());
}

void TGIFSubImage::SetBoundsRect(const TRect& r) {
  DoSetBounds(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1);
}

// Example: -5 becomes 0, and 70000 becomes 65535.
static std::uint16_t Clamp16(int v) { return static_cast<std::uint16_t>(std::min(std::max(v, 0), 65535)); }

void TGIFSubImage::DoSetBounds(int left, int top, int width, int height) {
  // The comparison uses clamped values, so a request that clamps to the current size keeps the
  // pixels. A real size change drops pixels, mask and bitmap and allocates a new zeroed buffer.
  // NewImage may throw after the descriptor has already changed.
  bool sizeChanged = Clamp16(width) != FImageDescriptor.Width || Clamp16(height) != FImageDescriptor.Height;
  FImageDescriptor.Left = Clamp16(left);
  FImageDescriptor.Top = Clamp16(top);
  FImageDescriptor.Width = Clamp16(width);
  FImageDescriptor.Height = Clamp16(height);
  // A descriptor that was never read gets its separator byte here.
  if (FImageDescriptor.Separator == 0) FImageDescriptor.Separator = bsImageSeparator;
  if (sizeChanged) {
    FreeBitmap();
    FreeMask();
    FreeImage();
    NewImage();
  }
  CheckScreenBounds();
}

// A frame reaching past the logical screen enlarges the screen (the header's
// 16-bit size is the limit). A screen of size 0 grows silently; a real one
// warns for each side it grew on, then once that the screen was exceeded.
void TGIFSubImage::CheckScreenBounds() {
  if (!FGIFImage) return;
  TGIFHeader* h = FGIFImage->Header();
  bool warned = false;
  int right = Left() + Width(), bottom = Top() + Height();
  // Example: on a 100x80 screen, a frame at left 50 with width 80 reaches 130. It warns for width,
  // sets the width to 130, then adds the screen-exceeded warning.
  if (right > h->Width()) {
    if (h->Width() != 0) {
      Warning(gsWarning, _sBadWidth);
      warned = true;
    }
    h->SetWidth(std::min(right, 65535));
  }
  if (bottom > h->Height()) {
    if (h->Height() != 0) {
      Warning(gsWarning, _sBadHeight);
      warned = true;
    }
    h->SetHeight(std::min(bottom, 65535));
  }
  if (warned) Warning(gsWarning, _sScreenSizeExceeded);
}

// Takes the frame out of its image (its list, its pixel count, its composed
// bitmap) and gives it to `image`, extensions included. The new image's
// pixel bound is asked first, so a refusal leaves everything as it was.
void TGIFSubImage::MoveToImage(TGIFImage* image) {
  if (image == FGIFImage) return;
  const std::size_t n = FData.Size();
  // The reservation is made before anything changes, so a throw leaves the frame in its old image.
  if (n != 0 && image && !image->ReservePixels(n)) throw GIFException(_sOutOfMemDIB);
  if (TGIFImage* old = FGIFImage) {
    old->Images()->Remove(this);
    if (n != 0) old->ReleasePixels(n);
    // The old image's composed bitmap included this frame, so it is dropped.
    old->FreeBitmap();
  }
  FGIFImage = image;
  FExtensions->SetImage(image);
  FreeBitmap();
  FreeMask();
}

void TGIFSubImage::SetInterlaced(bool v) {
  if (v)
    FImageDescriptor.PackedFields |= pfInterlaced;
  else
    FImageDescriptor.PackedFields &= static_cast<std::uint8_t>(~pfInterlaced);
}

TGIFColorMap* TGIFSubImage::GetActiveColorMap() const {
  // Lookup order is the local map if it has colours, then a non-empty global map, and otherwise
  // the empty local map.
  if (FColorMap->Count() > 0) return FColorMap;
  if (FGIFImage && FGIFImage->GlobalColorMap()->Count() > 0) return FGIFImage->GlobalColorMap();
  return FColorMap;
}

bool TGIFSubImage::GetEmpty() const {
  return FData.Data() == nullptr || FData.Size() == 0 || Width() == 0 || Height() == 0;
}

TGIFVersion TGIFSubImage::GetVersion() const {
  // An optimized local map decides at once. Otherwise the highest extension version wins, and the
  // loop stops early at 89a.
  if (FColorMap->Optimized()) return gv89a;
  TGIFVersion v = gv87a;
  for (int i = 0; i < FExtensions->Count(); ++i) {
    TGIFVersion e = (*FExtensions)[i]->GetVersion();
    if (e > v) v = e;
    if (v == gv89a) break;
  }
  return v;
}

std::uint8_t TGIFSubImage::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height() || GetEmpty())
    throw GIFException(_sBadPixelCoordinates);
  // Row-major layout: with width 10, pixel (3,2) is byte 2*10+3 = 23.
  return FData.Data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) +
                      static_cast<std::size_t>(x)];
}

std::uint8_t* TGIFSubImage::GetScanline(int y) {
  if (y < 0 || y >= Height()) throw GIFException(_sBadPixelCoordinates);
  // Pixels are allocated on first use. A zero-sized frame leaves no buffer, so the size check
  // below throws.
  if (!FData.Data()) NewImage();
  if (FData.Size() == 0) throw GIFException(_sEmptyImage);
  return FData.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width());
}

void TGIFSubImage::NewImage() {
  FreeImage();
  std::size_t n = static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height());
  if (n == 0) return;
  // A frame is capped at GIFMaxFramePixels and also counted against the owning image's pixel
  // budget. When allocation fails, the reservation is handed back so the image's count stays
  // right.
  if (n > GIFMaxFramePixels || (FGIFImage && !FGIFImage->ReservePixels(n)))
    throw GIFException(_sOutOfMemDIB);
  if (!FData.Allocate(n)) {
    if (FGIFImage) FGIFImage->ReleasePixels(n);
    throw GIFException(_sOutOfMemDIB);
  }
}

void TGIFSubImage::FreeImage() {
  // Only a buffer reserved through an image is released to it. This must run before FGIFImage
  // changes.
  if (FData.Size() != 0 && FGIFImage) FGIFImage->ReleasePixels(FData.Size());
  FData.Free();
}

void TGIFSubImage::FreeBitmap() {
  FBitmap.reset();
  FPalette.reset();
}

void TGIFSubImage::FreeMask() {
  FMask.reset();
  // FNeedMask marks the mask for rebuilding.
  FNeedMask = true;
}

void TGIFSubImage::Clear() {
  FExtensions->Clear();
  FColorMap->Clear();
  FreeImage();
  FImageDescriptor = TImageDescriptor();
  FTransparent = false;
  FreeBitmap();
  FreeMask();
}

void TGIFSubImage::Assign(const TPersistent* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  if (auto s = dynamic_cast<const TGIFSubImage*>(source)) {
    Clear();
    // For an empty source, the descriptor stays at Clear's defaults and no pixels or colour map
    // are copied.
    if (!s->GetEmpty()) {
      FImageDescriptor = s->FImageDescriptor;
      FTransparent = s->FTransparent;
      NewImage();
      // NewImage sized the buffer from the copied descriptor, so both buffers hold the same
      // Width*Height bytes.
      std::memcpy(FData.Data(), s->FData.Data(), FData.Size());
      FColorMap->Assign(s->FColorMap);
    }
    // Extensions are copied through their stream form.
    TMemoryStream m;
    s->FExtensions->SaveToStream(m);
    m.SetPosition(0);
    FExtensions->LoadFromStream(m, this);
    if (s->FBitmap) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(s->FBitmap.get());
    }
    return;
  }
  // Other source types are tried through AssignToFrame first, then the base class.
  if (!AssignToFrame(*this, source)) TGIFItem::Assign(source);
}
