// AFGold end to end under Wine: the real registry, a real game folder, the
// launcher's own windows, message boxes and hints.
#include <gtest/gtest.h>

#include "gif/GIFImage.h"
#include "launcher/Components.h"
#include "scenario.h"
#include "toolkit/base/SoftCanvas.h"
#include "toolkit/forms/Controls.h"
#include "toolkit/forms/FormReader.h"

namespace {

using namespace launcher_e2e;

std::optional<DWORD> Enabled() { return e2e::ReadDword(HKEY_CURRENT_USER, kKey, kValue); }

void ExpectBox(const std::optional<e2e::MessageBoxInfo> &box, const std::string &text)
{
    ASSERT_TRUE(box.has_value()) << "no message box for: " << text;
    EXPECT_EQ(box->text, text);
    EXPECT_EQ(box->caption, kTitle);
    EXPECT_EQ(box->buttons, std::vector<std::string>({"OK"}));
}

// The window's shape as its stored mask gives it: the rectangles in the
// window's region, and the pointer at a point just outside the outline
// finds what lies below while one inside finds the window.
void ExpectShape(HWND window, DWORD rects, RECT bounds, POINT outside, POINT inside)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(window, region), COMPLEXREGION) << "the window is not shaped";
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<BYTE> data(size ? size : sizeof(RGNDATAHEADER));
    auto *header = reinterpret_cast<RGNDATA *>(data.data());
    if (size && GetRegionData(region, size, header) == size) {
        EXPECT_EQ(header->rdh.nCount, rects);
        EXPECT_TRUE(EqualRect(&header->rdh.rcBound, &bounds))
            << header->rdh.rcBound.left << "," << header->rdh.rcBound.top << "," << header->rdh.rcBound.right << ","
            << header->rdh.rcBound.bottom;
    }
    DeleteObject(region);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME | WS_BORDER), 0) << "has a border";
    ClientToScreen(window, &outside);
    ClientToScreen(window, &inside);
    EXPECT_TRUE(e2e::WaitUntil([&] { return WindowFromPoint(inside) == window; }, kTimeoutMs))
        << "a point inside the outline misses the window";
    EXPECT_NE(WindowFromPoint(outside), window) << "a point outside the outline reaches the window";
}

// A form built in this process from AFGold.exe's own descriptions and
// pictures, its handlers doing nothing: what the window should show.
class StoredForm : public TCustomForm {
public:
    explicit StoredForm(const char *form_class) : TCustomForm(nullptr), class_(form_class)
    {
        for (const char *h : {"FormCreate", "PlasmaForm1Click", "SpeedButton1Click", "SpeedButton2Click",
                              "SpeedButton3Click", "SpeedButton4Click", "SpeedButton5Click", "SpeedButton6Click",
                              "SpeedButton7Click"})
            RegisterMethod(h, [](TObject *) {});
    }
    const char *ClassName() const override { return class_; }

private:
    const char *class_;
};

