// The launcher's stored form descriptions read by the toolkit's reader into
// platform-free forms: places, sizes, hints, handlers, pictures and where a
// click lands. Also the reader's faults and the error-box text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "components/NOVTBackground.h"
#include "components/NOVTHint.h"
#include "components/UPlasmaForm.h"
#include "gif/GIFImage.h"
#include "launcher/Components.h"
#include "toolkit/base/ByteOrder.h"
#include "toolkit/forms/Controls.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, since
// nothing is copied from its unopened buffer.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Resolver handed to the description parser: maps a resource name to its picture file under assets
// and fills bytes with that file's contents. An unknown name, or a missing or empty file, returns
// false.
bool Resource(const std::string& name, std::vector<uint8_t>& bytes) {
  static const std::map<std::string, std::string> files = {
      {"MAIN_BACKGROUND", "main_background"}, {"INDICATOR_ON", "indicator_on"},
      {"INDICATOR_OFF", "indicator_off"},     {"WARNING_PICTURE", "warning"},
      {"ABOUT_PICTURE", "about"}};
  auto f = files.find(name);
  if (f == files.end()) return false;
  std::string data = ReadText(std::string(LAUNCHER_DIR) + "/assets/" + f->second + ".pic");
  bytes.assign(data.begin(), data.end());
  return !data.empty();
}

// A form of the given class whose handlers record their calls.
class RecordingForm : public TCustomForm {
public:
  // Each handler name becomes a method that appends the name to Calls, so a test can see which
  // handlers a load or a click reached, and in what order. The name is captured by value because
  // the handlers vector goes away after construction.
  RecordingForm(const char* className, std::vector<std::string> handlers) : TCustomForm(nullptr), FClass(className) {
    for (const std::string& h : handlers) RegisterMethod(h, [this, h](TObject*) { Calls.push_back(h); });
  }
  // Loading compares this name with the class on the description's top object; LoadingFaults shows
  // a TOther description read into a TMain form failing.
  const char* ClassName() const override { return FClass; }
  std::vector<std::string> Calls;
  // A missing name and a component of another type both give null. Either records a failure
  // without stopping the test, so the caller decides whether to stop.
  template <class T>
  T* Get(const char* name) {
    T* c = dynamic_cast<T*>(FindComponent(name));
    if (!c) ADD_FAILURE() << name << " missing";
    return c;
  }

private:
  // Every caller here passes a string literal, which lives for the whole run.
  const char* FClass;
};

// Loads a form file from the launcher's forms folder into a new recording form. The two
// registrations run before the load because loading finds classes by name. Pictures are resolved
// through Resource while the text is parsed, before any component exists.
std::unique_ptr<RecordingForm> Load(const char* file, const char* className, std::vector<std::string> handlers) {
  GIFImageInitialize();
  RegisterLauncherComponents();
  auto form = std::make_unique<RecordingForm>(className, handlers);
  form->LoadFromDescription(ParseFormDescription(ReadText(std::string(LAUNCHER_DIR) + "/forms/" + file), Resource));
  return form;
}

struct ButtonRow {
  const char* name;
  TRect bounds;  // left, top, right, bottom
  const char* hint;
  const char* handler;
};

