// The raw system calls behind FileHandle and the folder services, one thin
// implementation per platform. Each call takes the name as a NamePair and
// picks the wide or narrow form by NamePair::UseWide. Nothing here reports
// anything: results only.
#pragma once

#include <cstdint>

#include "fs/archive_time.h"
#include "support/name_pair.h"

// An open file: a HANDLE on Windows, a descriptor elsewhere; -1 is none
// (INVALID_HANDLE_VALUE has that value too).
using OsHandle = intptr_t;
constexpr OsHandle InvalidOsHandle = -1;

enum class SeekOrigin : uint32_t { Begin = 0, Current = 1, End = 2 };

// Read access, plus write access when `forUpdate`; others may read, and
// write too with `shareWrite`; the file must exist. A folder is refused, and
// for reading alone anything that is not a regular file (a FIFO, a device),
// without waiting for it.
OsHandle OsOpenFile(const NamePair& name, bool forUpdate, bool shareWrite);
// Read-write, replacing an existing file, others may read.
OsHandle OsCreateFile(const NamePair& name);
// Read-write, failing when anything of the name exists (a link included).
OsHandle OsCreateNewFile(const NamePair& name);
// As OsCreateNewFile, for a temporary file that a later run must not take
// for a stale one while this handle is open (OsDeleteStaleTemporary).
OsHandle OsCreateTemporaryFile(const NamePair& name);
// Deletes a temporary file left by a run that ended without cleaning up:
// only below the write root, only a regular file (never through a link),
// and only when no running extraction holds it open.
bool OsDeleteStaleTemporary(const NamePair& name);
// Puts the file's data on the disk (fsync, FlushFileBuffers).
bool OsFlushFile(OsHandle handle);
bool OsCloseFile(OsHandle handle);
// Bytes read (0 at the end), or -1.
int32_t OsReadFile(OsHandle handle, void* buffer, uint32_t size);
// False when not every byte was written; `written` tells how many were.
bool OsWriteFile(OsHandle handle, const void* data, uint32_t size, uint32_t& written);
bool OsSeekFile(OsHandle handle, int64_t offset, SeekOrigin origin);
// The current position, or -1.
int64_t OsTellFile(OsHandle handle);
// The file's length in bytes, or -1; the position stays where it is.
int64_t OsFileLength(OsHandle handle);
// Cuts or extends the file to `size` bytes and moves to its start; false
// when the size could not be set.
bool OsSetSizeAndRewind(OsHandle handle, int64_t size);
// Null times stay as they are. Systems that keep no creation time ignore it.
bool OsSetFileTimes(OsHandle handle, const FileTime* creation, const FileTime* access,
                    const FileTime* modification);
// Gives the open file `handle`, named `name`, the attributes (as
// SetAttributes does by name). Through the handle where the system can; by
// the name where it cannot, which is safe there because a file open
// without delete sharing can be neither moved nor deleted, so the name
// still leads to it.
bool OsSetFileAttributes(OsHandle handle, const NamePair& name, uint32_t attributes);
// A character device (a console, "nul", a terminal) or a pipe.
bool OsIsCharDeviceOrPipe(OsHandle handle);
bool OsDeleteFile(const NamePair& name);
// The name is a device or a pipe ("nul", a FIFO), which must be written
// where it is rather than replaced.
bool OsIsDeviceName(const NamePair& name);
// Moves a file to `to`. With `replaceExisting` a file of that name is
// replaced, and the move itself is put on the disk before this returns;
// without it the move fails when something has taken the name meanwhile.
bool OsMoveFile(const NamePair& from, const NamePair& to, bool replaceExisting);
