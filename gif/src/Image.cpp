// TGIFImage: the picture, its settings, loading, copying, the clipboard and
// its registration with the toolkit.
#include "gif/GIFImage.h"
#include "Painter.h"
#include "StreamIO.h"

#include "toolkit/base/Screen.h"

#include <algorithm>
#include <new>

using namespace GIFImageMessages;

// The header and frame list are owned and deleted by the destructor.
TGIFImage::TGIFImage()
    : FHeader(new TGIFHeader(this)),
      FImages(new TGIFImageList(this)),
      FDrawOptions(GIFImageDefaultDrawOptions),
      FAnimationSpeed(GIFImageDefaultAnimationSpeed),
      FThreadPriority(GIFImageDefaultThreadPriority),
      FColorReduction(GIFImageDefaultColorReduction),
      FReductionBits(GIFImageDefaultColorReductionBits),
      FDitherMode(GIFImageDefaultDitherMode),
      FCompression(GIFImageDefaultCompression) {}

TGIFImage::~TGIFImage() {
  // Painters are stopped before the frames they draw are freed.
  StopPainters();
  FImages->Clear();
  delete FImages;
  delete FHeader;
}

const TGraphicClass* TGIFImage::ClassInfo() {
  // The factory registered with the toolkit for the file and clipboard formats.
  static const TGraphicClass c{"TGIFImage", [] { return static_cast<TGraphic*>(new TGIFImage); }};
  return &c;
}

void TGIFImage::StopPainters() { PaintStop(); }

void TGIFImage::Clear() {
  // Painters stop before the bitmap and frames go; the header and palette are reset last.
  StopPainters();
  FreeBitmap();
  FImages->Clear();
  FHeader->Clear();
  SetPalette({});
}

void TGIFImage::FreeBitmap() { FBitmap.reset(); }

void TGIFImage::Pack() {
  // Cached bitmaps, masks and the palette are dropped and rebuilt from the frames when needed.
  FreeBitmap();
  FPalette.reset();
  for (int i = 0; i < FImages->Count(); ++i) {
    (*FImages)[i]->FreeBitmap();
    (*FImages)[i]->FreeMask();
  }
  // A lone frame with only a local table has that table moved to the global one and then draws
  // with it.
  if (FImages->Count() == 1 && FHeader->ColorMap()->Count() == 0) {
    TGIFColorMap* local = (*FImages)[0]->ColorMap();
    FHeader->ColorMap()->Assign(local);
    local->Clear();
  }
}

bool TGIFImage::ReservePixels(std::size_t n) {
  // Compared without overflow: room is the limit less the total, or 0 once the total passes the
  // limit. With limit 100 and total 90, 15 fails and 10 passes.
  if (n > FPixelLimit - std::min(FPixelTotal, FPixelLimit)) return false;
  FPixelTotal += n;
  return true;
}

// Never goes below zero, even when more is released than was reserved.
void TGIFImage::ReleasePixels(std::size_t n) { FPixelTotal -= std::min(n, FPixelTotal); }

void TGIFImage::Warning(TObject* sender, TGIFSeverity severity, const std::string& message) {
  // Without a handler warnings are dropped.
  if (OnWarning) OnWarning(sender, severity, message);
}

void TGIFImage::Progress(TObject* sender, TProgressStage stage, std::uint8_t percentDone,
                         bool redrawNow, const TRect& r, const std::string& msg) {
  TGraphic::Progress(sender, stage, percentDone, redrawNow, r, msg);
}

// --- loading ---------------------------------------------------------------

