// Streams, string lists, sets and the component pattern.
#include "testsupport.h"
#include "toolkit/base/Classes.h"
#include "toolkit/base/HostFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

TEST(MemoryStream, ReadWriteSeek) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 4);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 2u);
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(s.Read(buf, 1), 0u);
  s.SetPosition(1);
  s.WriteBuffer("XY", 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 6), "aXYdef");
  s.SetPosition(10);  // past the end: reads nothing, writes fill with zeros
  EXPECT_EQ(s.Read(buf, 1), 0u);
  try {
    s.ReadBuffer(buf, 1);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message, "Stream read error");
  }
  EXPECT_EQ(s.Seek(-100, TSeekOrigin::soCurrent), 0);
}

TEST(FileStream, OpenCreateAndErrors) {
  testsupport::TempDir dir("toolkit-stream");
  std::string path = (dir / "stream-test.bin").string();
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("0123456789", 10);
  }
  {
    TFileStream f(path, fmOpenReadShareDenyWrite);
    EXPECT_EQ(f.Size(), 10);
    f.Seek(3, TSeekOrigin::soBeginning);
    char c;
    f.ReadBuffer(&c, 1);
    EXPECT_EQ(c, '3');
    EXPECT_EQ(f.Position(), 4);
    TMemoryStream m;
    m.CopyFrom(f, 0);
    EXPECT_EQ(m.Size(), 10);
  }
  std::remove(path.c_str());
  try {
    TFileStream f(path, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message, "Cannot open file \"" + path + "\"");
  }
}

// Runs f and returns the text of the EStreamError it raised ("" if none).
template <class F>
std::string StreamErrorOf(F f) {
  try {
    f();
  } catch (const EStreamError& e) {
    return e.Message;
  }
  return "";
}

// File names are system names: code page 1252 with backslashes, which are
// the host's UTF-8 names with slashes on POSIX hosts.
TEST(FileStream, TakesSystemNames) {
  testsupport::TempDir dir("toolkit-names");
  const std::string sys = hostfiles::SystemName(dir.path().string()) + "\\sub\\caf\xE9 \x80.bin";
  std::filesystem::create_directory(dir / "sub");
  {
    TFileStream f(sys, fmCreate);
    f.WriteBuffer("menu", 4);
  }
#ifndef _WIN32
  EXPECT_EQ(testsupport::ReadFile(dir / "sub" / "caf\xC3\xA9 \xE2\x82\xAC.bin"),
            std::vector<std::uint8_t>({'m', 'e', 'n', 'u'}));
#endif
  TMemoryStream m;
  m.LoadFromFile(sys);
  EXPECT_EQ(m.Size(), 4);
  const std::string folder = hostfiles::SystemName((dir / "sub").string());
  EXPECT_EQ(StreamErrorOf([&] { TFileStream f(folder, fmOpenRead); }), "Cannot open file \"" + folder + "\"");
  EXPECT_EQ(StreamErrorOf([&] { TFileStream f(folder, fmCreate); }), "Cannot create file \"" + folder + "\"");
}

// SetSize cuts or extends (with zeros) and pulls a position past the new
// end back to it, on files and in memory; where a stream cannot change its
// size it says so.
TEST(Streams, SetSize) {
  testsupport::TempDir dir("toolkit-setsize");
  const std::string name = hostfiles::SystemName((dir / "size.bin").string());
  auto file = std::make_unique<TFileStream>(name, fmCreate);
  TMemoryStream memory;
  for (TStream* s : std::initializer_list<TStream*>{file.get(), &memory}) {
    SCOPED_TRACE(s->ClassName());
    s->WriteBuffer("0123456789", 10);
    s->SetPosition(8);
    s->SetSize(4);
    EXPECT_EQ(s->Size(), 4);
    EXPECT_EQ(s->Position(), 4);
    s->SetPosition(2);
    s->SetSize(6);
    EXPECT_EQ(s->Size(), 6);
    EXPECT_EQ(s->Position(), 2);
    char back[6] = {};
    s->ReadBuffer(back, 4);
    EXPECT_EQ(std::string(back, 4), std::string("23\0\0", 4));
    EXPECT_EQ(StreamErrorOf([&] { s->SetSize(-1); }), "Invalid stream operation");
  }
  TReadOnlyMemoryStream fixed("abc", 3);
  EXPECT_EQ(StreamErrorOf([&] { fixed.SetSize(1); }), "Invalid stream operation");
  file.reset();  // on Windows no one else may open it meanwhile
  TFileStream reader(name, fmOpenRead);
  EXPECT_EQ(StreamErrorOf([&] { reader.SetSize(1); }), "Stream write error");
  EXPECT_EQ(StreamErrorOf([&] { reader.Seek(-1, TSeekOrigin::soBeginning); }), "Invalid stream operation");
  EXPECT_EQ(reader.Size(), 6);
}

