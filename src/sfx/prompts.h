// The questions the extraction asks while it runs: the password, the next
// volume and whether an existing file is to be replaced. The answers'
// rules (a password is asked once, Yes to All and No to All are
// remembered, a cancelled rename asks again) are here; the dialogs that
// ask are behind PromptDialogs, the Win32 templates in the product and
// scripted answers in the tests.
#pragma once

#include <cstdint>

#include "report/hooks.h"
#include "sfx/sfx_settings.h"

// The result of the replace dialog.
enum class ReplaceButton : int32_t {
  NotShown = 0,  // the dialog could not be opened
  Yes = 1,
  No = 2,
  YesToAll = 3,
  Rename = 4,
  Cancel = 5,
  NoToAll = 6,
};

class PromptDialogs {
public:
  virtual ~PromptDialogs() = default;
  // Asks for a password for `fileName`. True on OK with the text (at most
  // MaxPasswordLength characters) in `out`.
  virtual bool RunPasswordDialog(PasswordFor whose, const char* fileName, char* out) = 0;
  // Shows the existing `path` beside the new file's size and time.
  virtual ReplaceButton RunReplaceDialog(const char* path, uint32_t newSize, uint32_t newTime) = 0;
  // True on OK with the new name in `path` (a 1024-byte buffer).
  virtual bool RunRenameDialog(char* path) = 0;
  // True on OK with the confirmed volume path in `path` (1024 bytes).
  virtual bool RunNextVolumeDialog(char* path) = 0;
};

// Wipes the password kept in the settings: at program end.
void WipePasswords();

// True when `out` (`size` bytes) holds a non-empty password. The first
// password given (by -p or typed) is answered from then on without asking;
// Cancel empties `out` and cancels the installation.
bool AnswerPassword(PromptDialogs& dialogs, PasswordFor whose, const char* fileName, char* out,
                    uint32_t size);

// Asks, or answers from Yes to All and No to All; a rename leaves the new
// name in `path`, a cancel cancels the installation.
ReplaceDecision AnswerReplace(PromptDialogs& dialogs, char* path, uint32_t newSize, uint32_t newTime);
