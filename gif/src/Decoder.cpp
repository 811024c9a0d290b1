#include "Decoder.h"

#include "StreamIO.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

using namespace GIFImageMessages;

namespace {

constexpr int kMaxMinimumSize = 11;  // 2^11 literals + clear + end still fit 4096 entries

// Eight bytes, little-endian (compilers make this one load).
inline std::uint64_t LoadLE64(const std::uint8_t* p) {
  return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[2]) << 16 |
         std::uint64_t(p[3]) << 24 | std::uint64_t(p[4]) << 32 | std::uint64_t(p[5]) << 40 |
         std::uint64_t(p[6]) << 48 | std::uint64_t(p[7]) << 56;
}

// Four bytes, little-endian: two codes of up to 12 bits after a shift of
// up to 7.
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The value of each literal code, with room for 8-byte reads.
struct TLiterals {
  std::uint8_t Values[4096 + 8];
};
constexpr TLiterals MakeLiterals() {
  TLiterals t{};
  for (int i = 0; i < 4096 + 8; ++i) t.Values[i] = static_cast<std::uint8_t>(i);
  return t;
}
constexpr TLiterals kLiteralTable = MakeLiterals();
constexpr const std::uint8_t* kLiterals = kLiteralTable.Values;

// A string table entry: where the string starts (in kLiterals or in the
// output) in the low bits and its length above them, so the entry of the
// string one value longer adds kLengthOne. 64-bit addresses on the
// supported targets (x86-64) lie below 2^47 and fit in 48 bits; with 32-bit
// addresses each half of the entry is one register.
using TEntry = std::uint64_t;
constexpr int kLengthShift = sizeof(void*) == 4 ? 32 : 48;
constexpr TEntry kLengthOne = TEntry(1) << kLengthShift;
constexpr TEntry kAddressMask = kLengthOne - 1;
static_assert(sizeof(std::uintptr_t) <= sizeof(TEntry), "a table entry holds an address");
// The clear and end codes name no string: length 0.
constexpr TEntry kNoString = 0;

inline TEntry MakeEntry(const std::uint8_t* start, unsigned length) {
  return static_cast<TEntry>(reinterpret_cast<std::uintptr_t>(start)) | static_cast<TEntry>(length) << kLengthShift;
}
inline const std::uint8_t* EntrySource(TEntry e) {
  return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(e & kAddressMask));
}
inline unsigned EntryLength(TEntry e) { return static_cast<unsigned>(e >> kLengthShift); }

inline void Copy8(std::uint8_t* dst, const std::uint8_t* src) {
  std::uint64_t t;
  std::memcpy(&t, src, 8);
  std::memcpy(dst, &t, 8);
}

// A string of `len` values, 8 at a time: room for 8 bytes past it is known.
inline void CopyString(std::uint8_t* dst, const std::uint8_t* src, unsigned len) {
  Copy8(dst, src);
  if (len <= 8) return;
  std::uint8_t* const end = dst + len;
  do {
    dst += 8;
    src += 8;
    Copy8(dst, src);
  } while (dst + 8 < end);
}

// The entry for the string just written (`len` values at r.dst): the string
// before it plus its first value; then the code width grows when the next
// free code needs another bit, up to 12 bits, and a full table keeps
// writing to its spare slot.
inline void AddEntry(TLZWRun& r, unsigned len) {
  r.table[r.nextFree] = r.old + kLengthOne;
  r.old = MakeEntry(r.dst, len);
  r.dst += len;
  if (++r.nextFree >= r.limit) {
    if (r.limit < TGIFDecoder::kTableSize) {
      r.limit *= 2;
      ++r.width;
    } else {
      r.nextFree = TGIFDecoder::kTableSize;
    }
  }
}