// Small pseudo-random numbers below n, the same sequence for a seed.
class TRandom {
public:
  explicit TRandom(std::uint32_t seed) : FSeed(seed) {}
  std::uint32_t operator()(std::uint32_t n) {
    FSeed = FSeed * 1103515245u + 12345u;
    return (FSeed >> 8) % n;
  }

private:
  std::uint32_t FSeed;
};

// Runs `steps` random operations on `subject` and on `model`, a memory
// stream that starts with the same bytes, and requires the same answer from
// both every time: mostly small reads and writes (some runs of them, some
// reads and writes of more than `big` bytes), seeks near and far, sizes and
// size changes.
void ActLikeMemory(TStream& subject, TMemoryStream& model, std::size_t big, int steps) {
  TRandom next(12345);
  std::vector<std::uint8_t> a(2 * big), b(2 * big);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(step);
    const std::int64_t pos = model.Position();
    ASSERT_EQ(subject.Position(), pos);
    switch (next(9)) {
      case 0: case 1: case 2: {  // mostly small reads, some larger than the buffer
        const std::size_t n = next(10) == 0 ? big + next(static_cast<std::uint32_t>(big)) : next(300);
        const std::size_t got = model.Read(b.data(), n);
        ASSERT_EQ(subject.Read(a.data(), n), got);
        ASSERT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(got), b.begin()));
        break;
      }
      case 3: {  // back or forth a little: mostly within the bytes buffered
        const std::int64_t d = static_cast<std::int64_t>(next(600)) - 300;
        if (pos + d >= 0) {
          ASSERT_EQ(subject.Seek(d, TSeekOrigin::soCurrent), model.Seek(d, TSeekOrigin::soCurrent));
        }
        break;
      }
      case 4: {
        const std::int64_t to = next(static_cast<std::uint32_t>(model.Size() + 200));
        ASSERT_EQ(subject.Seek(to, TSeekOrigin::soBeginning), model.Seek(to, TSeekOrigin::soBeginning));
        break;
      }
      case 5: {
        const std::int64_t back = -static_cast<std::int64_t>(next(2000));
        ASSERT_EQ(subject.Seek(back, TSeekOrigin::soEnd), model.Seek(back, TSeekOrigin::soEnd));
        break;
      }
      case 6: {  // a write over bytes just read ahead must be read back
        std::uint8_t w[5] = {static_cast<std::uint8_t>(step), 1, 2, 3, static_cast<std::uint8_t>(step >> 8)};
        const std::size_t n = 1 + next(5);
        ASSERT_EQ(subject.Write(w, n), model.Write(w, n));
        break;
      }
      case 7: {  // one write larger than the buffer, or a run of small ones, some filling it
        const bool large = next(8) == 0;
        const std::size_t count = large ? 1 : next(10) == 0 ? 200 + next(200) : 1 + next(20);
        for (std::size_t k = 0; k < count; ++k) {
          const std::size_t n = large ? big + next(static_cast<std::uint32_t>(big)) : next(600);
          for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<std::uint8_t>(step + k + i);
          ASSERT_EQ(subject.Write(a.data(), n), model.Write(a.data(), n));
          ASSERT_EQ(subject.Position(), model.Position());
        }
        break;
      }
      default:
        if (next(20) == 0) {
          const std::int64_t size = model.Size() + static_cast<std::int64_t>(next(4000)) - 2000;
          subject.SetSize(size);
          model.SetSize(size);
        }
        ASSERT_EQ(subject.Size(), model.Size());
        break;
    }
  }
}

