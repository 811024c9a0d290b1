#include "icon_probe.h"

#include <algorithm>
#include <cstring>

namespace e2e {

std::string IconProbeBlockName(DWORD process)
{
    return "Local\\e2e-icon-probe-" + std::to_string(process);
}

namespace {

SIZE IconSize(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return SIZE{0, 0};
    BITMAP bits{};
    // A monochrome icon keeps its AND and XOR masks one above the other.
    if (info.hbmColor)
        GetObject(info.hbmColor, sizeof bits, &bits);
    else if (GetObject(info.hbmMask, sizeof bits, &bits))
        bits.bmHeight /= 2;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return SIZE{bits.bmWidth, bits.bmHeight};
}

void DrawOver(HICON icon, SIZE size, uint32_t background, uint32_t *out)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto *pixels = static_cast<uint32_t *>(bits);
    size_t count = static_cast<size_t>(size.cx) * size.cy;
    std::fill(pixels, pixels + count, background);
    DrawIconEx(dc, 0, 0, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    GdiFlush();
    for (size_t i = 0; i < count; i++)
        out[i] = pixels[i] & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace

void DrawIconShot(HICON icon, IconShot &shot)
{
    std::memset(&shot, 0, sizeof shot);
    if (!icon)
        return;
    SIZE size = IconSize(icon);
    shot.width = size.cx;
    shot.height = size.cy;
    if (size.cx <= 0 || size.cy <= 0 || size.cx > kMaxIconSide || size.cy > kMaxIconSide)
        return;
    DrawOver(icon, size, 0xFFFFFF, shot.over_white);
    DrawOver(icon, size, 0x000000, shot.over_black);
}

}  // namespace e2e
