/*
 * Implements the toolkit's non-visual core: message formatting, the Assign/AssignTo double
 * dispatch, component ownership with removal notices, a family of streams and a string list.
 * TStream builds Size, the checked ReadBuffer/WriteBuffer and CopyFrom on the Read, Write and Seek
 * that each subclass supplies. The memory streams share SeekIn, which clamps positions at zero.
 * TFileStream keeps a read-ahead block over the hostfiles calls, and TBufferedWriteStream gathers
 * small writes before passing them to another stream. TStrings keeps its lines in a vector and
 * reports edits through Changed.
 */
#include "toolkit/base/Classes.h"

#include "toolkit/base/HostFiles.h"

#include <algorithm>
#include <cstring>

// The placeholders in these texts are filled by FormatMessage1, one placeholder per call.
const char* const SReadError = "Stream read error";
const char* const SWriteError = "Stream write error";
const char* const SInvalidStreamOp = "Invalid stream operation";
const char* const SFOpenError = "Cannot open file \"%s\"";
const char* const SFCreateError = "Cannot create file \"%s\"";
const char* const SAssignError = "Cannot assign a %s to a %s";
const char* const SUnknownClipboardFormat = "Unsupported clipboard format";
const char* const SUnknownExtension = "Unknown picture file extension (.%s)";
const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SInvalidImage = "Invalid stream format";

// Only the first placeholder is replaced, and "%d" is looked for only when there is no "%s"; a
// format with neither comes back unchanged. The inserted text is not scanned again, so a "%s"
// inside arg stays as it is.
std::string FormatMessage1(const char* format, const std::string& arg) {
  std::string s(format);
  std::size_t at = s.find("%s");
  if (at == std::string::npos) at = s.find("%d");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

void Abort() { throw EAbort("Operation aborted"); }

// --- TPersistent -----------------------------------------------------------

void TPersistent::Assign(const TPersistent* source) {
  if (source) {
    // The source gets the chance to copy itself into this object; the base AssignTo sends the
    // failure back to this object's AssignError, naming the source.
    source->AssignTo(this);
    return;
  }
  // A null source is reported with "nil" as the source's class name.
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  // Formats in two passes: the first fills the first %s with the source's class name, the second
  // fills the one left with this object's, e.g. "Cannot assign a TMemoryStream to a TStrings".
  std::string msg = FormatMessage1(SAssignError, source ? source->ClassName() : "nil");
  throw EConvertError(FormatMessage1(msg.c_str(), ClassName()));
}

// --- TComponent ------------------------------------------------------------

TComponent::TComponent(TComponent* owner) {
  // InsertComponent sets FOwner together with the push, so a component is never in a list without
  // knowing its owner.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // When a derived destructor already called BeforeDestruction, FOwner is null here and the owner
  // is not told twice.
  BeforeDestruction();
  DestroyComponents();
}

void TComponent::BeforeDestruction() {
  FComponentState.Include(csDestroying);
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // The loop rereads the list each turn because BeforeDestruction takes c out of it through
  // RemoveComponent, so the list shrinks by one and the last component goes first. The delete then
  // runs c's destructor, whose own BeforeDestruction finds no owner.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    c->BeforeDestruction();  // takes c out of this list
    delete c;
  }
}

// Linear search with exact comparison; names need not be unique, so the first match wins.
TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : FComponents)
    if (c->FName == name) return c;
  return nullptr;
}

// Only removals are passed on, to every component still owned except the removed one; opInsert is
// not forwarded.
void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    for (TComponent* c : FComponents)
      if (c != component) c->Notification(component, operation);
  }
}

void TComponent::InsertComponent(TComponent* c) {
  c->FOwner = this;
  FComponents.push_back(c);
}

// A component missing from the list still loses its owner and causes the notice. The notice goes
// out after the erase, so the removed component does not hear of itself through this list.
void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(FComponents.begin(), FComponents.end(), c);
  if (it != FComponents.end()) FComponents.erase(it);
  c->FOwner = nullptr;
  Notification(c, opRemove);
}

// --- TStream ---------------------------------------------------------------