// The bytes a stream holds, read through it from the start.
std::vector<std::uint8_t> AllOf(TStream& s) {
  s.SetPosition(0);
  std::vector<std::uint8_t> all(static_cast<std::size_t>(s.Size()));
  s.ReadBuffer(all.data(), all.size());
  return all;
}

// Writes the start of a file of 3 buffers and a bit, for the random runs,
// and returns its bytes.
std::vector<std::uint8_t> WriteStartFile(const std::string& name, std::size_t buffer) {
  std::vector<std::uint8_t> bytes(3 * buffer + 123);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  TFileStream f(name, fmCreate);
  f.WriteBuffer(bytes.data(), bytes.size());
  return bytes;
}

// A seek before the start is refused and leaves the position alone.
void ExpectSeekBeforeStartRefused(TStream& s) {
  s.SetPosition(10);
  char c;
  s.ReadBuffer(&c, 1);
  EXPECT_EQ(StreamErrorOf([&] { s.Seek(-100, TSeekOrigin::soCurrent); }), "Invalid stream operation");
  EXPECT_EQ(s.Position(), 11);
}

// The file stream reads ahead; whatever mix of small and large reads,
// seeks (inside and outside the bytes read ahead), writes and size changes
// comes, it must answer exactly as a memory stream holding the same bytes.
TEST(FileStream, ReadAheadKeepsStreamSemantics) {
  testsupport::TempDir dir("toolkit-readahead");
  const std::string name = hostfiles::SystemName((dir / "ahead.bin").string());
  const std::vector<std::uint8_t> bytes = WriteStartFile(name, TFileStream::kReadAhead);
  TFileStream file(name, fmOpenReadWrite);
  TMemoryStream memory(bytes.data(), bytes.size());
  ActLikeMemory(file, memory, TFileStream::kReadAhead, 4000);
  ExpectSeekBeforeStartRefused(file);
  // What the file holds at the end is what the memory stream holds.
  EXPECT_EQ(AllOf(file), memory.Bytes());
}

// The same for writes gathered in front of a file stream that reads ahead:
// the pending bytes count everywhere (positions, sizes, reads, seeks, size
// changes), and the file holds them all after Flush.
TEST(BufferedWriteStream, KeepsStreamSemantics) {
  testsupport::TempDir dir("toolkit-writebehind");
  const std::string name = hostfiles::SystemName((dir / "behind.bin").string());
  const std::vector<std::uint8_t> bytes = WriteStartFile(name, TBufferedWriteStream::kCapacity);
  TMemoryStream memory(bytes.data(), bytes.size());
  {
    TFileStream file(name, fmOpenReadWrite);
    TBufferedWriteStream buffered(file);
    ActLikeMemory(buffered, memory, TBufferedWriteStream::kCapacity, 4000);
    ExpectSeekBeforeStartRefused(buffered);
    // The last bytes reach the file with Flush, read back through the file stream.
    buffered.Seek(0, TSeekOrigin::soEnd);
    buffered.WriteBuffer("tail", 4);
    memory.Seek(0, TSeekOrigin::soEnd);
    memory.WriteBuffer("tail", 4);
    buffered.Flush();
    EXPECT_EQ(AllOf(file), memory.Bytes());
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "behind.bin"), memory.Bytes());
}

