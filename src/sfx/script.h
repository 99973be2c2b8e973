// The installer script: the archive comment, one command per line, run in
// eight passes at eight moments of the install flow. Each command acts in
// its own pass only; "Silent" and "Overwrite" act in every pass. Nothing is
// trimmed: "Path = X" is the keyword "Path " and matches no command, and a
// value keeps its leading blanks. Lines that match no command (comments,
// blank lines) are ignored, and the lines of a "Text" or "License" block are
// examined as commands too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sfx/script_host.h"

// Line, keyword, value and field buffers.
constexpr size_t ScriptLineSize = 4096;
// Room for a "Text" or "License" block, terminator included.
constexpr size_t ScriptBlockSize = 65536;

// The passes; the numbers are the passes' identifiers.
enum class ScriptPass : int32_t {
  DialogSetup = 0,    // "Text", "Title", "Path"
  TempFolder = 1,     // "TempMode": the folder and the question
  DeleteFiles = 2,    // "Delete"
  LicenseDialog = 3,  // "License"
  RunSetup = 4,       // "Setup"
  BeforeExtract = 5,  // "Presetup"
  Shortcuts = 6,      // "Shortcut"
  Settings = 7,       // "SavePath", "TempMode": the flags
};

// Runs the script once for `pass` on the host's settings. A null or empty
// script does nothing.
void RunScriptPass(ScriptHost& host, const char* scriptText, ScriptPass pass);

// Reads one line at `position` into `keyword` (`size` bytes) and returns
// where the next line starts, or null at the end of the text. With `value`
// (also `size` bytes) the first "=" splits the line: the rest, environment
// variables expanded, goes to `value`; without it "=" is an ordinary
// character. A line of `size` - 1 characters or more is cut (`lineCut`) and
// its remainder is the next line.
const char* ReadScriptLine(const char* position, char* keyword, char* value, size_t size, bool& lineCut,
                           bool& hasEquals);

// Copies the next comma-separated field of `rest` into `field` (`size`
// bytes) and returns the rest after it, blanks after the comma skipped; null
// when there is nothing left. Quotes group and are removed; "" inside a
// field is a literal quote.
const char* SplitScriptField(const char* rest, char* field, size_t size);

// The "{ ... }" block that starts at `position` (the line after the
// command's), lines joined by CR LF with trailing blanks removed, as a heap
// string (MemAlloc) the caller frees; null without memory.
char* ReadScriptBlock(const char* position);

// The registry value name of a destination: ":", "\" and "/" become "%".
void SavedPathValueName(const char* destination, char* out, size_t size);
// With "SavePath": replaces `path` (ScriptPathSize bytes, holding the
// default destination) by the remembered destination, if there is one.
void LoadSavedDestinationPath(ScriptHost& host, char* path);
// With "SavePath" and a default destination: remembers `destination`.
void SaveDestinationPath(ScriptHost& host, const char* destination);