namespace {
// What the bytes from `start` to the end of `stream` can decode to, at most.
std::size_t LoadPixelLimit(TStream& stream, std::int64_t start) {
  const std::int64_t size = stream.Size();
  // The bytes left after `start`; a stream shorter than that counts as 0.
  const std::size_t bytes = size > start ? static_cast<std::size_t>(size - start) : 0;
  const std::size_t room = (GIFMaxImagePixels - GIFLoadPixelAllowance) / GIFMaxPixelsPerByte;
  // Checking the bytes against `room` before multiplying keeps the result at most
  // GIFMaxImagePixels and free of overflow.
  if (bytes >= room) return GIFMaxImagePixels;
  return GIFLoadPixelAllowance + bytes * GIFMaxPixelsPerByte;
}

// Sets a pixel limit for the lifetime of the object.
class TPixelLimitScope {
public:
  // The old limit comes back on destruction, so also when an exception leaves the scope.
  TPixelLimitScope(std::size_t& limit, std::size_t value) : FLimit(limit), FOld(limit) { limit = value; }
  ~TPixelLimitScope() { FLimit = FOld; }
  TPixelLimitScope(const TPixelLimitScope&) = delete;
  TPixelLimitScope& operator=(const TPixelLimitScope&) = delete;

private:
  std::size_t& FLimit;
  std::size_t FOld;
};
}  // namespace

void TGIFImage::LoadFromStream(TStream& stream) {
  const TRect none = Rect(0, 0, 0, 0);
  Progress(this, psStarting, 0, false, none, _sProgressLoading);
  bool ok = false;
  try {
    // Inside the outer try, so any failure from here on still reports the ending stage.
    Clear();
    const std::int64_t start = stream.Position();
    // The limit grows with the bytes left in the stream and is put back when loading ends, however
    // it ends.
    TPixelLimitScope limit(FPixelLimit, LoadPixelLimit(stream, start));
    try {
      FHeader->LoadFromStream(stream);
      FImages->LoadFromStream(stream, this);
      TGIFTrailer trailer(this);
      trailer.LoadFromStream(stream);
    } catch (const std::bad_alloc&) {
      stream.SetPosition(start);
      Clear();
      throw GIFException(_sOutOfMemDIB);
    } catch (...) {
      stream.SetPosition(start);
      Clear();
      throw;
    }
    ok = true;
  } catch (...) {
    Progress(this, psEnding, 0, true, none, _sProgressLoading);
    throw;
  }
  Progress(this, psEnding, ok ? 100 : 0, true, none, _sProgressLoading);
  // Listeners are told of the change only after a successful load.
  Changed(this);
}

void TGIFImage::SaveToStream(TStream& stream) {
  const TRect none = Rect(0, 0, 0, 0);
  Progress(this, psStarting, 0, false, none, _sProgressSaving);
  try {
    FHeader->SaveToStream(stream);
    for (int i = 0; i < FImages->Count(); ++i) {
      (*FImages)[i]->SaveToStream(stream);
      // Percent after each frame, e.g. frame 2 of 4 reports 50.
      Progress(this, psRunning, static_cast<std::uint8_t>((i + 1) * 100 / FImages->Count()), false,
               none, _sProgressSaving);
    }
    gifio::WriteByte(stream, gifio::bsTrailer);
  } catch (...) {
    Progress(this, psEnding, 0, true, none, _sProgressSaving);
    throw;
  }
  Progress(this, psEnding, 100, true, none, _sProgressSaving);
}

// Stored descriptions get the optimised image; the picture itself is
// optimised in place (it shows the same pixels).
void TGIFImage::WriteData(TStream& stream) {
  if (GIFImageOptimizeOnStream) Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap}, rmNone, dmNearest, 8);
  SaveToStream(stream);
}

// --- properties ------------------------------------------------------------

// The header holds 16 bits: sizes are clamped to 0..65535 before the frames
// are checked against them.
void TGIFImage::SetWidth(int value) {
  // -5 becomes 0 and 70000 becomes 65535; a frame reaching past the new width throws and nothing
  // changes.
  value = std::min(std::max(value, 0), 65535);
  for (int i = 0; i < FImages->Count(); ++i)
    if ((*FImages)[i]->Left() + (*FImages)[i]->Width() > value) throw GIFException(_sBadWidth);
  // An unchanged size keeps the bitmap and fires no change.
  if (value == FHeader->Width()) return;
  FHeader->SetWidth(value);
  FreeBitmap();
  Changed(this);
}

void TGIFImage::SetHeight(int value) {
  value = std::min(std::max(value, 0), 65535);
  for (int i = 0; i < FImages->Count(); ++i)
    if ((*FImages)[i]->Top() + (*FImages)[i]->Height() > value) throw GIFException(_sBadHeight);
  if (value == FHeader->Height()) return;
  FHeader->SetHeight(value);
  FreeBitmap();
  Changed(this);
}

