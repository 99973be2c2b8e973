// Installer scripts (the archive comment) from arbitrary bytes, run through
// every pass against a host that records nothing: line reading and cutting,
// "=" splitting with environment expansion, quoted fields, "{ ... }"
// blocks, the question's escapes and the saved-path names. The script is
// written by the archive's author, so it is hostile too; nothing may read
// or write outside its buffers, and every text handed to the host must end
// within a line buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/hooks.h"
#include "sfx/script.h"
#include "sfx/sfx_settings.h"
#include "support/strings.h"

namespace {

// A variable that expands to more than a line holds, for "%MOQ_FUZZ%".
const char* const LongVariable = "MOQ_FUZZ";
constexpr size_t LongVariableLength = 3000;

// Bits of the first input byte.
constexpr uint8_t AnswerYes = 1;
constexpr uint8_t HasProgramFiles = 2;
constexpr uint8_t HasSavedPath = 4;
// Bits 3 and 4: how many existence checks answer "exists" (a temporary
// folder name is tried until one is free, so not all of them may).
constexpr int ExistingShift = 3;
constexpr uint8_t ExistingMask = 3;
// Bits 5 to 7: the length of the folders the host reports, in steps that
// reach past ScriptPathSize.
constexpr int LengthShift = 5;
constexpr size_t LengthStep = 160;

void CheckText(const char* text) {
  if (StrLen(text) >= ScriptLineSize) __builtin_trap();
}

class FuzzHost final : public ScriptHost {
public:
  explicit FuzzHost(uint8_t options)
      : options_(options),
        existingLeft_((options >> ExistingShift) & ExistingMask),
        folder_("C:\\" + std::string(((options >> LengthShift) & 7) * LengthStep, 'f')) {}

  SfxSettings& InstallerSettings() override { return Settings(); }
  void SetTitle(const char* title) override { CheckText(title); }
  void SetDestination(const char* path) override { CheckText(path); }
  void AddDestinationChoice(const char* path) override { CheckText(path); }
  bool AskYesNo(const char* question, const char* title) override {
    CheckText(question);
    CheckText(title);
    return (options_ & AnswerYes) != 0;
  }
  void EndWindow(int) override {}
  bool ReadProgramFilesFolder(char* out, size_t size) override {
    if ((options_ & HasProgramFiles) == 0) return false;
    StrCopyZ(out, folder_.c_str(), size);
    return true;
  }
  bool ReadSavedPath(const char* valueName, char* out, size_t size) override {
    CheckText(valueName);
    if ((options_ & HasSavedPath) == 0) return false;
    StrCopyZ(out, folder_.c_str(), size);
    return true;
  }
  void WriteSavedPath(const char* valueName, const char* path) override {
    CheckText(valueName);
    CheckText(path);
  }
  bool ReadTempFolder(char* out, size_t size) override {
    StrCopyZ(out, folder_.c_str(), size);
    return true;
  }
  bool PathExists(const char* path) override {
    CheckText(path);
    if (existingLeft_ == 0) return false;
    --existingLeft_;
    return true;
  }
  void DeleteByMask(const char* mask) override { CheckText(mask); }
  void CreateShortcut(const char* const fields[ScriptFieldCount]) override {
    for (int i = 0; i < ScriptFieldCount; ++i) CheckText(fields[i]);
  }
  void RunSetupProgram(const char* commandText, bool) override { CheckText(commandText); }

private:
  uint8_t options_;
  int existingLeft_;
  std::string folder_;
};

// The order in which the install flow runs the passes.
const ScriptPass FlowOrder[] = {ScriptPass::Settings,      ScriptPass::DialogSetup,   ScriptPass::LicenseDialog,
                                ScriptPass::TempFolder,    ScriptPass::BeforeExtract, ScriptPass::DeleteFiles,
                                ScriptPass::Shortcuts,     ScriptPass::RunSetup};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv(LongVariable, std::string(LongVariableLength, 'v').c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FuzzHost host(data[0]);
  // The comment reaches the script as a terminated string; a zero byte
  // inside simply ends it early.
  const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
  ResetSettings();
  Interaction().cancelState = CancelState::Running;
  for (ScriptPass pass : FlowOrder) RunScriptPass(host, script.c_str(), pass);

  char path[ScriptPathSize];
  StrCopyZ(path, Settings().defaultDestination, sizeof path);
  LoadSavedDestinationPath(host, path);
  if (StrLen(path) >= ScriptPathSize) __builtin_trap();
  SaveDestinationPath(host, path);
  ResetSettings();
  return 0;
}
