// The icon probe (see icon_probe.h): loaded into a program under test by
// the harness, it draws a window's class icons into the harness's block.
#include "icon_probe.h"

namespace {

void Answer()
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE,
                                      e2e::IconProbeBlockName(GetCurrentProcessId()).c_str());
    if (!mapping)
        return;
    auto *block = static_cast<e2e::IconProbeBlock *>(
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(e2e::IconProbeBlock)));
    if (block) {
        auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(block->window));
        e2e::DrawIconShot(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON)), block->large_icon);
        e2e::DrawIconShot(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICONSM)), block->small_icon);
        block->answered = 1;
        UnmapViewOfFile(block);
    }
    CloseHandle(mapping);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    Answer();
    // Not staying loaded: the next load of the probe asks again.
    return FALSE;
}
