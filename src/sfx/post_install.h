// The actions the script triggers around the extraction: deleting old
// files ("Delete"), shortcuts ("Shortcut"), starting programs ("Setup",
// "Presetup"), waiting for them, and removing the "TempMode" folder. They
// run with the destination as the current folder and report nothing.
//
// The text rules (how a command splits into program and parameters, a
// shortcut's target and arguments, the link's path, which masks are
// allowed) are portable and tested natively; the actions themselves are
// Win32 (ui/post_install_win32.h).
#pragma once

#include <cstddef>

#include "sfx/script_host.h"

// "Setup" and "Presetup" commands of this many characters or more are
// ignored.
constexpr size_t MaxSetupCommandLength = 1014;

// Splits a command into the program (`program`, ScriptPathSize bytes,
// without an opening quote) and its parameters (`parameters`, as long:
// after the first blank outside quotes, or from a "/" that follows the
// name directly; the name then ends before the "/"). False for a command
// too long to run.
bool SplitSetupCommand(const char* commandText, char* program, char* parameters);

// Splits the target field of a "Shortcut" into the target and its
// arguments (both ScriptPathSize bytes). A quoted target ends at its
// closing quote; an unquoted one that names no file is cut at the last
// blank or "/" before which an existing file is named (`exists`).
void SplitShortcutTarget(const char* field, char* target, char* arguments, bool (*exists)(const char*));

// The link file for a "Shortcut": `folder` (with a trailing "\"), the
// subfolder, the name part of `linkName` (or of `targetField` when that is
// empty) and ".lnk" unless it has that extension. False when the
// subfolder would leave `folder` (a root, a drive or a ".." part) or the
// path does not fit ScriptPathSize bytes.
bool BuildLinkPath(const char* folder, const char* subfolder, const char* linkName, const char* targetField,
                   char* linkPath);

// A "Delete" value names entries of the destination only: not empty, no
// root, drive or ".." part.
bool IsDestinationMask(const char* mask);

// Whether `folder` (the current folder) is a drive root for "Delete": it is
// shorter than 4 characters, or no longer than its root.
bool IsDriveRootFolder(const char* folder);

// The shell folder kind of a "Shortcut" by its first field: 'P' programs
// menu, 'S' start menu, 'T' startup folder, anything else the desktop.
char ShortcutKind(const char* field);
