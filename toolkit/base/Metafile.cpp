#include "toolkit/base/Metafile.h"

#include <algorithm>

#include "toolkit/base/ByteOrder.h"
#include "toolkit/base/MetafilePlayer.h"

const char* const SMetafileNoDevice = "Metafiles can only be played on a device context";

namespace {

constexpr std::uint32_t kHeaderRecord = 1;  // EMR_HEADER
constexpr std::uint32_t kEndRecord = 14;    // EMR_EOF
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kHeaderSize = 88;     // the header record without its extensions
constexpr std::size_t kRecordHead = 8;      // type and size
constexpr std::int64_t kMaxSide = 65535;
constexpr std::int64_t kMaxBytes = std::int64_t(1) << 30;
constexpr std::int64_t kMaxDevice = std::int64_t(1) << 20;  // keeps the size arithmetic in 64 bits

std::int64_t GetInt(const std::uint8_t* p) { return static_cast<std::int32_t>(Get32(p)); }

[[noreturn]] void Invalid() { throw EInvalidGraphic(SInvalidImage); }

// A length in hundredths of a millimetre as pixels of a device of `pixels`
// pixels over `millimetres` mm, rounded to nearest.
int FrameToPixels(std::int64_t hundredths, std::int64_t pixels, std::int64_t millimetres) {
  if (pixels <= 0 || millimetres <= 0 || hundredths < 0 || pixels > kMaxDevice || millimetres > kMaxDevice) Invalid();
  std::int64_t value = (2 * hundredths * pixels + 100 * millimetres) / (200 * millimetres);
  if (value > kMaxSide) Invalid();
  return static_cast<int>(value);
}

// Every record has its type and a size that is a multiple of 4 and stays
// inside the file; the last one ends it.
void CheckRecords(const std::vector<std::uint8_t>& data) {
  std::size_t at = 0;
  std::uint32_t type = 0;
  while (at < data.size()) {
    if (data.size() - at < kRecordHead) Invalid();
    type = Get32(&data[at]);
    std::uint32_t size = Get32(&data[at + 4]);
    if (size < kRecordHead || size % 4 != 0 || size > data.size() - at) Invalid();
    at += size;
  }
  if (type != kEndRecord) Invalid();
}

}  // namespace

TMetafile::TMetafile() { SetTransparent(true); }

const TGraphicClass* TMetafile::ClassInfo() {
  static const TGraphicClass c{"TMetafile", [] { return static_cast<TGraphic*>(new TMetafile); }};
  return &c;
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) {
  if (!GetEmpty()) PlayMetafile(canvas, FData, rect);
}

void TMetafile::SetWidth(int value) {
  if (value == FWidth) return;
  FWidth = std::max(value, 0);
  Changed(this);
}

void TMetafile::SetHeight(int value) {
  if (value == FHeight) return;
  FHeight = std::max(value, 0);
  Changed(this);
}

void TMetafile::Assign(const TPersistent* source) {
  auto* m = dynamic_cast<const TMetafile*>(source);
  if (!m) return TGraphic::Assign(source);
  if (m == this) return;
  FData = m->FData;
  FWidth = m->FWidth;
  FHeight = m->FHeight;
  Changed(this);
}

//  header record (88 bytes and more)
//  0  type (1)                       48  bytes in the file
//  4  size of this record            52  record count
//  8  bounds (4 x int32, pixels)     56  handle count (2), reserved (2)
// 24  frame (4 x int32, 0.01 mm)     60  description length, 64 its offset
// 40  signature " EMF"               68  palette entries
// 44  version                        72  reference device, pixels (2 x int32)
//                                    80  reference device, mm (2 x int32)
void TMetafile::LoadFromStream(TStream& s) {
  std::int64_t available = s.Size() - s.Position();
  std::uint8_t head[kHeaderSize];
  if (available < static_cast<std::int64_t>(kHeaderSize)) Invalid();
  s.ReadBuffer(head, sizeof head);
  std::int64_t bytes = Get32(head + 48);
  if (Get32(head) != kHeaderRecord || Get32(head + 40) != kSignature || Get32(head + 4) < kHeaderSize ||
      Get32(head + 4) > bytes || bytes > available || bytes > kMaxBytes)
    Invalid();
  std::int64_t frameWidth = GetInt(head + 32) - GetInt(head + 24);
  std::int64_t frameHeight = GetInt(head + 36) - GetInt(head + 28);
  int width = FrameToPixels(frameWidth, GetInt(head + 72), GetInt(head + 80));
  int height = FrameToPixels(frameHeight, GetInt(head + 76), GetInt(head + 84));
  std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
  std::copy(head, head + kHeaderSize, data.begin());
  s.ReadBuffer(data.data() + kHeaderSize, data.size() - kHeaderSize);
  CheckRecords(data);
  FData = std::move(data);
  FWidth = width;
  FHeight = height;
  Changed(this);
}

void TMetafile::SaveToStream(TStream& s) {
  if (!FData.empty()) s.WriteBuffer(FData.data(), FData.size());
}

void TMetafile::LoadFromClipboardFormat(TClipboardFormat, THandle, TPaletteHandle) {
  throw EInvalidGraphic(SUnknownClipboardFormat);
}

void TMetafile::SaveToClipboardFormat(TClipboardFormat&, THandle&, TPaletteHandle&) {
  throw EInvalidGraphic(SUnknownClipboardFormat);
}

void RegisterMetafileFormat() {
  static bool done = false;
  if (done) return;
  done = true;
  TPicture::RegisterFileFormat("emf", "Enhanced Metafile", TMetafile::ClassInfo());
}
