#include <windows.h>

#include "fs/file_handle.h"
#include "fs/named_streams.h"
#include "fs/win32_names.h"
#include "support/charset.h"

namespace {

// How the system lists the main data among a file's streams, and the
// type it appends to the name of every other data stream.
constexpr wchar_t MainStream[] = L"::$DATA";
constexpr wchar_t DataType[] = L":$DATA";
constexpr size_t DataTypeLength = sizeof DataType / sizeof DataType[0] - 1;

}  // namespace

bool WriteNamedStream(const NamePair&, const StreamPath& stream, StreamContents& contents) {
  char narrow[NameBufferSize];
  if (!WideToNarrow(stream.path, narrow, sizeof narrow)) StrCopyZ(narrow, "?", sizeof narrow);
  FileHandle output;
  if (!output.CreateOrReport(NamePair(narrow, stream.path))) return false;
  // An output that is not closed here is deleted with its handle: no
  // incomplete stream remains.
  return contents.WriteTo(output) && output.Close();
}

bool ReadNamedStreams(const NamePair& file, uint32_t limit, StreamVisitor& visitor, uint32_t& skipped) {
  skipped = 0;
  if (!file.UseWide() && file.narrow == nullptr) return false;
  char16_t base[NameBufferSize];
  if (file.HasWide())
    WStrCopyZ(base, file.wide, NameBufferSize);
  else if (!NarrowToWide(file.narrow, base, NameBufferSize))
    return false;
  WIN32_FIND_STREAM_DATA found;
  HANDLE search = FindFirstStreamW(AsWide(base), FindStreamInfoStandard, &found, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // A file system without streams (FAT) lists none.
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED;
  }
  ByteArray data;
  do {
    // ":name:$DATA"; the main data is "::$DATA".
    const size_t length = wcslen(found.cStreamName);
    if (wcscmp(found.cStreamName, MainStream) == 0 || length <= DataTypeLength + 1 ||
        _wcsicmp(found.cStreamName + length - DataTypeLength, DataType) != 0)
      continue;
    if (found.StreamSize.QuadPart > limit) {
      skipped++;
      continue;
    }
    char16_t name[NameBufferSize];
    const size_t nameLength = length - DataTypeLength - 1;
    const size_t baseLength = WStrLen(base);
    if (baseLength + 1 + nameLength >= NameBufferSize) continue;
    char16_t path[NameBufferSize];
    WStrCopyZ(path, base, NameBufferSize);
    WStrCopyZ(path + baseLength, reinterpret_cast<const char16_t*>(found.cStreamName), nameLength + 2);
    WStrCopyZ(name, reinterpret_cast<const char16_t*>(found.cStreamName) + 1, nameLength + 1);
    FileHandle input;
    input.reportErrors = false;
    char narrow[NameBufferSize];
    if (!WideToNarrow(path, narrow, sizeof narrow)) StrCopyZ(narrow, "?", sizeof narrow);
    if (!input.Open(NamePair(narrow, path))) continue;
    const uint32_t size = uint32_t(found.StreamSize.QuadPart);
    data.Resize(int32_t(size));
    if (size > 0 && input.Read(data.items, size) != int32_t(size)) continue;
    visitor.Visit(name, data.items, size);
  } while (FindNextStreamW(search, &found));
  FindClose(search);
  return true;
}
