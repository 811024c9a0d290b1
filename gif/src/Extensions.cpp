// Extensions, their registries and their stream forms.
#include "gif/GIFImage.h"
#include "StreamIO.h"

#include <algorithm>
#include <cstring>

using namespace GIFImageMessages;
using namespace gifio;

// --- registries ------------------------------------------------------------

namespace {

// One row of the label registry: an extension label byte and the class that loads blocks carrying
// it.
struct LabelEntry {
  std::uint8_t label;
  const TGIFExtensionClass* cls;
};
// One row of the application registry: eleven identifier bytes, compared byte for byte with the
// eleven bytes read from a block, and the class to load it with.
struct AppEntry {
  std::uint8_t id[11];
  const TGIFExtensionClass* cls;
};

// Built on first use; later registrations win, so look-ups run backwards.
std::vector<LabelEntry>& ExtensionList() {
  // Built on the first call, so a registration made before any look-up still lands after these
  // four defaults and, because look-ups scan from the back, overrides the default for its label.
  static std::vector<LabelEntry> list = {
      {lbPlainText, TGIFTextExtension::ClassInfo()},
      {lbGraphicControl, TGIFGraphicControlExtension::ClassInfo()},
      {lbComment, TGIFCommentExtension::ClassInfo()},
      {lbApplication, TGIFApplicationExtension::ClassInfo()},
  };
  return list;
}

std::vector<AppEntry>& AppExtensionList() {
  static std::vector<AppEntry> list = [] {
    // Both identifiers map to the loop class; each copy is exactly 11 bytes, so no terminating
    // zero is stored in the fixed array.
    std::vector<AppEntry> l(2);
    std::memcpy(l[0].id, "NETSCAPE2.0", 11);
    l[0].cls = TGIFAppExtNSLoop::ClassInfo();
    std::memcpy(l[1].id, "ANIMEXTS1.0", 11);
    l[1].cls = TGIFAppExtNSLoop::ClassInfo();
    return l;
  }();
  return list;
}

// The sub-extension finder of classes that have no subclasses: answering null ends FindExtension's
// loop at the class already chosen.
const TGIFExtensionClass* FindSelf(TStream&) { return nullptr; }  // "returns itself"

// The factory kept in each class record; the new extension attaches itself to `s` in its own
// constructor.
template <class T>
TGIFExtension* CreateExt(TGIFSubImage* s) { return new T(s); }

}  // namespace

void TGIFExtension::RegisterExtension(std::uint8_t label, const TGIFExtensionClass* cls) {
  // Appended, never replaced: an older entry for the same label stays in the list but is shadowed
  // by the backwards search.
  ExtensionList().push_back({label, cls});
}

void TGIFApplicationExtension::RegisterExtension(const std::string& id, const TGIFExtensionClass* cls) {
  AppEntry e{};
  // Padded with spaces and cut at 11 bytes, so "ABC" registers as "ABC" followed by eight spaces
  // and only matches a block carrying exactly those 11 bytes.
  std::memset(e.id, ' ', sizeof e.id);
  std::memcpy(e.id, id.data(), std::min<std::size_t>(id.size(), 11));
  e.cls = cls;
  AppExtensionList().push_back(e);
}

// Position kept; a class answering null (or itself) ends the search.
const TGIFExtensionClass* TGIFExtension::FindExtension(TStream& stream) {
  // Saved so the label and any bytes the sub-finders read are there again for whoever loads the
  // block.
  std::int64_t pos = stream.Position();
  std::uint8_t label;
  const TGIFExtensionClass* cls = nullptr;
  // At the end of the stream no label is read and the answer is null.
  if (ReadByte(stream, label)) {
    auto& list = ExtensionList();
    // Scanning from the back makes the latest registration for a label win.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (it->label == label) {
        cls = it->cls;
        break;
      }
    // Each class may narrow the choice by reading more bytes; the chain is followed until a finder
    // answers null or itself. The stream is not rewound between steps, so each finder reads on
    // from where the previous one stopped. For an application label, the generic class's finder
    // may answer the loop class, whose FindSelf answers null and ends the loop.
    while (cls && cls->FindSubExtension) {
      const TGIFExtensionClass* sub = cls->FindSubExtension(stream);
      if (!sub || sub == cls) break;
      cls = sub;
    }
  }
  // Restored on every normal return, including when no class matched.
  stream.SetPosition(pos);
  return cls;
}

