// Host file operations for Windows: system names go to the ANSI functions as they are.
#include "toolkit/base/HostFiles.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace hostfiles {

// Host names and system names are the same strings here, so both conversions return their input
// and SystemName always reports success.
std::string HostName(const std::string& SysName) { return SysName; }

std::string SystemName(const std::string& Host, bool* Ok) {
  if (Ok) *Ok = true;
  return Host;
}

namespace {
// An empty name gives INVALID_FILE_ATTRIBUTES without a system call, so FileExists and
// DirectoryExists return false for it.
DWORD Attributes(const std::string& SysName) {
  return SysName.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(SysName.c_str());
}
}  // namespace

bool FileExists(const std::string& SysName) {
  DWORD A = Attributes(SysName);
  return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& SysName) {
  DWORD A = Attributes(SysName);
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSpecialFile(const std::string& SysName) {
  DWORD A = Attributes(SysName);
  // Reparse points and devices are special from their attributes alone; when the attribute lookup
  // fails the name is still tried as an open below.
  if (A != INVALID_FILE_ATTRIBUTES && (A & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) return true;
  // A device name opens as something other than a disk file.
  HANDLE H = CreateFileA(SysName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Access 0 with FILE_FLAG_BACKUP_SEMANTICS lets directories open as well; a name that cannot be
  // opened at all counts as not special.
  if (H == INVALID_HANDLE_VALUE) return false;
  const DWORD Type = GetFileType(H);
  CloseHandle(H);
  // Pipes, character devices and other non-disk handle types count as special.
  return Type != FILE_TYPE_DISK;
}

// Creates parents first by recursion, e.g. "C:\a\b\" loses its trailing separator, then "C:\a" is
// forced before "C:\a\b" is created. Recursion stops when the cut is at position 0 or just after a
// drive colon, so a root is never created.
bool ForceDirectories(const std::string& SysName) {
  std::string Dir = SysName;
  while (Dir.size() > 1 && (Dir.back() == '\\' || Dir.back() == '/')) Dir.pop_back();
  if (Dir.empty()) return false;
  if (DirectoryExists(Dir)) return true;
  size_t Cut = Dir.find_last_of("\\/");
  if (Cut != std::string::npos && Cut > 0 && Dir[Cut - 1] != ':' &&
      !ForceDirectories(Dir.substr(0, Cut)))
    return false;
  // The result is ignored and success is judged by DirectoryExists, so a directory that another
  // process created in between still counts as success.
  CreateDirectoryA(Dir.c_str(), nullptr);
  return DirectoryExists(Dir);
}

bool CreateDir(const std::string& SysName) {
  return !SysName.empty() && CreateDirectoryA(SysName.c_str(), nullptr) != 0;
}

bool SetCurrentDir(const std::string& SysName) {
  return !SysName.empty() && SetCurrentDirectoryA(SysName.c_str()) != 0;
}

// Must run right after the failing call, before any other call that can change the thread's last
// error. A code of 0 gives an empty string.
std::string LastErrorText() {
  DWORD Code = GetLastError();
  if (Code == 0) return std::string();
  char* Buf = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to a LocalAlloc'd buffer into
  // Buf, hence the cast of &Buf and the LocalFree below; N is 0 on failure, giving empty text.
  DWORD N = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, Code, 0, reinterpret_cast<char*>(&Buf), 0, nullptr);
  std::string Text(Buf ? Buf : "", N);
  if (Buf) LocalFree(Buf);
  // Trailing line breaks, spaces and periods go, e.g. "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n' || Text.back() == '.' || Text.back() == ' '))
    Text.pop_back();
  return Text;
}

bool EraseFile(const std::string& SysName) { return DeleteFileA(SysName.c_str()) != 0; }

bool RenameOver(const std::string& Source, const std::string& Dest) {
  // An existing destination is replaced; MOVEFILE_WRITE_THROUGH makes the call return only once
  // the move has reached the disk.
  return MoveFileExA(Source.c_str(), Dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::string CreateUniqueFile(const std::string& Folder, const std::string& Prefix) {
  char Buf[MAX_PATH];
  // GetTempFileNameA needs room for the generated file name after the folder, hence the MAX_PATH -
  // 14 limit.
  if (Folder.size() >= MAX_PATH - 14) return std::string();
  // A unique value of 0 makes the system pick a free name and create the empty file; an empty
  // Folder means the current directory.
  if (GetTempFileNameA(Folder.empty() ? "." : Folder.c_str(), Prefix.c_str(), 0, Buf) == 0)
    return std::string();
  return Buf;
}

// Appends to Items without clearing it: each name with a flag that is true for directories.
// Returns false when the folder cannot be listed.
bool ReadFolder(const std::string& Folder, std::vector<std::pair<std::string, bool>>& Items) {
  WIN32_FIND_DATAA Data;
  std::string Pattern = (Folder.empty() ? std::string(".") : Folder) + "\\*.*";
  HANDLE H = FindFirstFileA(Pattern.c_str(), &Data);
  if (H == INVALID_HANDLE_VALUE) return false;
  do {
    std::string Name = Data.cFileName;
    if (Name == "." || Name == "..") continue;
    Items.emplace_back(Name, (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileA(H, &Data));
  FindClose(H);
  return true;
}

bool MoveNoReplace(const std::string& Source, const std::string& Dest) {
  // Without replace flags MoveFileA fails when Dest already exists.
  return MoveFileA(Source.c_str(), Dest.c_str()) != 0;
}

// ---- open files -------------------------------------------------------------

namespace {
// The most one ReadFile or WriteFile call is asked to move.
const size_t kMaxPiece = size_t(1) << 30;

// TFileHandle carries the HANDLE's bits; kNoFile marks a failed open.
HANDLE AsHandle(TFileHandle Handle) { return reinterpret_cast<HANDLE>(Handle); }
}  // namespace

TFileHandle FileOpen(const std::string& SysName, TOpenMode Mode) {
  if (SysName.empty()) return kNoFile;
  const bool Writes = Mode == omCreate || Mode == omReadWrite;
  const DWORD Access = Writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // omRead lets others read and write, omReadDenyWrite lets them only read, and every other mode
  // shares nothing.
  const DWORD Share = Mode == omRead            ? FILE_SHARE_READ | FILE_SHARE_WRITE
                      : Mode == omReadDenyWrite ? FILE_SHARE_READ
                                                : 0;
  // Only omCreate makes or empties the file; the other modes need it to exist.
  const DWORD Disposition = Mode == omCreate ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE H = CreateFileA(SysName.c_str(), Access, Share, nullptr, Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return H == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<TFileHandle>(H);
}

void FileClose(TFileHandle Handle) {
  if (Handle != kNoFile) CloseHandle(AsHandle(Handle));
}

size_t FileRead(TFileHandle Handle, void* Buffer, size_t Count) {
  size_t Done = 0;
  while (Done < Count) {
    DWORD N = 0;
    // Each call moves at most kMaxPiece bytes because the count is a DWORD, e.g. 3 GiB takes three
    // 1 GiB reads.
    const DWORD Want = static_cast<DWORD>(std::min(Count - Done, kMaxPiece));
    // Stops at end of file (0 bytes read) or on an error, so the result can be less than Count.
    if (!ReadFile(AsHandle(Handle), static_cast<char*>(Buffer) + Done, Want, &N, nullptr) || N == 0) break;
    Done += N;
  }
  return Done;
}

size_t FileWrite(TFileHandle Handle, const void* Buffer, size_t Count) {
  size_t Done = 0;
  while (Done < Count) {
    DWORD N = 0;
    const DWORD Want = static_cast<DWORD>(std::min(Count - Done, kMaxPiece));
    // A zero-byte or failed write ends the loop; the caller compares the result with Count.
    if (!WriteFile(AsHandle(Handle), static_cast<const char*>(Buffer) + Done, Want, &N, nullptr) || N == 0) break;
    Done += N;
  }
  return Done;
}

int64_t FileSeek(TFileHandle Handle, int64_t Offset, TSeekFrom From) {
  const DWORD Method = From == sfBeginning ? FILE_BEGIN : From == sfCurrent ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER Dist, Pos;
  Dist.QuadPart = Offset;
  // Returns the new position from the file's start, or -1 on failure.
  if (!SetFilePointerEx(AsHandle(Handle), Dist, &Pos, Method)) return -1;
  return Pos.QuadPart;
}

bool FileTruncate(TFileHandle Handle, int64_t Size) {
  // Moves the file pointer to Size and ends the file there, cutting or extending it; the pointer
  // stays at Size afterwards. A negative size fails at once.
  return Size >= 0 && FileSeek(Handle, Size, sfBeginning) == Size && SetEndOfFile(AsHandle(Handle));
}

}  // namespace hostfiles
