/*
 * Implements the harness functions: polling waits, starting and ending a child process, finding
 * top-level windows and their controls, reading and driving controls of another process, registry
 * helpers, and screen capture to PNG. Cross-process reads and writes go through
 * SendMessageTimeoutA with a 2 s limit, so a hung target costs at most that per call.
 * WaitForWindow and WaitForMessageBox re-enumerate the windows on each WaitUntil poll. Screenshot
 * takes pixels from ScreenPixels and reorders them into RGB bytes for stb_image_write.
 */
#include "harness.h"

#include <commctrl.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_FILE_WARNINGS
#include <stb/stb_image_write.h>

namespace e2e {

namespace {

// Limit for each sent message; on a time-out the result variables keep their initial value, so
// readers then return 0 or empty text.
constexpr UINT kSendTimeoutMs = 2000;
// A "#32770" dialog counts as a message box only if it has a child of this id; its text is the
// message.
constexpr int kMessageBoxTextId = 65535;

}  // namespace

// done is tried before the deadline check, so even a timeout_ms of 0 calls it once. With
// timeout_ms 20 and poll_ms 5 it is called about five times.
bool WaitUntil(const std::function<bool()> &done, int timeout_ms, int poll_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
}

// --- processes -------------------------------------------------------------

Process::Process(const fs::path &exe, const fs::path &working_folder, const std::string &arguments)
{
    // The program path is quoted so spaces in it stay part of one name; arguments are appended as
    // given.
    std::string command = "\"" + exe.string() + "\"";
    if (!arguments.empty())
        command += " " + arguments;
    // CreateProcessA may write into its command line, so it gets a writable, NUL-terminated copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string folder = working_folder.string();
    // If this throws, the destructor never runs; info_ holds handles only after success.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info_))
        throw std::runtime_error("cannot start " + command + " (error " + std::to_string(GetLastError()) + ")");
}

bool Process::WaitForIdle(int timeout_ms)
{
    // WaitForInputIdle returns 0 when idle; a time-out or a failure both give false.
    return WaitForInputIdle(info_.hProcess, static_cast<DWORD>(timeout_ms)) == 0;
}

Process::~Process()
{
    if (!info_.hProcess)
        return;
    // A program still running is ended with exit code 255 and given up to 5 s to finish before
    // both handles are closed.
    if (Running()) {
        TerminateProcess(info_.hProcess, 255);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

bool Process::Running() const
{
    // A zero-length wait: WAIT_TIMEOUT means the process has not ended; a failed wait reads as not
    // running.
    return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Process::Wait(int timeout_ms)
{
    // The exit code is read only after the process ended, so a time-out gives nullopt rather than
    // a running status.
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

void Process::Kill()
{
    // Unlike the destructor, no Running check first; the wait lets a later Running or Wait see the
    // end.
    TerminateProcess(info_.hProcess, 255);
    WaitForSingleObject(info_.hProcess, 5000);
}

// --- windows and controls --------------------------------------------------

namespace {

// Filters handed to CollectTopWindow through EnumWindows's LPARAM; a null class or caption means
// no filter on it.
struct WindowQuery {
    DWORD process;
    const char *window_class;
    const char *caption;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND hwnd, LPARAM param)
{
    auto *q = reinterpret_cast<WindowQuery *>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner != q->process || !IsWindowVisible(hwnd))
        return TRUE;
    // The class is checked before the caption, so a wrong class never leads to a caption read.
    if (q->window_class && ClassOf(hwnd) != q->window_class)
        return TRUE;
    if (q->caption && InternalText(hwnd) != q->caption)
        return TRUE;
    q->found.push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param)
{
    // EnumChildWindows also visits children of children, so all descendants are collected.
    reinterpret_cast<std::vector<HWND> *>(param)->push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<HWND> TopWindows(DWORD process, const char *window_class, const char *caption)
{
    // q lives on this frame; EnumWindows calls back synchronously, so the pointer stays valid.
    WindowQuery q{process, window_class, caption, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&q));
    return q.found;
}

HWND WaitForWindow(DWORD process, const char *window_class, const char *caption, int timeout_ms)
{
    HWND found = nullptr;
    WaitUntil([&] {
        std::vector<HWND> windows = TopWindows(process, window_class, caption);
        // With several matches the first enumerated one is taken.
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
    }, timeout_ms);
    return found;
}

std::vector<Control> Children(HWND parent)
{
    std::vector<HWND> handles;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&handles));
    std::vector<Control> controls;
    for (HWND h : handles)
        controls.push_back({h, GetDlgCtrlID(h), ClassOf(h), Text(h), Enabled(h), Visible(h)});
    return controls;
}

HWND ChildAt(HWND parent, int x, int y)
{
    POINT p{x, y};
    // The point is in parent's client coordinates. A point in parent but on no visible child
    // yields parent itself, mapped to nullptr here.
    HWND child = ChildWindowFromPointEx(parent, p, CWP_SKIPINVISIBLE);
    return child == parent ? nullptr : child;
}

void SetText(HWND window, const std::string &text)
{
    DWORD_PTR result = 0;
    // The result is ignored; a hung target leaves the text unchanged without notice.
    SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                        kSendTimeoutMs, &result);
}

void PressKey(HWND window, int virtual_key)
{
    UINT scan = MapVirtualKeyA(static_cast<UINT>(virtual_key), MAPVK_VK_TO_VSC);
    // lParam holds a repeat count of 1 and the scan code in bits 16 to 23; the key-up adds bit 30
    // (key was down) and bit 31 (being released).
    PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(virtual_key), 1 | (scan << 16));
    PostMessageA(window, WM_KEYUP, static_cast<WPARAM>(virtual_key), 1 | (scan << 16) | 0xC0000000u);
}

std::string Text(HWND window)
{
    DWORD_PTR length = 0;
    // If the length cannot be read in time, the text kept by the window manager is returned
    // instead.
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
        return InternalText(window);
    // One extra char for the terminator, then cut to what was copied: "Done." gives length 5, a
    // 6-char buffer, copied 5.
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied);
    text.resize(copied);
    return text;
}