// A target that counts the writes it is given and fails those that would
// take it past `room` bytes: with a short count, or with an error of its own.
class TFullTarget : public TMemoryStream {
public:
  TFullTarget(std::size_t room, bool raises) : FRoom(room), FRaises(raises) {}
  std::size_t Write(const void* buffer, std::size_t count) override {
    ++Writes;
    if (static_cast<std::size_t>(Size()) + count <= FRoom) return TMemoryStream::Write(buffer, count);
    if (FRaises) throw EStreamError("Device unplugged");
    return 0;
  }
  int Writes = 0;

private:
  std::size_t FRoom;
  bool FRaises;
};

// Many small writes reach the target as a few large ones, and bytes not
// flushed still arrive when the stream goes.
TEST(BufferedWriteStream, GathersSmallWrites) {
  TFullTarget target(1 << 20, false);
  {
    TBufferedWriteStream s(target);
    for (int i = 0; i < 100000; ++i) {
      const std::uint8_t b = static_cast<std::uint8_t>(i);
      s.WriteBuffer(&b, 1);
    }
    EXPECT_EQ(target.Writes, 1);
    EXPECT_EQ(target.Size(), static_cast<std::int64_t>(TBufferedWriteStream::kCapacity));
    s.Flush();
    EXPECT_EQ(target.Writes, 2);
    s.WriteBuffer("end", 3);
  }
  ASSERT_EQ(target.Size(), 100003);
  EXPECT_EQ(target.Memory()[99999], static_cast<std::uint8_t>(99999));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.Memory()) + 100000, 3), "end");
}

// Whichever call sends the pending bytes raises what writing them unbuffered
// would have raised (a short write or the target's own error), once: the
// bytes are dropped then, and the destructor has nothing left to fail on.
TEST(BufferedWriteStream, FailedWritesSurfaceOnce) {
  const std::vector<std::uint8_t> big(TBufferedWriteStream::kCapacity);
  char c;
  struct Case {
    const char* name;
    std::function<void(TBufferedWriteStream&)> send;
  };
  const Case cases[] = {
      {"Flush", [](TBufferedWriteStream& s) { s.Flush(); }},
      {"a write that does not fit", [&](TBufferedWriteStream& s) { s.WriteBuffer(big.data(), big.size() - 10); }},
      {"a write past the buffer", [&](TBufferedWriteStream& s) { s.WriteBuffer(big.data(), big.size()); }},
      {"Read", [&](TBufferedWriteStream& s) { s.Read(&c, 1); }},
      {"Seek", [](TBufferedWriteStream& s) { s.Seek(0, TSeekOrigin::soBeginning); }},
      {"Size", [](TBufferedWriteStream& s) { s.Size(); }},
      {"SetSize", [](TBufferedWriteStream& s) { s.SetSize(0); }},
  };
  for (bool raises : {false, true}) {
    TFullTarget direct(10, raises);
    const std::string expected = StreamErrorOf([&] { direct.WriteBuffer("0123456789abcdefghij", 20); });
    ASSERT_EQ(expected, raises ? "Device unplugged" : "Stream write error");
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (raises ? ", raising target" : ", short write"));
      TFullTarget target(10, raises);
      TBufferedWriteStream s(target);
      s.WriteBuffer("0123456789abcdefghij", 20);
      EXPECT_EQ(s.Position(), 20);
      EXPECT_EQ(target.Writes, 0);
      EXPECT_EQ(StreamErrorOf([&] { k.send(s); }), expected);
      EXPECT_EQ(StreamErrorOf([&] { s.Flush(); }), "");
    }
    // Nothing escapes a destructor that meets the failure.
    TFullTarget target(10, raises);
    EXPECT_NO_THROW({
      TBufferedWriteStream s(target);
      s.WriteBuffer("0123456789abcdefghij", 20);
    });
    EXPECT_EQ(target.Writes, 1);
  }
}

