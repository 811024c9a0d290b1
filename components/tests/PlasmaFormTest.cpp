// The shaped form: its stored mask read and written byte for byte, when the
// mask reaches the form's window, placing, dragging and the picture's size.
#include <gtest/gtest.h>

#include "components/UPlasmaForm.h"
#include "toolkit/base/Bitmap.h"
#include "toolkit/base/ByteOrder.h"
#include "toolkit/forms/StdCtrls.h"

namespace {

// Writes the data's byte length as a 4-byte count with Put32, then appends the data unchanged.
// This is the count-prefixed layout that TPlasmaRegion::SetData reads and Data writes back.
std::vector<std::uint8_t> WithCount(const std::vector<std::uint8_t>& regionData) {
  std::vector<std::uint8_t> out(4);
  Put32(out.data(), static_cast<std::uint32_t>(regionData.size()));
  out.insert(out.end(), regionData.begin(), regionData.end());
  return out;
}

// A form that counts what reaches its window.
class ShapedForm : public TCustomForm {
public:
  // The form is built with no owner, so every test owns it on its own stack.
  ShapedForm() : TCustomForm(nullptr) {}
  const char* ClassName() const override { return "TShaped"; }
  // Counts each time a mask reaches the window; the load and write tests compare this count.
  void WindowRegionChanged() override { Applied++; }
  // Counts repaints; the drag test expects one per pointer move that moves the form.
  void PaintNow() override { Paints++; }
  int Applied = 0, Paints = 0;
};

// Covers three shapes: a rounded rectangle, one rectangle, and the union of two disjoint
// rectangles. Each must read back as an equal region, and Data must return exactly the stored
// bytes, count included.
TEST(PlasmaMask, StoredDataRoundTripsByteForByte) {
  for (const TRegion& region : {TRegion::FromRoundRect(Rect(0, 0, 252, 165), 30, 30),
                                TRegion::FromRect(Rect(3, 4, 50, 60)),
                                TRegion::Combine(TRegion::FromRect(Rect(0, 0, 10, 10)),
                                                 TRegion::FromRect(Rect(20, 5, 30, 15)), cmOr)}) {
    std::vector<std::uint8_t> stored = WithCount(region.Data());
    TPlasmaRegion mask(nullptr);
    mask.SetData(stored);
    ASSERT_TRUE(mask.Region().has_value());
    EXPECT_EQ(*mask.Region(), region);
    EXPECT_EQ(mask.Data(), stored);
  }
}

TEST(PlasmaMask, CountOfZeroOrLessMeansNoRegionAndWritesZero) {
  // The last two counts are negative when read as signed 32-bit values, so they fall under "zero
  // or less" along with 0.
  for (std::uint32_t n : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    std::vector<std::uint8_t> stored(4);
    Put32(stored.data(), n);
    TPlasmaRegion mask(nullptr);
    // A region is set first, which proves that SetData clears it rather than keeping the old one.
    mask.SetFromRegion(TRegion::FromRect(Rect(0, 0, 5, 5)));
    mask.SetData(stored);
    EXPECT_FALSE(mask.Region().has_value()) << n;
    EXPECT_EQ(mask.Data(), std::vector<std::uint8_t>(4, 0));
  }
}

// A malformed header gives no region and no exception. A count larger than the bytes that follow
// it, or too large to allocate, raises EReadError instead.
TEST(PlasmaMask, BadDataLeavesNoRegionAndShortDataRaises) {
  std::vector<std::uint8_t> good = WithCount(TRegion::FromRect(Rect(0, 0, 5, 5)).Data());
  std::vector<std::uint8_t> badHeader = good;
  badHeader[4] = 8;  // dwSize below the header's own size
  TPlasmaRegion mask(nullptr);
  mask.SetData(badHeader);
  EXPECT_FALSE(mask.Region().has_value());

  // Dropping the last byte leaves the count one byte larger than the data that follows it.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  EXPECT_THROW(mask.SetData(truncated), EReadError);
  std::vector<std::uint8_t> hugeCount = {0xFF, 0xFF, 0xFF, 0x7F};  // no buffer of 2 GB
  EXPECT_THROW(mask.SetData(hugeCount), EReadError);
}

TEST(PlasmaMask, UnbandedRectanglesAreTakenAsThePlatformJoinsThem) {
  // Two rectangles out of band order, as a hand-made mask might hold them.
  std::vector<TRect> rects = {Rect(0, 10, 10, 20), Rect(0, 0, 10, 10)};
  // The header is set as size 32, type 1, two rectangles, and 32 bytes of rectangles (2 × 16),
  // with the bounds left zero. The rectangles start at byte 32, 16 bytes each, stored as left,
  // top, right, bottom.
  std::vector<std::uint8_t> data(TRegion::HeaderSize + 2 * TRegion::RectSize, 0);
  Put32(&data[0], 32);
  Put32(&data[4], 1);
  Put32(&data[8], 2);
  Put32(&data[12], 32);
  for (int i = 0; i < 2; i++) {
    const TRect& r = rects[i];
    std::uint8_t* p = &data[32 + 16 * i];
    Put32(p, r.Left), Put32(p + 4, r.Top), Put32(p + 8, r.Right), Put32(p + 12, r.Bottom);
  }
  TPlasmaRegion mask(nullptr);
  mask.SetData(WithCount(data));
  ASSERT_TRUE(mask.Region().has_value());
  // The rows 0–10 and 10–20 share the same columns, so they join into the single rectangle
  // 0,0,10,20.
  EXPECT_EQ(*mask.Region(), TRegion::FromRect(Rect(0, 0, 10, 20)));
}

// The client area is 100×80, and the mask bytes behind @MASK come from the callback passed to
// ParseFormDescription.
const char* kDescription =
    "object Shaped: TShaped\n"
    "  ClientWidth = 100\n"
    "  ClientHeight = 80\n"
    "  object PlasmaForm1: TPlasmaForm\n"
    "    Mask.Data = @MASK\n"
    "    Moveable = False\n"
    "  end\n"
    "end\n";

TEST(PlasmaForm, MaskReachesTheWindowOnceLoadedAndOnEveryWriteOnly) {
  // TPlasmaForm is registered before a description naming it is parsed.
  RegisterPlasmaForm();
  TRegion oval = TRegion::FromRoundRect(Rect(0, 0, 100, 80), 100, 80);
  std::vector<std::uint8_t> stored = WithCount(oval.Data());
  ShapedForm form;
  // The callback ignores the name and supplies the count-prefixed oval for every binary value.
  form.LoadFromDescription(ParseFormDescription(kDescription, [&](const std::string&, std::vector<std::uint8_t>& b) {
    b = stored;
    return true;
  }));
  auto* plasma = FindLoaded<TPlasmaForm>(form, "PlasmaForm1");
  // The mask reaches the window once after the whole load, not once per property read. Loading
  // also sets the border to none, turns off scaling and makes the control fill the client area.
  EXPECT_EQ(form.Applied, 1);
  ASSERT_TRUE(form.WindowRegion().has_value());
  EXPECT_EQ(*form.WindowRegion(), oval.Rects());
  EXPECT_FALSE(plasma->Moveable());
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_FALSE(form.Scaled());
  EXPECT_EQ(plasma->BoundsRect(), Rect(0, 0, 100, 80));

  // Reading new data and resizing leave the window alone...
  plasma->Mask()->SetData(std::vector<std::uint8_t>(4, 0));
  form.SetClientWidth(120);
  EXPECT_EQ(form.Applied, 1);
  // ...until a mask is written: the same one (null) or another.
  plasma->SetMask(nullptr);
  EXPECT_EQ(form.Applied, 2);
  EXPECT_FALSE(form.WindowRegion().has_value());
  auto other = std::make_unique<TPlasmaRegion>(plasma);
  other->SetFromRegion(TRegion::FromRect(Rect(0, 0, 7, 7)));
  plasma->SetMask(std::move(other));
  EXPECT_EQ(form.Applied, 3);
  EXPECT_EQ(*form.WindowRegion(), std::vector<TRect>{Rect(0, 0, 7, 7)});
}

TEST(PlasmaForm, RefusesAContainerAndTakesTheFormsBorderAndScalingOff) {
  ShapedForm form;
  TPanel panel(&form);
  panel.SetParent(&form);
  auto* plasma = new TPlasmaForm(&form);
  plasma->SetParentControl(&panel);
  try {
    plasma->SetParent(&form);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Please Drop on a Form");
  }
  EXPECT_EQ(plasma->Parent(), &form);  // it stays where it was dropped
  EXPECT_EQ(form.BorderStyle(), bsSingle);

  auto* onForm = new TPlasmaForm(&form);
  onForm->SetParent(&form);
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_FALSE(form.Scaled());
}

// Each case builds a fresh form at 200,150. Only a plain left button on a moveable control drags
// it.
TEST(PlasmaForm, DragsTheFormWithTheLeftButtonAloneWhenMoveable) {
  struct Case {
    const char* what;
    bool moveable;
    TMouseButton button;
    TShiftState held;
    bool moves;
  } cases[] = {
      {"left", true, mbLeft, {ssLeft}, true},
      {"right", true, mbRight, {ssRight}, false},
      {"left and right", true, mbLeft, {ssLeft, ssRight}, false},
      {"left with Shift", true, mbLeft, {ssLeft, ssShift}, false},
      {"left with Ctrl", true, mbLeft, {ssLeft, ssCtrl}, false},
      {"left with Alt", true, mbLeft, {ssLeft, ssAlt}, false},
      {"not moveable", false, mbLeft, {ssLeft}, false},
  };
  for (const Case& c : cases) {
    ShapedForm form;
    form.SetClientWidth(100);
    form.SetClientHeight(80);
    form.SetLeft(200);
    form.SetTop(150);
    auto* plasma = new TPlasmaForm(&form);
    plasma->SetParent(&form);
    form.AlignControls();
    plasma->SetMoveable(c.moveable);
    // Traced: pressed at 10,20. The move to 15,17 shifts the form by +5,−3, to 205,147. The move
    // to 11,20 is again measured from 10,20, so it adds +1,0 and the form ends at 206,147, with
    // one paint per move.
    form.MouseDown(c.button, c.held, 10, 20);
    // The form moves under the pointer, so the next point is again
    // relative to the pressed place.
    form.MouseMove(c.held, 15, 17);
    form.MouseMove(c.held, 11, 20);
    EXPECT_EQ(form.Left(), c.moves ? 206 : 200) << c.what;
    EXPECT_EQ(form.Top(), c.moves ? 147 : 150) << c.what;
    EXPECT_EQ(form.Paints, c.moves ? 2 : 0) << c.what;
  }
}

// A stored picture with no graphic, and then an empty bitmap, both leave the client area at
// 100×80. A 30×20 bitmap resizes the client area to match.
TEST(PlasmaForm, APictureWithABitmapSizesTheForm) {
  ShapedForm form;
  form.SetClientWidth(100);
  form.SetClientHeight(80);
  auto* plasma = new TPlasmaForm(&form);
  plasma->SetParent(&form);
  TPropValue none;  // a stored picture without a graphic
  none.Kind = vaBinary;
  none.Bytes = {0};
  plasma->ReadProperty("Picture.Data", none, form);
  TBitmap empty;
  plasma->Picture().SetGraphic(&empty);
  EXPECT_EQ(form.ClientWidth(), 100);
  EXPECT_EQ(form.ClientHeight(), 80);
  TBitmap bitmap;
  bitmap.SetSize(30, 20);
  plasma->Picture().SetGraphic(&bitmap);
  EXPECT_EQ(form.ClientWidth(), 30);
  EXPECT_EQ(form.ClientHeight(), 20);
}

}  // namespace