// Takes codes for as long as each is ordinary: it names a filled entry, its
// bits lie before r.bitEnd + 12 and its string ends by r.dstEnd; the code
// width stays the same (and, with `Full`, the table stays full). Stops
// before the first code that is not, leaving it unread.
template <unsigned Width, bool Full>
[[gnu::noinline]] void RunOrdinaryCodes(TLZWRun& r) {
  // With minimum code sizes 0 and 1 the first entry is made at or past the
  // width limit; the code-at-a-time path grows the width then.
  if (r.bit > r.bitEnd || (!Full && r.nextFree >= r.limit)) return;
  const std::uint8_t* const window = r.window;
  TEntry* const table = r.table;
  std::uint8_t* const dstEnd = r.dstEnd;
  constexpr unsigned mask = (1u << Width) - 1;
  unsigned nextFree = static_cast<unsigned>(r.nextFree);
  std::size_t bit = r.bit;
  std::uint8_t* dst = r.dst;
  TEntry old = r.old;
  // One code: false, and nothing changed, when it is not an ordinary one.
  // A full table is at 12 bits, where every code names an entry.
  auto take = [&](unsigned code) {
    if (!Full && code >= nextFree) return false;
    const TEntry e = table[code];
    const unsigned len = EntryLength(e);
    // Room for the string (dst never passes dstEnd here); with length 0
    // (the clear and end codes) len - 1 is 2^32 - 1, more room than any
    // frame has.
    if (static_cast<unsigned>(len - 1) >= static_cast<std::size_t>(dstEnd - dst)) return false;
    CopyString(dst, EntrySource(e), len);
    table[Full ? TGIFDecoder::kTableSize : nextFree] = old + kLengthOne;
    old = (e & ~kAddressMask) | reinterpret_cast<std::uintptr_t>(dst);  // the same length, at dst
    dst += len;
    bit += Width;
    if (!Full) ++nextFree;
    return true;
  };
  // Codes that may be taken before the window's safe part ends or (unless
  // the table is full) the width grows: one count for both. Two codes come
  // from one load.
  std::size_t n = (r.bitEnd - bit) / Width + 1;
  if (!Full) n = std::min<std::size_t>(n, static_cast<unsigned>(r.limit) - nextFree);
  for (; n >= 2; n -= 2) {
    const std::uint32_t bits = LoadLE32(window + (bit >> 3)) >> (bit & 7);
    if (!take(bits & mask) || !take((bits >> Width) & mask)) {
      n = 0;
      break;
    }
  }
  if (n == 1) take((LoadLE32(window + (bit >> 3)) >> (bit & 7)) & mask);
  r.bit = bit;
  r.dst = dst;
  r.old = old;
  if (!Full) {
    r.nextFree = static_cast<int>(nextFree);
    if (nextFree == static_cast<unsigned>(r.limit) && r.limit < TGIFDecoder::kTableSize) {  // the next code is a bit wider
      r.limit *= 2;
      ++r.width;
    }
  }
}

// The loop compiled for each code width: the width and its mask are then
// constants, which leaves the loop's state room in the registers.
using TRunFunction = void (*)(TLZWRun&);
template <unsigned... Widths>
constexpr std::array<TRunFunction, 13> MakeRunTable(std::integer_sequence<unsigned, Widths...>) {
  return {{nullptr, RunOrdinaryCodes<Widths + 1, false>...}};
}
// Widths 1 (minimum code size 0) to 12.
constexpr std::array<TRunFunction, 13> kRunGrowing = MakeRunTable(std::make_integer_sequence<unsigned, 12>{});

}  // namespace

TGIFDecoder::TGIFDecoder(TStream& stream, TGIFSubImage& frame) : FStream(stream), FFrame(frame) {
  std::memset(FWin, 0, 8);
}

bool TGIFDecoder::Start() {
  std::uint8_t size;
  if (!gifio::ReadByte(FStream, size)) return false;
  if (size > kMaxMinimumSize) {
    Abort();
    return false;
  }
  FMinimumSize = size;
  FClearCode = 1 << size;
  FEndCode = FClearCode + 1;
  ResetTable();
  Refill();
  return true;
}

