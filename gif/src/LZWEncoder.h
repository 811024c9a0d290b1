// The LZW encoder of frame image data (private to the unit): greedy LZW, a
// clear code whenever the first free code passes 4094 (or the 8009-slot hash
// table that defines the output would have no room), codes never wider than
// 12 bits.
#pragma once

#include "Encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// 8009 slots of 32 bits: (key << 12) | code, all ones when empty. The key is
// (prefix code << 8) | pixel (20 bits); the code has 12 bits. A key's path
// starts at (key xor key div 16) mod 8009 and goes on from slot s to
// s - (8009 - s), wrapped into the table (from slot 0 to slot 1).
//
// The step doubles the slot modulo the prime 8009, so a path visits at most
// 4005 distinct slots while the encoder may hold up to 4089 entries: a path
// can be full. Walks are bounded, and a path without an empty slot is
// reported (`Insert` answers false), never walked forever.
//
// This table defines when the encoder clears (a new string whose path is
// full clears the table, as when the codes run out); the encoder follows it
// through TPathCounter, which answers the same without walking.
class THashTable {
public:
  static constexpr int kSlots = 8009;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  THashTable() { Clear(); }
  void Clear();

  // The code stored for `key`, or -1. `freeSlot` receives the first empty
  // slot of the path (-1 when the path holds none), where the key goes.
  int Find(std::uint32_t key, int& freeSlot) const {
    int slot = Hash(key);
    for (int steps = 0; steps < kSlots; ++steps) {
      const std::uint32_t entry = FSlots[slot];
      if (entry == kEmpty) {
        freeSlot = slot;
        return -1;
      }
      if ((entry >> 12) == key) return static_cast<int>(entry & 0xFFF);
      slot = NextSlot(slot);
    }
    freeSlot = -1;
    return -1;
  }
  int Lookup(std::uint32_t key) const {
    int freeSlot;
    return Find(key, freeSlot);
  }
  // Takes the first empty slot on the key's path; false when there is none.
  bool Insert(std::uint32_t key, int code);
  void Store(int slot, std::uint32_t key, int code) {
    FSlots[slot] = (key << 12) | static_cast<std::uint32_t>(code);
  }

  static int Hash(std::uint32_t key) { return static_cast<int>((key ^ (key >> 4)) % kSlots); }
  static int NextSlot(int slot) {
    if (slot == 0) return 1;
    int next = slot - (kSlots - slot);
    return next < 0 ? next + kSlots : next;
  }

private:
  std::uint32_t FSlots[kSlots];
};

// Which keys the hash table above would still take, without the table. A
// key's path is its first slot times the powers of 2 modulo 8009, and 2 has
// order 4004 there: the path of a key starting at slot s != 0 is the whole
// of s's class (the 4004 quadratic residues, or the 4004 non-residues), and
// a key starting at 0 takes slot 0 or, when that is held, goes on into the
// residues. So the path of a new key is full exactly when its class holds
// 4004 keys, and counting the keys per class tells what Insert would answer.
// Below 4004 keys in all no path can be full, so the encoder starts
// counting only there (never, with 8-bit codes, whose table holds at most
// 3837 strings).
class TPathCounter {
public:
  static constexpr int kClassSize = (THashTable::kSlots - 1) / 2;

  void Clear() {
    FHeld[0] = FHeld[1] = 0;
    FZeroHeld = false;
  }
  // What THashTable::Insert answers for a key not in the table, counting
  // it in when it fits.
  bool Take(std::uint32_t key);
  static bool IsResidue(int slot);

private:
  int FHeld[2] = {0, 0};  // keys held among the non-residues, the residues
  bool FZeroHeld = false;
};

// The codes of the strings seen since the last clear, by key, for the
// encoder's look-up of every pixel: a power-of-two open-addressing table,
// at most a quarter full, whose entries are (key << 12) | code.
// Codes of strings are at least 6, so an entry is never 0 and 0 marks an
// empty slot. The key already says where it goes, so the table only needs
// to be quick: a clear empties only the slots taken since the last one.
class TCodeTable {
public:
  static constexpr int kMaxBits = 15;

