/*
 * Answers the extraction driver's questions about a password, replacing a file and the next
 * volume, using the settings where they already decide and the PromptDialogs implementation only
 * where they do not. Settings().password is the one store for the password: the dialog types into
 * it, later calls reuse it, and WipePasswords clears it at the end. Declining the password or
 * pressing Cancel sets the interaction's cancel state to Cancelled.
 */
#include "ui/prompts.h"

#include "report/hooks.h"
#include "fs/folders.h"
#include "support/memory.h"
#include "support/strings.h"

void WipePasswords() {
  MemWipe(Settings().password, sizeof Settings().password);
}

bool AnswerPassword(PromptDialogs& dialogs, int32_t mode, const char* fileName, char* out,
                    uint32_t size) {
  // With a zero size nothing is written to the output at all.
  if (size == 0) return false;
  SfxSettings& settings = Settings();
  // A password already held, from the command line or an earlier dialog, is reused for every later
  // file without asking.
  if (settings.password[0] != 0) {
    StrCopyZ(out, settings.password, size);
    return true;
  }
  // The dialog types into the one buffer that keeps the password.
  if (dialogs.RunPasswordDialog(mode, fileName, settings.password)) {
    StrCopyZ(out, settings.password, size);
  } else {
    // A declined dialog clears any partial text from the store and cancels the run; the caller
    // then receives an empty string and false.
    MemWipe(settings.password, sizeof settings.password);
    out[0] = 0;
    Interaction().cancelState = CancelState::Cancelled;
  }
  // A typed password never goes on the elevated copy's command line.
  if (out[0] != 0) settings.passwordFromCommandLine = false;
  return out[0] != 0;
}

void AnswerReplace(PromptDialogs& dialogs, char& answer, char* path, uint32_t newSize,
                   uint32_t newTime) {
  SfxSettings& settings = Settings();
  for (;;) {
    ReplaceAnswer code;
    // overwriteAll is checked before skipExisting, so it wins if both are set.
    if (settings.overwriteAll) {
      code = ReplaceAnswer::Yes;
    } else if (settings.skipExisting) {
      code = ReplaceAnswer::No;
    } else {
      code = dialogs.RunReplaceDialog(path, newSize, newTime);
    }
    switch (code) {
      case ReplaceAnswer::YesToAll:
        settings.overwriteAll = true;
        [[fallthrough]];
      case ReplaceAnswer::Yes:
        answer = 'Y';
        return;
      case ReplaceAnswer::NoToAll:
        settings.skipExisting = true;
        [[fallthrough]];
      case ReplaceAnswer::No:
        answer = 'N';
        return;
      case ReplaceAnswer::Cancel:
        Interaction().cancelState = CancelState::Cancelled;
        answer = 'C';
        return;
      case ReplaceAnswer::Rename:
        if (dialogs.RunRenameDialog(path)) {
          answer = 'R';
          return;
        }
        break;  // a cancelled rename asks the whole question again
      case ReplaceAnswer::NotShown:
        // NotShown returns without writing, so the answer keeps whatever value the caller gave it.
        return;
    }
  }
}

int32_t AnswerNextVolume(PromptDialogs& dialogs, char* path) {
  // Only 1 or 0 is ever returned.
  return dialogs.RunNextVolumeDialog(path) ? 1 : 0;
}