TEST(LauncherForms, MainWindow) {
  auto form = Load("Main.txt", "TMain",
                   {"FormCreate", "SpeedButton1Click", "SpeedButton2Click", "SpeedButton3Click", "SpeedButton4Click",
                    "SpeedButton5Click", "SpeedButton6Click", "SpeedButton7Click"});
  EXPECT_EQ(form->Name(), "Main");
  EXPECT_EQ(form->Caption(), "Main");
  EXPECT_EQ(form->ClientWidth(), 442);
  EXPECT_EQ(form->ClientHeight(), 331);
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_FALSE(form->Scaled());
  // The create handler runs exactly once during the load, before any test input.
  EXPECT_EQ(form->Calls, std::vector<std::string>({"FormCreate"}));

  const ButtonRow buttons[] = {
      {"SpeedButton1", Rect(31, 147, 93, 168), "Close Ashfall\r\nGold Launcher.", "SpeedButton1Click"},
      {"SpeedButton2", Rect(31, 171, 115, 192), "Minimize AFGold\r\nfor later use.\\", "SpeedButton2Click"},
      {"SpeedButton3", Rect(31, 195, 99, 217), "See who made this\r\ngreat addon...\r\nAshfall Gold.",
       "SpeedButton3Click"},
      {"SpeedButton7", Rect(31, 219, 83, 240), "View the Ashfall\r\nGold Help File.", "SpeedButton7Click"},
      {"SpeedButton4", Rect(64, 256, 201, 281), "Enable Ashfall\r\nGold.", "SpeedButton4Click"},
      {"SpeedButton5", Rect(232, 256, 377, 281), "Disable Ashfall\r\nGold.", "SpeedButton5Click"},
      {"SpeedButton6", Rect(128, 288, 313, 313), "Run Ashfall.", "SpeedButton6Click"},
  };
  for (const ButtonRow& b : buttons) {
    SCOPED_TRACE(b.name);
    auto* button = form->Get<TSpeedButton>(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->BoundsRect(), b.bounds);
    EXPECT_EQ(button->Hint(), b.hint);
    EXPECT_TRUE(button->ShowsHint());
    // A click in the middle reaches this button's handler, nothing else.
    form->Calls.clear();
    // The click goes to the middle of the bounds. For example, SpeedButton1 spans 31..93 and
    // 147..168, so it is clicked at (62, 157).
    int x = (b.bounds.Left + b.bounds.Right) / 2, y = (b.bounds.Top + b.bounds.Bottom) / 2;
    EXPECT_EQ(form->ControlAt(x, y), button);
    // The button shows as pressed between press and release. Its handler runs only on release over
    // the same button.
    form->MouseDown(x, y);
    EXPECT_TRUE(button->Pressed());
    form->MouseUp(x, y);
    EXPECT_EQ(form->Calls, std::vector<std::string>({b.handler}));
  }
  // Pressed on a button, released elsewhere: no click.
  form->Calls.clear();
  // (40, 150) lies on SpeedButton1 and (200, 20) lies on the shaped-window component outside every
  // button.
  form->MouseDown(40, 150);
  form->MouseUp(200, 20);
  EXPECT_TRUE(form->Calls.empty());

  auto* background = form->Get<TImage>("Image1");
  EXPECT_EQ(background->BoundsRect(), Rect(0, 0, 442, 331));
  // The picture keeps its own size, which is one pixel narrower than its control.
  EXPECT_EQ(background->Picture().Width(), 441);
  EXPECT_EQ(background->Picture().Height(), 331);
  auto* on = form->Get<TImage>("Image2");
  auto* off = form->Get<TImage>("Image3");
  EXPECT_EQ(on->BoundsRect(), Rect(360, 200, 419, 242));
  EXPECT_EQ(off->BoundsRect(), Rect(360, 200, 419, 242));
  // Both indicator images share one place. Only the visible one is found at a point inside it, so
  // hidden controls are skipped by hit testing.
  EXPECT_FALSE(on->Visible());
  EXPECT_TRUE(off->Visible());
  EXPECT_EQ(form->ControlAt(380, 220), off);

  // The shaped-window component covers the form above the background and
  // takes the clicks outside the buttons; it shows no hint.
  auto* plasma = form->Get<TControl>("PlasmaForm1");
  EXPECT_STREQ(plasma->ClassName(), "TPlasmaForm");
  EXPECT_EQ(plasma->BoundsRect(), Rect(0, 0, 442, 331));
  // (220, 20) also lies on the background image. The shaped-window component is found there
  // because it sits above the background.
  EXPECT_EQ(form->ControlAt(220, 20), plasma);
  EXPECT_FALSE(plasma->ShowsHint());

  // The hint bubble's settings and its background fill.
  auto* hint = dynamic_cast<TNOVHint*>(form->FindComponent("NOVHint1"));
  auto* fill = dynamic_cast<TNOVBackground*>(form->FindComponent("NOVBackground1"));
  ASSERT_NE(hint, nullptr);
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(hint->Speechbubble());
  EXPECT_TRUE(hint->Shadow());
  EXPECT_EQ(hint->HintDirection(), dDownRight);
  EXPECT_EQ(hint->HintFont().Name(), "MS Sans Serif");
  EXPECT_EQ(hint->HintFont().Height(), -11);
  EXPECT_EQ(hint->HintFont().Color(), clWindowText);
  EXPECT_EQ(hint->HintPauseTime(), 600);
  // The hint's background reference resolves to the very component loaded on this form, not a
  // copy.
  EXPECT_EQ(hint->Background(), fill);
  EXPECT_EQ(fill->BackgroundStyle(), bGradient);
  EXPECT_EQ(fill->Gradient().FillStyle(), DoppelFlash);
  EXPECT_EQ(fill->Gradient().BeginColor(), clNone);
  EXPECT_EQ(fill->Gradient().EndColor(), clInfoBk);
  EXPECT_EQ(fill->Gradient().ColorCount(), 32);
}

