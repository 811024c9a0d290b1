/*
 * Implements the scenario's pieces: the two fixed folder layouts, two scope guards that save a
 * registry value on construction and put it back on destruction, and the Launcher's steps. Start
 * must run first, since it fills process_ and main_, which the later steps use unchecked. Most
 * waits poll through e2e::WaitUntil, bounded by kTimeoutMs.
 */
#include "scenario.h"

namespace launcher_e2e {

Files GameFilesOff()
{
    return {{"rules.ini", "game rules"},    {"art.ini", "game art"},           {"title.pcx", "game title"},
            {"theme.ini", "game theme"},    {"afgold.dat", "add-on rules"},    {"afart.dat", "add-on art"},
            {"aftitle.dat", "add-on title"}, {"afmusic.dat", "add-on theme"}};
}

Files GameFilesOn()
{
    // Each game file's contents move to a temporary name and each add-on file's contents take the
    // game name: "game rules" goes from rules.ini to temprules.ini and "add-on rules" from
    // afgold.dat to rules.ini.
    return {{"temprules.ini", "game rules"}, {"tempart.ini", "game art"},      {"temptitle.pcx", "game title"},
            {"themetemp.ini", "game theme"}, {"rules.ini", "add-on rules"},    {"art.ini", "add-on art"},
            {"title.pcx", "add-on title"},   {"theme.ini", "add-on theme"}};
}

// existed_ is declared before value_, so it is filled first; value_ stays empty when the key was
// absent or ReadDword returned nothing.
RegistryGuard::RegistryGuard() : existed_(e2e::KeyExists(HKEY_CURRENT_USER, kKey))
{
    if (existed_)
        value_ = e2e::ReadDword(HKEY_CURRENT_USER, kKey, kValue);
    // Every test starts with no key, so the launcher's first start has to create the state itself.
    e2e::DeleteKey(HKEY_CURRENT_USER, kKey);
}

RegistryGuard::~RegistryGuard()
{
    // Deleting first drops everything the test wrote, including any extra values.
    e2e::DeleteKey(HKEY_CURRENT_USER, kKey);
    if (value_)
        e2e::SetDword(HKEY_CURRENT_USER, kKey, kValue, *value_);
    else if (existed_) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
            RegCloseKey(key);
    }
}

namespace {
constexpr const char *kColours = "Control Panel\\Colors";
}

// info_window_ is empty when the colour value did not exist, and the destructor then deletes the
// value instead of restoring it.
ClassicHintColours::ClassicHintColours() : info_window_(e2e::ReadString(HKEY_CURRENT_USER, kColours, "InfoWindow"))
{
    e2e::SetString(HKEY_CURRENT_USER, kColours, "InfoWindow", "255 255 225");
}

ClassicHintColours::~ClassicHintColours()
{
    if (info_window_)
        e2e::SetString(HKEY_CURRENT_USER, kColours, "InfoWindow", *info_window_);
    else
        e2e::DeleteValue(HKEY_CURRENT_USER, kColours, "InfoWindow");
}

void Launcher::Put(const Files &files)
{
    // Only adds or writes files; files already in the folder stay.
    for (const auto &[name, contents] : files)
        e2e::WriteFile(folder / name, std::vector<uint8_t>(contents.begin(), contents.end()));
}

Files Launcher::Read() const
{
    Files files;
    // Not recursive: only regular files directly in the folder, keyed by file name.
    for (const auto &entry : fs::directory_iterator(folder.path()))
        if (entry.is_regular_file()) {
            std::vector<uint8_t> bytes = e2e::ReadFile(entry.path());
            files[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
        }
    return files;
}

bool Launcher::Start()
{
    // The folder is the working directory; a second Start replaces the earlier process_.
    process_ = std::make_unique<e2e::Process>(e2e::ProgramFolder() / "AFGold.exe", folder.path());
    main_ = e2e::WaitForWindow(process_->id(), "TMain", nullptr, kTimeoutMs);
    if (!main_)
        return false;
    // Waits for idle so the caller's first press finds a ready window.
    process_->WaitForIdle(kTimeoutMs);
    return true;
}

void Launcher::Hover(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

HWND Launcher::HintOf(const Button &b)
{
    Hover(main_, 220, 20);  // off every button: the hint goes
    // nullptr when the old bubble does not go within the time-out.
    if (!e2e::WaitUntil([&] { return e2e::TopWindows(process_->id(), kHintClass).empty(); }, kTimeoutMs))
        return nullptr;
    Hover(main_, b.x(), b.y());
    return WaitForForm(kHintClass);
}

void Launcher::MoveMain(int x, int y, int sx, int sy)
{
    POINT origin{0, 0};
    ClientToScreen(main_, &origin);
    RECT r;
    GetWindowRect(main_, &r);
    // Shifting the window by sx - (origin.x + x) moves the client point onto sx: with r.left =
    // origin.x = 100, x = 220 and sx = 400, the window moves to 280 and client x 220 lands at 500
    // - 100 = 400.
    SetWindowPos(main_, nullptr, r.left + sx - x - origin.x, r.top + sy - y - origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The wait's result is ignored; the caller's later checks catch a miss.
    e2e::WaitUntil(
        [&] {
            POINT p{x, y};
            ClientToScreen(main_, &p);
            return p.x == sx && p.y == sy;
        },
        kTimeoutMs);
}

Indicator Launcher::Shown()
{
    // Inside the indicator's ring, above its lettering: dark red when on,
    // black when off.
    POINT p{360 + 29, 200 + 5};
    ClientToScreen(main_, &p);
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    // Colours must match exactly; any other gives Unknown, which WaitShown keeps polling past.
    if (c == RGB(120, 0, 0))
        return Indicator::On;
    if (c == RGB(0, 0, 0))
        return Indicator::Off;
    return Indicator::Unknown;
}

bool Launcher::WaitShown(Indicator expected)
{
    return e2e::WaitUntil([&] { return Shown() == expected; }, kTimeoutMs, 20);
}

HWND Launcher::WaitForForm(const char *form_class, int timeout_ms)
{
    return e2e::WaitForWindow(process_->id(), form_class, nullptr, timeout_ms);
}

bool Launcher::WaitHidden(HWND window)
{
    return e2e::WaitUntil([&] { return !IsWindowVisible(window); }, kTimeoutMs, 10);
}

std::optional<e2e::MessageBoxInfo> Launcher::AnswerBox(const std::string &shot_name)
{
    std::optional<e2e::MessageBoxInfo> box = e2e::WaitForMessageBox(process_->id(), kTimeoutMs);
    // Nothing came within the time-out: the empty result goes back and nothing is pressed.
    if (!box)
        return box;
    if (!shot_name.empty()) {
        Sleep(200);
        Shot(box->hwnd, shot_name);
    }
    e2e::PressButton(*box, "OK");
    HWND h = box->hwnd;
    // Waiting for idle after the box goes lets the launcher finish handling the answer before the
    // caller reads the folder or registry.
    e2e::WaitUntil([&] { return !IsWindow(h) || !IsWindowVisible(h); }, kTimeoutMs, 10);
    process_->WaitForIdle(kTimeoutMs);
    return box;
}

fs::path Launcher::Shot(HWND window, const std::string &name)
{
    fs::path png = e2e::ScreenshotFolder() / ("launcher-" + name + ".png");
    // The first screenshot of a run creates the folder.
    fs::create_directories(png.parent_path());
    e2e::Screenshot(window, png);
    return png;
}

}  // namespace launcher_e2e
