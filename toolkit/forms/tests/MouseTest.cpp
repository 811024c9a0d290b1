// The form's routing of the mouse to its controls (buttons, shift state,
// holding the mouse while a button is down) and the canvases a control
// hands out for drawing between paints.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/base/SoftCanvas.h"
#include "toolkit/forms/Controls.h"

namespace {

// Joins the names of the items held with "+", in enum order, so {ssShift, ssLeft} gives
// "Shift+Left" and an empty set gives "". An empty set is why log lines such as "A upR  45,5"
// carry two spaces. The names array is indexed by the item's value, so its order must match
// TShiftStateItem from ssShift to ssDouble.
std::string ShiftText(TShiftState s) {
  static const char* const names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
  std::string text;
  for (int i = ssShift; i <= ssDouble; i++)
    if (s.Contains(static_cast<TShiftStateItem>(i))) text += std::string(text.empty() ? "" : "+") + names[i];
  return text;
}

// Any button other than left or right is written as "M".
const char* ButtonText(TMouseButton b) { return b == mbLeft ? "L" : b == mbRight ? "R" : "M"; }

// A control that writes down what it hears, in its own coordinates.
class TRecorder : public TGraphicControl {
public:
  // The log is held by reference, so the vector must outlive the recorder. OnClick writes "<name>
  // click", so each test can see whether a release turned into a click.
  TRecorder(TComponent* owner, std::vector<std::string>& log) : TGraphicControl(owner), FLog(log) {
    OnClick = [this](TObject*) { FLog.push_back(Name() + " click"); };
  }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override { Note("down", ButtonText(b), s, x, y); }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override { Note("up", ButtonText(b), s, x, y); }
  void MouseMove(TShiftState s, int x, int y) override { Note("move", "", s, x, y); }

private:
  // Writes lines like "A downL Shift+Left 5,5": name, event, button letter (empty for moves),
  // shift text, then x,y as the control received them.
  void Note(const char* what, const char* button, TShiftState s, int x, int y) {
    FLog.push_back(Name() + " " + what + button + " " + ShiftText(s) + " " + std::to_string(x) + "," +
                   std::to_string(y));
  }
  std::vector<std::string>& FLog;
};

class TMouseForm : public TCustomForm {
public:
  // A spans form x and y 10..39 and B spans x 50..79, y 10..39, each 30 by 30. A form press at
  // (15,15) reaches A at (5,5), and one at (55,15) reaches B at (5,5). OnMouseDown logs "F
  // down..." only when the form itself takes the press.
  TMouseForm() : TCustomForm(nullptr) {
    FClientWidth = 100;
    FClientHeight = 100;
    SetName("F");
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      Log.push_back("F down" + std::string(ButtonText(b)) + " " + ShiftText(s) + " " + std::to_string(x) + "," +
                    std::to_string(y));
    };
    A = Add("A", 10, 10);
    B = Add("B", 50, 10);
  }
  // The expected logs put "capture" before the control's down line and "release" before its up
  // line, which fixes when the form takes and drops the mouse.
  void MouseCaptureChanged(bool captured) override { Log.push_back(captured ? "capture" : "release"); }
  // The form is both owner and parent; the parent link is what makes the form route mouse events
  // to the control.
  TRecorder* Add(const char* name, int left, int top) {
    auto* c = new TRecorder(this, Log);
    c->SetName(name);
    c->SetParent(this);
    c->SetBounds(left, top, 30, 30);
    return c;
  }
  std::vector<std::string> Log;
  TRecorder *A, *B;
};

using Lines = std::vector<std::string>;