std::string InternalText(HWND window)
{
    // Longer texts are cut to 1023 characters.
    char buffer[1024] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

std::string ClassOf(HWND window)
{
    char buffer[256] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }
bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

Range ProgressRange(HWND bar)
{
    // With a null PBRANGE the limits come back as results, so this works
    // across processes.
    DWORD_PTR low = 0, high = 0;
    // wParam TRUE asks for the low limit as the result, FALSE for the high one; each stays 0 on a
    // time-out.
    SendMessageTimeoutA(bar, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &low);
    SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &high);
    return {static_cast<int>(low), static_cast<int>(high)};
}

int ProgressPos(HWND bar)
{
    DWORD_PTR pos = 0;
    // pos stays 0 if the bar does not answer in time.
    SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &pos);
    return static_cast<int>(pos);
}

void Click(HWND button)
{
    // Posted, so this returns before the button has been handled.
    PostMessageA(button, BM_CLICK, 0, 0);
}

void ClickAt(HWND window, int x, int y)
{
    // x goes in the low word and y in the high word, in client coordinates; the button-up carries
    // no MK_LBUTTON because the button is released.
    LPARAM at = MAKELPARAM(x, y);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(window, WM_LBUTTONUP, 0, at);
}

// --- message boxes ---------------------------------------------------------

std::optional<MessageBoxInfo> WaitForMessageBox(DWORD process, int timeout_ms)
{
    std::optional<MessageBoxInfo> box;
    WaitUntil([&] {
        for (HWND dialog : TopWindows(process, "#32770")) {
            HWND text = GetDlgItem(dialog, kMessageBoxTextId);
            if (!text)
                continue;
            // The caption is read without waiting, the message text by WM_GETTEXT; button texts
            // keep the order of enumeration.
            MessageBoxInfo info{dialog, InternalText(dialog), Text(text), {}};
            for (const Control &c : Children(dialog))
                if (c.window_class == "Button")
                    info.buttons.push_back(c.text);
            // The first dialog that qualifies ends the wait; others are not looked at.
            box = info;
            return true;
        }
        return false;
    }, timeout_ms);
    return box;
}

bool PressButton(const MessageBoxInfo &box, const std::string &button_text)
{
    for (const Control &c : Children(box.hwnd))
        if (c.window_class == "Button" && c.text == button_text) {
            // True means a matching button was found and the click posted, not that it was
            // handled.
            Click(c.hwnd);
            return true;
        }
    return false;
}

