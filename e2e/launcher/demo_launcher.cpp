// Demo: AFGold in a sample game folder, the add-on switched on and off with
// a screenshot of each state and of a hint bubble, saved in the working
// folder.
#include <cstdio>

#include "scenario.h"

using namespace launcher_e2e;

namespace {
// Appends each name with its quoted contents in the map's sorted order, so one line shows the
// folder's whole state.
void PrintFiles(const Files &files)
{
    std::string names;
    for (const auto &[name, contents] : files)
        names += " " + name + "(\"" + contents + "\")";
    std::printf("afgold: folder holds%s\n", names.c_str());
}
}  // namespace

int main()
{
    // Both guards are constructed before the launcher, so they are destroyed after it. The hint
    // colour is already set when the launcher starts.
    RegistryGuard guard;
    ClassicHintColours colours;
    Launcher l;
    l.Put(GameFilesOff());
    std::printf("afgold: sample game folder %s\n", l.folder.path().string().c_str());
    PrintFiles(l.Read());
    if (!l.Start()) {
        std::printf("afgold: the launcher did not open\n");
        return 1;
    }
    // ok collects every check; each later step ANDs its result in, so one failure fails the run.
    bool ok = l.WaitShown(Indicator::Off);
    Sleep(300);
    e2e::Screenshot(l.main(), fs::current_path() / "afgold-start.png");

    // The hint bubble over the launcher.
    HWND hint = l.HintOf(kHelp);
    std::printf("afgold: hint bubble %s\n", hint ? ("\"" + e2e::InternalText(hint) + "\"").c_str() : "missing");
    ok = hint != nullptr && ok;
    Sleep(300);
    e2e::Screenshot(l.main(), fs::current_path() / "afgold-hint.png");
    // Point (220, 20) lies off every button, so the hint goes before the next press.
    l.Hover(l.main(), 220, 20);

    l.Press(kEnable);
    ok = l.WaitShown(Indicator::On) && ok;
    std::optional<DWORD> state = e2e::ReadDword(HKEY_CURRENT_USER, kKey, kValue);
    // 999 is printed when the value cannot be read.
    std::printf("afgold: switched on, Enabled = %lu\n", state ? static_cast<unsigned long>(*state) : 999ul);
    PrintFiles(l.Read());
    Sleep(300);
    e2e::Screenshot(l.main(), fs::current_path() / "afgold-on.png");

    l.Press(kDisable);
    ok = l.WaitShown(Indicator::Off) && ok;
    state = e2e::ReadDword(HKEY_CURRENT_USER, kKey, kValue);
    std::printf("afgold: switched off, Enabled = %lu\n", state ? static_cast<unsigned long>(*state) : 999ul);
    PrintFiles(l.Read());
    Sleep(300);
    e2e::Screenshot(l.main(), fs::current_path() / "afgold-off.png");
    std::printf("afgold: screenshots afgold-start.png, afgold-hint.png, afgold-on.png, afgold-off.png\n");

    l.Press(kClose);
    std::optional<DWORD> code = l.process().Wait(kTimeoutMs);
    std::printf("afgold: closed, exit code %lu\n", code ? static_cast<unsigned long>(*code) : 999ul);
    // Success needs every wait, the hint, the folder back in its off layout and exit code 0; `code
    // &&` guards the dereference.
    ok = ok && l.Read() == GameFilesOff() && code && *code == 0;
    return ok ? 0 : 1;
}