std::int64_t TStream::Size() {
  // The position is saved and restored with an absolute seek, so this default costs three Seek
  // calls but leaves the position where it was.
  std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError(SInvalidStreamOp); }

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // A zero count never calls Read and so succeeds even at the end. A short read raises, and the
  // bytes it did read stay consumed.
  if (count != 0 && Read(buffer, count) != count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(SWriteError);
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // A count of 0 rewinds the source first, so its earlier position is lost: a 100-byte source at
  // position 40 gives all 100 bytes.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Data moves through a 64 KiB stack buffer. A 150000-byte copy takes chunks of 65536, 65536 and
  // 18928 bytes; a negative count copies nothing and is returned as given.
  std::uint8_t buf[65536];
  std::int64_t left = count;
  while (left > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buf));
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

// --- TMemoryStream ---------------------------------------------------------

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Seek allows positions past the end; reading there gives 0 bytes.
  if (FPosition >= FData.size()) return 0;
  std::size_t n = std::min(count, FData.size() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // resize value-initialises the gap, so it reads as zeros: with size 10 and position 20, a 5-byte
  // write makes the size 25, with bytes 10 to 19 zero.
  if (FPosition + count > FData.size()) FData.resize(FPosition + count);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition += count;
  return count;
}

static std::int64_t SeekIn(std::size_t pos, std::size_t size, std::int64_t offset,
                           TSeekOrigin origin) {
  // soEnd counts from the size. The result is clamped at 0 but not at the size, so seeks past the
  // end are kept.
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                      : origin == TSeekOrigin::soCurrent ? static_cast<std::int64_t>(pos)
                                                         : static_cast<std::int64_t>(size);
  std::int64_t p = base + offset;
  return p < 0 ? 0 : p;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = static_cast<std::size_t>(SeekIn(FPosition, FData.size(), offset, origin));
  return static_cast<std::int64_t>(FPosition);
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError(SInvalidStreamOp);
  FData.resize(static_cast<std::size_t>(size));
  // Shrinking pulls a position beyond the new end back to it.
  FPosition = std::min(FPosition, FData.size());
}

void TMemoryStream::LoadFromStream(TStream& s) {
  // All of s is copied from its start whatever its position, leaving s at its end and this stream
  // at 0. ReadBuffer raises if s yields fewer bytes than its Size.
  s.SetPosition(0);
  std::int64_t size = s.Size();
  FData.resize(static_cast<std::size_t>(size));
  s.ReadBuffer(FData.data(), FData.size());
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& name) {
  // The file is closed when f leaves scope, also when reading raises.
  TFileStream f(name, fmOpenReadShareDenyWrite);
  LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& name) const {
  // fmCreate empties an existing file; all of FData is written whatever FPosition is.
  TFileStream f(name, fmCreate);
  f.WriteBuffer(FData.data(), FData.size());
}

std::size_t TReadOnlyMemoryStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FSize) return 0;
  std::size_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData + FPosition, n);
  FPosition += n;
  return n;
}

std::int64_t TReadOnlyMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = static_cast<std::size_t>(SeekIn(FPosition, FSize, offset, origin));
  return static_cast<std::int64_t>(FPosition);
}

// --- TFileStream -----------------------------------------------------------

namespace {
// fmOpenReadWrite and any other value map to omReadWrite.
hostfiles::TOpenMode HostMode(TFileMode mode) {
  switch (mode) {
    case fmOpenRead: return hostfiles::omRead;
    case fmOpenReadShareDenyWrite: return hostfiles::omReadDenyWrite;
    case fmCreate: return hostfiles::omCreate;
    default: return hostfiles::omReadWrite;
  }
}
}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode)
    : FFileName(fileName), FHandle(hostfiles::FileOpen(fileName, HostMode(mode))) {
  // The error type depends only on the mode, not on why the host failed.
  if (FHandle != hostfiles::kNoFile) return;
  if (mode == fmCreate) throw EFCreateError(FormatMessage1(SFCreateError, fileName));
  throw EFOpenError(FormatMessage1(SFOpenError, fileName));
}