// Loads each shaped window and checks the mask stored in its description against the region set on
// the window. The handler list covers every handler any of the three forms names, since an unknown
// handler fails the load.
TEST(LauncherForms, EachWindowIsShapedByItsStoredMaskOnceLoaded) {
  struct Row {
    const char* file;
    const char* className;
    std::uint32_t rects;
    TRect bounds;
    TPoint outside, inside;
  } rows[] = {{"Main.txt", "TMain", 220, Rect(0, 0, 440, 331), {2, 2}, {220, 165}},
              {"About.txt", "TAbout", 205, Rect(0, 0, 274, 275), {3, 3}, {137, 137}},
              {"Form2.txt", "TForm2", 27, Rect(0, 0, 251, 164), {1, 1}, {6, 20}}};
  for (const Row& r : rows) {
    auto form = Load(r.file, r.className, {"FormCreate", "SpeedButton1Click", "SpeedButton2Click", "SpeedButton3Click",
                                           "SpeedButton4Click", "SpeedButton5Click", "SpeedButton6Click",
                                           "SpeedButton7Click", "PlasmaForm1Click"});
    auto* plasma = form->Get<TPlasmaForm>("PlasmaForm1");
    // The stored mask's first word is its total size: 32 header bytes plus 16 per rectangle, so
    // Main gives 32 + 16 * 220 = 3552. The rectangle count is at offset 12.
    std::vector<std::uint8_t> stored = plasma->Mask()->Data();
    // 36 bytes is a header with one rectangle, enough for the reads at offsets 0 and 12.
    ASSERT_GE(stored.size(), 36u) << r.file;
    EXPECT_EQ(Get32(&stored[0]), 32 + 16 * r.rects) << r.file;
    EXPECT_EQ(Get32(&stored[12]), r.rects) << r.file;
    const TRegion& region = *plasma->Mask()->Region();
    EXPECT_EQ(region.Bounds(), r.bounds) << r.file;
    // After loading, the form's window region is the mask's rectangles. The corner point lies
    // outside the region and the centre point inside it.
    ASSERT_TRUE(form->WindowRegion().has_value()) << r.file;
    EXPECT_EQ(*form->WindowRegion(), region.Rects()) << r.file;
    EXPECT_FALSE(region.Contains(r.outside.X, r.outside.Y)) << r.file;
    EXPECT_TRUE(region.Contains(r.inside.X, r.inside.Y)) << r.file;
    EXPECT_EQ(form->BorderStyle(), bsNone) << r.file;
    EXPECT_FALSE(plasma->Moveable()) << r.file;
  }
}

