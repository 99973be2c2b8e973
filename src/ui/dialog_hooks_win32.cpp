// The installer's side of the interaction hooks: the driver's reports and
// questions go to the start dialog's log and progress bar and to the prompt
// dialogs.
#include <windows.h>

#include "report/hooks.h"
#include "sfx/message_catalog.h"
#include "sfx/prompts.h"
#include "ui/dialogs_win32.h"
#include "ui/message_log_win32.h"
#include "ui/program_start_win32.h"

namespace {

// Passes each interaction hook on to the installer's Win32 function of the same name at global
// scope; passwords and replace questions go through the Answer helpers on the prompt dialogs.
class DialogHooks final : public InteractionHooks {
public:
  const char* LoadText(uint32_t id) override { return LoadCatalogText(id); }
  void AppendLogLine(bool isError, const char* text) override { ::AppendLogLine(isError, text); }
  bool ReportFileStart(const char* name, bool skipping) override {
    return ::ReportFileStart(name, skipping);
  }
  void UpdateProgress(uint64_t volumeSize, uint64_t volumePosition, uint64_t entrySize,
                      uint64_t entryDone) override {
    ::UpdateProgress(volumeSize, volumePosition, entrySize, entryDone);
  }
  void PumpOneMessage() override { ::PumpOneMessage(); }
  bool AskPassword(PasswordFor whose, const char* fileName, char* out, uint32_t size) override {
    return AnswerPassword(Win32PromptDialogs(), whose, fileName, out, size);
  }
  bool AskNextVolume(char* path) override { return Win32PromptDialogs().RunNextVolumeDialog(path); }
  ReplaceDecision AskReplace(char* path, uint32_t newSize, uint32_t newTime) override {
    return AnswerReplace(Win32PromptDialogs(), path, newSize, newTime);
  }
  bool AskRetry(const char* text, const char* title) override {
    // The retry question is owned by the window stored as messageOwner.
    HWND owner = static_cast<HWND>(Interaction().messageOwner);
    // True only for Retry; Cancel or closing the box gives false.
    return MessageBoxA(owner, text, title, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
  }
  void StopAfterFatalError() override { ::StopAfterFatalError(); }
};

}  // namespace

void InstallDialogHooks() {
  // The object is static, so it outlives this call for as long as the hooks use it, and repeated
  // calls install the same object.
  static DialogHooks hooks;
  SetHooks(&hooks);
}