// Moves the unread bytes to the front of the window and appends data
// sub-blocks up to the window's size, the terminator or the end of the
// stream. A sub-block cut short by the end of the stream is kept with the
// bytes it has; its warning waits until the codes reach it.
void TGIFDecoder::Refill() {
  const std::size_t keep = FBit >> 3;
  std::memmove(FWin, FWin + keep, FWinLen - keep);
  FWinLen -= keep;
  FBit -= keep * 8;
  if (FWarnAt != kNone) FWarnAt -= keep;  // never passed: reaching it clears it
  while (!Ended() && FWinLen + 255 <= kWindow) {
    std::uint8_t size;
    if (!gifio::ReadByte(FStream, size)) {
      FStreamEnded = true;
      break;
    }
    if (size == 0) {
      FZeroBlockSeen = true;
      break;
    }
    std::size_t got = FStream.Read(FWin + FWinLen, size);
    if (got < size) {
      FWarnAt = FWinLen;
      FCutShort = static_cast<std::int64_t>(size - got);
      FStreamEnded = true;
    }
    FWinLen += got;
  }
  std::memset(FWin + FWinLen, 0, 8);
}

// The next code of `width` bits, or -1 when the data has run out.
int TGIFDecoder::NextCodeSlow(int width) {
  for (;;) {
    if (FWarnAt != kNone && FBit + static_cast<std::size_t>(width) > FWarnAt * 8) {
      FFrame.Warning(gsWarning, _sOutOfData);
      FWarnAt = kNone;
    }
    if (FBit + static_cast<std::size_t>(width) <= FWinLen * 8) {
      int code = static_cast<int>((LoadLE64(FWin + (FBit >> 3)) >> (FBit & 7)) & ((1u << width) - 1));
      FBit += static_cast<std::size_t>(width);
      return code;
    }
    if (!Ended()) {
      Refill();
      continue;
    }
    if (FZeroBlockSeen && FBit >= FWinLen * 8) FFrame.Warning(gsWarning, _sDecodeTooFewBits);
    return -1;
  }
}

void TGIFDecoder::ResetTable() {
  FCodeWidth = FMinimumSize + 1;
  FWidthLimit = 2 * FClearCode;
  FNextFree = FClearCode + 2;
  FFirstAfterClear = true;
}

// Passes over the rest of the data sub-blocks, leaving the stream where a
// reader of one sub-block at a time would (past the end of a cut-short
// sub-block that was never reached).
void TGIFDecoder::SkipRest() {
  if (!Ended()) gifio::SkipSubBlocks(FStream);
  if (FWarnAt != kNone) FStream.Seek(FCutShort, TSeekOrigin::soCurrent);
  FWarnAt = kNone;
  FZeroBlockSeen = true;
}

void TGIFDecoder::EndOfData() {
  SkipRest();
  FFinished = true;
}

// A code that names no filled table entry: the frame ends here, as when the
// data runs out, and the rest of its data sub-blocks is passed over.
void TGIFDecoder::Abort() {
  FFrame.Warning(gsWarning, _sInvalidData);
  SkipRest();
  FFinished = true;
}

bool TGIFDecoder::ValidCode(int code) const {
  if (FFirstAfterClear) return code < FClearCode;
  return code < FNextFree || (code == FNextFree && FNextFree < kTableSize);
}

