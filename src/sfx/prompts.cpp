/*
 * Answers the extraction's questions through PromptDialogs, keeping the answers in the shared
 * Settings(): the password buffer and the overwriteAll and skipExisting flags. A Cancel in the
 * password dialog, the Cancel button of the replace dialog, or a declined rename followed by
 * Cancel sets the cancel state in Interaction().
 */
#include "sfx/prompts.h"

#include "fs/folders.h"
#include "report/hooks.h"
#include "support/memory.h"
#include "support/strings.h"

void WipePasswords() {
  MemWipe(Settings().password, sizeof Settings().password);
}

bool AnswerPassword(PromptDialogs& dialogs, PasswordFor whose, const char* fileName, char* out,
                    uint32_t size) {
  // A zero-byte `out` cannot hold even the terminator.
  if (size == 0) return false;
  SfxSettings& settings = Settings();
  if (settings.password[0] != 0) {
    StrCopyZ(out, settings.password, size);
    return true;
  }
  // The dialog types into the one buffer that keeps the password.
  if (dialogs.RunPasswordDialog(whose, fileName, settings.password)) {
    StrCopyZ(out, settings.password, size);
  } else {
    // Clears whatever the dialog left typed in the buffer.
    MemWipe(settings.password, sizeof settings.password);
    out[0] = 0;
    Interaction().cancelState = CancelState::Cancelled;
  }
  // A typed password never goes on the elevated copy's command line.
  if (out[0] != 0) settings.passwordFromCommandLine = false;
  return out[0] != 0;
}

ReplaceDecision AnswerReplace(PromptDialogs& dialogs, char* path, uint32_t newSize, uint32_t newTime) {
  SfxSettings& settings = Settings();
  // Loops again only after a cancelled rename.
  for (;;) {
    ReplaceButton code;
    // Yes to All wins over No to All if both flags are set.
    if (settings.overwriteAll) {
      code = ReplaceButton::Yes;
    } else if (settings.skipExisting) {
      code = ReplaceButton::No;
    } else {
      code = dialogs.RunReplaceDialog(path, newSize, newTime);
    }
    switch (code) {
      case ReplaceButton::YesToAll:
        settings.overwriteAll = true;
        [[fallthrough]];
      case ReplaceButton::Yes:
        return ReplaceDecision::Replace;
      case ReplaceButton::NoToAll:
        settings.skipExisting = true;
        [[fallthrough]];
      case ReplaceButton::No:
        return ReplaceDecision::Keep;
      case ReplaceButton::Cancel:
        Interaction().cancelState = CancelState::Cancelled;
        return ReplaceDecision::Cancel;
      case ReplaceButton::Rename:
        if (dialogs.RunRenameDialog(path)) return ReplaceDecision::Rename;
        break;  // a cancelled rename asks the whole question again
      case ReplaceButton::NotShown:
        return ReplaceDecision::NotAsked;
    }
  }
}
