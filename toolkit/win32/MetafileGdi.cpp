// Enhanced metafiles played through GDI onto the canvas's device context.
#include <windows.h>

#include "toolkit/base/Metafile.h"
#include "toolkit/base/MetafilePlayer.h"

// Needs a device context on the canvas. The bytes become a GDI enhanced metafile, which is played
// stretched into rect and then deleted; invalid bytes throw EInvalidGraphic.
void PlayMetafile(TCanvas& canvas, const std::vector<std::uint8_t>& data, const TRect& rect) {
  HDC dc = reinterpret_cast<HDC>(canvas.Handle());
  if (!dc) throw EInvalidGraphic(SMetafileNoDevice);
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data());
  if (!metafile) throw EInvalidGraphic(SInvalidImage);
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  PlayEnhMetaFile(dc, metafile, &r);
  DeleteEnhMetaFile(metafile);
}