// --- registry --------------------------------------------------------------

namespace {

HKEY CreateKey(HKEY root, const std::string &key)
{
    HKEY h = nullptr;
    // Opens the key if it exists, else creates it; callers close the handle.
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create registry key " + key);
    return h;
}

std::optional<std::vector<BYTE>> ReadValue(HKEY root, const std::string &key, const std::string &name,
                                           DWORD *type)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD size = 0;
    std::optional<std::vector<BYTE>> result;
    // The first query only learns the size, the second reads into a buffer of it; if either fails
    // the result stays nullopt.
    if (RegQueryValueExA(h, name.c_str(), nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size);
        if (RegQueryValueExA(h, name.c_str(), nullptr, type, data.data(), &size) == ERROR_SUCCESS)
            result = data;
    }
    RegCloseKey(h);
    return result;
}

}  // namespace

void SetString(HKEY root, const std::string &key, const std::string &name, const std::string &value)
{
    HKEY h = CreateKey(root, key);
    // The size counts the terminating NUL that REG_SZ stores: a 7-character path writes 8 bytes.
    RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
}

void SetDword(HKEY root, const std::string &key, const std::string &name, DWORD value)
{
    HKEY h = CreateKey(root, key);
    RegSetValueExA(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    RegCloseKey(h);
}

std::optional<DWORD> ReadDword(HKEY root, const std::string &key, const std::string &name)
{
    DWORD type = 0;
    auto data = ReadValue(root, key, name, &type);
    // Only a REG_DWORD of exactly 4 bytes is accepted.
    if (!data || type != REG_DWORD || data->size() != sizeof(DWORD))
        return std::nullopt;
    DWORD value;
    memcpy(&value, data->data(), sizeof value);
    return value;
}

std::optional<std::string> ReadString(HKEY root, const std::string &key, const std::string &name)
{
    DWORD type = 0;
    auto data = ReadValue(root, key, name, &type);
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::string s(data->begin(), data->end());
    // Stored strings end in one or more NULs, which are not part of the value.
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

void DeleteValue(HKEY root, const std::string &key, const std::string &name)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &h) == ERROR_SUCCESS) {
        RegDeleteValueA(h, name.c_str());
        RegCloseKey(h);
    }
}

void DeleteKey(HKEY root, const std::string &key)
{
    // Results are ignored, so an absent key passes; RegDeleteKeyA alone fails on a key that has
    // subkeys, which RegDeleteTreeA clears first.
    RegDeleteTreeA(root, key.c_str());
    RegDeleteKeyA(root, key.c_str());
}

bool KeyExists(HKEY root, const std::string &key)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// --- files -----------------------------------------------------------------

fs::path ProgramFolder()
{
    char path[MAX_PATH] = {};
    // The path of the test program itself; a longer path than MAX_PATH is cut.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// --- screenshots -----------------------------------------------------------

std::vector<uint32_t> ScreenPixels(const RECT &r)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return {};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen DC so the copy keeps its colour format.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // The bitmap is deselected before GetDIBits reads it and before it is deleted.
    SelectObject(memory, old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // The unused top byte is cleared so each pixel is exactly 0x00RRGGBB.
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

bool Screenshot(HWND window, const fs::path &png)
{
    // Without a window the whole primary screen is taken; with one, its outer rectangle in screen
    // coordinates.
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (window)
        GetWindowRect(window, &r);
    std::vector<uint32_t> pixels = ScreenPixels(r);
    if (pixels.empty())
        return false;
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); i++) {
        // Splits each pixel into R, G, B bytes: 0x00336699 becomes 0x33, 0x66, 0x99.
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    std::error_code ec;
    // A failure here is ignored; it shows up as stbi_write_png returning 0.
    fs::create_directories(png.parent_path(), ec);
    return stbi_write_png(png.string().c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

fs::path ScreenshotFolder()
{
    // The environment variable, when set, takes precedence over the folder beside the test.
    if (const char *dir = getenv("E2E_SCREENSHOTS"))
        return fs::path(dir);
    return ProgramFolder() / "screenshots";
}

}  // namespace e2e
