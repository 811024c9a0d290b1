/*
 * Implements the shared half of TCanvas: held change notices, drawing helpers built on the back
 * ends' primitives, pixel readback into a bitmap, and DrawText's layout. Layout runs in stages:
 * '&' prefixes are stripped, the text is split at line breaks, each paragraph is optionally
 * word-wrapped, and the lines are then placed by the alignment flags. Back ends supply the line
 * height and a width function and draw the returned lines themselves.
 */
#include "toolkit/base/Canvas.h"

#include <algorithm>
#include <atomic>

namespace {
// Starts at 1 and only goes up, so no two canvases share an id; the atomic increment keeps ids
// distinct across threads.
std::atomic<std::uint64_t> NextCanvasId{1};
}

TCanvas::TCanvas() : FId(NextCanvasId++) {}
TCanvas::~TCanvas() = default;

void TCanvas::Changed() {
  if (FUpdating > 0) FChangedWhileUpdating = true;
  else if (OnChange) OnChange(this);
}

void TCanvas::EndUpdate() {
  // An EndUpdate at depth 0 does nothing. An inner one only decrements. The outermost fires once,
  // and only if Changed ran meanwhile; the flag is cleared first so the next batch starts fresh.
  if (FUpdating == 0 || --FUpdating > 0 || !FChangedWhileUpdating) return;
  FChangedWhileUpdating = false;
  if (OnChange) OnChange(this);
}

TRect NormalizeRect(const TRect& r) {
  return Rect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
              std::max(r.Top, r.Bottom));
}

std::unique_ptr<TBitmap> ReadPixels(TCanvas& canvas, const TRect& r) {
  TRect n = NormalizeRect(r);
  auto copy = std::make_unique<TBitmap>();
  copy->SetPixelFormat(pf24bit);
  copy->SetSize(n.Width(), n.Height());
  for (int y = 0; y < n.Height(); ++y)
    for (int x = 0; x < n.Width(); ++x) {
      TColor c = canvas.GetPixel(n.Left + x, n.Top + y);
      // Points outside the surface give clNone and are skipped, so they keep the new bitmap's 0
      // (black).
      if (c != clNone) copy->SetPixelColor(x, y, c);
    }
  return copy;
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  // Held so the segments raise one OnChange instead of one per LineTo.
  BeginUpdate();
  MoveTo(points[0].X, points[0].Y);
  for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
  EndUpdate();
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& source, const TRect& sourceRect, TColor key) {
  // The mask is 1 on key-coloured pixels, where MaskBitmap keeps the destination.
  std::unique_ptr<TBitmap> mask = source.CreateMask(key);
  MaskBitmap(dest, source, sourceRect, *mask);
}

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  graphic.Draw(*this, Rect(x, y, x + graphic.GetWidth(), y + graphic.GetHeight()));
}

void TCanvas::StretchDraw(const TRect& dest, TGraphic& graphic) { graphic.Draw(*this, dest); }

void TCanvas::Frame3D(const TRect& r, TColor topLeft, TColor bottomRight) {
  // The brush is restored afterwards. The top and left edges stop one pixel short so bottomRight
  // owns that corner: for r = (0,0,10,10), the top row covers x 0..8 and the bottom row (y 9)
  // covers x 0..9.
  TColor brushColor = FBrush.Color();
  TBrushStyle brushStyle = FBrush.Style();
  BeginUpdate();
  FBrush.SetStyle(bsSolid);
  FBrush.SetColor(topLeft);
  FillRect(Rect(r.Left, r.Top, r.Right - 1, r.Top + 1));
  FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1));
  FBrush.SetColor(bottomRight);
  FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
  FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom - 1));
  FBrush.SetColor(brushColor);
  FBrush.SetStyle(brushStyle);
  EndUpdate();
}

// --- DrawText layout ---------------------------------------------------------------

namespace {

// The text without its '&' prefixes, and the index of the marked character.
std::string StripPrefixes(const std::string& text, unsigned flags, int& marked) {
  marked = -1;
  if (flags & DT_NOPREFIX) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "&O" marks O's index in the output, and "&&" emits one unmarked '&'. A lone trailing '&' is
    // dropped. For example, "&Open" gives "Open" with marked 0.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&') marked = static_cast<int>(out.size());
    } else if (text[i] == '&') {
      continue;
    }
    out += text[i];
  }
  return out;
}