  // Empties the table and sizes it for `strings` strings between clears:
  // small frames do not pay for filling a large table.
  void Start(std::size_t strings) {
    int bits = 6;
    while (bits < kMaxBits && (std::size_t(1) << bits) < 4 * strings) ++bits;
    FShift = 32 - bits;
    FMask = (1u << bits) - 1;
    std::memset(FSlots, 0, sizeof(std::uint32_t) << bits);
    FTaken = 0;
  }
  void Clear() {
    for (int i = 0; i < FTaken; ++i) FSlots[FTakenSlots[i]] = 0;
    FTaken = 0;
  }
  // The slot holding `key`, or the empty slot where it would go.
  std::uint32_t Probe(std::uint32_t key) const {
    std::uint32_t slot = (key * 0x9E3779B1u) >> FShift;
    for (;;) {
      const std::uint32_t e = FSlots[slot];
      if (e == 0 || (e >> 12) == key) return slot;
      slot = (slot + 1) & FMask;
    }
  }
  // The code in a slot Probe gave, or -1 when it is empty.
  int CodeAt(std::uint32_t slot) const {
    return FSlots[slot] == 0 ? -1 : static_cast<int>(FSlots[slot] & 0xFFF);
  }
  // The keys stored since the last clear, in the order they came.
  int Taken() const { return FTaken; }
  std::uint32_t TakenKey(int i) const { return FSlots[FTakenSlots[i]] >> 12; }
  // At most 4096 stores between clears.
  void Store(std::uint32_t slot, std::uint32_t key, int code) {
    FSlots[slot] = (key << 12) | static_cast<std::uint32_t>(code);
    FTakenSlots[FTaken++] = static_cast<std::uint16_t>(slot);
  }

private:
  int FShift = 32 - kMaxBits;
  std::uint32_t FMask = 0;
  int FTaken = 0;
  std::uint32_t FSlots[1u << kMaxBits];
  std::uint16_t FTakenSlots[4096];
};

// Greedy LZW with the outcome of the 8009-slot hash table: a new string
// takes the first free code up to 4094; then, or when the hash table would
// have no room on the string's path (TPathCounter), the table is cleared
// instead. The strings themselves are looked up in TCodeTable.
class TLZWEncoder final : public TGIFEncoder {
public:
  TLZWEncoder() {}  // no zero-filling of the tables before their own set-up

protected:
  // Widens the codes once the first free code passes the largest code of
  // the current width (at most to 12 bits); after a clear, back to the
  // initial width.
  void EmitCode(int code) override;
  // Emits the clear code and empties the table.
  void ResetTable() override;
  void EncodePixels() override;

private:
  static constexpr int kStage = 4096;
  void PutStaged(int code);
  void FlushStage();
  void FlushStaged();
  void AddString(int prefix, std::uint32_t key, std::uint32_t slot);
  bool RoomOnPath(std::uint32_t key);
  // The largest first free code up to which a new string needs nothing but
  // its code sent and its entry stored: the code fits the current width,
  // is below 4095 and the table holds fewer strings than a hash path can
  // (so RoomOnPath would answer yes without counting).
  int FastLimit() const {
    const int roomy = FClearCode + 2 + TPathCounter::kClassSize - 1;
    return std::min(std::min(FMaxCodeOfWidth, kMaxCode - 1), roomy);
  }
  template <bool kWithLast>
  int Scan(const std::uint8_t* p, const std::uint8_t* end, int prefix);
  void BadPixel(int pixel);  // raises "Color not in color table"

  TCodeTable FCodes;
  TPathCounter FPaths;
  bool FCounting = false;  // FPaths holds the count of every key in the table
  // Packed code bytes on their way to the writer, and the code bits (fewer
  // than 32) not yet in them.
  std::uint8_t FStage[kStage + 8];
  std::uint8_t* FStageAt = nullptr;
  std::uint64_t FAcc = 0;
  int FBits = 0;
  // The last-step memo: per prefix code, (tag << 20) | (pixel << 12) | code
  // of the string it last went on to. The tag counts the clears (0 is never
  // used), so a clear outdates every entry at once.
  std::uint32_t FLast[4096];
  std::uint32_t FTag = 1;
  unsigned FStrings = 0;  // codes of strings sent so far
};
