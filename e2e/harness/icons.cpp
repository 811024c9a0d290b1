// Class icons of another process's windows, read through the icon probe.
#include <cstring>
#include <memory>
#include <vector>

#include "harness.h"
#include "icon_probe.h"

namespace e2e {

namespace {

constexpr DWORD kProbeTimeoutMs = 10000;
constexpr int kProbePollMs = 200;

struct Handle {
    HANDLE h;
    ~Handle()
    {
        if (h)
            CloseHandle(h);
    }
};

// Loads the probe into the process and waits until its load has ended
// (the probe always declines to stay, so LoadLibraryA's result says
// nothing). System DLLs lie at the same address in every process of one
// bitness, so this process's LoadLibraryA is the target's.
bool LoadProbeInto(DWORD process)
{
    Handle target{OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                  PROCESS_VM_WRITE | PROCESS_VM_READ,
                              FALSE, process)};
    if (!target.h)
        return false;
    std::string path = (ProgramFolder() / kIconProbeFile).string();
    void *remote = VirtualAllocEx(target.h, nullptr, path.size() + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return false;
    bool loaded = false;
    FARPROC load = GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA");
    if (load && WriteProcessMemory(target.h, remote, path.c_str(), path.size() + 1, nullptr)) {
        auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void *>(load));
        Handle thread{CreateRemoteThread(target.h, nullptr, 0, start, remote, 0, nullptr)};
        loaded = thread.h && WaitForSingleObject(thread.h, kProbeTimeoutMs) == WAIT_OBJECT_0;
    }
    VirtualFreeEx(target.h, remote, 0, MEM_RELEASE);
    return loaded;
}

// The window's class icons as its own process draws them, or null when the
// probe did not answer.
std::unique_ptr<IconProbeBlock> ClassIconShots(DWORD process, HWND window)
{
    Handle mapping{CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(IconProbeBlock),
                                      IconProbeBlockName(process).c_str())};
    if (!mapping.h)
        return nullptr;
    auto *block = static_cast<IconProbeBlock *>(MapViewOfFile(mapping.h, FILE_MAP_WRITE, 0, 0, sizeof(IconProbeBlock)));
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof *block);
    block->window = reinterpret_cast<uintptr_t>(window);
    std::unique_ptr<IconProbeBlock> result;
    if (LoadProbeInto(process) && block->answered) {
        result = std::make_unique<IconProbeBlock>();
        std::memcpy(result.get(), block, sizeof *block);
    }
    UnmapViewOfFile(block);
    return result;
}

bool SameShot(const IconShot &a, const IconShot &b)
{
    size_t count = static_cast<size_t>(a.width) * a.height;
    return a.width == b.width && a.height == b.height && a.width <= kMaxIconSide && a.height <= kMaxIconSide &&
           std::memcmp(a.over_white, b.over_white, count * sizeof(uint32_t)) == 0 &&
           std::memcmp(a.over_black, b.over_black, count * sizeof(uint32_t)) == 0;
}

std::unique_ptr<IconShot> ShotOf(HICON icon)
{
    auto shot = std::make_unique<IconShot>();
    DrawIconShot(icon, *shot);
    return shot;
}

// Adds to faults what is wrong with one class icon, expected at a side of
// `side` pixels.
void AddShotFaults(const char *which, const IconShot &shown, int side, HMODULE program, const char *icon,
                   std::vector<std::string> &faults)
{
    std::string prefix = std::string(which) + " icon: ";
    if (shown.width == 0) {
        faults.push_back(prefix + "none");
        return;
    }
    if (shown.width != side || shown.height != side)
        faults.push_back(prefix + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ", not " +
                         std::to_string(side) + "x" + std::to_string(side));
    // The default at this size, picked from its resource as the system picks
    // a class's small icon.
    HANDLE fallback = CopyImage(LoadIcon(nullptr, IDI_APPLICATION), IMAGE_ICON, side, side, LR_COPYFROMRESOURCE);
    if (SameShot(shown, *ShotOf(static_cast<HICON>(fallback))))
        faults.push_back(prefix + "the system's default application icon");
    HANDLE own = LoadImageA(program, icon, IMAGE_ICON, side, side, 0);
    if (!own)
        faults.push_back(prefix + "the program has no such icon resource");
    else if (!SameShot(shown, *ShotOf(static_cast<HICON>(own))))
        faults.push_back(prefix + "not the program's own icon");
    if (fallback)
        DestroyIcon(static_cast<HICON>(fallback));
    if (own)
        DestroyIcon(static_cast<HICON>(own));
}

std::string ClassIconFaultsNow(DWORD process, HWND window, const fs::path &exe, const char *icon)
{
    std::unique_ptr<IconProbeBlock> shown = ClassIconShots(process, window);
    if (!shown)
        return "the probe could not read the window's class icons";
    HMODULE program = LoadLibraryExA(exe.string().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!program)
        return "cannot read the resources of " + exe.string();
    std::vector<std::string> faults;
    AddShotFaults("large", shown->large_icon, GetSystemMetrics(SM_CXICON), program, icon, faults);
    AddShotFaults("small", shown->small_icon, GetSystemMetrics(SM_CXSMICON), program, icon, faults);
    FreeLibrary(program);
    std::string text;
    for (const std::string &f : faults)
        text += (text.empty() ? "" : "; ") + f;
    return text;
}

}  // namespace

std::string ClassIconFaults(DWORD process, HWND window, const fs::path &exe, const char *icon, int timeout_ms)
{
    std::string faults;
    WaitUntil([&] { return (faults = ClassIconFaultsNow(process, window, exe, icon)).empty(); }, timeout_ms,
              kProbePollMs);
    return faults;
}

}  // namespace e2e
