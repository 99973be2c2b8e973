#include "fs/file_handle.h"

#include "fs/folders.h"
#include "fs/temporary_names.h"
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
    DeleteTemporary();
  }
  Unregister();
}

void FileHandle::StoreNames(const NamePair& name) {
  StrCopyZ(narrowName, name.narrow ? name.narrow : "", sizeof narrowName);
  WStrCopyZ(wideName, WStrOrEmpty(name.wide), NameBufferSize);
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

bool FileHandle::Open(const NamePair& name, bool forUpdate, bool shareWriteNow) {
  created = false;
  OsHandle handle = OsOpenFile(name, forUpdate, shareWriteNow || shareWrite);
  if (handle == InvalidOsHandle) return false;
  osHandle = handle;
  StoreNames(name);
  Register();
  return true;
}

bool FileHandle::OpenOrReport(const NamePair& name) {
  if (Open(name, false, false)) return true;
  ReportOpenError(name.narrow);
  return false;
}

bool FileHandle::Create(const NamePair& name) {
  targetName[0] = 0;
  targetNameW[0] = 0;
  osHandle = fileFaults && fileFaults->FailCreate(name) ? InvalidOsHandle : OsCreateFile(name);
  StoreNames(name);
  created = true;
  if (!IsOpen()) return false;
  Register();
  return true;
}

bool FileHandle::CreateReplacement(const NamePair& target, NameSeen seen) {
  targetName[0] = 0;
  targetNameW[0] = 0;
  if (fileFaults && fileFaults->FailCreate(target)) return false;
  // A device name may look missing (Windows), so it is always tested.
  if (OsIsDeviceName(target)) return Create(target);
  created = true;
  replacesExisting = seen != NameSeen::Missing && GetAttributes(target) != InvalidAttributes;
  if (!replacesExisting) {
    // The name is tried now, while the caller can still repair one the
    // system refuses; the data goes to a temporary name all the same, so
    // that a run killed halfway leaves nothing under this one.
    const OsHandle probe = OsCreateNewFile(target);
    if (probe == InvalidOsHandle) return false;
    OsCloseFile(probe);
    OsDeleteFile(target);
  }
  RemoveStaleTemporaries(target);
  char tempNarrow[NameBufferSize];
  char16_t tempWide[NameBufferSize];
  for (uint32_t attempt = 0; attempt < TemporaryNameTries; attempt++) {
    if (!TemporaryName(target, nextTemporaryNumber++, tempNarrow, tempWide)) return false;
    const NamePair temporary(tempNarrow, tempWide);
    osHandle = OsCreateTemporaryFile(temporary);
    if (IsOpen()) {
      StoreNames(temporary);
      StrCopyZ(targetName, target.narrow, sizeof targetName);
      WStrCopyZ(targetNameW, WStrOrEmpty(target.wide), NameBufferSize);
      Register();
      return true;
    }
    // Only a name already taken is worth another number.
    if (GetAttributes(temporary) == InvalidAttributes) return false;
  }
  return false;
}

bool FileHandle::MoveIntoPlace() {
  if (targetName[0] == 0) return Close();
  // What replaces a file is on the disk before the old one goes, or a
  // crash right after the move could cost both.
  bool ready = true;
  if (IsOpen()) {
    if (replacesExisting && !OsFlushFile(osHandle)) ready = false;
    if (!Close()) ready = false;
  }
  const NamePair target = TargetNames();
  bool moved = ready && OsMoveFile(Names(), target, replacesExisting);
  if (!moved && ready && replacesExisting) {
    // A read-only file refuses to be replaced (Windows). Its attribute goes
    // only for the move, and comes back when the move fails after all.
    const uint32_t attributes = GetAttributes(target);
    if (attributes != InvalidAttributes && (attributes & ReadOnlyAttribute) && !IsDirectoryAttr(attributes) &&
        ClearAttributes(target)) {
      moved = OsMoveFile(Names(), target, true);
      if (!moved) ::SetAttributes(target, attributes);
    }
  }
  if (!moved) DeleteTemporary();
  StoreNames(target);
  targetName[0] = 0;
  targetNameW[0] = 0;
  return moved;
}

void FileHandle::DeleteTemporary() {
  // It may have been given its read-only attribute already, which would
  // keep it from being deleted (Windows).
  ClearAttributes(Names());
  OsDeleteFile(Names());
}

bool FileHandle::CreateOrReport(const NamePair& name) {
  if (Create(name)) return true;
  Raise(ExitCode::CreateError);
  ReportCreateError(name.narrow);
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
  const int64_t length = OsFileLength(osHandle);
  if (length < 0 && reportErrors) SeekErrorExit(narrowName);
  return length;
}

void FileHandle::SetSizeAndRewind(int64_t size) {
  if (IsOpen()) OsSetSizeAndRewind(osHandle, size);
}

void FileHandle::SetTimes(const ArchiveTime* modification, const ArchiveTime* creation,
                          const ArchiveTime* access) {
  FileTime values[3];
  OsSetFileTimes(osHandle, SystemTimeOrNull(creation, values[0]), SystemTimeOrNull(access, values[1]),
                 SystemTimeOrNull(modification, values[2]));
}

bool FileHandle::SetAttributes(uint32_t attributes) {
  return IsOpen() && OsSetFileAttributes(osHandle, Names(), attributes);
}

bool FileHandle::IsCharDeviceOrPipe() const {
  // A replacement is written to a file of its own making: a plain file.
  if (targetName[0] != 0) return false;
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