// --- TGIFExtension ---------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage* subImage)
    : TGIFItem(subImage ? subImage->Image() : nullptr), FSubImage(subImage) {}

TGIFExtension::~TGIFExtension() {
  // Unlinks itself from the owning frame's extension list, so that list does not keep a pointer to
  // a deleted extension.
  if (FSubImage && FSubImage->Extensions()) FSubImage->Extensions()->Remove(this);
}

void TGIFExtension::LoadFromStream(TStream& stream) {
  std::uint8_t b[2];
  // The stream must be at the introducer: both the introducer and the label this class stands for
  // are checked, each mismatch with its own error.
  ReadExact(stream, b, 2);
  if (b[0] != bsExtensionIntroducer) throw GIFException(_sBadExtensionLabel);
  if (b[1] != GetExtensionType()) throw GIFException(_sBadExtensionInstance);
}

void TGIFExtension::SaveToStream(TStream& stream) {
  // The two-byte head that every subclass writes before its own body.
  std::uint8_t b[2] = {bsExtensionIntroducer, GetExtensionType()};
  stream.WriteBuffer(b, 2);
}

// --- graphic control -------------------------------------------------------

const TGIFExtensionClass* TGIFGraphicControlExtension::ClassInfo() {
  static const TGIFExtensionClass c{"TGIFGraphicControlExtension",
                                    &CreateExt<TGIFGraphicControlExtension>, &FindSelf};
  return &c;
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* subImage)
    : TGIFExtension(subImage) {
  // Only the first graphic control made for a frame becomes its FGCE; a later one sits in the list
  // but does not drive the frame's transparency.
  if (subImage && !subImage->FGCE) subImage->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Only the extension the frame points at clears that pointer and, if it was transparent, the
  // frame's transparent flag.
  if (FSubImage && FSubImage->FGCE == this) {
    if (GetTransparent()) FSubImage->FTransparent = false;
    FSubImage->FGCE = nullptr;
  }
}

void TGIFGraphicControlExtension::SetTransparent(bool v) {
  if (v)
    FRec.PackedFields |= pfTransparent;
  else
    FRec.PackedFields &= static_cast<std::uint8_t>(~pfTransparent);
  // Keeps the packed flag and the frame's cached FTransparent in step.
  if (FSubImage) FSubImage->FTransparent = v;
}

void TGIFGraphicControlExtension::SetUserInput(bool v) {
  if (v)
    FRec.PackedFields |= pfUserInput;
  else
    FRec.PackedFields &= static_cast<std::uint8_t>(~pfUserInput);
}

void TGIFGraphicControlExtension::SetDisposal(int v) {
  // `v` is shifted into the disposal field and masked, so bits beyond the field's width are
  // dropped instead of spilling into the other flags.
  FRec.PackedFields = static_cast<std::uint8_t>((FRec.PackedFields & ~pfDisposalMask) |
                                                ((v << pfDisposalShift) & pfDisposalMask));
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index) {
  TGIFColorMap* map = FSubImage ? FSubImage->GetActiveColorMap() : nullptr;
  // Checked only against a non-empty active map: an index past its end warns and becomes 0, e.g.
  // 300 with a 16-entry map stores 0. With no map or an empty one any value is kept, cut to 8 bits
  // by the cast.
  if (map && map->Count() > 0 && index >= map->Count()) {
    Warning(gsWarning, _sBadColorIndex);
    index = 0;
  }
  FRec.TransparentColorIndex = static_cast<std::uint8_t>(index);
}

