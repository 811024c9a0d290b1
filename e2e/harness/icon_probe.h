// The icon probe: a small DLL that the harness loads into a program under
// test to read a window's class icons there, since under Wine another
// process can neither ask for a window's class icons nor draw an icon
// handle of another process. The two sides meet in a block of shared
// memory named after the program's process id: the harness writes the
// window, the probe draws the window's class icons into the block when it
// is loaded, and declines to stay loaded so that the next load asks again.
// Both sides draw icons with DrawIconShot, so their pictures compare pixel
// for pixel.
#ifndef E2E_ICON_PROBE_H
#define E2E_ICON_PROBE_H

#include <windows.h>

#include <cstdint>
#include <string>

namespace e2e {

// The probe's file name, beside the test program.
inline constexpr const char *kIconProbeFile = "icon_probe.dll";
// Icons larger than this (in either direction) are measured, not drawn.
inline constexpr int kMaxIconSide = 64;

// An icon as DrawIconEx shows it at its own size: 0x00RRGGBB pixels, rows
// top first, drawn once over white and once over black, so that its
// transparent parts show apart from its white and black ones.
struct IconShot {
    int32_t width, height;  // 0 x 0: no icon
    uint32_t over_white[kMaxIconSide * kMaxIconSide];
    uint32_t over_black[kMaxIconSide * kMaxIconSide];
};

struct IconProbeBlock {
    uint64_t window;      // written by the harness
    int32_t answered;     // set by the probe when the shots below are drawn
    IconShot large_icon;  // GCLP_HICON
    IconShot small_icon;  // GCLP_HICONSM
};

std::string IconProbeBlockName(DWORD process);
// Fills shot with icon's pictures (all zero for a null icon).
void DrawIconShot(HICON icon, IconShot &shot);

}  // namespace e2e

#endif