// Reads the picture files' bytes directly. Each starts with the picture class name behind a length
// byte (9, then TGIFImage), followed by a GIF89a stream. The size floor sums the 10-byte name, the
// 13 bytes of signature and screen descriptor, the 768-byte global table, the 8-byte control
// extension, and the 11 bytes of image descriptor and code size.
TEST(LauncherForms, PicturesAreGifsWithIndex254Transparent) {
  for (const char* name : {"main_background", "indicator_on", "indicator_off", "warning", "about"}) {
    std::string data = ReadText(std::string(LAUNCHER_DIR) + "/assets/" + name + ".pic");
    ASSERT_GT(data.size(), 10u + 13 + 768 + 8 + 11) << name;
    auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    EXPECT_EQ(data.substr(0, 16), std::string("\x09TGIFImageGIF89a")) << name;
    // The screen descriptor follows the 16 bytes of name and signature; its fifth byte is the
    // packed field.
    const std::uint8_t* screen = p + 16;
    EXPECT_EQ(screen[4], 0xF7) << name;  // a global table of 256 entries
    // Past the 7-byte screen descriptor and the 256 three-byte table entries comes the graphic
    // control extension. Its seventh byte is the transparent index, 254, and the 1 before the
    // delay sets the transparency flag.
    const std::uint8_t* gce = screen + 7 + 768;
    EXPECT_EQ(std::vector<std::uint8_t>(gce, gce + 8), std::vector<std::uint8_t>({0x21, 0xF9, 4, 1, 0, 0, 254, 0}))
        << name;
    // The image descriptor follows at once. It is 10 bytes long, so the code size byte sits 18
    // bytes past the extension's start.
    EXPECT_EQ(gce[8], 0x2C) << name;
    EXPECT_EQ(gce[8 + 10], 8) << name;  // LZW code size
  }
}

TEST(LauncherForms, WarningAndAboutWindows) {
  auto warning = Load("Form2.txt", "TForm2", {"SpeedButton1Click", "SpeedButton2Click"});
  EXPECT_EQ(warning->Caption(), "Form2");
  EXPECT_EQ(warning->ClientWidth(), 252);
  EXPECT_EQ(warning->ClientHeight(), 164);
  EXPECT_EQ(warning->Get<TSpeedButton>("SpeedButton1")->BoundsRect(), Rect(73, 126, 114, 148));
  EXPECT_EQ(warning->Get<TSpeedButton>("SpeedButton2")->BoundsRect(), Rect(142, 126, 177, 148));
  EXPECT_FALSE(warning->Get<TSpeedButton>("SpeedButton1")->ShowsHint());
  warning->MouseDown(20, 20);
  // (20, 20) is on the picture, not on either button, so nothing is recorded.
  warning->MouseUp(20, 20);  // on the picture: no handler
  EXPECT_TRUE(warning->Calls.empty());

  auto about = Load("About.txt", "TAbout", {"SpeedButton1Click", "PlasmaForm1Click"});
  EXPECT_EQ(about->Caption(), "About");
  EXPECT_EQ(about->ClientWidth(), 275);
  EXPECT_EQ(about->ClientHeight(), 275);
  EXPECT_EQ(about->Get<TSpeedButton>("SpeedButton1")->BoundsRect(), Rect(96, 222, 177, 255));
  const struct {
    int x, y;
    const char* handler;
  } clicks[] = {{136, 238, "SpeedButton1Click"}, {10, 10, "PlasmaForm1Click"}, {137, 100, "PlasmaForm1Click"},
                {95, 240, "PlasmaForm1Click"},   {177, 240, "PlasmaForm1Click"}, {96, 222, "SpeedButton1Click"}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    about->Calls.clear();
    about->MouseDown(c.x, c.y);
    about->MouseUp(c.x, c.y);
    EXPECT_EQ(about->Calls, std::vector<std::string>({c.handler}));
  }
}

