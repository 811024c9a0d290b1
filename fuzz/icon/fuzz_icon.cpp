// Icon and metafile readers over arbitrary bytes: an .ico stream (first
// byte even) or an .emf stream (odd) either loads or raises the toolkit's
// errors. A loaded icon writes a stream that reads back to the same bytes
// and draws; a loaded metafile writes back the bytes it read.
#include <cstdint>
#include <cstring>

#include "toolkit/base/Icon.h"
#include "toolkit/base/Metafile.h"
#include "toolkit/base/SoftCanvas.h"

namespace {

void Icon(const uint8_t *data, size_t size)
{
    TReadOnlyMemoryStream in(data, size);
    TIcon icon;
    try {
        icon.LoadFromStream(in);
    } catch (const Exception &) {
        return;
    }
    TMemoryStream out;
    icon.SaveToStream(out);
    out.SetPosition(0);
    TIcon back;
    back.LoadFromStream(out);
    TMemoryStream again;
    back.SaveToStream(again);
    if (again.Bytes() != out.Bytes())
        __builtin_trap();
    TBitmap target;
    target.SetSize(24, 24);
    TSoftCanvas canvas(target);
    canvas.StretchDraw(Rect(-3, 2, 30, 9), icon);
    TBitmap converted;
    converted.Assign(&icon);
}

void Metafile(const uint8_t *data, size_t size)
{
    TReadOnlyMemoryStream in(data, size);
    TMetafile metafile;
    try {
        metafile.LoadFromStream(in);
    } catch (const Exception &) {
        return;
    }
    const std::vector<uint8_t> &bytes = metafile.Data();
    if (bytes.size() > size || std::memcmp(bytes.data(), data, bytes.size()) != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
        Icon(data + 1, size - 1);
    else
        Metafile(data + 1, size - 1);
    return 0;
}