TColor TGIFGraphicControlExtension::GetTransparentColor() const {
  // Needs a frame with an active colour map; reads the entry at the stored index.
  return FSubImage->GetActiveColorMap()->GetColor(FRec.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(TColor color) {
  // AddUnique gives the colour's index in the active map, which then goes through the same range
  // check.
  SetTransparentColorIndex(FSubImage->GetActiveColorMap()->AddUnique(color));
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t b[6];
  // A short body is only a warning: the fields keep their earlier values and the bytes already
  // read stay consumed.
  if (stream.Read(b, 6) != 6) {
    Warning(gsWarning, _sOutOfData);
    return;
  }
  FRec.BlockSize = b[0];
  FRec.PackedFields = b[1];
  FRec.DelayTime = LE16(b + 2);
  FRec.TransparentColorIndex = b[4];
  FRec.Terminator = b[5];
  // Sets but never clears the frame's flag, so a block without transparency leaves the flag as it
  // was.
  if (GetTransparent() && FSubImage) FSubImage->FTransparent = true;
}

// The block is always written in its standard form (size 4, terminator 0):
// a size or terminator read from a non-standard file would not describe
// the four bytes that follow it.
void TGIFGraphicControlExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // Size 4, packed fields, two delay bytes filled in next (little-endian), transparent index,
  // terminator 0.
  std::uint8_t b[6] = {4, FRec.PackedFields, 0, 0, FRec.TransparentColorIndex, 0};
  PutLE16(b + 2, FRec.DelayTime);
  stream.WriteBuffer(b, 6);
}

// --- text blocks -----------------------------------------------------------

void gifio::SkipSubBlocks(TStream& s) {
  std::uint8_t size;
  while (ReadByte(s, size) && size != 0) s.Seek(size, TSeekOrigin::soCurrent);
}

void gifio::ReadTextBlocks(TStream& s, TStrings& lines) {
  // Cleared first, so a chain holding only the terminator leaves no lines; each data sub-block
  // becomes one line of up to 255 characters.
  lines.Clear();
  std::uint8_t size;
  char buf[255];
  while (ReadByte(s, size) && size != 0) {
    ReadExact(s, buf, size);
    lines.Add(std::string(buf, size));
  }
}

void gifio::WriteTextBlocks(TStream& s, const TStrings& lines) {
  for (const std::string& line : lines) {
    // Lines longer than 255 bytes are split over several sub-blocks, e.g. 600 bytes gives blocks
    // of 255, 255 and 90, which ReadTextBlocks reads back as three lines; an empty line writes
    // nothing.
    for (std::size_t at = 0; at < line.size(); at += 255) {
      std::size_t n = std::min<std::size_t>(255, line.size() - at);
      WriteByte(s, static_cast<std::uint8_t>(n));
      s.WriteBuffer(line.data() + at, n);
    }
  }
  // The terminator is written even when there are no lines.
  WriteByte(s, 0);
}

// --- plain text ------------------------------------------------------------

const TGIFExtensionClass* TGIFTextExtension::ClassInfo() {
  static const TGIFExtensionClass c{"TGIFTextExtension", &CreateExt<TGIFTextExtension>, &FindSelf};
  return &c;
}

int TGIFTextExtension::GetBounds(int index) const {
  // 1 to 4 select left, top, width and height; any other index reads 0, and SetBounds ignores it.
  switch (index) {
    case 1: return FRec.Left;
    case 2: return FRec.Top;
    case 3: return FRec.Width;
    case 4: return FRec.Height;
    default: return 0;
  }
}

void TGIFTextExtension::SetBounds(int index, int value) {
  // Cut to 16 bits, e.g. 70000 is stored as 4464.
  auto v = static_cast<std::uint16_t>(value);
  switch (index) {
    case 1: FRec.Left = v; break;
    case 2: FRec.Top = v; break;
    case 3: FRec.Width = v; break;
    case 4: FRec.Height = v; break;
    default: break;
  }
}

int TGIFTextExtension::GetCharWidthHeight(int index) const {
  // 1 is the cell width, 2 the cell height; any other index gives 0.
  return index == 1 ? FRec.CellWidth : index == 2 ? FRec.CellHeight : 0;
}

void TGIFTextExtension::SetCharWidthHeight(int index, int value) {
  if (index == 1) FRec.CellWidth = static_cast<std::uint8_t>(value);
  if (index == 2) FRec.CellHeight = static_cast<std::uint8_t>(value);
}

int TGIFTextExtension::GetColorIndex(int index) const {
  // 1 is the foreground index, 2 the background; SetColorIndex ignores any other index.
  return index == 1 ? FRec.TextFGColorIndex : index == 2 ? FRec.TextBGColorIndex : 0;
}

void TGIFTextExtension::SetColorIndex(int index, int value) {
  if (index == 1) FRec.TextFGColorIndex = static_cast<std::uint8_t>(value);
  if (index == 2) FRec.TextBGColorIndex = static_cast<std::uint8_t>(value);
}

TColor TGIFTextExtension::GetColor(int index) const {
  // Like the graphic control colour, this needs a frame with an active colour map.
  return FSubImage->GetActiveColorMap()->GetColor(GetColorIndex(index));
}

void TGIFTextExtension::SetColor(int index, TColor color) {
  SetColorIndex(index, FSubImage->GetActiveColorMap()->AddUnique(color));
}

void TGIFTextExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t b[13];
  // Thirteen bytes are read whatever block size the first byte states; the text sub-blocks follow
  // at once.
  ReadExact(stream, b, 13);
  FRec.BlockSize = b[0];
  FRec.Left = LE16(b + 1);
  FRec.Top = LE16(b + 3);
  FRec.Width = LE16(b + 5);
  FRec.Height = LE16(b + 7);
  FRec.CellWidth = b[9];
  FRec.CellHeight = b[10];
  FRec.TextFGColorIndex = b[11];
  FRec.TextBGColorIndex = b[12];
  ReadTextBlocks(stream, FText);
}