TEST(FormReader, ValuesAndNesting) {
  // The resolver answers only BLOB, so @BLOB becomes its three bytes.
  auto resolve = [](const std::string& name, std::vector<uint8_t>& bytes) {
    if (name != "BLOB") return false;
    bytes = {1, 2, 3};
    return true;
  };
  // Covers a line comment after the header, doubled quotes and #13#10 codes joined to quoted text,
  // the lowest 32-bit integer, an identifier value, and hex digits of either case with a space
  // between them. It also covers a resource reference, a dotted name kept whole, and two levels of
  // child objects.
  TObjectDesc d = ParseFormDescription(
      "object A: TA // comment\n"
      "  S = 'it''s'#13#10'x'\n  N = -2147483648\n  I = True\n  H = {0aFF 10}\n  R = @BLOB\n"
      "  Dotted.Name = 7\n  object B: TB\n    object C: TC\n    end\n  end\nend\n",
      resolve);
  EXPECT_EQ(d.Name, "A");
  EXPECT_EQ(d.ClassName, "TA");
  // Six properties: child objects are kept apart in Children.
  ASSERT_EQ(d.Properties.size(), 6u);
  EXPECT_EQ(d.Properties[0].second.Text, "it's\r\nx");
  EXPECT_EQ(d.Properties[1].second.Integer, -2147483648LL);
  EXPECT_EQ(d.Properties[2].second.Kind, vaIdent);
  EXPECT_EQ(d.Properties[3].second.Bytes, std::vector<uint8_t>({0x0A, 0xFF, 0x10}));
  EXPECT_EQ(d.Properties[4].second.Bytes, std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(d.Properties[5].first, "Dotted.Name");
  ASSERT_EQ(d.Children.size(), 1u);
  EXPECT_EQ(d.Children[0].Children.at(0).ClassName, "TC");
}

// Each malformed text must throw EParserError with the exact line-numbered message. The resolver
// is null here, so every @ reference is unknown.
TEST(FormReader, Faults) {
  std::string deep;
  // Forty nested headers with no end. The 33rd is rejected, so 32 levels are accepted.
  for (int i = 0; i < 40; i++) deep += "object A: TA\n";
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "Line 1: name expected"},
      {"no end", "object A: TA\n X = 1\n", "Line 3: name expected"},
      {"unterminated string", "object A: TA\n X = 'abc\nend", "Line 2: unterminated string"},
      {"too large", "object A: TA\n X = 2147483648\nend", "Line 2: number out of range"},
      {"char code", "object A: TA\n X = #256\nend", "Line 2: character code out of range"},
      {"odd hex", "object A: TA\n X = {abc}\nend", "Line 2: odd number of hex digits"},
      {"bad hex", "object A: TA\n X = {zz}\nend", "Line 2: hex digit expected"},
      {"unknown resource", "object A: TA\n X = @NONE\nend", "Line 2: unknown resource NONE"},
      {"trailing text", "object A: TA\nend\nx", "Line 3: text after the last end"},
      {"missing colon", "object A TA\nend", "Line 1: ':' expected"},
      {"too deep", deep, "Line 33: objects nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseFormDescription(c.text, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

// Every text parses; the faults come from loading it into a TMain form with no handlers. Property
// faults name the object and property, while the handler fault names only the missing method.
TEST(FormReader, LoadingFaults) {
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"other class", "object X: TOther\nend", "Description of TOther read into TMain"},
      {"unknown class", "object X: TMain\n object Y: TNothing\n end\nend", "Class TNothing not found"},
      {"unknown property", "object X: TMain\n Colour = 1\nend", "Error reading X.Colour: Property Colour does not exist"},
      {"wrong type", "object X: TMain\n object B: TSpeedButton\n  Left = 'a'\n end\nend",
       "Error reading B.Left: Invalid property value"},
      {"unknown handler", "object X: TMain\n OnCreate = Nowhere\nend", "Invalid property value: no method Nowhere"},
      {"bad picture", "object X: TMain\n object I: TImage\n  Picture.Data = {055457686174}\n end\nend",
       "Invalid stream format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form for each case, so a failed load leaves nothing behind for the next one.
    RecordingForm form("TMain", {});
    try {
      form.LoadFromDescription(ParseFormDescription(c.text, nullptr));
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

// A full stop is appended only when the last byte, taken unsigned, is above '.'. A trailing quote
// (below it) or a full stop itself stays unchanged, 'r' gets one, and empty text stays empty.
TEST(ErrorBox, FullStopOnlyAfterCharactersSortingAfterIt) {
  EXPECT_EQ(ErrorBoxText("Failed to get data for 'Enabled'"), "Failed to get data for 'Enabled'");
  EXPECT_EQ(ErrorBoxText("Stream read error"), "Stream read error.");
  EXPECT_EQ(ErrorBoxText("Done."), "Done.");
  EXPECT_EQ(ErrorBoxText("(1)"), "(1)");   // ')' sorts before '.'
  EXPECT_EQ(ErrorBoxText("a/"), "a/.");    // '/' sorts right after '.'
  EXPECT_EQ(ErrorBoxText("x\xE9"), "x\xE9.");  // bytes above 127 sort after it
  EXPECT_EQ(ErrorBoxText(""), "");
}

}  // namespace
