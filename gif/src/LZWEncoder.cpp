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

namespace {

// Adds a code of `width` bits above the `bits` bits held in `acc`; a whole
// 32-bit word goes out to `at`, least significant byte first.
inline void PackCode(std::uint64_t& acc, int& bits, std::uint8_t*& at, int code, int width) {
  acc |= static_cast<std::uint64_t>(code) << bits;
  bits += width;
  if (bits < 32) return;
  const std::uint32_t word = static_cast<std::uint32_t>(acc);
  at[0] = static_cast<std::uint8_t>(word);
  at[1] = static_cast<std::uint8_t>(word >> 8);
  at[2] = static_cast<std::uint8_t>(word >> 16);
  at[3] = static_cast<std::uint8_t>(word >> 24);
  at += 4;
  acc >>= 32;
  bits -= 32;
}

}  // namespace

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
  FCounting = false;
  FCounting = false;
  FFirstFree = FClearCode + 2;
}

void TLZWEncoder::FlushStage() {
  FWriter->Write(FStage, static_cast<std::size_t>(FStageAt - FStage));
  FStageAt = FStage;
}

// EmitCode into FStage, 32 bits at a time.
inline void TLZWEncoder::PutStaged(int code) {
  PackCode(FAcc, FBits, FStageAt, code, FWidth);
  if (FStageAt >= FStage + kStage) FlushStage();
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

// Whether the hash table would have room for a new key. The keys are
// counted per class once the table holds 4004 (in the order they came, so
// slot 0 goes to the same key), and from then on as they come.
bool TLZWEncoder::RoomOnPath(std::uint32_t key) {
  if (!FCounting) {
    if (FCodes.Taken() < TPathCounter::kClassSize) return true;
    FCounting = true;
    for (int i = 0; i < FCodes.Taken(); ++i) FPaths.Take(FCodes.TakenKey(i));
  }
  return FPaths.Take(key);
}

// prefix + pixel (`key`) is not in the table: the prefix's code goes out, and
// the new string takes the first free code or the table starts afresh.
void TLZWEncoder::AddString(int prefix, std::uint32_t key, std::uint32_t slot) {
  PutStaged(prefix);
  ++FStrings;
  if (FFirstFree <= kMaxCode - 1 && RoomOnPath(key)) {
    FCodes.Store(slot, key, FFirstFree++);
    return;
  }
  FAcc |= static_cast<std::uint64_t>(FClearCode) << FBits;  // as ResetTable
  FBits += FWidth;
  FWidth = FInitialWidth;
  FMaxCodeOfWidth = (1 << FWidth) - 1;
  FCodes.Clear();
  FPaths.Clear();
  FCounting = false;
  FFirstFree = FClearCode + 2;
  if (++FTag == 4096) {  // tags have 12 bits
    std::memset(FLast, 0, sizeof FLast);
    FTag = 1;
  }
  if (FBits >= 32) FlushStaged();
}

void TLZWEncoder::BadPixel(int pixel) {
  FlushStaged();  // what was coded so far reaches the stream first, as code by code
  CheckPixel(pixel);
}

// The pixels [p, end) after `prefix`; returns the prefix left at the end.
// With the last-step memo, each prefix first tries the pixel and code it
// last went on with: one load where strings are long and repeat (flat
// areas, animations), but a wasted branch where they vary (photographs,
// noise), so the caller picks the variant by how long the strings run.
//
// The packing state lives in locals here. A new string takes AddString's
// common path inline (its code fits the width, the table has room and no
// path can be full); anything else goes through AddString itself.
template <bool kWithLast>
inline int TLZWEncoder::Scan(const std::uint8_t* p, const std::uint8_t* const end, int prefix) {
  const int colors = FColors;
  std::uint64_t acc = FAcc;
  int bits = FBits;
  std::uint8_t* stageAt = FStageAt;
  int firstFree = FFirstFree;
  int fastLimit = FastLimit();
  unsigned strings = FStrings;
  auto save = [&] {
    FAcc = acc;
    FBits = bits;
    FStageAt = stageAt;
    FFirstFree = firstFree;
    FStrings = strings;
  };
  auto load = [&] {
    acc = FAcc;
    bits = FBits;
    stageAt = FStageAt;
    firstFree = FFirstFree;
    fastLimit = FastLimit();
    strings = FStrings;
  };
  while (p != end) {
    const int c = *p++;
    if (c >= colors) {
      save();
      BadPixel(c);
    }
    const std::uint32_t step = (FTag << 20) | (static_cast<std::uint32_t>(c) << 12);
    if (kWithLast) {
      const std::uint32_t last = FLast[prefix];
      if ((last & ~0xFFFu) == step) {
        prefix = static_cast<int>(last & 0xFFF);
        continue;
      }
    }
    const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(c);
    const std::uint32_t slot = FCodes.Probe(key);
    const int code = FCodes.CodeAt(slot);
    if (code >= 0) {
      if (kWithLast) FLast[prefix] = step | static_cast<std::uint32_t>(code);
      prefix = code;
      continue;
    }
    if (firstFree <= fastLimit) {
      PackCode(acc, bits, stageAt, prefix, FWidth);
      if (stageAt >= FStage + kStage) {
        FStageAt = stageAt;
        FlushStage();
        stageAt = FStageAt;
      }
      ++strings;
      FCodes.Store(slot, key, firstFree++);
    } else {
      save();
      AddString(prefix, key, slot);
      load();
    }
    prefix = c;
  }
  save();
  return prefix;
}

// Greedy LZW: the prefix grows while prefix + pixel is in the table. A new
// string takes the first free code, up to 4094; then (or when its hash path
// is full) the table is cleared instead.
//
// The loop over the pixels holds only what a look-up needs; codes are packed
// 32 bits at a time into FStage (PutStaged is EmitCode for this loop) and the
// bits left over go back to the base for the end code. Pixels go in chunks;
// after each the memo is used for the next when the chunk's strings were at
// least 4 pixels long on average.
void TLZWEncoder::EncodePixels() {
  constexpr std::ptrdiff_t kChunk = 4096;
  FCodes.Start(PixelCount());
  std::memset(FLast, 0, sizeof FLast);
  FTag = 1;
  ResetTable();
  FAcc = FAccumulator;
  FBits = FBitCount;
  FStageAt = FStage;
  FStrings = 0;
  const std::uint8_t* p = nullptr;
  std::size_t n = NextSpan(p);
  int prefix = *p++;
  CheckPixel(prefix);
  --n;
  bool withLast = true;
  do {
    for (const std::uint8_t* const end = p + n; p != end;) {
      const std::uint8_t* const stop = end - p > kChunk ? p + kChunk : end;
      const unsigned before = FStrings;
      prefix = withLast ? Scan<true>(p, stop, prefix) : Scan<false>(p, stop, prefix);
      withLast = 4 * static_cast<std::ptrdiff_t>(FStrings - before) <= stop - p;
      p = stop;
    }
    n = NextSpan(p);
  } while (n > 0);
  PutStaged(prefix);
  FlushStaged();
  FAccumulator = static_cast<std::uint32_t>(FAcc);
  FBitCount = FBits;
}
