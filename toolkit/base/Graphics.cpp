/*
 * Implements the graphic base's file handling and notifications, a process-wide registry of
 * graphic classes by extension, clipboard format and class name, and the picture that owns one
 * graphic. Each TPicture path that installs a graphic builds the new instance first and only then
 * hands it to ReplaceGraphic. ReplaceGraphic frees the old graphic, forwards the new one's
 * notifications to the picture's handlers and fires the picture's OnChange. Lookups walk the
 * registry newest first, so a later registration for the same key wins.
 */
#include "toolkit/base/Graphics.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

// --- TGraphic --------------------------------------------------------------

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream s(fileName, fmOpenReadShareDenyWrite);
  LoadFromStream(s);
}

// Writers emit headers, rows and blocks in small pieces; the file takes them
// in large ones, and the last of them is written (or its failure raised)
// before the save counts as done.
void TGraphic::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  // Declared after the file, so it is destroyed before the file closes.
  TBufferedWriteStream s(file);
  SaveToStream(s);
  s.Flush();
}

bool TGraphic::Equals(const TGraphic* other) const { return other == this; }

void TGraphic::Changed(TObject*) {
  // Set before the handler runs, so the handler already sees Modified() as true.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, std::uint8_t percentDone,
                        bool redrawNow, const TRect& r, const std::string& msg) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, r, msg);
}

// --- picture registries ----------------------------------------------------