struct Piece {
  std::size_t Start, Length;
};

// Splits at line breaks ("\r\n", "\n" or "\r") unless single-line.
std::vector<Piece> Paragraphs(const std::string& s, unsigned flags) {
  std::vector<Piece> out;
  // The whole string is one piece, line breaks included.
  if (flags & DT_SINGLELINE) return {{0, s.size()}};
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\n' || s[i] == '\r') {
      out.push_back({start, i - start});
      // "\r\n" counts as one break. A trailing break leaves an empty last paragraph: "a\n" gives
      // "a" and "".
      if (i + 1 < s.size() && s[i] == '\r' && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return out;
}

// Greedy word wrap of one paragraph: a line ends before the first word
// that would pass `width`; the spaces at a break belong to neither line. A
// word wider than the whole width stands alone on its line.
void WrapParagraph(const std::string& s, Piece p, int width, const std::function<int(const std::string&)>& measure,
                   std::vector<Piece>& lines) {
  std::size_t end = p.Start + p.Length, lineStart = p.Start, lineEnd = p.Start, i = p.Start;
  bool any = false;
  while (i < end) {
    std::size_t wordStart = i;
    while (wordStart < end && s[wordStart] == ' ') ++wordStart;
    std::size_t wordEnd = wordStart;
    while (wordEnd < end && s[wordEnd] != ' ') ++wordEnd;
    if (wordStart == end) break;
    // Measures from the line's start through the candidate word, spaces included. The first word
    // is always taken, so an over-wide word stands alone.
    if (any && measure(s.substr(lineStart, wordEnd - lineStart)) > width) {
      lines.push_back({lineStart, lineEnd - lineStart});
      lineStart = wordStart;
    }
    lineEnd = wordEnd;
    any = true;
    i = wordEnd;
  }
  // An empty or all-space paragraph still yields one line of its full length.
  lines.push_back({lineStart, (any ? lineEnd : end) - lineStart});
}

}  // namespace

std::vector<TTextLine> LayoutText(const std::string& text, const TRect& r, unsigned flags, int lineHeight,
                                  const std::function<int(const std::string&)>& measure, TRect& needed) {
  int marked = -1;
  std::string s = StripPrefixes(text, flags, marked);
  std::vector<Piece> lines;
  for (Piece p : Paragraphs(s, flags)) {
    if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE))
      WrapParagraph(s, p, r.Width(), measure, lines);
    else
      lines.push_back(p);
  }
  std::vector<TTextLine> out;
  int widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TTextLine line;
    line.Text = s.substr(lines[i].Start, lines[i].Length);
    line.Width = measure(line.Text);
    line.Y = static_cast<int>(i) * lineHeight;
    // The mark is an index into the stripped text, so it is made line-relative here. A mark on
    // spaces dropped at a wrap underlines nothing.
    if (marked >= static_cast<int>(lines[i].Start) && marked < static_cast<int>(lines[i].Start + lines[i].Length))
      line.Underline = marked - static_cast<int>(lines[i].Start);
    widest = std::max(widest, line.Width);
    out.push_back(line);
  }
  // A single line may sit at the bottom or the middle; as on the platform,
  // the needed rectangle then reaches from r's top down to the text's end.
  int top = 0;
  if (flags & DT_SINGLELINE) {
    // For example, with height 20 and lineHeight 14, DT_VCENTER gives 10 - 7 = 3.
    if (flags & DT_BOTTOM) top = r.Height() - lineHeight;
    else if (flags & DT_VCENTER) top = r.Height() / 2 - lineHeight / 2;
  }
  int height = static_cast<int>(out.size()) * lineHeight;
  needed = Rect(r.Left, r.Top, r.Left + widest, r.Top + top + height);
  for (TTextLine& line : out) {
    line.Y += top;
    // Integer division puts an odd leftover pixel on the right. A line wider than r gets a
    // negative X.
    if (flags & DT_CENTER) line.X = (r.Width() - line.Width) / 2;
    else if (flags & DT_RIGHT) line.X = r.Width() - line.Width;
  }
  return out;
}