// Every code < FNextFree but the clear and end codes names a string: a
// table entry holds where it starts, either a literal in kLiterals or earlier
// output (the string of the code before it plus the first value of the code
// after it), and its length, packed in one word. Strings are copied 8 bytes
// at a time where at least 8 bytes of room follow them; bytes written past a
// string are overwritten by the next one, or put back to `fill` at the end.
// Once the table is full, new entries go to the spare slot at kTableSize,
// which no code names.
//
// Nearly every code is an ordinary one, which RunOrdinaryCodes takes in a
// loop small enough to keep its state in registers; the loop here takes one
// code at a time wherever that stops: clear codes, the code of the entry
// being made, the first code after a clear, the edges of the window and of
// the output, and the end of the data.
std::size_t TGIFDecoder::Decode(std::uint8_t* out, std::size_t count, std::uint8_t fill) {
  // A host handing out addresses past what an entry holds would get wrong
  // pixels: refuse to decode there instead.
  if (((reinterpret_cast<std::uintptr_t>(out + count) | reinterpret_cast<std::uintptr_t>(kLiterals + 4096)) &
       ~static_cast<std::uintptr_t>(kAddressMask)) != 0)
    throw GIFException("The frame's memory lies outside what the decoder can address");
  const int clear = FClearCode;
  for (int i = 0; i < clear; ++i) FTable[i] = MakeEntry(kLiterals + i, 1);
  FTable[clear] = FTable[clear + 1] = kNoString;

  TLZWRun r;
  r.window = FWin;
  r.table = FTable;
  r.width = FCodeWidth;
  r.limit = FWidthLimit;
  r.nextFree = FFirstAfterClear ? 0 : FNextFree;  // 0: no code is ordinary until a literal starts the table
  r.bit = FBit;
  r.dst = out;
  r.dstEnd = out + (count >= 8 ? count - 8 : 0);  // strings ending here leave 8 bytes of room
  std::size_t safeBits = SafeBits();
  for (;;) {
    if (r.nextFree != 0 && safeBits >= 12 && r.dst <= r.dstEnd) {
      r.bitEnd = safeBits - 12;
      if (r.nextFree == kTableSize)
        RunOrdinaryCodes<12, true>(r);  // a full table has grown to 12 bits
      else
        kRunGrowing[static_cast<std::size_t>(r.width)](r);
    }
    if (r.dst == out + count) break;
    int code;
    if (r.bit + 12 <= safeBits) {
      code = static_cast<int>((LoadLE64(FWin + (r.bit >> 3)) >> (r.bit & 7)) & ((1u << r.width) - 1));
      r.bit += static_cast<std::size_t>(r.width);
    } else {
      FBit = r.bit;
      code = NextCodeSlow(r.width);
      r.bit = FBit;
      safeBits = SafeBits();
      if (code < 0) {
        FFinished = FZeroBlockSeen;  // a stream that merely ended may be read again
        break;
      }
    }
    if (!TakeCode(code, r, out + count)) break;
  }
  FBit = r.bit;
  FCodeWidth = r.width;
  FWidthLimit = r.limit;
  FFirstAfterClear = r.nextFree == 0;
  FNextFree = FFirstAfterClear ? clear + 2 : r.nextFree;
  const std::size_t p = static_cast<std::size_t>(r.dst - out);
  if (p < count) std::memset(out + p, fill, std::min<std::size_t>(8, count - p));
  return p;
}

// One code, whatever it is; false when the decoding ends with it.
bool TGIFDecoder::TakeCode(int code, TLZWRun& r, std::uint8_t* end) {
  const int clear = FClearCode;
  if (r.nextFree == 0) {  // the table starts afresh: a literal, the end code or nothing valid
    if (code == clear) return true;
    FBit = r.bit;
    if (code == clear + 1) {
      EndOfData();
      return false;
    }
    if (code > clear) {
      Abort();
      return false;
    }
    r.nextFree = clear + 2;
    *r.dst = kLiterals[code];
    r.old = MakeEntry(r.dst, 1);
    ++r.dst;
    return true;
  }
  const std::uint8_t* src;
  unsigned len;
  const bool extended = code == r.nextFree && r.nextFree < kTableSize;  // the entry being made
  if (code < r.nextFree && FTable[code] != kNoString) {
    src = EntrySource(FTable[code]);
    len = EntryLength(FTable[code]);
  } else if (extended) {
    src = EntrySource(r.old);
    len = EntryLength(r.old) + 1;
  } else {
    FBit = r.bit;
    if (code == clear) {
      r.width = FMinimumSize + 1;
      r.limit = 2 * clear;
      r.nextFree = 0;
      return true;
    }
    if (code == clear + 1)
      EndOfData();
    else
      Abort();
    return false;
  }
  if (r.dst + len > r.dstEnd) {
    if (!CopyNearTheEnd(r.dst, src, len, static_cast<std::size_t>(end - r.dst), extended)) {
      r.dst = end;
      return false;
    }
  } else {
    CopyString(r.dst, src, len);
    if (extended) r.dst[len - 1] = src[0];
  }
  AddEntry(r, len);
  return true;
}

