// The installer's side of the interaction hooks: the driver's reports and
// questions go to the start dialog's log and progress bar and to the prompt
// dialogs.
#include <windows.h>

#include "report/hooks.h"
#include "ui/dialogs_win32.h"
#include "ui/message_catalog.h"
#include "ui/message_log.h"
#include "ui/program_start.h"
#include "ui/prompts.h"

namespace {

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
  bool AskPassword(int32_t mode, const char* fileName, char* out, uint32_t size) override {
    return AnswerPassword(Win32PromptDialogs(), mode, fileName, out, size);
  }
  int32_t AskNextVolume(char* path) override { return AnswerNextVolume(Win32PromptDialogs(), path); }
  void AskReplace(char& answer, char* path, uint32_t newSize, uint32_t newTime) override {
    AnswerReplace(Win32PromptDialogs(), answer, path, newSize, newTime);
  }
  bool AskRetry(const char* text, const char* title) override {
    HWND owner = static_cast<HWND>(Interaction().messageOwner);
    return MessageBoxA(owner, text, title, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
  }
  void StopAfterFatalError() override { ::StopAfterFatalError(); }
};

}  // namespace

void InstallDialogHooks() {
  static DialogHooks hooks;
  SetHooks(&hooks);
}
