/*
 * Keeps an icon as a colour image plus a 1-bit AND mask and draws it with an AND blit followed by
 * an XOR blit. SetImages, Assign and LoadFromStream fill FImage and FMask and then call
 * ImagesChanged, which rebuilds the alpha-derived pair that Draw uses instead when a 32-bit image
 * has any nonzero alpha byte. The icon's size always follows FImage, so the size setters only
 * reject changes. Clipboard transfer is refused, and registration with the picture file formats
 * happens once.
 */
#include "toolkit/base/Icon.h"

#include "toolkit/base/BitmapStorage.h"
#include "toolkit/base/Canvas.h"

const char* const SIconSizeError = "Cannot change the size of an icon";
const char* const SIconPng = "PNG icon images are not supported";

namespace {

constexpr int kMaxIconSide = 256;
constexpr std::uint8_t kOpaqueAlpha = 128;  // alpha below this draws as transparent

// Only 32-bit images count, and only when some alpha byte is nonzero; all-zero alpha means the
// fourth byte is unused and the stored mask applies.
bool HasAlpha(const TBitmap& image) {
  if (image.BitsPerPixel() != 32) return false;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.GetWidth(); ++x)
      if (row[4 * x + 3] != 0) return true;
  }
  return false;
}

}  // namespace

TIcon::TIcon() {
  FMask.SetPixelFormat(pf1bit);
  SetTransparent(true);
}

TIcon::~TIcon() = default;

const TGraphicClass* TIcon::ClassInfo() {
  // One descriptor for the program's lifetime; its factory makes an empty TIcon.
  static const TGraphicClass c{"TIcon", [] { return static_cast<TGraphic*>(new TIcon); }};
  return &c;
}

void TIcon::SetWidth(int value) {
  // Setting the current size is accepted as a no-op, so only real changes raise.
  if (value != GetWidth()) throw EInvalidGraphic(SIconSizeError);
}

void TIcon::SetHeight(int value) {
  if (value != GetHeight()) throw EInvalidGraphic(SIconSizeError);
}

// AND then XOR, with the same stretch for both, so every destination pixel
// takes its mask bit and its colour from the same source pixel.
void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
  if (GetEmpty()) return;
  const TBitmap& image = FAlphaImage ? *FAlphaImage : FImage;
  const TBitmap& mask = FAlphaMask ? *FAlphaMask : FMask;
  TRect source = Rect(0, 0, GetWidth(), GetHeight());
  canvas.StretchBitmap(rect, mask, source, cmSrcAnd);
  canvas.StretchBitmap(rect, image, source, cmSrcInvert);
}

void TIcon::SetImages(const TBitmap& image, const TBitmap& mask) {
  int w = image.GetWidth(), h = image.GetHeight();
  if (w != mask.GetWidth() || h != mask.GetHeight() || w > kMaxIconSide || h > kMaxIconSide)
    throw EInvalidGraphic(SInvalidImage);
  TBitmap bits;
  bits.SetPixelFormat(pf1bit);
  bits.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bits.ScanLine(y);
    // Any non-black mask pixel becomes 1 (destination shows through or is inverted), black becomes
    // 0.
    for (int x = 0; x < w; ++x) PutPixelRaw(row, x, 1, mask.PixelColor(x, y) != clBlack ? 1 : 0);
  }
  FImage.Assign(&image);
  // The file form has no 5-5-5 images.
  if (FImage.BitsPerPixel() == 16) FImage.SetPixelFormat(pf24bit);
  FMask.Assign(&bits);
  ImagesChanged();
}

// An image with alpha is drawn through a mask made from it: alpha below
// half is transparent (mask 1, colour black so the XOR leaves the
// destination alone), the rest opaque.
void TIcon::ImagesChanged() {
  // Reset first so that an image without alpha drops a pair left from an earlier image.
  FAlphaImage.reset();
  FAlphaMask.reset();
  if (HasAlpha(FImage)) {
    int w = GetWidth(), h = GetHeight();
    FAlphaImage = std::make_unique<TBitmap>();
    FAlphaImage->SetSize(w, h);
    FAlphaMask = std::make_unique<TBitmap>();
    FAlphaMask->SetPixelFormat(pf1bit);
    FAlphaMask->SetSize(w, h);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* from = FImage.ScanLine(y);
      std::uint8_t* to = FAlphaImage->ScanLine(y);
      std::uint8_t* mask = FAlphaMask->ScanLine(y);
      for (int x = 0; x < w; ++x) {
        bool opaque = from[4 * x + 3] >= kOpaqueAlpha;
        // Alpha 200 keeps the pixel's colour without its alpha byte and mask 0; alpha 100 gives
        // black with mask 1, so the XOR leaves the destination as the AND left it.
        PutPixelRaw(to, x, 24, opaque ? GetPixelRaw(from, x, 32) & 0xFFFFFF : 0);
        PutPixelRaw(mask, x, 1, opaque ? 0 : 1);
      }
    }
  }
  Changed(this);
}

void TIcon::Assign(const TPersistent* source) {
  auto* icon = dynamic_cast<const TIcon*>(source);
  if (!icon) return TGraphic::Assign(source);
  // Assigning an icon to itself changes nothing and sends no change notice.
  if (icon == this) return;
  FImage.Assign(&icon->FImage);
  FMask.Assign(&icon->FMask);
  ImagesChanged();
}

void TIcon::LoadFromClipboardFormat(TClipboardFormat, THandle, TPaletteHandle) {
  throw EInvalidGraphic(SUnknownClipboardFormat);
}

void TIcon::SaveToClipboardFormat(TClipboardFormat&, THandle&, TPaletteHandle&) {
  throw EInvalidGraphic(SUnknownClipboardFormat);
}

void RegisterIconFormat() {
  static bool done = false;
  // Later calls return at once, so the format is registered only once.
  if (done) return;
  done = true;
  TPicture::RegisterFileFormat("ico", "Icon", TIcon::ClassInfo());
}
