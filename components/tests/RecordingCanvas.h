// A canvas that draws nothing and writes down every drawing call with the
// pen, brush and font state it was made with, one line per call, so tests
// compare what a component asked for with what they computed themselves.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/base/Canvas.h"

// Gives eight uppercase, zero-padded hex digits of the colour taken as unsigned; for example 0xFF
// gives "000000FF".
inline std::string Hex(TColor c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(c));
  return buf;
}

// Gives left,top,right,bottom joined by commas; for example Rect(3,4,50,60) gives "3,4,50,60".
inline std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

// Each override appends one line to Calls and draws nothing. Queries return fixed values (clNone,
// height 12, six pixels per character) so that tests can predict any layout that depends on them.
class TRecordingCanvas : public TCanvas {
public:
  // Holds one entry per drawing call, in call order. This class never clears it.
  std::vector<std::string> Calls;

  // Only the clip rectangle is recorded; the point argument is dropped.
  void SetClip(const TRect& r, TPoint) override { Log("clip " + RectText(r)); }
  void ClearClip() override { Log("clearclip"); }
  TColor GetPixel(int, int) override { return clNone; }
  void SetPixel(int x, int y, TColor c) override { Log("pixel " + std::to_string(x) + "," + std::to_string(y) + " " + Hex(c)); }
  // Records the segment from the current pen position to x,y, then moves the pen there, so a
  // following LineTo starts from this end point.
  void LineTo(int x, int y) override {
    Log("line " + std::to_string(FPenPos.X) + "," + std::to_string(FPenPos.Y) + "-" + std::to_string(x) + "," +
        std::to_string(y) + PenText());
    FPenPos = TPoint{x, y};
  }
  using TCanvas::Rectangle;
  void Rectangle(const TRect& r) override { Log("rectangle " + RectText(r) + PenText() + BrushText()); }
  void Ellipse(const TRect& r) override { Log("ellipse " + RectText(r) + PenText() + BrushText()); }
  void RoundRect(const TRect& r, int cx, int cy) override {
    Log("roundrect " + RectText(r) + " " + std::to_string(cx) + "," + std::to_string(cy) + PenText() + BrushText());
  }
  // Only the number of points is recorded, not their positions.
  void Polygon(const std::vector<TPoint>& points) override { Log("polygon " + std::to_string(points.size())); }
  void FillRect(const TRect& r) override { Log("fill " + RectText(r) + BrushText()); }
  void FrameRect(const TRect& r) override { Log("frame " + RectText(r) + BrushText()); }
  void StretchBitmap(const TRect& dest, const TBitmap& source, const TRect& sourceRect, TCopyMode mode) override {
    Log("blit " + RectText(dest) + " from " + std::to_string(source.GetWidth()) + "x" +
        std::to_string(source.GetHeight()) + " " + RectText(sourceRect) + " " + Hex(static_cast<TColor>(mode)));
  }
  // Only the two rectangles are recorded; neither bitmap is.
  void MaskBitmap(const TRect& dest, const TBitmap&, const TRect& sourceRect, const TBitmap&) override {
    Log("maskblit " + RectText(dest) + " " + RectText(sourceRect));
  }
  void CopyRect(const TRect& dest, TCanvas&, const TRect& sourceRect) override {
    Log("copyrect " + RectText(dest) + " " + RectText(sourceRect));
  }
  void TextOut(int x, int y, const std::string& text) override {
    Log("textout " + std::to_string(x) + "," + std::to_string(y) + " " + text + FontText());
  }
  void TextRect(const TRect& r, int x, int y, const std::string& text) override {
    Log("textrect " + RectText(r) + " " + std::to_string(x) + "," + std::to_string(y) + " " + text + FontText());
  }
  // Records the flags as four hex digits, leaves r as it was, and always reports a text height of
  // 12.
  int DrawText(const std::string& text, TRect& r, unsigned flags) override {
    char f[16];
    std::snprintf(f, sizeof f, "%04X", flags);
    Log("text " + RectText(r) + " " + f + " " + text + FontText());
    return 12;
  }
  // Width is six pixels per byte of text; for example "abc" measures 18×12.
  TPoint TextExtent(const std::string& text) override { return TPoint{6 * static_cast<int>(text.size()), 12}; }

private:
  void Log(std::string s) { Calls.push_back(std::move(s)); }
  // The colour is always written. A marker is added when width, style or mode differ from 1, solid
  // and copy, without saying which one differs.
  std::string PenText() {
    std::string s = " pen=" + Hex(Pen().Color());
    if (Pen().Width() != 1 || Pen().Style() != psSolid || Pen().Mode() != pmCopy) s += "(not a plain pen)";
    return s;
  }
  // The style number is appended only when the brush is not solid.
  std::string BrushText() {
    std::string s = " brush=" + Hex(Brush().Color());
    if (Brush().Style() != bsSolid) s += "/style" + std::to_string(Brush().Style());
    return s;
  }
  // Text calls are also flagged when the brush is not clear or the background is not transparent.
  std::string FontText() {
    std::string s = " font=" + Hex(Font().Color()) + " " + Font().Name() + " " + std::to_string(Font().Height());
    if (Brush().Style() != bsClear) s += " (brush not clear)";
    if (BackgroundMode() != bkTransparent) s += " (opaque)";
    return s;
  }
};

// Expects the same calls in the same order; on a difference reports the
// first one that differs, with the counts.
inline void ExpectSameCalls(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  // The calls are compared only as far as the shorter list goes. If one list is a prefix of the
  // other, only the size check at the end fails.
  std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i)
    if (expected[i] != actual[i]) {
      ADD_FAILURE() << "call " << i << " of " << expected.size() << " expected, " << actual.size()
                    << " made:\n  expected " << expected[i] << "\n  made     " << actual[i];
      return;
    }
  EXPECT_EQ(expected.size(), actual.size()) << "the calls agree as far as both go";
}
