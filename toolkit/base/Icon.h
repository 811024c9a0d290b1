// Icons: a colour image with its AND mask, read from and written to the
// .ico file form, drawn the way the platform draws icons.
#pragma once

#include <memory>

#include "toolkit/base/Bitmap.h"

// An icon of one size. Drawing first ANDs the mask onto the destination,
// then XORs the colour image onto it: where the mask is 1 and the image
// black (as icon writers store it) the destination shows through, where the
// mask is 0 the image covers it, and where the mask is 1 and the image not
// black the destination is inverted, as on the platform. The same two blits
// run on every canvas, so the software canvas gives the GDI pixels.
class TIcon : public TGraphic {
public:
  TIcon();
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;
  const char* ClassName() const override { return "TIcon"; }
  // For the picture registries ("TIcon").
  static const TGraphicClass* ClassInfo();

  // Stretches the icon into rect (nearest pixel). Nothing for an empty one.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  bool GetEmpty() const override { return FImage.GetEmpty(); }
  int GetWidth() const override { return FImage.GetWidth(); }
  int GetHeight() const override { return FImage.GetHeight(); }
  // An icon has the size it was made with: raises EInvalidGraphic
  // "Cannot change the size of an icon".
  void SetWidth(int value) override;
  void SetHeight(int value) override;

  // The colour image as stored (1, 4, 8, 24 or 32 bits, with its palette)
  // and the AND mask (1 bit, black = 0, white = 1), both of the icon's size.
  const TBitmap& Image() const { return FImage; }
  const TBitmap& Mask() const { return FMask; }
  // Makes the icon from an image and a mask of the same size (any format;
  // a mask pixel counts as 1 when it is not black). Raises EInvalidGraphic
  // "Invalid stream format" when the sizes differ or a side exceeds 256.
  void SetImages(const TBitmap& image, const TBitmap& mask);

  void Assign(const TPersistent* source) override;

  // The .ico file form. LoadFromStream reads the icon directory and takes
  // the entry nearest the platform's standard icon size (32 x 32; of two
  // as near, the larger), of those the one with the most colours. Entries
  // are device-independent bitmaps of 1, 4, 8, 24 or 32 bits (BI_RGB) whose
  // height counts the colour rows and the mask rows; a missing mask reads
  // as all 0. A 32-bit image whose alpha bytes are not all 0 is drawn with
  // alpha < 128 as transparent (no blending). It raises EInvalidGraphic
  // "Invalid stream format" for anything else and for a stream shorter than
  // it announces, and "PNG icon images are not supported" when only
  // PNG-compressed entries are there. A directory of no entries reads as an
  // empty icon. SaveToStream writes one entry: the icon as it is.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // Icons do not travel through the clipboard: both raise EInvalidGraphic
  // "Unsupported clipboard format".
  void LoadFromClipboardFormat(TClipboardFormat format, THandle data, TPaletteHandle palette) override;
  void SaveToClipboardFormat(TClipboardFormat& format, THandle& data, TPaletteHandle& palette) override;

private:
  void ImagesChanged();
  TBitmap FImage, FMask;
  // What Draw blits: the image and mask, or, for an image with alpha, the
  // ones made from the alpha bytes.
  std::unique_ptr<TBitmap> FAlphaImage, FAlphaMask;
};

// Registers TIcon for ".ico" files ("Icon") and stored pictures; once is
// enough, more calls do nothing.
void RegisterIconFormat();

extern const char* const SIconSizeError;  // "Cannot change the size of an icon"
extern const char* const SIconPng;        // "PNG icon images are not supported"