// A full disk: the bytes are taken, and Flush says what a direct write says.
TEST(BufferedWriteStream, FullDeviceFailsTheFlush) {
  const std::string device = testsupport::FullDevice();
  if (device.empty()) GTEST_SKIP() << "no full device here";
  TFileStream full(device, fmOpenReadWrite);
  EXPECT_EQ(StreamErrorOf([&] { full.WriteBuffer("GIF89a", 6); }), "Stream write error");
  TBufferedWriteStream s(full);
  s.WriteBuffer("GIF89a", 6);
  EXPECT_EQ(StreamErrorOf([&] { s.Flush(); }), "Stream write error");
}

#ifdef _WIN32
// Who else may open a file while a stream holds it.
TEST(FileStream, ShareModes) {
  testsupport::TempDir dir("toolkit-share");
  const std::string name = (dir / "shared.bin").string();
  testsupport::WriteFile(name, {1, 2, 3});
  auto opens = [&](TFileMode mode) {
    try {
      TFileStream f(name, mode);
      return true;
    } catch (const EFOpenError&) {
      return false;
    }
  };
  struct Case {
    TFileMode held;
    bool read, readDenyWrite, readWrite;
  };
  const Case cases[] = {
      {fmOpenRead, true, true, false},
      {fmOpenReadShareDenyWrite, true, true, false},
      {fmOpenReadWrite, false, false, false},
      {fmCreate, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    TFileStream held(name, c.held);
    EXPECT_EQ(opens(fmOpenRead), c.read);
    EXPECT_EQ(opens(fmOpenReadShareDenyWrite), c.readDenyWrite);
    EXPECT_EQ(opens(fmOpenReadWrite), c.readWrite);
  }
}
#endif

TEST(Strings, TextSplitsAtAnyLineEnd) {
  TStringList l;
  int changes = 0;
  l.OnChange = [&](TObject*) { ++changes; };
  l.SetText("one\r\ntwo\nthree\rfour");
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l[2], "three");
  EXPECT_EQ(l.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(l.IndexOf("two"), 1);
  l.Delete(0);
  l.Insert(0, "zero");
  EXPECT_EQ(l[0], "zero");
  EXPECT_EQ(changes, 3);
  EXPECT_THROW(l[9], Exception);
  TStringList copy;
  copy.Assign(&l);
  EXPECT_EQ(copy.Text(), l.Text());
}

enum TFlag { fA, fB, fC };
TEST(Set, Operations) {
  TSet<TFlag> s{fA, fC};
  EXPECT_TRUE(s.Contains(fA));
  EXPECT_FALSE(s.Contains(fB));
  EXPECT_EQ((s - TSet<TFlag>{fA}), TSet<TFlag>{fC});
  EXPECT_EQ((s + TSet<TFlag>{fB}).Bits(), 7u);
  EXPECT_EQ((s * TSet<TFlag>{fB}).Empty(), true);
  s.Exclude(fA).Include(fB);
  EXPECT_EQ(s, (TSet<TFlag>{fB, fC}));
}

class TWatcher : public TComponent {
public:
  using TComponent::TComponent;
  TComponent* Watched = nullptr;

protected:
  void Notification(TComponent* c, TOperation op) override {
    if (op == opRemove && c == Watched) Watched = nullptr;
    TComponent::Notification(c, op);
  }
};

TEST(Component, OwnerFreesAndNotifies) {
  auto* owner = new TComponent;
  auto* watcher = new TWatcher(owner);
  auto* other = new TComponent(owner);
  other->SetName("Other");
  watcher->Watched = other;
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("Other"), other);
  delete other;
  EXPECT_EQ(watcher->Watched, nullptr);
  EXPECT_EQ(owner->ComponentCount(), 1);
  watcher->BeginLoading();
  EXPECT_TRUE(watcher->ComponentState().Contains(csLoading));
  watcher->Loaded();
  EXPECT_FALSE(watcher->ComponentState().Contains(csLoading));
  delete owner;  // frees the watcher too (checked by the sanitizers / leak tools)
}

TEST(Persistent, AssignErrorNamesBothClasses) {
  TStringList l;
  TComponent c;
  try {
    l.Assign(&c);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "Cannot assign a TComponent to a TStringList");
  }
}

}  // namespace