TFileStream::~TFileStream() { hostfiles::FileClose(FHandle); }

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  // Bytes left in the read-ahead block are handed out first; only the rest of the request needs
  // the host.
  std::size_t done = std::min(count, FBufLen - FBufAt);
  if (done > 0) std::memcpy(out, FBuffer.get() + FBufAt, done);
  FBufAt += done;
  if (done == count) return done;
  // The buffer is used up: the host's position is the stream's.
  const bool known = FBufLen > 0;
  // When the block held bytes, the host sits at their end, so FBufStart + FBufLen gives the
  // stream's position without a system call.
  const std::int64_t at = FBufStart + static_cast<std::int64_t>(FBufLen);
  // The block is emptied on both paths, so after a direct read Seek, Size and Write deal with the
  // host's position alone.
  FBufLen = FBufAt = 0;
  // A remainder of kReadAhead or more bypasses the block and is read straight into the caller's
  // buffer.
  if (count - done >= kReadAhead) return done + hostfiles::FileRead(FHandle, out + done, count - done);
  if (!FBuffer) FBuffer.reset(new std::uint8_t[kReadAhead]);
  FBufStart = known ? at : HostSeek(0, TSeekOrigin::soCurrent);
  FBufLen = hostfiles::FileRead(FHandle, FBuffer.get(), kReadAhead);
  // At the end of the file FBufLen can be short, so FBufAt is limited to what was read. E.g. a
  // block at 0 of 65536 bytes with FBufAt 65530 and Read(10): 6 bytes come from it, the next block
  // starts at 65536 and 4 of its bytes go out, leaving FBufAt 4.
  FBufAt = std::min(count - done, FBufLen);
  std::memcpy(out + done, FBuffer.get(), FBufAt);
  return done + FBufAt;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  // Without this the write would land at the end of the read-ahead block, not at the stream's
  // position.
  DropReadAhead();
  return hostfiles::FileWrite(FHandle, buffer, count);
}

std::int64_t TFileStream::HostSeek(std::int64_t offset, TSeekOrigin origin) {
  const hostfiles::TSeekFrom from = origin == TSeekOrigin::soBeginning ? hostfiles::sfBeginning
                                    : origin == TSeekOrigin::soCurrent ? hostfiles::sfCurrent
                                                                       : hostfiles::sfEnd;
  const std::int64_t pos = hostfiles::FileSeek(FHandle, offset, from);
  // A negative result from FileSeek counts as failure.
  if (pos < 0) throw EStreamError(SInvalidStreamOp);
  return pos;
}

// Puts the host's position back at the stream's and forgets the bytes read
// ahead.
void TFileStream::DropReadAhead() {
  if (FBufLen == 0) return;
  // Seeking the host back to FBufStart + FBufAt before forgetting the block means no bytes are
  // skipped.
  const std::int64_t pos = FBufStart + static_cast<std::int64_t>(FBufAt);
  HostSeek(pos, TSeekOrigin::soBeginning);
  FBufLen = FBufAt = 0;
}

// A target within the bytes read ahead moves in the buffer only. Otherwise
// the host seeks, and the buffer is given up only when that succeeds, so a
// failed seek leaves the position where it was.
std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (FBufLen == 0) return HostSeek(offset, origin);
  // The end cannot be found from the block, so the host seeks first and the block is dropped only
  // after that succeeds.
  if (origin == TSeekOrigin::soEnd) {
    const std::int64_t pos = HostSeek(offset, origin);
    FBufLen = FBufAt = 0;
    return pos;
  }
  // With FBufStart 1000, FBufLen 500 and FBufAt 100, Seek(50, soCurrent) gives 1150 and stays in
  // memory, while Seek(2000, soBeginning) goes to the host. A target equal to the block's end is
  // kept too: the next Read refills from the host, which is already there.
  const std::int64_t target =
      origin == TSeekOrigin::soBeginning ? offset : FBufStart + static_cast<std::int64_t>(FBufAt) + offset;
  if (target >= FBufStart && target <= FBufStart + static_cast<std::int64_t>(FBufLen)) {
    FBufAt = static_cast<std::size_t>(target - FBufStart);
    return target;
  }
  // A negative target raises before any host call, so the block and the position are untouched.
  if (target < 0) throw EStreamError(SInvalidStreamOp);
  const std::int64_t pos = HostSeek(target, TSeekOrigin::soBeginning);
  FBufLen = FBufAt = 0;
  return pos;
}

// The host's size, leaving the host's position where the read-ahead needs it.
std::int64_t TFileStream::Size() {
  if (FBufLen == 0) return TStream::Size();
  // The host is put back at the block's end, not at the stream's position, because the read-ahead
  // invariant needs it there.
  const std::int64_t size = HostSeek(0, TSeekOrigin::soEnd);
  HostSeek(FBufStart + static_cast<std::int64_t>(FBufLen), TSeekOrigin::soBeginning);
  return size;
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError(SInvalidStreamOp);
  DropReadAhead();
  // After DropReadAhead the host position is the stream's; it is restored afterwards, clamped to
  // the new size.
  const std::int64_t pos = Position();
  if (!hostfiles::FileTruncate(FHandle, size)) throw EWriteError(SWriteError);
  SetPosition(std::min(pos, size));
}