// A drag that starts on A holds the mouse there: B, under the pointer
// later, hears nothing, and the release outside A does not click it.
TEST(Mouse, DragStaysWithThePressedControl) {
  struct Case {
    const char* name;
    TMouseButton button;
    TShiftState held;  // keys and the button, as the platform reports them
    Lines expected;
  };
  const Case cases[] = {
      {"left with Shift", mbLeft, {ssShift, ssLeft},
       {"capture", "A downL Shift+Left 5,5", "A move Shift+Left 15,10", "A move Shift+Left 45,5",
        "release", "A upL Shift 45,5"}},
      {"right", mbRight, {ssRight},
       {"capture", "A downR Right 5,5", "A move Right 15,10", "A move Right 45,5", "release", "A upR  45,5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMouseForm form;
    // After a release the platform no longer reports the buttons, only the keys, so the
    // left-with-Shift case ends with "A upL Shift 45,5".
    TShiftState keys = c.held - TShiftState{ssLeft, ssRight, ssMiddle};
    form.MouseDown(c.button, c.held, 15, 15);
    form.MouseMove(c.held, 25, 20);
    // The pointer is over B, yet A hears it at 55-10=45, 15-10=5, in A's coordinates.
    form.MouseMove(c.held, 55, 15);  // over B
    EXPECT_EQ(form.CaptureControl(), form.A);
    form.MouseUp(c.button, keys, 55, 15);
    EXPECT_EQ(form.Log, c.expected);
    EXPECT_EQ(form.CaptureControl(), nullptr);
    form.Log.clear();
    // With the capture gone, B gets the move at 56-50=6, 15-10=5.
    form.MouseMove(keys, 56, 15);  // free again: B hears the move
    EXPECT_EQ(form.Log, Lines{"B move " + ShiftText(keys) + " 6,5"});
  }
}

TEST(Mouse, ClicksComeFromTheLeftButtonReleasedOverTheControl) {
  TMouseForm form;
  form.MouseDown(mbRight, {ssRight}, 15, 15);
  form.MouseUp(mbRight, {}, 15, 15);
  form.MouseDown(mbMiddle, {ssMiddle}, 15, 15);
  form.MouseUp(mbMiddle, {}, 15, 15);
  // The two-argument overloads stand for a left press and release: the log shows "Left" held on
  // down and nothing held on up. The release at (16,16) is still inside A, so "A click" follows
  // the up line.
  form.MouseDown(15, 15);
  form.MouseUp(16, 16);
  EXPECT_EQ(form.Log, (Lines{"capture", "A downR Right 5,5", "release", "A upR  5,5", "capture",
                             "A downM Middle 5,5", "release", "A upM  5,5", "capture", "A downL Left 5,5",
                             "release", "A upL  6,6", "A click"}));
}

// The mouse stays held until the last button is up, whichever went first.
TEST(Mouse, SecondButtonGoesToTheHolder) {
  TMouseForm form;
  form.MouseDown(mbLeft, {ssLeft}, 15, 15);
  // The right press over B still goes to A, and no second "capture" appears.
  form.MouseDown(mbRight, {ssLeft, ssRight}, 55, 15);
  // Right is still held, so A keeps the mouse after the left release.
  form.MouseUp(mbLeft, {ssRight}, 55, 15);  // outside A: no click
  EXPECT_EQ(form.CaptureControl(), form.A);
  form.MouseMove({ssRight}, 60, 20);
  form.MouseUp(mbRight, {}, 60, 20);
  // With nothing held and no holder, this release adds nothing to the log.
  form.MouseUp(mbRight, {}, 60, 20);  // a release never pressed here
  EXPECT_EQ(form.Log, (Lines{"capture", "A downL Left 5,5", "A downR Left+Right 45,5", "A upL Right 45,5",
                             "A move Right 50,10", "release", "A upR  50,10"}));
}

TEST(Mouse, PressWhereNoControlIsGoesToTheForm) {
  TMouseForm form;
  // (5,90) is below both controls, so the form holds the mouse itself, logs in form coordinates,
  // and CaptureControl returns the form.
  form.MouseDown(mbLeft, {ssLeft, ssCtrl}, 5, 90);
  EXPECT_EQ(form.CaptureControl(), &form);
  form.MouseMove({ssLeft, ssCtrl}, 15, 15);  // over A, but the form holds the mouse
  form.MouseUp(mbLeft, {ssCtrl}, 15, 15);
  EXPECT_EQ(form.Log, (Lines{"capture", "F downL Ctrl+Left 5,90", "release"}));
  // After the release, HotControl reports A, the control under the last pointer position, even
  // though A received no events.
  EXPECT_EQ(form.HotControl(), form.A);
}

TEST(Mouse, LostCaptureForgetsTheHolder) {
  TMouseForm form;
  form.MouseDown(mbLeft, {ssLeft}, 15, 15);
  // The expected log has no "release" line, so cancelling drops the holder without
  // MouseCaptureChanged. The following up then reaches no one, and the move reaches B.
  form.CancelMouseCapture();
  form.MouseUp(mbLeft, {}, 15, 15);
  form.MouseMove({}, 55, 15);
  EXPECT_EQ(form.Log, (Lines{"capture", "A downL Left 5,5", "B move  5,5"}));
}

// Disabled controls are found only when the third argument is true; a hidden one is not found even
// then.
TEST(Mouse, ControlAtCanIncludeDisabledControls) {
  TMouseForm form;
  form.B->SetEnabled(false);
  EXPECT_EQ(form.ControlAt(55, 15), nullptr);
  EXPECT_EQ(form.ControlAt(55, 15, true), form.B);
  form.B->SetVisible(false);
  EXPECT_EQ(form.ControlAt(55, 15, true), nullptr);
}

TEST(Mouse, EventsBoundFromADescription) {
  class TForm1 : public TCustomForm {
  public:
    TForm1() : TCustomForm(nullptr) {
      Methods().Register<void(TObject*, TMouseButton, TShiftState, int, int)>(
          "Down", [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            Log.push_back(std::string("down ") + ButtonText(b) + " " + ShiftText(s) + " " + std::to_string(x) + "," +
                          std::to_string(y));
          });
      Methods().Register<void(TObject*, TShiftState, int, int)>(
          "Move", [this](TObject*, TShiftState, int x, int y) { Log.push_back("move " + std::to_string(x) + "," + std::to_string(y)); });
    }
    const char* ClassName() const override { return "TForm1"; }
    Lines Log;
  } form;
  form.LoadFromDescription(ParseFormDescription(
      "object Form1: TForm1\n ClientWidth = 50\n ClientHeight = 50\n"
      " object I: TImage\n  Left = 10\n  Top = 20\n  Width = 20\n  Height = 20\n"
      "  OnMouseDown = Down\n  OnMouseUp = Down\n  OnMouseMove = Move\n end\nend",
      nullptr));
  form.MouseDown(mbLeft, {ssLeft, ssAlt}, 12, 25);
  form.MouseMove({ssLeft}, 40, 25);
  form.MouseUp(mbLeft, {}, 40, 25);
  EXPECT_EQ(form.Log, (Lines{"down L Alt+Left 2,5", "move 30,5", "down L  30,5"}));

  // "Move" has no button parameter, so binding it to OnMouseDown fails with EReadError.
  TForm1 wrong;
  EXPECT_THROW(wrong.LoadFromDescription(ParseFormDescription(
                   "object Form1: TForm1\n object I: TImage\n  OnMouseDown = Move\n end\nend", nullptr)),
               EReadError);
}

// --- lasting canvases ----------------------------------------------------------------

void MakeSurface(TBitmap& b, int w, int h) {
  // The 24-bit surface is filled with the canvas's default brush before any test looks for red or
  // blue pixels.
  b.SetPixelFormat(pf24bit);
  b.SetSize(w, h);
  TSoftCanvas(b).FillRect(Rect(0, 0, w, h));
}

TEST(LastingCanvas, DrawsAtTheControlsPlaceClippedToIt) {
  TMouseForm form;
  // Until the form has a surface, a control hands out no canvas.
  EXPECT_EQ(form.A->LastingCanvas(), nullptr);  // no window, no surface
  TBitmap surface;
  MakeSurface(surface, 100, 100);
  form.SetSurface(&surface);
  TCanvas* canvas = form.A->LastingCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(form.A->LastingCanvas(), canvas);  // the same one each time
  EXPECT_TRUE(TControl::CanvasValid(canvas));
  canvas->Brush().SetColor(clRed);
  // In A's coordinates this rectangle would cover form (5,5)-(110,110), but it is clipped to A's
  // 10..39. Pixels 10 and 39 turn red; 9 and 40 do not.
  canvas->FillRect(Rect(-5, -5, 100, 100));
  EXPECT_EQ(surface.PixelColor(10, 10), clRed);
  EXPECT_EQ(surface.PixelColor(39, 39), clRed);
  EXPECT_NE(surface.PixelColor(40, 40), clRed);
  EXPECT_NE(surface.PixelColor(9, 10), clRed);

  // It follows the control when it moves.
  form.A->SetBounds(60, 60, 10, 10);
  // The same canvas now draws at 60..69, so it uses the control's current bounds when it draws,
  // not the bounds it had when it was handed out.
  canvas->Brush().SetColor(clBlue);
  canvas->FillRect(Rect(0, 0, 100, 100));
  EXPECT_EQ(surface.PixelColor(60, 60), clBlue);
  EXPECT_EQ(surface.PixelColor(69, 69), clBlue);
  EXPECT_NE(surface.PixelColor(70, 70), clBlue);
  EXPECT_EQ(form.A->LastingCanvas(), canvas);
}

TEST(LastingCanvas, ValidUntilItsControlOrSurfaceGoes) {
  TBitmap surface;
  MakeSurface(surface, 100, 100);
  struct Case {
    const char* name;
    std::function<void(TMouseForm&)> end;
  };
  // Any one of these ends the canvas's validity: the control freed, the surface removed, or the
  // control taken off its parent.
  const Case cases[] = {
      {"control freed", [](TMouseForm& f) { delete f.A; }},
      {"surface gone", [](TMouseForm& f) { f.SetSurface(nullptr); }},
      {"taken off the form", [](TMouseForm& f) { f.A->SetParent(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMouseForm form;
    form.SetSurface(&surface);
    TCanvas* canvas = form.A->LastingCanvas();
    TCanvas* formCanvas = form.LastingCanvas();
    ASSERT_TRUE(TControl::CanvasValid(canvas));
    ASSERT_TRUE(TControl::CanvasValid(formCanvas));
    // In the "control freed" case, form.A is left dangling and is not touched again. Only the old
    // canvas pointer is checked.
    c.end(form);
    EXPECT_FALSE(TControl::CanvasValid(canvas));
  }
  EXPECT_FALSE(TControl::CanvasValid(nullptr));
}

}  // namespace
