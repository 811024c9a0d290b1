#include "LZWEncoder.h"

#include <cstring>

// --- THashTable ------------------------------------------------------------

void THashTable::Clear() { std::memset(FSlots, 0xFF, sizeof FSlots); }

bool THashTable::Insert(std::uint32_t key, int code) {
  int slot = -1;  // stays -1 when the key is already there
  Find(key, slot);
  if (slot < 0) return false;
  Store(slot, key, code);
  return true;
}

// --- TPathCounter -----------------------------------------------------------

namespace {

// Slot s != 0 is a quadratic residue modulo 8009 when it lies on slot 1's
// path (the powers of 2), one bit per slot.
struct TResidues {
  std::uint8_t Bits[(THashTable::kSlots + 7) / 8];
};
constexpr TResidues MakeResidues() {
  TResidues r{};
  int s = 1;
  for (int n = 0; n < (THashTable::kSlots - 1) / 2; ++n) {
    r.Bits[s >> 3] = static_cast<std::uint8_t>(r.Bits[s >> 3] | (1 << (s & 7)));
    s = 2 * s % THashTable::kSlots;
  }
  return r;
}
constexpr TResidues kResidues = MakeResidues();

}  // namespace

bool TPathCounter::IsResidue(int slot) { return (kResidues.Bits[slot >> 3] >> (slot & 7)) & 1; }

bool TPathCounter::Take(std::uint32_t key) {
  const int slot = THashTable::Hash(key);
  if (slot == 0 && !FZeroHeld) {
    FZeroHeld = true;
    return true;
  }
  int& held = FHeld[slot == 0 || IsResidue(slot)];  // slot 0 leads on to slot 1
  if (held == kClassSize) return false;
  ++held;
  return true;
}

// --- TLZWEncoder -----------------------------------------------------------

void TLZWEncoder::EmitCode(int code) {
  PutCode(code);
  if (FClearPending) {
    FWidth = FInitialWidth;
    FMaxCodeOfWidth = (1 << FWidth) - 1;
    FClearPending = false;
  } else if (FFirstFree > FMaxCodeOfWidth) {
    ++FWidth;
    // At 12 bits the first free code never passes this, so the width stays.
    FMaxCodeOfWidth = FWidth >= kMaxCodeWidth ? kMaxCode + 1 : (1 << FWidth) - 1;
  }
}

void TLZWEncoder::ResetTable() {
  TGIFEncoder::ResetTable();
  FCodes.Clear();
  FPaths.Clear();
  FFirstFree = FClearCode + 2;
}

void TLZWEncoder::FlushStage() {
  FWriter->Write(FStage, static_cast<std::size_t>(FStageAt - FStage));
  FStageAt = FStage;
}

// EmitCode into FStage, 32 bits at a time.
inline void TLZWEncoder::PutStaged(int code) {
  FAcc |= static_cast<std::uint64_t>(code) << FBits;
  FBits += FWidth;
  if (FBits >= 32) {
    std::uint8_t* q = FStageAt;
    q[0] = static_cast<std::uint8_t>(FAcc);
    q[1] = static_cast<std::uint8_t>(FAcc >> 8);
    q[2] = static_cast<std::uint8_t>(FAcc >> 16);
    q[3] = static_cast<std::uint8_t>(FAcc >> 24);
    FStageAt = q + 4;
    FAcc >>= 32;
    FBits -= 32;
    if (FStageAt >= FStage + kStage) FlushStage();
  }
  if (FFirstFree > FMaxCodeOfWidth) {
    ++FWidth;
    // At 12 bits the first free code never passes this, so the width stays.
    FMaxCodeOfWidth = FWidth >= kMaxCodeWidth ? kMaxCode + 1 : (1 << FWidth) - 1;
  }
}

// Moves the whole bytes held in FAcc to FStage and FStage to the writer.
void TLZWEncoder::FlushStaged() {
  for (; FBits >= 8; FBits -= 8, FAcc >>= 8) *FStageAt++ = static_cast<std::uint8_t>(FAcc);
  FlushStage();
}

// prefix + pixel (`key`) is not in the table: the prefix's code goes out, and
// the new string takes the first free code or the table starts afresh.
void TLZWEncoder::AddString(int prefix, std::uint32_t key, std::uint32_t slot) {
  PutStaged(prefix);
  if (FFirstFree <= kMaxCode - 1 && FPaths.Take(key)) {
    FCodes.Store(slot, key, FFirstFree++);
    return;
  }
  FAcc |= static_cast<std::uint64_t>(FClearCode) << FBits;  // as ResetTable
  FBits += FWidth;
  FWidth = FInitialWidth;
  FMaxCodeOfWidth = (1 << FWidth) - 1;
  FCodes.Clear();
  FPaths.Clear();
  FFirstFree = FClearCode + 2;
  if (FBits >= 32) FlushStaged();
}

void TLZWEncoder::BadPixel(int pixel) {
  FlushStaged();  // what was coded so far reaches the stream first, as code by code
  CheckPixel(pixel);
}

// Greedy LZW: the prefix grows while prefix + pixel is in the table. A new
// string takes the first free code, up to 4094; then (or when its hash path
// is full) the table is cleared instead.
//
// The loop over the pixels holds only what a look-up needs; codes are packed
// 32 bits at a time into FStage (PutStaged is EmitCode for this loop) and the
// bits left over go back to the base for the end code.
void TLZWEncoder::EncodePixels() {
  FCodes.Start(PixelCount());
  ResetTable();
  FAcc = FAccumulator;
  FBits = FBitCount;
  FStageAt = FStage;
  const std::uint8_t* p = nullptr;
  std::size_t n = NextSpan(p);
  int prefix = *p++;
  CheckPixel(prefix);
  --n;
  const int colors = FColors;
  do {
    for (const std::uint8_t* const end = p + n; p != end;) {
      const int c = *p++;
      if (c >= colors) BadPixel(c);
      const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(c);
      const std::uint32_t slot = FCodes.Probe(key);
      const int code = FCodes.CodeAt(slot);
      if (code >= 0) {
        prefix = code;
        continue;
      }
      AddString(prefix, key, slot);
      prefix = c;
    }
    n = NextSpan(p);
  } while (n > 0);
  PutStaged(prefix);
  FlushStaged();
  FAccumulator = static_cast<std::uint32_t>(FAcc);
  FBitCount = FBits;
}
