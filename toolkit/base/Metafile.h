// Enhanced metafiles: recorded drawing that the platform plays into a
// rectangle. The class is kept as the stored bytes and exists on every
// platform, so portable code that converts graphics (and tells a metafile
// from other graphics) compiles and is tested everywhere; only playing it
// needs the platform's GDI.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/base/Graphics.h"

class TMetafile : public TGraphic {
public:
  TMetafile();
  const char* ClassName() const override { return "TMetafile"; }
  static const TGraphicClass* ClassInfo();

  // Plays the metafile so that its frame fills rect. On Windows it needs a
  // canvas on a device context (the GDI canvas, which every bitmap and
  // window gives there); elsewhere, and on the software canvas, it raises
  // EInvalidGraphic "Metafiles can only be played on a device context".
  // Nothing for an empty metafile.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  bool GetEmpty() const override { return FData.empty(); }
  // The frame in pixels of the device it was recorded for, until set.
  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  void SetWidth(int value) override;
  void SetHeight(int value) override;

  // The stored bytes: the header record, the drawing records, the end
  // record.
  const std::vector<std::uint8_t>& Data() const { return FData; }

  void Assign(const TPersistent* source) override;
  // The .emf file form, as many bytes as the header announces. Raises
  // EInvalidGraphic "Invalid stream format" for a stream shorter than that,
  // a header that is not an enhanced metafile's, or records that do not
  // tile the file up to its end record.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // Metafiles do not travel through the toolkit's clipboard: both raise
  // EInvalidGraphic "Unsupported clipboard format".
  void LoadFromClipboardFormat(TClipboardFormat format, THandle data, TPaletteHandle palette) override;
  void SaveToClipboardFormat(TClipboardFormat& format, THandle& data, TPaletteHandle& palette) override;

private:
  std::vector<std::uint8_t> FData;
  int FWidth = 0, FHeight = 0;
};

// Registers TMetafile for ".emf" files ("Enhanced Metafile") and stored
// pictures; once is enough.
void RegisterMetafileFormat();

extern const char* const SMetafileNoDevice;  // "Metafiles can only be played on a device context"