// Always the standard 12-byte block, whatever size the source stated.
void TGIFTextExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // `{12}` zero-fills the other twelve bytes before each is set below.
  std::uint8_t b[13] = {12};
  PutLE16(b + 1, FRec.Left);
  PutLE16(b + 3, FRec.Top);
  PutLE16(b + 5, FRec.Width);
  PutLE16(b + 7, FRec.Height);
  b[9] = FRec.CellWidth;
  b[10] = FRec.CellHeight;
  b[11] = FRec.TextFGColorIndex;
  b[12] = FRec.TextBGColorIndex;
  stream.WriteBuffer(b, 13);
  WriteTextBlocks(stream, FText);
}

// --- comment ---------------------------------------------------------------

const TGIFExtensionClass* TGIFCommentExtension::ClassInfo() {
  static const TGIFExtensionClass c{"TGIFCommentExtension", &CreateExt<TGIFCommentExtension>, &FindSelf};
  // No subclasses, so the finder is FindSelf.
  return &c;
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // A comment block's whole body is its text sub-blocks.
  ReadTextBlocks(stream, FText);
}

void TGIFCommentExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteTextBlocks(stream, FText);
}

// --- application -----------------------------------------------------------

// Block size 10: an unknown application extension (its 10 bytes are read
// past); 11: the class registered for the 11 bytes, or the unknown one;
// anything else (or a short read): this class, position restored.
static const TGIFExtensionClass* FindApplicationSubExtension(TStream& stream) {
  std::int64_t pos = stream.Position();
  std::uint8_t size;
  std::uint8_t id[11];
  if (ReadByte(stream, size)) {
    // Returning here leaves the stream past the bytes read; FindExtension puts back the position
    // it saved.
    if (size == 10 && stream.Read(id, 10) == 10) return TGIFUnknownAppExtension::ClassInfo();
    // A longer identifier block names no registered class, but its data
    // sub-blocks are kept like any unknown application's.
    if (size > 11 && stream.Read(id, 11) == 11) return TGIFUnknownAppExtension::ClassInfo();
    // Only an exact 11-byte match picks a registered class, searched from the back so later
    // registrations win; no match keeps the data as unknown.
    if (size == 11 && stream.Read(id, 11) == 11) {
      auto& list = AppExtensionList();
      for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (std::memcmp(it->id, id, 11) == 0) return it->cls;
      return TGIFUnknownAppExtension::ClassInfo();
    }
  }
  // Size bytes 0 to 9, or a read that stops short, land here: the generic class answers, and since
  // it answers itself FindExtension stops there.
  stream.SetPosition(pos);
  return TGIFApplicationExtension::ClassInfo();
}

