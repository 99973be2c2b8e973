#include "app/overwrite.h"

#include "fs/file_handle.h"
#include "fs/folders.h"
#include "fs/path_parts.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "support/strings.h"

namespace {

// A rename left a new name in `answer`: a bare name replaces only the
// name part of `name`, a name with a folder replaces it whole.
void TakeNewName(char* name, const char* answer) {
  if (NamePart(answer) != answer) {
    StrCopyZ(name, answer, NameBufferSize);
    return;
  }
  char* namePart = NamePart(name);
  StrCopyZ(namePart, answer, NameBufferSize - static_cast<size_t>(namePart - name));
}

}  // namespace

bool CreateOutputFile(FileHandle* output, char* name, char16_t* nameW, uint32_t fileTime,
                      uint64_t unpSize, bool& userSkipped) {
  userSkipped = false;
  bool firstClash = true;
  // Left true only when the name was found free, the last answer it needs.
  bool missing = true;
  while (Exists(NamePair(name, nameW))) {
    if (firstClash) {
      firstClash = false;
      if (ResolveShortNameClash(name, nameW)) continue;
    }
    char question[HookPathSize];
    StrCopyZ(question, name, sizeof question);
    const ReplaceDecision decision = Hooks().AskReplace(question, static_cast<uint32_t>(unpSize), fileTime);
    if (decision == ReplaceDecision::Replace) {
      missing = false;
      break;
    }
    if (decision == ReplaceDecision::Rename) {
      TakeNewName(name, question);
      if (nameW != nullptr) nameW[0] = 0;
      continue;
    }
    // A cancel ends the run; still here, it came before any run had
    // started. Without a question the existing file is kept rather than
    // asked about forever.
    if (decision == ReplaceDecision::Cancel) FatalExit(ExitCode::UserBreak);
    userSkipped = true;
    return false;
  }
  const NamePair target(name, nameW);
  if (output != nullptr) {
    // A folder is never replaced by a file.
    if (!missing && IsDirectoryAttr(GetAttributes(target))) return false;
    // The new file is written beside the old one and replaces it only when
    // complete (FileHandle::MoveIntoPlace): a damaged entry never costs the
    // user the file it was to replace.
    if (output->CreateReplacement(target, missing ? NameSeen::Missing : NameSeen::Unknown)) return true;
    // A missing folder refuses the file; it is made only after the plain
    // attempt failed.
    CreateFolderChain(target, true);
    return output->CreateReplacement(target);
  }
  // A read-only file refuses to be deleted.
  ClearAttributes(target);
  CreateFolderChain(target, true);
  return DeleteFileByName(target);
}