bool ProgramResource(const std::string &name, std::vector<std::uint8_t> &bytes)
{
    static HMODULE program =
        LoadLibraryExA((e2e::ProgramFolder() / "AFGold.exe").string().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC res = program ? FindResourceA(program, name.c_str(), MAKEINTRESOURCEA(10)) : nullptr;
    HGLOBAL data = res ? LoadResource(program, res) : nullptr;
    if (!data)
        return false;
    auto *p = static_cast<const std::uint8_t *>(LockResource(data));
    bytes.assign(p, p + SizeofResource(program, res));
    return true;
}

// The form of this class painted by the software canvas, 32 bits a pixel.
std::unique_ptr<TBitmap> SoftRendering(const char *form_class)
{
    GIFImageInitialize();
    RegisterLauncherComponents();
    std::vector<std::uint8_t> text;
    if (!ProgramResource(form_class, text))
        return nullptr;
    StoredForm form(form_class);
    form.LoadFromDescription(ParseFormDescription(std::string(text.begin(), text.end()), ProgramResource));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(form.ClientWidth(), form.ClientHeight());
    TSoftCanvas canvas(*bitmap);
    form.PaintControls(canvas);
    return bitmap;
}

std::vector<uint32_t> WholeScreen()
{
    return e2e::ScreenPixels(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

// The window on screen against the software canvas's rendering of its
// form: inside the window's region every pixel equals the rendering's;
// outside it the screen still shows what `behind` (the whole screen before
// the window came) had there, but for `changed` (screen coordinates), a
// part of the window below that may have changed since. The stored forms
// draw no text (their buttons are flat and bare, the labels are part of
// the pictures), so nothing inside is left out. Waits until the window has
// painted.
void ExpectPaintedAsRendered(HWND window, const char *form_class, const std::vector<uint32_t> &behind,
                             const std::string &shot_name, RECT changed = RECT{0, 0, 0, 0})
{
    std::unique_ptr<TBitmap> expected = SoftRendering(form_class);
    ASSERT_NE(expected, nullptr) << "no stored form " << form_class;
    RECT area;
    GetWindowRect(window, &area);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // No window manager draws a frame: the client area is the whole window.
    ASSERT_EQ(origin.x, area.left);
    ASSERT_EQ(origin.y, area.top);
    int w = area.right - area.left, h = area.bottom - area.top;
    ASSERT_EQ(w, expected->GetWidth());
    ASSERT_EQ(h, expected->GetHeight());
    int screen_w = GetSystemMetrics(SM_CXSCREEN);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(window, region), COMPLEXREGION);
    int inside_wrong = 0, outside_wrong = 0, first_x = -1, first_y = -1;
    auto count = [&] {
        std::vector<uint32_t> shown = e2e::ScreenPixels(area);
        inside_wrong = outside_wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t got = shown[static_cast<size_t>(y) * w + x];
                uint32_t want;
                bool inside = PtInRegion(region, x, y) != 0;
                if (inside) {
                    TColor c = expected->PixelColor(x, y);  // 0x00BBGGRR
                    want = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                } else {
                    int sx = area.left + x, sy = area.top + y;
                    if (sx < 0 || sy < 0 || sx >= screen_w || static_cast<size_t>(sy) * screen_w + sx >= behind.size())
                        continue;
                    if (PtInRect(&changed, POINT{sx, sy}))
                        continue;
                    want = behind[static_cast<size_t>(sy) * screen_w + sx];
                }
                if (got == want)
                    continue;
                if (inside_wrong + outside_wrong == 0) {
                    first_x = x;
                    first_y = y;
                }
                (inside ? inside_wrong : outside_wrong)++;
            }
        return inside_wrong == 0 && outside_wrong == 0;
    };
    bool same = e2e::WaitUntil(count, kTimeoutMs, 50);
    DeleteObject(region);
    if (!same)
        e2e::Screenshot(window, e2e::ScreenshotFolder() / ("launcher-" + shot_name + "-differs.png"));
    EXPECT_TRUE(same) << inside_wrong << " pixels differ inside the region, " << outside_wrong
                      << " outside; the first at " << first_x << "," << first_y;
}

TEST(LauncherEndToEnd, FirstStartCreatesTheStateAndShowsOff)
{
    RegistryGuard guard;
    Launcher l;
    SetCursorPos(0, 0);  // off every window: no button lights up
    std::vector<uint32_t> empty = WholeScreen();
    ASSERT_TRUE(l.Start());
    EXPECT_TRUE(e2e::WaitUntil([] { return Enabled() == std::optional<DWORD>(0); }, kTimeoutMs))
        << "the state value was not created as 0";
    EXPECT_TRUE(l.WaitShown(Indicator::Off));
    RECT client;
    GetClientRect(l.main(), &client);
    EXPECT_EQ(client.right, 442);
    EXPECT_EQ(client.bottom, 331);
    ExpectShape(l.main(), 220, RECT{0, 0, 440, 331}, POINT{3, 3}, POINT{220, 165});
    ExpectPaintedAsRendered(l.main(), "TMain", empty, "main");
    // The application's title is on its task bar window.
    HWND app = l.WaitForForm("TApplication");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(e2e::InternalText(app), kTitle);
    l.Shot(l.main(), "main-off");
    // Closing while off ends the program at once.
    l.Press(kClose);
    std::optional<DWORD> code = l.process().Wait(kTimeoutMs);
    ASSERT_TRUE(code.has_value()) << "still running after close";
    EXPECT_EQ(*code, 0u);
}

// The main window and the task bar's window show the launcher's own icon,
// large and small, not the system's default.
TEST(LauncherEndToEnd, WindowsCarryTheProgramsIcon)
{
    RegistryGuard guard;
    Launcher l;
    ASSERT_TRUE(l.Start());
    HWND app = l.WaitForForm("TApplication");
    ASSERT_NE(app, nullptr);
    for (HWND window : {l.main(), app})
        EXPECT_EQ(e2e::ClassIconFaults(l.process().id(), window, e2e::ProgramFolder() / "AFGold.exe", "MAINICON",
                                       kTimeoutMs),
                  "")
            << e2e::ClassOf(window);
}

TEST(LauncherEndToEnd, EnableAndDisableMoveTheFiles)
{
    RegistryGuard guard;
    Launcher l;
    Files extra = {{"Ash.exe", "not run"}, {"readme.txt", "left alone"}};
    Files off = GameFilesOff(), on = GameFilesOn();
    off.insert(extra.begin(), extra.end());
    on.insert(extra.begin(), extra.end());
    l.Put(off);
    ASSERT_TRUE(l.Start());

    l.Press(kEnable);
    ASSERT_TRUE(l.WaitShown(Indicator::On));
    EXPECT_EQ(Enabled(), std::optional<DWORD>(1));
    EXPECT_EQ(l.Read(), on);
    l.Shot(l.main(), "main-on");

    l.Press(kEnable);
    ExpectBox(l.AnswerBox("already-enabled"), "Ashfall Gold is already enabled");
    EXPECT_EQ(l.Read(), on);
    EXPECT_EQ(Enabled(), std::optional<DWORD>(1));

    l.Press(kDisable);
    ASSERT_TRUE(l.WaitShown(Indicator::Off));
    EXPECT_EQ(Enabled(), std::optional<DWORD>(0));
    EXPECT_EQ(l.Read(), off);

    l.Press(kDisable);
    ExpectBox(l.AnswerBox(), "Ashfall Gold is not Enabled");
    EXPECT_EQ(l.Read(), off);
}

// A value the accessor cannot read stops enable, disable and close with the
// error box, and changes nothing.
TEST(LauncherEndToEnd, UnreadableStateShowsTheErrorAndChangesNothing)
{
    const struct {
        const char *name;
        std::function<void()> spoil;
        const char *text;
    } cases[] = {
        {"deleted", [] { e2e::DeleteValue(HKEY_CURRENT_USER, kKey, kValue); }, "Failed to get data for 'Enabled'"},
        {"a string", [] { e2e::SetString(HKEY_CURRENT_USER, kKey, kValue, "1"); }, "Invalid data type for 'Enabled'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegistryGuard guard;
        Launcher l;
        l.Put(GameFilesOff());
        ASSERT_TRUE(l.Start());
        c.spoil();
        for (const Button &b : {kEnable, kDisable, kClose}) {
            SCOPED_TRACE(b.name);
            l.Press(b);
            ExpectBox(l.AnswerBox(std::string("error-") + b.name), c.text);
            EXPECT_TRUE(l.process().Running());
        }
        EXPECT_EQ(l.Read(), GameFilesOff());
        EXPECT_FALSE(Enabled().has_value());
        EXPECT_TRUE(l.WaitShown(Indicator::Off));
    }
}

TEST(LauncherEndToEnd, CloseWhileOnAsksFirst)
{
    RegistryGuard guard;
    e2e::SetDword(HKEY_CURRENT_USER, kKey, kValue, 1);
    Launcher l;
    l.Put(GameFilesOn());
    ASSERT_TRUE(l.Start());
    ASSERT_TRUE(l.WaitShown(Indicator::On));
    std::vector<uint32_t> with_main = WholeScreen();

    l.Press(kClose);
    HWND warning = l.WaitForForm("TForm2");
    ASSERT_NE(warning, nullptr) << "no warning window";
    RECT client;
    GetClientRect(warning, &client);
    EXPECT_EQ(client.right, 252);
    EXPECT_EQ(client.bottom, 164);
    EXPECT_FALSE(IsWindowEnabled(l.main())) << "the warning is not modal";
    ExpectShape(warning, 27, RECT{0, 0, 251, 164}, POINT{1, 1}, POINT{6, 20});
    ExpectPaintedAsRendered(warning, "TForm2", with_main, "warning");
    Sleep(200);
    l.Shot(warning, "warning");
    l.Press(warning, kNo);
    ASSERT_TRUE(l.WaitHidden(warning));
    EXPECT_TRUE(l.process().Running());
    EXPECT_TRUE(e2e::WaitUntil([&] { return IsWindowEnabled(l.main()) != 0; }, kTimeoutMs));

    l.Press(kClose);
    ASSERT_NE(l.WaitForForm("TForm2"), nullptr) << "no warning the second time";
    l.Press(warning, kYes);
    std::optional<DWORD> code = l.process().Wait(kTimeoutMs);
    ASSERT_TRUE(code.has_value()) << "still running after Yes";
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(Enabled(), std::optional<DWORD>(1));
    EXPECT_EQ(l.Read(), GameFilesOn());
}

TEST(LauncherEndToEnd, AboutOpensAndAClickOutsideItsButtonClosesIt)
{
    RegistryGuard guard;
    Launcher l;
    SetCursorPos(0, 0);
    ASSERT_TRUE(l.Start());
    ASSERT_TRUE(l.WaitShown(Indicator::Off));
    std::vector<uint32_t> with_main = WholeScreen();
    for (POINT outside : {POINT{137, 60}, POINT{90, 240}, POINT{137, 265}}) {
        l.Press(kAbout);
        HWND about = l.WaitForForm("TAbout");
        ASSERT_NE(about, nullptr) << "no about window";
        RECT client;
        GetClientRect(about, &client);
        EXPECT_EQ(client.right, 275);
        EXPECT_EQ(client.bottom, 275);
        if (outside.x == 137 && outside.y == 60) {
            ExpectShape(about, 205, RECT{0, 0, 274, 275}, POINT{3, 3}, POINT{137, 137});
            // The click leaves the About button lit (framed) below the window.
            RECT button{kAbout.left, kAbout.top, kAbout.left + kAbout.width, kAbout.top + kAbout.height};
            MapWindowPoints(l.main(), nullptr, reinterpret_cast<POINT *>(&button), 2);
            ExpectPaintedAsRendered(about, "TAbout", with_main, "about", button);
            Sleep(200);
            l.Shot(about, "about");
        }
        e2e::ClickAt(about, outside.x, outside.y);
        EXPECT_TRUE(l.WaitHidden(about)) << outside.x << "," << outside.y;
        EXPECT_TRUE(l.process().Running());
    }
}

TEST(LauncherEndToEnd, RunStartsTheGameAndMinimizes)
{
    RegistryGuard guard;
    Launcher l;
    fs::copy_file(e2e::ProgramFolder() / "fake_ash.exe", l.folder / "Ash.exe");
    ASSERT_TRUE(l.Start());
    l.Press(kRun);
    EXPECT_TRUE(e2e::WaitUntil([&] { return fs::exists(l.folder / "ash-started.txt"); }, kTimeoutMs, 50))
        << "Ash.exe did not start in the game folder";
    HWND app = l.WaitForForm("TApplication");
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(e2e::WaitUntil([&] { return IsIconic(app) && !IsWindowVisible(l.main()); }, kTimeoutMs));
    EXPECT_TRUE(l.process().Running());

    // The minimise button does the same; restoring brings the window back.
    PostMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(e2e::WaitUntil([&] { return IsWindowVisible(l.main()) != 0; }, kTimeoutMs));
    l.Press(kMinimize);
    EXPECT_TRUE(e2e::WaitUntil([&] { return IsIconic(app) && !IsWindowVisible(l.main()); }, kTimeoutMs));
}

TEST(LauncherEndToEnd, EveryButtonShowsItsHint)
{
    RegistryGuard guard;
    Launcher l;
    ASSERT_TRUE(l.Start());
    const struct {
        Button button;
        const char *hint;
    } rows[] = {
        {kClose, "Close Ashfall\r\nGold Launcher."},
        {kMinimize, "Minimize AFGold\r\nfor later use.\\"},
        {kAbout, "See who made this\r\ngreat addon...\r\nAshfall Gold."},
        {kEnable, "Enable Ashfall\r\nGold."},
        {kDisable, "Disable Ashfall\r\nGold."},
        {kRun, "Run Ashfall."},
        {kHelp, "View the Ashfall\r\nGold Help File."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.button.name);
        HWND hint = l.HintOf(row.button);
        ASSERT_NE(hint, nullptr) << "no hint";
        EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::InternalText(hint) == row.hint; }, kTimeoutMs))
            << e2e::InternalText(hint);
        // Below and right of the pointer, the tail's tip 15 pixels under it.
        POINT pointer;
        GetCursorPos(&pointer);
        RECT r;
        GetWindowRect(hint, &r);
        EXPECT_EQ(r.left, pointer.x);
        EXPECT_EQ(r.top, pointer.y + 15);
    }
}