const TGIFExtensionClass* TGIFApplicationExtension::ClassInfo() {
  static const TGIFExtensionClass c{"TGIFApplicationExtension", &CreateExt<TGIFApplicationExtension>,
                                    &FindApplicationSubExtension};
  return &c;
}

TGIFApplicationExtension::TGIFApplicationExtension(TGIFSubImage* subImage)
    : TGIFExtension(subImage) {}

std::string TGIFApplicationExtension::GetIdentifier() const {
  // Fixed 8 and 3 bytes returned as stored, with any padding spaces or zeros included.
  return std::string(reinterpret_cast<const char*>(FIdent), sizeof FIdent);
}

std::string TGIFApplicationExtension::GetAuthentication() const {
  return std::string(reinterpret_cast<const char*>(FAuthentication), sizeof FAuthentication);
}

void TGIFApplicationExtension::SetIdentifier(const std::string& s) {
  // Padded with spaces and cut to the field size.
  std::memset(FIdent, ' ', sizeof FIdent);
  std::memcpy(FIdent, s.data(), std::min(s.size(), sizeof FIdent));
}

void TGIFApplicationExtension::SetAuthentication(const std::string& s) {
  std::memset(FAuthentication, ' ', sizeof FAuthentication);
  std::memcpy(FAuthentication, s.data(), std::min(s.size(), sizeof FAuthentication));
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t size;
  ReadExact(stream, &size, 1);
  // Sizes below 10 are rejected before any identifier bytes are read.
  if (size < 10) throw GIFException(_sBadBlockSize);
  if (size == 10) {
    std::memset(FIdent, 0, sizeof FIdent);
    std::memset(FAuthentication, 0, sizeof FAuthentication);
  }
  std::uint8_t id[11];
  // Eleven bytes are always read and split 8 + 3. For size 10 the last one belongs to the data and
  // the seek below steps back by one; for size 14 it skips 3.
  ReadExact(stream, id, 11);
  std::memcpy(FIdent, id, 8);
  std::memcpy(FAuthentication, id + 8, 3);
  // Size 10 read one byte too many; sizes above 11 carry bytes we skip.
  if (size != 11) stream.Seek(static_cast<int>(size) - 11, TSeekOrigin::soCurrent);
  // The subclass then reads the data sub-blocks that follow.
  LoadData(stream);
}

void TGIFApplicationExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // Always the standard 11-byte identifier block, so a block loaded with size 10 or above 11 is
  // saved in the standard size.
  WriteByte(stream, 11);
  stream.WriteBuffer(FIdent, sizeof FIdent);
  stream.WriteBuffer(FAuthentication, sizeof FAuthentication);
  SaveData(stream);
}

// The generic class knows no data layout: its sub-blocks are passed over.
void TGIFApplicationExtension::LoadData(TStream& stream) { SkipSubBlocks(stream); }

// Writes only the terminator: data skipped on load is not written back.
void TGIFApplicationExtension::SaveData(TStream& stream) { WriteByte(stream, 0); }

// --- unknown application ---------------------------------------------------