namespace {

struct FileFormat {
  std::string extension, description;
  const TGraphicClass* cls;
};
struct ClipFormat {
  TClipboardFormat format;
  const TGraphicClass* cls;
};
struct Registry {
  std::mutex lock;
  std::vector<FileFormat> files;
  std::vector<ClipFormat> clips;
};

Registry& Reg() {
  // Built on first use, so registrations made from other files' static initialisers never meet it
  // unconstructed.
  static Registry r;
  return r;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ExtensionOf(const std::string& fileName) {
  std::size_t dot = fileName.find_last_of('.');
  std::size_t sep = fileName.find_last_of("/\\");
  // Example: "dir.v2\file" gives "" because that dot is in a folder name, "pics/a.GIF" gives
  // "GIF", and "name." gives "".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
  return fileName.substr(dot + 1);
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  const TGraphicClass* graphicClass) {
  std::lock_guard<std::mutex> g(Reg().lock);
  Reg().files.push_back({Lower(extension), description, graphicClass});
}

void TPicture::RegisterClipboardFormat(TClipboardFormat format, const TGraphicClass* graphicClass) {
  std::lock_guard<std::mutex> g(Reg().lock);
  Reg().clips.push_back({format, graphicClass});
}

void TPicture::UnregisterGraphicClass(const TGraphicClass* graphicClass) {
  std::lock_guard<std::mutex> g(Reg().lock);
  auto& f = Reg().files;
  f.erase(std::remove_if(f.begin(), f.end(), [&](const FileFormat& x) { return x.cls == graphicClass; }),
          f.end());
  auto& c = Reg().clips;
  c.erase(std::remove_if(c.begin(), c.end(), [&](const ClipFormat& x) { return x.cls == graphicClass; }),
          c.end());
}

const TGraphicClass* TPicture::FindByName(const std::string& className) {
  std::lock_guard<std::mutex> g(Reg().lock);
  // File entries are searched before clipboard entries, so a class registered only for the
  // clipboard is still found by name.
  for (auto it = Reg().files.rbegin(); it != Reg().files.rend(); ++it)
    if (className == it->cls->Name) return it->cls;
  for (auto it = Reg().clips.rbegin(); it != Reg().clips.rend(); ++it)
    if (className == it->cls->Name) return it->cls;
  return nullptr;
}

const TGraphicClass* TPicture::FindByExtension(const std::string& extension) {
  std::lock_guard<std::mutex> g(Reg().lock);
  std::string e = Lower(extension);
  for (auto it = Reg().files.rbegin(); it != Reg().files.rend(); ++it)
    if (it->extension == e) return it->cls;
  return nullptr;
}

const TGraphicClass* TPicture::FindByClipboardFormat(TClipboardFormat format) {
  std::lock_guard<std::mutex> g(Reg().lock);
  for (auto it = Reg().clips.rbegin(); it != Reg().clips.rend(); ++it)
    if (it->format == format) return it->cls;
  return nullptr;
}

std::string TPicture::GraphicFilter() {
  std::lock_guard<std::mutex> g(Reg().lock);
  std::string out;
  for (const FileFormat& f : Reg().files) {
    if (!out.empty()) out += '|';
    // Example: description "GIF Image" with extension "gif" adds "GIF Image (*.gif)|*.gif"; an
    // empty registry gives "".
    out += f.description + " (*." + f.extension + ")|*." + f.extension;
  }
  return out;
}

// --- TPicture --------------------------------------------------------------

TPicture::~TPicture() { delete FGraphic; }

void TPicture::ReplaceGraphic(TGraphic* g) {
  delete FGraphic;
  FGraphic = g;
  if (FGraphic) {
    // The handlers capture this; the picture owns the graphic and deletes it in its destructor, so
    // the handlers never outlive the picture.
    FGraphic->OnChange = [this](TObject*) { if (OnChange) OnChange(this); };
    FGraphic->OnProgress = [this](TObject* s, TProgressStage st, std::uint8_t p, bool r,
                                  const TRect& rc, const std::string& m) {
      if (OnProgress) OnProgress(s, st, p, r, rc, m);
    };
  }
  if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(TGraphic* graphic) {
  if (!graphic) {
    ReplaceGraphic(nullptr);
    return;
  }
  // The class is found by the runtime class name, so an unregistered class raises before anything
  // changes.
  const TGraphicClass* cls = FindByName(graphic->ClassName());
  if (!cls) throw EInvalidGraphic(SInvalidImage);
  // The copy is held here until ReplaceGraphic takes it, so if Assign raises, the copy is freed
  // and the current graphic stays. LoadFromFile and ReadData follow the same order.
  std::unique_ptr<TGraphic> copy(cls->Create());
  copy->Assign(graphic);
  ReplaceGraphic(copy.release());
}

void TPicture::Assign(const TPersistent* source) {
  if (!source) {
    ReplaceGraphic(nullptr);
  } else if (auto p = dynamic_cast<const TPicture*>(source)) {
    // Assigning a picture to itself changes nothing and fires no OnChange; an empty source picture
    // clears this one.
    if (p != this) SetGraphic(p->FGraphic);
  } else if (auto g = dynamic_cast<const TGraphic*>(source)) {
    SetGraphic(const_cast<TGraphic*>(g));
  } else {
    TPersistent::Assign(source);
  }
}

void TPicture::LoadFromFile(const std::string& fileName) {
  std::string ext = ExtensionOf(fileName);
  const TGraphicClass* cls = FindByExtension(ext);
  // The class is chosen by the file's extension alone, not by its contents.
  if (!cls) throw EInvalidGraphic(FormatMessage1(SUnknownExtension, ext));
  std::unique_ptr<TGraphic> g(cls->Create());
  g->LoadFromFile(fileName);
  ReplaceGraphic(g.release());
}

void TPicture::SaveToFile(const std::string& fileName) {
  // An empty picture writes nothing and creates no file.
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::ReadData(TStream& stream) {
  std::string name = ReadShortString(stream);
  // This is the counterpart of the empty name WriteData writes for a picture with no graphic.
  if (name.empty()) {
    ReplaceGraphic(nullptr);
    return;
  }
  const TGraphicClass* cls = FindByName(name);
  if (!cls) throw EInvalidGraphic(SInvalidImage);
  std::unique_ptr<TGraphic> g(cls->Create());
  g->ReadData(stream);
  ReplaceGraphic(g.release());
}

void TPicture::WriteData(TStream& stream) {
  WriteShortString(stream, FGraphic ? FGraphic->ClassName() : "");
  if (FGraphic) FGraphic->WriteData(stream);
}

std::string ReadShortString(TStream& stream) {
  std::uint8_t len = 0;
  stream.ReadBuffer(&len, 1);
  std::string s(len, '\0');
  stream.ReadBuffer(&s[0], len);
  return s;
}

void WriteShortString(TStream& stream, const std::string& s) {
  // Longer strings are cut to 255 bytes so the length fits in its one byte; ReadData would then
  // look up the cut name.
  std::uint8_t len = static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), 255));
  stream.WriteBuffer(&len, 1);
  stream.WriteBuffer(s.data(), len);
}
