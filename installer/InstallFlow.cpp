#include "InstallFlow.h"

#include "ZLBHost.h"

#include <algorithm>

namespace installmaven {

const char* const SDataFileMissing = "Unable to locate data file InstallMaven.dat. Installation Aborted.";
const char* const SInvalidFolders = "One or more specified directories are not valid.";
const char* const SMavenDirHelp =
    "The \"Maven Directory\" is the directory where you want the Maven program files to be installed.\r\r"
    "The default is a subdirectory called \"Maven\" off your Ashfall directory, e.g. \"C:\\Emberworks\\Ashfall\\Maven\\\"";
const char* const SRulesDirHelp =
    "The \"Rules Directory\" is the directory in which you intend to store all the rules files you want Maven to use. \r\r"
    "The default is a subdirectory called \"Rules\" off your Ashfall directory, e.g. \"C:\\Emberworks\\Ashfall\\Rules\\\"";
const char* const SInstallComplete = "Installation Complete.\r\rRun Maven now?";

const char* const DataFileName = "InstallMaven.dat";
const char* const GameFolderHint = "c:\\Emberworks\\Ashfall";
const char* const DeveloperFolder = "C:\\Games\\Ashfall\\Extras\\Maven\\";

// FormShow checks every entry without stopping, so when several copies are present the last one
// listed becomes the game folder.
const TGameProbe GameProbes[3] = {
    {"C:\\Emberworks\\Ashfall\\Ash.exe", "C:\\Emberworks\\Ashfall\\"},
    {"C:\\Games\\Ashfall\\Ash.exe", "C:\\Games\\Ashfall\\"},
    {"C:\\Program Files\\Ashfall\\Ash.exe", "C:\\Program Files\\Ashfall\\"},
};

const char* const EntryNames[8] = {
    "Maven.exe",          "MavenHelp.dll",      "Maven License.txt", "Original rules.zip",
    "Original rules.add", "original rules.txt", "originalrules.bmp", "rules.ini",
};

const char* const DeveloperFiles[8] = {
    "Maven.exe",
    "MavenHelp.dll",
    "Maven License.txt",
    "Original rules.zip",
    "..\\Rules\\Distrib\\Original rules.add",
    "..\\Rules\\Distrib\\original rules.txt",
    "..\\Rules\\Distrib\\originalrules.bmp",
    "..\\Rules\\Distrib\\rules.ini",
};

namespace {

// Inclusive first and last archive indexes, passed straight to ExtractEntries.
const int MavenEntries[2] = {0, 3};
const int RulesEntries[2] = {4, 7};
// Kept in upper case because NamedNoCase upper-cases only the picked name.
const char* const GameFileSuffix = "ASH.EXE";

void EnsureBackslash(std::string& Folder) {
  if (!Folder.empty() && Folder.back() != '\\') Folder += '\\';
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The file's own name (after the last backslash) is Upper, in any case.
bool NamedNoCase(const std::string& Text, const std::string& Upper) {
  // The character just before the suffix must be a backslash. For example, "C:\Games\Flash.exe"
  // has 'l' there, so it is refused, while "D:\Ashfall\ash.exe" passes.
  if (Text.size() <= Upper.size() || Text[Text.size() - Upper.size() - 1] != '\\') return false;
  for (size_t i = 0; i < Upper.size(); i++) {
    char c = Text[Text.size() - Upper.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != Upper[i]) return false;
  }
  return true;
}

}  // namespace

void BuildDataFile(TZLBArchive& Archive, const std::string& DataFile) {
  Archive.CreateArchive(DataFile);
  for (const char* file : DeveloperFiles) Archive.AddFile(file);
}

bool IsFullFolderName(const std::string& Name) {
  if (Name.size() >= 3 && IsLetter(Name[0]) && Name[1] == ':' && Name[2] == '\\') return true;
  // Share form: with "\\srv\x", the next backslash is at 5, which is past 2 (the server name is
  // not empty), and it is followed by a share name that is not another backslash.
  if (Name.compare(0, 2, "\\\\") != 0) return false;
  size_t share = Name.find('\\', 2);  // after the server's name
  return share != std::string::npos && share > 2 && share + 1 < Name.size() && Name[share + 1] != '\\';
}

namespace {

bool IsNameStart(const std::string& Text, size_t At) {
  const char* t = Text.c_str() + At;
  // The letter before the drive letter must not be a letter, so a word such as "ABC:\" is not cut
  // in the middle.
  bool drive = IsLetter(t[0]) && t[1] == ':' && t[2] == '\\' && (At == 0 || !IsLetter(t[-1]));
  bool enclosed = t[0] == '\\' && At > 0 && (t[-1] == '(' || t[-1] == '"');
  bool share = t[0] == '\\' && t[1] == '\\' && (At == 0 || t[-1] == ' ');
  return drive || enclosed || share;
}

// A name runs to a closing quote or the line's end; one in brackets to the
// line's last closing bracket, as names may hold brackets themselves.
size_t NameEnd(const std::string& Text, size_t Start) {
  size_t end = Text.find_first_of("\"\r\n", Start);
  if (end == std::string::npos) end = Text.size();
  if (Start > 0 && Text[Start - 1] == '(') {
    // The search for the closing bracket starts just before the quote or line end. This keeps
    // brackets inside the name and drops the last one.
    size_t close = Text.rfind(')', end - 1);
    if (close != std::string::npos && close > Start) end = close;
  }
  return end;
}

std::string CutMiddle(const std::string& Name, size_t Max) {
  if (Name.size() <= Max) return Name;
  // With Max 80, head is 26 and tail is 51, so the result is 26 + 3 + 51 = 80 characters.
  size_t head = Max / 3, tail = Max - head - 3;
  return Name.substr(0, head) + "..." + Name.substr(Name.size() - tail);
}

}  // namespace

std::string ShortenNames(const std::string& Text, size_t Max) {
  std::string out;
  size_t at = 0;
  for (size_t i = 0; i < Text.size(); i++) {
    if (!IsNameStart(Text, i)) continue;
    size_t end = NameEnd(Text, i);
    out += Text.substr(at, i - at) + CutMiddle(Text.substr(i, end - i), Max);
    // i is then incremented past end, so the closing quote or bracket is never taken as a new name
    // start. When end is the text's length, the loop stops.
    at = i = end;
  }
  // std::min guards the case where the last name ran to the end of the text.
  return out + Text.substr(std::min(at, Text.size()));
}

std::string MavenIniText(const std::string& AshDir, const std::string& RulesDir) {
  const std::string lines[18] = {
      "[Config]",
      "IniVer=2",
      ";Directories:",
      ";MavDir=the directory Maven is in\t;shortname: \"{MavDir}\"",
      "AFDir=" + AshDir + "\t\t;shortname: \"{AFDir}\"",
      "RulesDir=" + RulesDir + "\t\t;can use {AFDir} or {MavDir}, shortname: \"{RulesDir}\"",
      "",
      "[Rules]",
      "; > Be aware you obviously can not use a ; in any files name...! <",
      ";",
      "; Format:",
      ";   All rules refs start with name=<rules name>",
      ";   the line info=<info file> is the text file to load in the info window",
      ";   all other entries are the filename as it should be in the AF directory = filename in rules directory",
      ";   e.g.:",
      ";     rules.ini=<rules file>",
      ";     art.ini=<art file>",
      ";   these can be *any* files you want copied into the AF directory, from the ini files to .mix or other files",
  };
  std::string text;
  // Every one of the 18 lines, the last included, gets CR LF.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// --- Files -----------------------------------------------------------------------

bool TInstallFiles::IsFullName(const std::string& Name) { return IsFullFolderName(Name); }
bool TInstallFiles::FileExists(const std::string& Name) { return zlbhost::FileExists(Name); }
bool TInstallFiles::DirectoryExists(const std::string& Name) { return zlbhost::DirectoryExists(Name); }
bool TInstallFiles::EraseFile(const std::string& Name) { return zlbhost::EraseFile(Name); }

bool TInstallFiles::CreateDir(const std::string& Name) { return zlbhost::CreateDir(Name); }
bool TInstallFiles::SetCurrentDir(const std::string& Name) { return zlbhost::SetCurrentDir(Name); }

// --- The main window's handlers --------------------------------------------------

TInstallFlow::TInstallFlow(TInstallUI& UI, TInstallFiles& Files, TZLBArchive& Archive)
    : FUI(UI), FFiles(Files), FArchive(Archive) {
  // The lambda holds this, so the archive must not report an extracted file after this flow is
  // gone.
  FArchive.OnFileExtracted = [this](const std::string& FileName) { ArchiveFileExtracted(FileName); };
}

void TInstallFlow::FormCreate(bool DebugBoxChecked) {
  State.DebugMode = DebugBoxChecked;
  // Debug mode only shows the button; it is never hidden here.
  if (State.DebugMode) State.SpeedButton1Visible = true;
  FUI.StateChanged();
}

void TInstallFlow::FormShow() {
  State.AshDir.clear();
  State.MavDir.clear();
  State.RulesDir.clear();
  for (const TGameProbe& probe : GameProbes)
    if (FFiles.FileExists(probe.File)) State.AshDir = probe.Folder;
  if (!State.AshDir.empty()) {
    gotAFDir();
    return;
  }
  // Without a probe hit, gotAFDir is not called, so neither the derived folders nor InstallEnabled
  // are set here. The hint has no trailing backslash.
  State.AshDir = GameFolderHint;
  FUI.StateChanged();
}

void TInstallFlow::gotAFDir() {
  State.InstallEnabled = true;
  State.AFDirBtnVisible = false;
  // Relies on AshDir ending in a backslash. Both the probes and AFDirBtnClick supply one, so
  // "D:\Ashfall\" gives "D:\Ashfall\Maven\".
  State.MavDir = State.AshDir + "Maven\\";
  State.RulesDir = State.AshDir + "Rules\\";
  State.OthersVisible = true;
  FUI.StateChanged();
}

void TInstallFlow::AFDirBtnClick() {
  std::string fileName;
  if (!FUI.ChooseGameFile(fileName)) return;
  std::string suffix = GameFileSuffix;
  if (!NamedNoCase(fileName, suffix)) return;
  // Only the suffix is removed, so the folder keeps its backslash.
  State.AshDir = fileName.substr(0, fileName.size() - suffix.size());
  gotAFDir();
}

void TInstallFlow::MavenDirHelpBtnClick() { FUI.Information(SMavenDirHelp); }
void TInstallFlow::RulesDirHelpBtnClick() { FUI.Information(SRulesDirHelp); }
void TInstallFlow::AbortBtnClick() { FUI.CloseMainWindow(); }

void TInstallFlow::ArchiveFileExtracted(const std::string&) {
  FProgress.Advance();
  FUI.ProgressChanged(FProgress);
}

// Both folders are tried, so a bad Maven folder does not leave the rules
// folder uncreated; then both texts get their trailing backslash.
bool TInstallFlow::ValidateFolders() {
  bool valid = true;
  for (const std::string* folder : {&State.MavDir, &State.RulesDir}) {
    // Short-circuit: a relative name is never checked or created, and CreateDir is tried only for
    // a full name that does not exist yet.
    bool usable = FFiles.IsFullName(*folder) && (FFiles.DirectoryExists(*folder) || FFiles.CreateDir(*folder));
    if (!usable) valid = false;
  }
  // An empty text stays empty, because EnsureBackslash skips it.
  EnsureBackslash(State.MavDir);
  EnsureBackslash(State.RulesDir);
  FUI.StateChanged();
  return valid;
}

void TInstallFlow::InstallBtnClick() {
  // The data file is looked for in the working folder before the agreement is shown, so a missing
  // file never reaches the agreement window.
  if (!FFiles.FileExists(DataFileName)) {
    FUI.Information(SDataFileMissing);
    return;
  }
  if (!FUI.AgreementAccepted()) return;
  // Folders may already have been created here even when the check fails.
  if (!ValidateFolders()) {
    FUI.Information(SInvalidFolders);
    return;
  }
  FUI.ShowMainWindow(false);
  FProgress.Reset();
  FUI.ShowProgressWindow(true);
  FUI.ProgressChanged(FProgress);
  try {
    // The error box is shown while the progress window is still up, and the main window comes back
    // only afterwards.
    Install();
  } catch (const std::exception& e) {
    FUI.ErrorBox(ShortenNames(e.what(), MaxNameInMessage));
    FUI.ShowProgressWindow(false);
    FUI.ShowMainWindow(true);
    return;
  }
  FUI.ShowProgressWindow(false);
  std::string maven = State.MavDir + EntryNames[0];
  // The check happens before the question; Maven starts only when the answer is Yes and the file
  // exists.
  bool found = FFiles.FileExists(maven);
  if (FUI.Confirmation(SInstallComplete) && found) FUI.StartProgram(maven, State.MavDir);
  FUI.CloseMainWindow();
}

void TInstallFlow::Install() {
  FArchive.OpenArchive(DataFileName);
  if (State.InstallProgramFiles) ExtractEntries(MavenEntries[0], MavenEntries[1], State.MavDir);
  if (State.InstallOriginalRules) ExtractEntries(RulesEntries[0], RulesEntries[1], State.RulesDir);
  // Runs even when both options are off, so "Maven.ini" is always rewritten.
  CreateIni();
}

void TInstallFlow::ExtractEntries(int First, int Last, const std::string& Folder) {
  // The range is inclusive, so {0, 3} extracts four entries.
  for (int index = First; index <= Last; index++) {
    TZLBEntry entry;
    FArchive.GetEntry(index, entry);
    // The name is set before extraction, so the window shows the file being written. Advancing
    // happens later, in ArchiveFileExtracted.
    FProgress.SetWhat(entry.NameText());
    FUI.ProgressChanged(FProgress);
    FArchive.ExtractFile(Folder, index);
  }
}

void TInstallFlow::CreateIni() {
  std::string name = State.MavDir + "Maven.ini";
  std::string text = MavenIniText(State.AshDir, State.RulesDir);
  zlbhost::TFileHandle file = zlbhost::FileOpen(name, zlbhost::omCreate);
  bool written = file != zlbhost::kNoFile && zlbhost::FileWrite(file, text.data(), text.size()) == text.size();
  // The reason is read before FileClose, so the close's outcome cannot replace it.
  std::string reason = written ? std::string() : zlbhost::LastErrorText();
  zlbhost::FileClose(file);
  if (written) return;
  std::string message = FormatMessage1(SFCreateError, name);
  // With an empty reason, the message ends with the formatted text alone.
  throw EFCreateError(reason.empty() ? message : message + ". " + reason + ".");
}

void TInstallFlow::SpeedButton1Click() {
  // This is guarded again here, since the button is reachable only in debug mode.
  if (!State.DebugMode) return;
  State.SpeedButton1Visible = false;
  FUI.StateChanged();
  FFiles.SetCurrentDir(DeveloperFolder);
  // An existing data file is removed first, so the new archive is built from scratch.
  if (FFiles.FileExists(DataFileName)) FFiles.EraseFile(DataFileName);
  BuildDataFile(FArchive, DataFileName);
  FUI.CloseMainWindow();
}

}  // namespace installmaven
