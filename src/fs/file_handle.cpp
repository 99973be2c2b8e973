#include "fs/file_handle.h"

#include "fs/folders.h"
#include "fs/paths.h"
#include "report/errors.h"

namespace {

FileHandle* openFiles[FileHandle::RegistrySlots];
// Non-zero while CloseAllFiles runs: a handle that fails to close then keeps
// its slot, so the caller sees that not everything was closed.
int closingAll = 0;
FileFaults* fileFaults = nullptr;

// A read from a console or pipe may refuse a large buffer; one smaller
// attempt follows.
constexpr uint32_t DeviceReadLimit = 20000;

// Numbers tried for a temporary name before giving up: more than a folder
// holds of leftovers from crashed runs.
constexpr uint32_t TemporaryNameTries = 1000;
uint32_t nextTemporaryNumber = 0;

constexpr char TemporaryPrefix[] = "__moq_";
constexpr char TemporarySuffix[] = ".tmp";

// "__moq_<number>.tmp" in place of the name part. False when it does not
// fit.
bool TemporaryName(const char* narrow, const char16_t* wide, uint32_t number, char* tempNarrow,
                   char16_t* tempWide) {
  char part[32];
  char* digits = part + sizeof part - 1;
  *digits = 0;
  do {
    *--digits = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char leaf[48];
  StrCopy(StrCopy(StrCopy(leaf, TemporaryPrefix), digits), TemporarySuffix);
  const size_t leafLength = StrLen(leaf);

  const size_t folder = static_cast<size_t>(NamePart(narrow) - narrow);
  if (folder + leafLength >= NameBufferSize) return false;
  StrCopyN(tempNarrow, narrow, folder);
  StrCopy(tempNarrow + folder, leaf);
  tempWide[0] = 0;
  if (WStrAbsent(wide)) return true;
  const size_t folderW = static_cast<size_t>(NamePartW(wide) - wide);
  if (folderW + leafLength >= NameBufferSize) return false;
  WStrCopyN(tempWide, wide, folderW);
  for (size_t i = 0; i <= leafLength; i++) tempWide[folderW + i] = static_cast<char16_t>(leaf[i]);
  return true;
}

void CloseAllFilesOnFatalExit() {
  FileHandle::CloseAllFiles();
}

}  // namespace

FileFaults* SetFileFaults(FileFaults* faults) {
  FileFaults* previous = fileFaults;
  fileFaults = faults;
  return previous;
}

FileHandle::~FileHandle() {
  if (IsOpen()) {
    if (created)
      CloseAndDelete();
    else
      Close();
  } else if (targetName[0] != 0) {
    // A replacement closed but never moved into place.
    OsDeleteFile(Names());
  }
  Unregister();
}

void FileHandle::StoreNames(const char* narrow, const char16_t* wide) {
  StrCopyZ(narrowName, narrow ? narrow : "", sizeof narrowName);
  WStrCopyZ(wideName, WStrOrEmpty(wide), NameBufferSize);
}

void FileHandle::Register() {
  // Before the first handle is kept there is nothing for a fatal exit to
  // close; from then on it closes them all.
  SetFatalExitCleanup(CloseAllFilesOnFatalExit);
  for (FileHandle*& slot : openFiles) {
    if (slot == this) return;
  }
  for (FileHandle*& slot : openFiles) {
    if (slot == nullptr) {
      slot = this;
      return;
    }
  }
}

void FileHandle::Unregister() {
  for (FileHandle*& slot : openFiles) {
    if (slot == this) {
      slot = nullptr;
      return;
    }
  }
}

bool FileHandle::Open(const char* narrow, const char16_t* wide, bool forUpdate,
                      bool shareWriteNow) {
  created = false;
  OsHandle handle = OsOpenFile(NamePair(narrow, wide), forUpdate, shareWriteNow || shareWrite);
  if (handle == InvalidOsHandle) return false;
  osHandle = handle;
  StoreNames(narrow, wide);
  Register();
  return true;
}

bool FileHandle::OpenOrReport(const char* narrow, const char16_t* wide) {
  if (Open(narrow, wide, false, false)) return true;
  ReportOpenError(narrow);
  return false;
}

bool FileHandle::Create(const char* narrow, const char16_t* wide) {
  targetName[0] = 0;
  targetNameW[0] = 0;
  osHandle = fileFaults && fileFaults->FailCreate(narrow) ? InvalidOsHandle : OsCreateFile(NamePair(narrow, wide));
  StoreNames(narrow, wide);
  created = true;
  if (!IsOpen()) return false;
  Register();
  return true;
}

bool FileHandle::IsTemporaryName(const char* namePart) {
  const size_t prefixLength = sizeof TemporaryPrefix - 1;
  const size_t suffixLength = sizeof TemporarySuffix - 1;
  const size_t length = StrLen(namePart);
  if (length <= prefixLength + suffixLength || CompareNamesN(namePart, TemporaryPrefix, prefixLength) != 0 ||
      CompareNames(namePart + length - suffixLength, TemporarySuffix) != 0)
    return false;
  for (const char* p = namePart + prefixLength; p < namePart + length - suffixLength; p++) {
    if (!IsDigitChar(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

bool FileHandle::CreateReplacement(const char* narrow, const char16_t* wide) {
  targetName[0] = 0;
  targetNameW[0] = 0;
  if (fileFaults && fileFaults->FailCreate(narrow)) return false;
  const NamePair target(narrow, wide);
  if (OsIsDeviceName(target)) return Create(narrow, wide);
  created = true;
  // Where nothing exists there is nothing to protect: the file is made in
  // its place (never through a link), and a name the system refuses fails
  // here, where the caller can still try a repaired one.
  osHandle = OsCreateNewFile(target);
  if (IsOpen()) {
    StoreNames(narrow, wide);
    Register();
    return true;
  }
  if (GetAttributes(narrow, wide) == InvalidAttributes) return false;
  char tempNarrow[NameBufferSize];
  char16_t tempWide[NameBufferSize];
  for (uint32_t attempt = 0; attempt < TemporaryNameTries; attempt++) {
    if (!TemporaryName(narrow, wide, nextTemporaryNumber++, tempNarrow, tempWide)) return false;
    const NamePair temporary(tempNarrow, tempWide);
    osHandle = OsCreateNewFile(temporary);
    if (IsOpen()) {
      StoreNames(tempNarrow, tempWide);
      StrCopyZ(targetName, narrow, sizeof targetName);
      WStrCopyZ(targetNameW, WStrOrEmpty(wide), NameBufferSize);
      Register();
      return true;
    }
    // Only a name already taken is worth another number.
    if (GetAttributes(tempNarrow, tempWide) == InvalidAttributes) return false;
  }
  return false;
}

bool FileHandle::MoveIntoPlace() {
  if (IsOpen() && !Close()) return false;
  if (targetName[0] == 0) return true;
  const NamePair target(targetName, targetNameW);
  bool moved = OsReplaceFile(Names(), target);
  if (!moved) {
    const uint32_t attributes = GetAttributes(targetName, targetNameW);
    if (attributes != InvalidAttributes && (attributes & ReadOnlyAttribute) &&
        !IsDirectoryAttr(attributes) && ClearAttributes(targetName, targetNameW))
      moved = OsReplaceFile(Names(), target);
  }
  if (moved)
    StoreNames(targetName, targetNameW);
  else
    OsDeleteFile(Names());
  targetName[0] = 0;
  targetNameW[0] = 0;
  return moved;
}

bool FileHandle::CreateOrReport(const char* narrow, const char16_t* wide) {
  if (Create(narrow, wide)) return true;
  Raise(ExitCode::CreateError);
  ReportCreateError(narrow);
  return false;
}

bool FileHandle::Close() {
  if (!IsOpen()) {
    timesClosed++;
    return true;
  }
  bool closed = OsCloseFile(osHandle);
  if (fileFaults && fileFaults->FailClose(*this)) closed = false;
  if (closed || closingAll == 0) Unregister();
  osHandle = InvalidOsHandle;
  if (!closed && reportErrors) CloseErrorExit(narrowName);
  timesClosed++;
  return closed;
}

bool FileHandle::CloseAndDelete() {
  if (IsOpen()) Close();
  return OsDeleteFile(Names());
}

int32_t FileHandle::RawRead(void* buffer, uint32_t size) {
  if (fileFaults && fileFaults->FailRead(*this)) return -1;
  return OsReadFile(osHandle, buffer, size);
}

bool FileHandle::RawWrite(const void* data, uint32_t size, uint32_t& written) {
  int64_t limit = fileFaults ? fileFaults->FailWriteAfter(*this, size) : -1;
  if (limit < 0) return OsWriteFile(osHandle, data, size, written);
  uint32_t part = limit < size ? static_cast<uint32_t>(limit) : size;
  written = 0;
  if (part > 0) OsWriteFile(osHandle, data, part, written);
  return false;
}

int32_t FileHandle::Read(void* buffer, uint32_t size) {
  int32_t count = RawRead(buffer, size);
  if (count < 0 && IsCharDeviceOrPipe() && size > DeviceReadLimit)
    count = RawRead(buffer, DeviceReadLimit);
  if (count >= 0) return count;
  // Unlike a write, a failed read is never retried by asking: it ends the run.
  if (reportErrors) ReadErrorExit(narrowName);
  return -1;
}

uint8_t FileHandle::ReadByte() {
  uint8_t byte = 0;
  return Read(&byte, 1) == 1 ? byte : 0;
}

void FileHandle::Write(const void* data, uint32_t size) {
  if (size == 0) return;
  for (;;) {
    uint32_t written = 0;
    if (RawWrite(data, size, written)) return;
    if (!reportErrors) return;
    if (!AskRetryWrite(narrowName)) WriteErrorExit(narrowName);
    // The retry writes the whole buffer again, so whatever the failed
    // attempt put down must not stay in front of it.
    if (written > 0 && written < size) SeekOrFail(Tell() - written, SeekOrigin::Begin);
  }
}

bool FileHandle::Seek(int64_t offset, SeekOrigin origin) {
  if (!IsOpen()) return true;
  if (offset < 0 && origin != SeekOrigin::Begin) {
    int64_t base = origin == SeekOrigin::Current ? Tell() : GetLength();
    if (base < 0) return false;
    offset += base;
    origin = SeekOrigin::Begin;
  }
  return OsSeekFile(osHandle, offset, origin);
}

bool FileHandle::SeekOrFail(int64_t offset, SeekOrigin origin) {
  bool done = Seek(offset, origin);
  if (!done && reportErrors) SeekErrorExit(narrowName);
  return done;
}

int64_t FileHandle::Tell() {
  int64_t position = OsTellFile(osHandle);
  if (position < 0 && reportErrors) SeekErrorExit(narrowName);
  return position;
}

int64_t FileHandle::GetLength() {
  int64_t saved = Tell();
  SeekOrFail(0, SeekOrigin::End);
  int64_t length = Tell();
  SeekOrFail(saved, SeekOrigin::Begin);
  return length;
}

void FileHandle::SetSizeAndRewind(int64_t size) {
  if (Seek(size, SeekOrigin::Begin)) {
    Truncate();
    SeekOrFail(0, SeekOrigin::Begin);
  }
}

bool FileHandle::Truncate() {
  return OsTruncateFile(osHandle);
}

void FileHandle::SetTimes(const ArchiveTime* modification, const ArchiveTime* creation,
                          const ArchiveTime* access) {
  FileTime values[3];
  OsSetFileTimes(osHandle, SystemTimeOrNull(creation, values[0]), SystemTimeOrNull(access, values[1]),
                 SystemTimeOrNull(modification, values[2]));
}

bool FileHandle::SetAttributesByName(uint32_t attributes) {
  return SetAttributes(narrowName, wideName, attributes);
}

bool FileHandle::IsCharDeviceOrPipe() const {
  return IsOpen() && OsIsCharDeviceOrPipe(osHandle);
}

bool FileHandle::CloseAllFiles() {
  closingAll++;
  bool allClosed = true;
  for (FileHandle*& slot : openFiles) {
    FileHandle* file = slot;
    if (file == nullptr) continue;
    file->reportErrors = false;
    bool closed = file->created ? file->CloseAndDelete() : file->Close();
    if (closed)
      slot = nullptr;
    else
      allClosed = false;
  }
  closingAll--;
  return allClosed;
}