TGIFVersion TGIFImage::GetVersion() const {
  TGIFVersion v = gvUnknown;
  // Stops at the first frame reporting gv89a; otherwise it keeps the largest version seen.
  for (int i = 0; i < FImages->Count() && v != gv89a; ++i) v = std::max(v, (*FImages)[i]->GetVersion());
  return v;
}

int TGIFImage::GetBitsPerPixel() const {
  int b = FHeader->GetBitsPerPixel();
  // The larger of the header's value and every frame's.
  for (int i = 0; i < FImages->Count(); ++i) b = std::max(b, (*FImages)[i]->GetBitsPerPixel());
  return b;
}

int TGIFImage::GetColorResolution() const {
  int r = FHeader->GetColorResolution();
  for (int i = 0; i < FImages->Count(); ++i) r = std::max(r, (*FImages)[i]->GetColorResolution());
  return r;
}

bool TGIFImage::GetIsTransparent() const {
  for (int i = 0; i < FImages->Count(); ++i) {
    TGIFGraphicControlExtension* gce = (*FImages)[i]->GraphicControlExtension();
    // Looks at each frame's graphic control flag, not the frame's cached one.
    if (gce && gce->GetTransparent()) return true;
  }
  return false;
}

void TGIFImage::SetDrawOptions(TGIFDrawOptions v) {
  if (v == FDrawOptions) return;
  // Animation stops first, and the caches built under the old options are dropped.
  StopPainters();
  FDrawOptions = v;
  Pack();
  Changed(this);
}

void TGIFImage::SetAnimationSpeed(int v) {
  // The lock keeps the painter list stable while the clamped speed (0 to 1000) is handed to each
  // painter.
  std::lock_guard<std::recursive_mutex> g(FPainterLock);
  FAnimationSpeed = std::min(std::max(v, 0), 1000);
  for (TGIFPainter* painter : FPainters) painter->SetAnimationSpeed(FAnimationSpeed);
}

void TGIFImage::SetReductionBits(int n) {
  // Only 3 to 8 bits are accepted; any other value throws and the old one stays.
  if (n < 3 || n > 8) throw GIFException(_sInvalidBitSize);
  FReductionBits = n;
}

// --- copying ---------------------------------------------------------------

void TGIFImage::AssignImage(const TGIFImage& source) {
  // Cleared first, so a copy that fails part way leaves the frames copied so far.
  Clear();
  // Progress and warnings go to the source's handlers during the copy; this picture's own are put
  // back on success and on failure.
  TProgressEvent ownProgress = OnProgress;
  TGIFWarning ownWarning = OnWarning;
  OnProgress = source.OnProgress;
  OnWarning = source.OnWarning;
  const TRect none = Rect(0, 0, 0, 0);
  try {
    Progress(this, psStarting, 0, false, none, _sProgressCopying);
    FHeader->Assign(source.FHeader);
    FThreadPriority = source.FThreadPriority;
    FPaintBackgroundColor = source.FPaintBackgroundColor;
    FDrawOptions = source.FDrawOptions;
    FColorReduction = source.FColorReduction;
    FDitherMode = source.FDitherMode;
    const int n = source.FImages->Count();
    for (int i = 0; i < n; ++i) {
      // The unique_ptr owns the frame until the list takes it, so a throwing Assign frees it.
      auto frame = std::make_unique<TGIFSubImage>(this);
      frame->Assign((*source.FImages)[i]);
      FImages->Add(frame.release());
      Progress(this, psRunning, static_cast<std::uint8_t>((i + 1) * 100 / n), false, none,
               _sProgressCopying);
    }
    Progress(this, psEnding, 100, true, none, _sProgressCopying);
  } catch (...) {
    Progress(this, psEnding, 0, true, none, _sProgressCopying);
    OnProgress = ownProgress;
    OnWarning = ownWarning;
    throw;
  }
  OnProgress = ownProgress;
  OnWarning = ownWarning;
}

