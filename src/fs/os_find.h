// The platform's share of folder listing: one search step in the form the
// system's calls take. Which failures count as errors (rather than as
// "nothing found") is decided here, as the system's error codes differ.
#pragma once

#include <cstdint>

#include "fs/archive_time.h"
#include "fs/folder_scan.h"
#include "support/strings.h"

struct OsFoundData {
  // The found name (no folder part) in the searched form.
  char narrowName[NameBufferSize] = {};
  char16_t wideName[NameBufferSize] = {};
  char shortName[16] = {};
  uint64_t size = 0;
  uint32_t attributes = 0;
  FileTime creation = 0, access = 0, write = 0;
};

// Starts a search for `narrow` (narrow mode) or `wide` (wide mode).
// `error` is set when it failed for another reason than a missing file or
// folder.
FindHandle OsFindFirst(bool useWide, const char* narrow, const char16_t* wide, OsFoundData& found,
                       bool& error);
// False at the end (error clear) or on failure (error set).
bool OsFindNext(FindHandle handle, bool useWide, OsFoundData& found, bool& error);
void OsFindClose(FindHandle handle);
