// An open operating-system file with its names and error policy. All
// reading, writing and positioning of files goes through FileHandle: it
// turns failures into the messages and fatal exits of the error module,
// offers a retry when a write fails, deletes a file it created when that
// file is never closed properly, and keeps every open handle in a
// process-wide registry so that a fatal exit can close (and clean up)
// everything.
#pragma once

#include <cstdint>

#include "fs/archive_time.h"
#include "fs/os_file.h"
#include "support/name_pair.h"
#include "support/strings.h"

// What a caller last found at a name it is about to use.
enum class NameSeen { Unknown, Missing };

class FileHandle {
public:
  // Handles beyond this many open at once still work but are not tracked,
  // so a fatal exit does not close them.
  static constexpr uint32_t RegistrySlots = 256;

  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  // A file still open here was not completed: a created one is closed and
  // deleted, an opened one only closed.
  virtual ~FileHandle();

  // Opens an existing file for reading (and writing with `forUpdate`).
  // Others may read it, and write it too with `shareWrite` or the field of
  // that name. On failure the handle and names stay as they were.
  bool Open(const NamePair& name, bool forUpdate = false, bool shareWrite = false);
  // As Open for reading; a failure is reported as "Cannot open %s" without
  // changing the exit code.
  bool OpenOrReport(const NamePair& name);
  // Creates (or replaces) a file for reading and writing; others may read.
  bool Create(const NamePair& name);
  // As Create; a failure raises the create error and reports "Cannot create %s".
  bool CreateOrReport(const NamePair& name);
  // Creates a file to take the place of `name` once complete: it
  // is written under a temporary name ("__moq_<n>.tmp") in the same folder,
  // and MoveIntoPlace moves it there. Until then an old file of that name
  // stays untouched, a link there is replaced, never written through, and a
  // run that ends halfway leaves nothing under the name. Where nothing of
  // the name exists, the name itself is tried first, so that one the system
  // refuses fails here. The folder's temporaries left by killed runs are
  // removed first. A device or a pipe of that name ("nul") cannot be
  // replaced and is opened as Create would. A caller that has just found
  // nothing of the name says so, and the name is not looked at again.
  bool CreateReplacement(const NamePair& name, NameSeen seen = NameSeen::Unknown);
  // Closes a file made by CreateReplacement and moves it to its name. One
  // that replaces a file is put on the disk first; a read-only file in the
  // way loses its attribute only for the move. On failure the temporary
  // file is deleted and the name left as it was. Either way the handle then
  // bears the target's name. For any other file, Close.
  bool MoveIntoPlace();
  // A file made by CreateReplacement in place of an existing one, not yet
  // moved.
  bool ReplacesExisting() const { return targetName[0] != 0 && replacesExisting; }

  // False when the system could not close the handle (fatal while
  // reportErrors is set). Closing a closed handle succeeds.
  bool Close();
  // Closes if open, then deletes the file by its names: the deletion's result.
  bool CloseAndDelete();

  // Bytes read, 0 at the end; -1 on failure when reportErrors is off (with it
  // on, a failure ends the process).
  int32_t Read(void* buffer, uint32_t size);
  // One byte, 0 when nothing could be read.
  uint8_t ReadByte();
  // Writes every byte. A failure asks Retry/Cancel while reportErrors is set:
  // Retry rewinds what the failed attempt wrote and writes the whole buffer
  // again, Cancel ends the process with the write error.
  void Write(const void* data, uint32_t size);

  // A negative offset from Current or End is made absolute first. True on a
  // closed handle, where nothing happens.
  bool Seek(int64_t offset, SeekOrigin origin);
  // As Seek; a failure ends the process while reportErrors is set.
  bool SeekOrFail(int64_t offset, SeekOrigin origin);
  // -1 on failure when reportErrors is off.
  int64_t Tell();
  int64_t GetLength();
  // Gives the file its final size before it is written, then rewinds.
  void SetSizeAndRewind(int64_t size);
  // Absent times (null, or year 0) stay as they are.
  void SetTimes(const ArchiveTime* modification, const ArchiveTime* creation,
                const ArchiveTime* access);
  // Times as the system reported them (FoundEntry's raw times), put back.
  bool SetRawTimes(FileTime creation, FileTime access, FileTime modification) {
    return OsSetFileTimes(osHandle, &creation, &access, &modification);
  }
  // Gives the open file its attributes (the mode bits off Windows) through
  // the handle, so that a link put in place of its name meanwhile leads
  // nothing astray.
  bool SetAttributes(uint32_t attributes);
  bool IsCharDeviceOrPipe() const;
  bool IsOpen() const { return osHandle != InvalidOsHandle; }
  // The names the file was opened or created by (the target's, once moved
  // into place).
  NamePair Names() const { return NamePair(narrowName, wideName); }

  // Closes every registered handle without reporting errors, deleting the
  // created ones. True when every one closed.
  static bool CloseAllFiles();

  OsHandle osHandle = InvalidOsHandle;
  // Made by Create (true) or Open (false): the most recent of the two.
  bool created = false;
  // Failures raise messages and fatal exits; when off they are only returned.
  bool reportErrors = true;
  bool shareWrite = false;
  char narrowName[NameBufferSize] = {};
  char16_t wideName[NameBufferSize] = {};  // empty when none was given
  // Raised by every Close: a saved position is only valid while unchanged.
  uint32_t timesClosed = 0;
  // The name a replacement file goes to; empty for other files.
  char targetName[NameBufferSize] = {};
  char16_t targetNameW[NameBufferSize] = {};
  // Something of the target's name existed when the file was made.
  bool replacesExisting = false;

private:
  void StoreNames(const NamePair& name);
  void DeleteTemporary();
  NamePair TargetNames() const { return NamePair(targetName, targetNameW); }
  void Register();
  void Unregister();
  int32_t RawRead(void* buffer, uint32_t size);
  bool RawWrite(const void* data, uint32_t size, uint32_t& written);
};

// A seam for tests: makes the system calls behind FileHandle fail, so the
// retry and fatal paths can be driven without a full disk or a bad sector.
class FileFaults {
public:
  virtual ~FileFaults() = default;
  // Before each write of `size` bytes: how many bytes the write really puts
  // down before it fails, or a negative value to let it succeed.
  virtual int64_t FailWriteAfter(const FileHandle&, uint32_t) { return -1; }
  virtual bool FailRead(const FileHandle&) { return false; }
  // Before a file named `name` is created (Create, CreateReplacement).
  virtual bool FailCreate(const NamePair& name) { return false; }
  // The handle is still released; only the result is a failure.
  virtual bool FailClose(const FileHandle&) { return false; }
};

// Installs `faults` (null removes them); returns the previous ones.
FileFaults* SetFileFaults(FileFaults* faults);