const TGIFExtensionClass* TGIFUnknownAppExtension::ClassInfo() {
  static const TGIFExtensionClass c{"TGIFUnknownAppExtension", &CreateExt<TGIFUnknownAppExtension>,
                                    &FindSelf};
  return &c;
}

// The extension owns its blocks and deletes them.
TGIFUnknownAppExtension::~TGIFUnknownAppExtension() { ClearBlocks(); }

void TGIFUnknownAppExtension::ClearBlocks() {
  for (TGIFBlock* b : FBlocks) delete b;
  FBlocks.clear();
}

void TGIFUnknownAppExtension::LoadData(TStream& stream) {
  // Earlier blocks are freed first. Each sub-block is held by the unique_ptr until it is in the
  // list, so a load that throws does not leak it.
  ClearBlocks();
  std::uint8_t size;
  while (ReadByte(stream, size) && size != 0) {
    auto block = std::make_unique<TGIFBlock>(size);
    block->LoadFromStream(stream);
    FBlocks.push_back(block.release());
  }
}

void TGIFUnknownAppExtension::SaveData(TStream& stream) {
  // Written back in the order read, then the terminator, so unknown application data survives a
  // load and save.
  for (const TGIFBlock* b : FBlocks) b->SaveToStream(stream);
  WriteByte(stream, 0);
}

// --- loop ------------------------------------------------------------------

const TGIFExtensionClass* TGIFAppExtNSLoop::ClassInfo() {
  static const TGIFExtensionClass c{"TGIFAppExtNSLoop", &CreateExt<TGIFAppExtNSLoop>, &FindSelf};
  return &c;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* subImage) : TGIFApplicationExtension(subImage) {
  // Preset so that a new loop extension carries the registered identifier and is found again when
  // read back.
  SetIdentifier("NETSCAPE");
  SetAuthentication("2.0");
}

// Sub-blocks: [size][id & 7 = 1][loop count, 2 bytes] or
//             [size][id & 7 = 2][buffer size, 4 bytes]; others skipped.
void TGIFAppExtNSLoop::LoadData(TStream& stream) {
  // Only the low three bits of a sub-block's id byte choose its kind.
  constexpr int idLoop = 1, idBuffer = 2;
  std::uint8_t size, id, b[4];
  while (ReadByte(stream, size) && size != 0) {
    ReadExact(stream, &id, 1);
    // What remains after the id byte and any field read, e.g. a size-3 loop block skips 0 and a
    // size-6 buffer block skips 1.
    int skip = size - 1;
    if ((id & 7) == idLoop) {
      // A loop or buffer sub-block too short for its field is invalid data rather than skipped.
      if (size < 3) throw GIFException(_sInvalidData);
      ReadExact(stream, b, 2);
      FLoops = LE16(b);
      skip = size - 3;
    } else if ((id & 7) == idBuffer) {
      if (size < 5) throw GIFException(_sInvalidData);
      ReadExact(stream, b, 4);
      // Little-endian; the top byte is widened before the shift so it lands in bits 24 to 31 of an
      // unsigned value.
      FBufferSize = static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) |
                    (static_cast<std::uint32_t>(b[3]) << 24);
      skip = size - 5;
    }
    if (skip > 0) stream.Seek(skip, TSeekOrigin::soCurrent);
  }
}

void TGIFAppExtNSLoop::SaveData(TStream& stream) {
  // Size 3, id 1, then the 16-bit loop count; this sub-block is written every time.
  std::uint8_t loop[4] = {3, 1, 0, 0};
  PutLE16(loop + 2, FLoops);
  stream.WriteBuffer(loop, 4);
  // Written only when non-zero, so a zero buffer size read from a file is dropped.
  if (FBufferSize > 0) {
    std::uint8_t buf[6] = {5, 2, std::uint8_t(FBufferSize), std::uint8_t(FBufferSize >> 8),
                           std::uint8_t(FBufferSize >> 16), std::uint8_t(FBufferSize >> 24)};
    stream.WriteBuffer(buf, 6);
  }
  WriteByte(stream, 0);
}