// --- TBufferedWriteStream --------------------------------------------------

TBufferedWriteStream::TBufferedWriteStream(TStream& target)
    : FTarget(target), FBuffer(new std::uint8_t[kCapacity]) {}

TBufferedWriteStream::~TBufferedWriteStream() {
  // The destructor swallows any failure of the last Flush.
  try {
    Flush();
  } catch (...) {
  }
}

// Forgets the pending bytes before writing them, so a failed write is
// reported once and never repeated by a later call or the destructor.
void TBufferedWriteStream::Flush() {
  const std::size_t count = FPending;
  FPending = 0;
  FTarget.WriteBuffer(FBuffer.get(), count);
}

std::size_t TBufferedWriteStream::Write(const void* buffer, std::size_t count) {
  // With 65000 pending, a 1000-byte write flushes first and is then buffered. A write of 65536
  // bytes or more flushes and goes straight to the target's Write, whose count may be short.
  if (count > kCapacity - FPending || count >= kCapacity) {
    Flush();
    if (count >= kCapacity) return FTarget.Write(buffer, count);
  }
  if (count > 0) std::memcpy(FBuffer.get() + FPending, buffer, count);
  FPending += count;
  return count;
}

std::size_t TBufferedWriteStream::Read(void* buffer, std::size_t count) {
  // Flushing first puts the target's position after the pending bytes before it reads.
  Flush();
  return FTarget.Read(buffer, count);
}

// The target has not moved since the first pending byte, so asking where the
// stream is costs no write.
std::int64_t TBufferedWriteStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (offset == 0 && origin == TSeekOrigin::soCurrent)
    return FTarget.Seek(0, TSeekOrigin::soCurrent) + static_cast<std::int64_t>(FPending);
  Flush();
  return FTarget.Seek(offset, origin);
}

std::int64_t TBufferedWriteStream::Size() {
  Flush();
  return FTarget.Size();
}

void TBufferedWriteStream::SetSize(std::int64_t size) {
  Flush();
  FTarget.SetSize(size);
}

// --- TStrings --------------------------------------------------------------

const std::string& TStrings::operator[](int i) const {
  // The message names the bad index, e.g. "List index out of bounds (5)".
  if (i < 0 || i >= Count()) throw Exception(FormatMessage1(SListIndexError, std::to_string(i)));
  return FItems[static_cast<std::size_t>(i)];
}

void TStrings::Put(int i, const std::string& s) {
  (void)(*this)[i];
  FItems[static_cast<std::size_t>(i)] = s;
  Changed();
}

int TStrings::Add(const std::string& s) {
  FItems.push_back(s);
  Changed();
  // Duplicates are allowed; the new line's index is Count() - 1.
  return Count() - 1;
}

void TStrings::Insert(int i, const std::string& s) {
  // Insert accepts i == Count(), which appends.
  if (i < 0 || i > Count()) throw Exception(FormatMessage1(SListIndexError, std::to_string(i)));
  FItems.insert(FItems.begin() + i, s);
  Changed();
}

void TStrings::Delete(int i) {
  (void)(*this)[i];
  FItems.erase(FItems.begin() + i);
  Changed();
}

void TStrings::Clear() {
  // Clearing an empty list sends no change notice.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TStrings::IndexOf(const std::string& s) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == s) return static_cast<int>(i);
  return -1;
}

// Each line, the last one included, is followed by CR LF; an empty list gives an empty string.
std::string TStrings::Text() const {
  std::string t;
  for (const std::string& s : FItems) {
    t += s;
    t += "\r\n";
  }
  return t;
}

void TStrings::SetText(const std::string& text) {
  FItems.clear();
  std::size_t i = 0;
  // "a\r\nb\n\nc" gives "a", "b", "", "c"; a final line break adds no empty last line, and "\n\r"
  // counts as two breaks. Changed is called even for empty text.
  while (i < text.size()) {
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string::npos) {
      FItems.push_back(text.substr(i));
      break;
    }
    FItems.push_back(text.substr(i, j - i));
    i = j + ((text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? 2 : 1);
  }
  Changed();
}

void TStrings::Assign(const TPersistent* source) {
  if (auto s = dynamic_cast<const TStrings*>(source)) {
    // Assigning the list to itself does nothing and sends no notice. Other sources go to
    // TPersistent::Assign, which lets the source's AssignTo try and otherwise raises
    // EConvertError.
    if (s == this) return;
    FItems = s->FItems;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}