// Where the preferred side (below, right) has no room, the bubble opens
// to the left of the pointer and above it; its tail's tip stays by the
// pointer: 6 pixels left of its right edge when it opens to the left, its
// bottom 5 pixels above the pointer when it opens upwards.
TEST(LauncherEndToEnd, HintBubbleOpensAwayFromTheScreenEdges)
{
    RegistryGuard guard;
    ClassicHintColours colours;
    Launcher l;
    ASSERT_TRUE(l.Start());
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const struct {
        const char *name;
        int sx, sy;  // where the run button's centre goes
        bool left, up;
    } rows[] = {
        {"down-right", 400, 300, false, false},
        {"down-left", sw - 40, 300, true, false},
        {"up-right", 400, sh - 30, false, true},
        {"up-left", sw - 40, sh - 30, true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        l.MoveMain(kRun.x(), kRun.y(), row.sx, row.sy);
        HWND hint = l.HintOf(kRun);
        ASSERT_NE(hint, nullptr) << "no hint";
        POINT p;
        GetCursorPos(&p);
        RECT r{};
        EXPECT_TRUE(e2e::WaitUntil(
            [&] {
                GetWindowRect(hint, &r);
                bool x = row.left ? r.right == p.x + 6 : r.left == p.x;
                bool y = row.up ? r.bottom == p.y - 5 : r.top == p.y + 15;
                return x && y;
            },
            kTimeoutMs))
            << "bubble at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " for the pointer at "
            << p.x << "," << p.y;
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, sw);
        EXPECT_LE(r.bottom, sh);
        Sleep(200);
        l.Shot(hint, "hint-" + std::string(row.name));
    }
}

}  // namespace