// A string that ends within 8 bytes of the end of the output, copied a byte
// at a time (the last one the string's first value when `extended`: the
// entry being made). False when it runs past the end: what fits is written
// and the decoding stops there.
bool TGIFDecoder::CopyNearTheEnd(std::uint8_t* dst, const std::uint8_t* src, unsigned len, std::size_t room,
                                 bool extended) {
  const std::size_t n = std::min<std::size_t>(len, room);
  for (std::size_t i = 0; i < n; ++i) dst[i] = i + 1 == len && extended ? src[0] : src[i];
  if (n == len) return true;
  FPending = true;  // the rest of the string lies past the frame
  return false;
}

void TGIFDecoder::Finish() {
  if (!FPending && !FFinished) {
    int code = NextCodeSlow(FCodeWidth);
    while (code == FClearCode) {
      ResetTable();
      code = NextCodeSlow(FCodeWidth);
    }
    if (code == FEndCode)
      EndOfData();
    else if (code >= 0 && !ValidCode(code))
      Abort();
  }
  SkipRest();
}

// --- TGIFSubImage::Decompress ----------------------------------------------

namespace {

// The rows of an interlaced frame arrive in the order of the four passes
// (start rows 0, 4, 2, 1, steps 8, 8, 4, 2). Decoded in arrival order into
// the frame's buffer, they are moved to their places by following the
// cycles of that order with one row of scratch space.
void PlaceInterlacedRows(std::uint8_t* pixels, int width, int height) {
  static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  std::vector<int> arrival(static_cast<std::size_t>(height));  // frame row -> row of arrival
  int pass = 0, row = 0;
  for (int n = 0; n < height; ++n) {
    arrival[static_cast<std::size_t>(row)] = n;
    row += step[pass];
    while (row >= height && pass < 3) {
      ++pass;
      row = start[pass];
    }
  }
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> scratch(w);
  std::vector<bool> placed(static_cast<std::size_t>(height));
  for (int r = 0; r < height; ++r) {
    if (placed[static_cast<std::size_t>(r)] || arrival[static_cast<std::size_t>(r)] == r) continue;
    std::memcpy(scratch.data(), pixels + static_cast<std::size_t>(r) * w, w);
    int at = r;
    for (;;) {
      placed[static_cast<std::size_t>(at)] = true;
      const int from = arrival[static_cast<std::size_t>(at)];
      if (from == r) {
        std::memcpy(pixels + static_cast<std::size_t>(at) * w, scratch.data(), w);
        break;
      }
      std::memcpy(pixels + static_cast<std::size_t>(at) * w, pixels + static_cast<std::size_t>(from) * w, w);
      at = from;
    }
  }
}

}  // namespace

void TGIFSubImage::Decompress(TStream& stream) {
  NewImage();
  std::uint8_t* pixels = Data();
  std::uint8_t fill = 0;
  if (pixels && FTransparent && FGCE) fill = FGCE->GetTransparentColorIndex();
  if (fill != 0) std::memset(pixels, fill, DataSize());

  TGIFDecoder decoder(stream, *this);
  if (!decoder.Start()) return;
  if (pixels) {
    decoder.Decode(pixels, DataSize(), fill);
    if (GetInterlaced()) PlaceInterlacedRows(pixels, Width(), Height());
  }
  decoder.Finish();
}
