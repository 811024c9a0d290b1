// Without the platform's GDI there is nothing to play metafiles on.
#include "toolkit/base/Metafile.h"
#include "toolkit/base/MetafilePlayer.h"

void PlayMetafile(TCanvas&, const std::vector<std::uint8_t>&, const TRect&) {
  throw EInvalidGraphic(SMetafileNoDevice);
}
