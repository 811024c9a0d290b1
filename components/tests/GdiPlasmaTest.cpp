// The shaped form on a real window: the stored mask becomes the window's
// region unchanged, a mask without a region leaves the window rectangular,
// and dragging moves the window.
#include <gtest/gtest.h>

#include "components/UPlasmaForm.h"
#include "toolkit/base/ByteOrder.h"
#include "toolkit/win32/Forms.h"

namespace {

class TShapedForm : public TForm {
public:
  explicit TShapedForm(TComponent* owner) : TForm(owner) {}
  const char* ClassName() const override { return "TShapedForm"; }
};

// The region data of the window's region, or nothing when it has none.
std::vector<std::uint8_t> WindowRegionData(HWND h) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  std::vector<std::uint8_t> data;
  if (GetWindowRgn(h, region) != ERROR) {
    data.resize(GetRegionData(region, 0, nullptr));
    GetRegionData(region, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  }
  DeleteObject(region);
  return data;
}

std::unique_ptr<TShapedForm> Load(TApplication& app, const std::vector<std::uint8_t>& mask, bool moveable) {
  RegisterPlasmaForm();
  auto form = std::make_unique<TShapedForm>(&app);
  std::string text = std::string("object ShapedForm: TShapedForm\n  Left = 50\n  Top = 40\n  ClientWidth = 160\n") +
                     "  ClientHeight = 120\n  object PlasmaForm1: TPlasmaForm\n    Mask.Data = @MASK\n" +
                     "    Moveable = " + (moveable ? "True" : "False") + "\n  end\nend\n";
  form->LoadFromDescription(ParseFormDescription(text, [&](const std::string&, std::vector<std::uint8_t>& b) {
    b = mask;
    return true;
  }));
  return form;
}

TEST(GdiPlasmaForm, StoredMaskBecomesTheWindowsRegion) {
  TApplication app;
  app.Initialize();
  // The platform's own data for an ellipse, as a designer's mask holds it.
  HRGN ellipse = CreateEllipticRgn(0, 0, 160, 120);
  std::vector<std::uint8_t> data(GetRegionData(ellipse, 0, nullptr));
  GetRegionData(ellipse, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  DeleteObject(ellipse);
  std::vector<std::uint8_t> stored(4);
  Put32(stored.data(), static_cast<std::uint32_t>(data.size()));
  stored.insert(stored.end(), data.begin(), data.end());

  // The window gets the region the platform makes of the stored data
  // (which joins the rows that agree), and the mask keeps the data as read.
  HRGN made = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  std::vector<std::uint8_t> expected(GetRegionData(made, 0, nullptr));
  GetRegionData(made, static_cast<DWORD>(expected.size()), reinterpret_cast<RGNDATA*>(expected.data()));
  DeleteObject(made);
  auto form = Load(app, stored, false);
  EXPECT_EQ(WindowRegionData(form->Handle()), expected);
  EXPECT_EQ(FindLoaded<TPlasmaForm>(*form, "PlasmaForm1")->Mask()->Data(), stored);
  LONG style = GetWindowLongA(form->Handle(), GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER), 0);

  auto plain = Load(app, std::vector<std::uint8_t>(4, 0), false);
  EXPECT_TRUE(WindowRegionData(plain->Handle()).empty());
}

TEST(GdiPlasmaForm, DraggingMovesTheWindowWithTheLeftButtonOnly) {
  TApplication app;
  app.Initialize();
  for (bool moveable : {true, false}) {
    auto form = Load(app, std::vector<std::uint8_t>(4, 0), moveable);
    form->Show();
    RECT before;
    GetWindowRect(form->Handle(), &before);
    form->MouseDown(mbRight, {ssRight}, 20, 20);
    form->MouseMove({ssRight}, 40, 40);
    form->MouseUp(mbRight, {}, 40, 40);
    form->MouseDown(mbLeft, {ssLeft}, 20, 20);
    form->MouseMove({ssLeft}, 27, 25);
    form->MouseUp(mbLeft, {}, 27, 25);
    RECT after;
    GetWindowRect(form->Handle(), &after);
    EXPECT_EQ(after.left - before.left, moveable ? 7 : 0);
    EXPECT_EQ(after.top - before.top, moveable ? 5 : 0);
    form->Hide();
  }
}

}  // namespace