void TGIFImage::Assign(const TPersistent* source) {
  if (source == this) return;
  auto graphic = dynamic_cast<const TGraphic*>(source);
  // Null, or an empty graphic, just empties this picture.
  if (!source || (graphic && graphic->GetEmpty())) {
    Clear();
    Changed(this);
    return;
  }
  if (auto gif = dynamic_cast<const TGIFImage*>(source)) {
    AssignImage(*gif);
    Changed(this);
    return;
  }
  // Other pictures become one frame through the frame's own conversion; what
  // it cannot convert falls back to the generic assignment.
  Clear();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->Assign(source);
  } catch (const EConvertError&) {
    // A frame that could not convert the source is discarded, and the base class assignment
    // handles the source instead.
    frame.reset();
    TGraphic::Assign(source);
    return;
  }
  FImages->Add(frame.release());
  Changed(this);
}

int TGIFImage::Add(TPersistent* source) {
  int index;
  if (auto frame = dynamic_cast<TGIFSubImage*>(source)) {
    // A frame passed in is added itself and the list takes it; any other graphic is converted into
    // a new frame.
    index = FImages->Add(frame);
  } else if (dynamic_cast<TGraphic*>(source)) {
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(source);
    index = FImages->Add(frame.release());
  } else {
    throw GIFException(_sUnsupportedClass);
  }
  FreeBitmap();
  Changed(this);
  return index;
}

// --- clipboard -------------------------------------------------------------

void TGIFImage::LoadFromClipboardFormat(TClipboardFormat format, THandle data, TPaletteHandle palette) {
  if (format == CF_BITMAP_FORMAT) {
    // The bitmap fetches the clipboard's data itself when `data` is 0.
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    Assign(&bitmap);
    return;
  }
  // Also rejected when the GIF clipboard format was never registered (CF_GIF is 0).
  if (format != CF_GIF || CF_GIF == 0) throw EInvalidGraphic(SUnknownClipboardFormat);
  std::vector<std::uint8_t> bytes;
  // Given data is read directly; otherwise the clipboard is opened, read and closed again.
  if (data) {
    bytes = GlobalBlockBytes(data);
  } else if (ClipboardOpen()) {
    bytes = GlobalBlockBytes(ClipboardGetData(format));
    ClipboardClose();
  }
  // Nothing read gives the same unknown-format error.
  if (bytes.empty()) throw EInvalidGraphic(SUnknownClipboardFormat);
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  LoadFromStream(s);
}

void TGIFImage::SaveToClipboardFormat(TClipboardFormat& format, THandle& data, TPaletteHandle& palette) {
  if (GetEmpty()) return;
  TMemoryStream s;
  SaveToStream(s);
  THandle block = GlobalBlockAlloc(s.Memory(), static_cast<std::size_t>(s.Size()));
  // If allocation or handing over fails, the block is freed here; once set, the clipboard owns it.
  if (!block || !ClipboardSetData(CF_GIF, block)) {
    GlobalBlockFree(block);
    throw GIFException(_sFailedPaste);
  }
  // The GIF block is the clipboard's now; the caller gets the bitmap half.
  format = CF_BITMAP_FORMAT;
  data = 0;
  palette = GetPalette();
  // The bitmap half is filled in only when a composed bitmap exists; otherwise `data` stays 0.
  if (FBitmap) FBitmap->SaveToClipboardFormat(format, data, palette);
}

// --- registration ----------------------------------------------------------

namespace {
bool gInitialized = false;
}

void GIFImageInitialize() {
  // Runs once; GIFImageFinalize resets the flag so a later call registers again.
  if (gInitialized) return;
  gInitialized = true;
  TPicture::RegisterFileFormat("gif", _sGIFImageFile, TGIFImage::ClassInfo());
  CF_GIF = RegisterClipboardFormatName(_sGIFImageFile);
  if (CF_GIF != 0) TPicture::RegisterClipboardFormat(CF_GIF, TGIFImage::ClassInfo());
  // Dithering turns on automatically when the screen has 8 bits or fewer per pixel.
  DoAutoDither = PaletteDevice = ScreenColorDepth() < 9;
}

void GIFImageFinalize() {
  if (!gInitialized) return;
  gInitialized = false;
  // Only the class is unregistered; the clipboard format id is kept.
  TPicture::UnregisterGraphicClass(TGIFImage::ClassInfo());
}
