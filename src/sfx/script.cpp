#include "sfx/script.h"

#include "fs/path_parts.h"
#include "report/hooks.h"
#include "sfx/environment.h"
#include "sfx/sfx_settings.h"
#include "support/charset.h"
#include "support/dbcs.h"
#include "support/memory.h"
#include "support/strings.h"

namespace {

// A block ends before a line that would take its text past this many bytes,
// leaving room for the line end and the terminator.
constexpr size_t BlockTextLimit = ScriptBlockSize - 5;
// Longer "TempMode" questions are cut.
constexpr size_t MaxQuestionLength = 2048;
// Temporary folder names: "MoqSFX" and a counter.
const char* const TempFolderPrefix = "MoqSFX";
constexpr int32_t MaxTempFolderTries = 100000;

// One line as parsed. Heap-allocated: six fields of 4 KiB each.
struct ScriptCommand {
  char keyword[ScriptLineSize];
  char value[ScriptLineSize];
  bool hasEquals;
  bool lineCut;
  char fields[ScriptFieldCount][ScriptLineSize];
};

// Appends `text` to the heap string `target`, after `separator` when
// `target` already holds a text. The old string stays on failure.
void AppendText(char*& target, const char* separator, const char* text) {
  const size_t held = target != nullptr ? StrLen(target) : 0;
  const size_t sepLength = target != nullptr ? StrLen(separator) : 0;
  char* joined = static_cast<char*>(MemRealloc(target, held + sepLength + StrLen(text) + 1));
  if (joined == nullptr) return;
  if (target == nullptr) joined[0] = 0;
  StrCat(joined, target != nullptr ? separator : "");
  StrCat(joined, text);
  target = joined;
}

// One command line being run: what a command's rule works with.
struct CommandLine {
  ScriptHost& host;
  SfxSettings& settings;
  const ScriptCommand& command;
  const char* next;  // the text after the line: a block's start
  ScriptPass pass;
};

// "Silent" and "Overwrite", by the first character of the value.
void ApplySilent(SfxSettings& settings, const char* value) {
  // -s and -s1 cannot be undone by the script; -s2 can.
  if (settings.silentMode == 1) return;
  settings.silentMode = IsDigitChar(value[0]) ? value[0] - '0' : 2;
}

void ApplyOverwrite(SfxSettings& settings, const char* value) {
  switch (value[0]) {
    case 0:
    case '1':
      settings.overwriteAll = true;
      settings.skipExisting = false;
      break;
    case '0':
      settings.overwriteAll = false;
      settings.skipExisting = false;
      break;
    case '2':
      settings.overwriteAll = false;
      settings.skipExisting = true;
      break;
    default:
      break;
  }
}

// "Path": a path that names no root and no ".\" goes below the folder for
// programs.
void ApplyPath(ScriptHost& host, SfxSettings& settings, const char* value) {
  if (settings.destinationOverride[0] != 0) return;
  const char* text = value[0] == '"' ? value + 1 : value;
  if (StrLen(text) >= ScriptPathSize) return;

  char result[ScriptPathSize];
  if (text[0] == '.' && text[1] == '\\') {
    StrCopyZ(result, text + 2, sizeof result);
  } else if (text[0] == '\\' || (text[0] != 0 && text[1] == ':')) {
    StrCopyZ(result, text, sizeof result);
  } else if (host.ReadProgramFilesFolder(result, sizeof result)) {
    if (result[0] != 0) AddTrailingBackslash(result, sizeof result);
    if (StrLen(result) + StrLen(text) < ScriptPathSize - 1) StrCat(result, text);
  } else {
    StrCopyZ(result, text, sizeof result);
  }
  char* lastQuote = StrRChr(result, '"');
  if (lastQuote != nullptr && lastQuote[1] == 0) *lastQuote = 0;

  StrCopyZ(settings.defaultDestination, result, sizeof settings.defaultDestination);
  LoadSavedDestinationPath(host, result);
  host.SetDestination(result);
  host.AddDestinationChoice(settings.defaultDestination);
  if (!StrEqual(result, settings.defaultDestination)) host.AddDestinationChoice(result);
}

// "\n" is a line break and "\\" one backslash; other backslashes stay.
void UnescapeQuestionText(char* text) {
  char* out = text;
  for (const char* p = text; *p != 0; ++p) {
    if (p[0] == '\\' && (p[1] == 'n' || p[1] == '\\')) {
      *out++ = p[1] == 'n' ? '\n' : '\\';
      ++p;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
}

// "TempMode" in its folder pass: a fresh folder name as the destination,
// then the question, if any.
void ApplyTempFolder(ScriptHost& host, SfxSettings& settings, const ScriptCommand& command) {
  char folder[ScriptPathSize] = {};
  host.ReadTempFolder(folder, sizeof folder);
  AddTrailingBackslash(folder, sizeof folder);
  char name[NameBufferSize];
  for (int32_t i = 0; i < MaxTempFolderTries; ++i) {
    FormatText(name, "%s%s%d", folder, TempFolderPrefix, i);
    if (!host.PathExists(name)) break;
  }
  host.SetDestination(name);

  const char* value = command.value;
  if (value[0] == 0 || settings.silentFromCommandLine) return;
  char question[ScriptLineSize] = {};
  char title[ScriptLineSize] = {};
  if (StrChr(value, ',') == nullptr) {
    const char* at = StrChr(value, '@');
    if (at != nullptr) {
      StrCopyZ(question, value, size_t(at - value) + 1);
      StrCopyZ(title, at + 1, sizeof title);
    }
  }
  if (title[0] == 0) {
    StrCopyZ(question, command.fields[0], sizeof question);
    StrCopyZ(title, command.fields[1], sizeof title);
  }
  UnescapeQuestionText(question);
  question[MaxQuestionLength] = 0;
  if (host.AskYesNo(question, title)) return;
  settings.tempDeclined = true;
  Interaction().cancelState = CancelState::Cancelled;
  host.EndWindow(1);
}

// A "Text" or "License" block: the value when the line has "=" ("Text"
// only), else the block after the line.
void AppendIntroText(SfxSettings& settings, const ScriptCommand& command, const char* next) {
  if (command.hasEquals) {
    AppendText(settings.introText, "<br>", command.value);
    return;
  }
  char* block = ReadScriptBlock(next);
  if (block == nullptr) return;
  AppendText(settings.introText, "<br>", block);
  MemFree(block);
}

void ApplyLicense(ScriptHost& host, SfxSettings& settings, const ScriptCommand& command, const char* next) {
  if (command.value[0] != 0) host.SetTitle(command.value);
  char* block = ReadScriptBlock(next);
  if (block == nullptr) return;
  MemFree(settings.licenseText);
  settings.licenseText = block;
}

// The commands' rules: each acts in its own pass only, except where it
// says otherwise; false stops the pass (the user refused the installation).
// "Silent" and "Overwrite" act in every pass.
bool RunSilent(CommandLine& line) {
  ApplySilent(line.settings, line.command.value);
  return true;
}
bool RunOverwrite(CommandLine& line) {
  ApplyOverwrite(line.settings, line.command.value);
  return true;
}
bool RunDelete(CommandLine& line) {
  if (line.pass == ScriptPass::DeleteFiles) line.host.DeleteByMask(line.command.value);
  return true;
}
bool RunText(CommandLine& line) {
  if (line.pass == ScriptPass::DialogSetup) AppendIntroText(line.settings, line.command, line.next);
  return true;
}
bool RunTitle(CommandLine& line) {
  if (line.pass == ScriptPass::DialogSetup) line.host.SetTitle(line.command.value);
  return true;
}
bool RunPath(CommandLine& line) {
  if (line.pass == ScriptPass::DialogSetup) ApplyPath(line.host, line.settings, line.command.value);
  return true;
}
bool RunSetup(CommandLine& line) {
  if (line.pass == ScriptPass::RunSetup) line.host.RunSetupProgram(line.command.value, false);
  return true;
}
// "TempMode" sets its flags in one pass and makes its folder in another.
bool RunTempMode(CommandLine& line) {
  if (line.pass == ScriptPass::Settings) {
    line.settings.tempMode = true;
    if (line.settings.silentMode == 0) line.settings.silentMode = 2;
  } else if (line.pass == ScriptPass::TempFolder) {
    ApplyTempFolder(line.host, line.settings, line.command);
    if (line.settings.tempDeclined) return false;
  }
  return true;
}
bool RunLicense(CommandLine& line) {
  if (line.pass == ScriptPass::LicenseDialog) ApplyLicense(line.host, line.settings, line.command, line.next);
  return true;
}
bool RunPresetup(CommandLine& line) {
  if (line.pass == ScriptPass::BeforeExtract) line.host.RunSetupProgram(line.command.value, true);
  return true;
}
bool RunShortcut(CommandLine& line) {
  if (line.pass != ScriptPass::Shortcuts) return true;
  const char* fields[ScriptFieldCount];
  for (int i = 0; i < ScriptFieldCount; ++i) fields[i] = line.command.fields[i];
  line.host.CreateShortcut(fields);
  return true;
}
bool RunSavePath(CommandLine& line) {
  if (line.pass == ScriptPass::Settings) line.settings.savePath = true;
  return true;
}

struct CommandRule {
  const char* keyword;  // matched in any case, untrimmed
  bool (*run)(CommandLine& line);
};

// Every command of the script: a new command is one row and its rule.
const CommandRule CommandRules[] = {
    {.keyword = "Silent", .run = RunSilent},
    {.keyword = "Overwrite", .run = RunOverwrite},
    {.keyword = "Delete", .run = RunDelete},
    {.keyword = "Text", .run = RunText},
    {.keyword = "Title", .run = RunTitle},
    {.keyword = "Path", .run = RunPath},
    {.keyword = "Setup", .run = RunSetup},
    {.keyword = "TempMode", .run = RunTempMode},
    {.keyword = "License", .run = RunLicense},
    {.keyword = "Presetup", .run = RunPresetup},
    {.keyword = "Shortcut", .run = RunShortcut},
    {.keyword = "SavePath", .run = RunSavePath},
};

// Runs the rule of the line's command; a line that names no command is
// passed over. False when the pass is to stop.
bool RunCommandLine(CommandLine& line) {
  for (const CommandRule& rule : CommandRules)
    if (StrCompareNoCase(line.command.keyword, rule.keyword) == 0) return rule.run(line);
  return true;
}

}  // namespace

const char* ReadScriptLine(const char* position, char* keyword, char* value, size_t size, bool& lineCut,
                           bool& hasEquals) {
  lineCut = false;
  hasEquals = false;
  keyword[0] = 0;
  if (value != nullptr) value[0] = 0;
  if (position == nullptr || *position == 0) return nullptr;

  size_t stored = 0;
  size_t counted = 0;  // the first "=" takes a place without being stored
  size_t valueStart = 0;
  for (;;) {
    const char c = *position;
    if (c == 0) break;
    ++position;
    if (c == '\r') {
      if (*position != 0) ++position;
      break;
    }
    if (c == '\n') break;
    if (c == '=' && value != nullptr && !hasEquals) {
      hasEquals = true;
      valueStart = stored;
    } else {
      keyword[stored++] = c;
    }
    if (++counted >= size - 1) {
      lineCut = true;
      break;
    }
  }
  keyword[stored] = 0;
  if (hasEquals) {
    char expanded[ScriptLineSize];
    ExpandEnvironmentText(keyword + valueStart, expanded, sizeof expanded);
    StrCopyZ(value, expanded, size);
    keyword[valueStart] = 0;
  }
  return position;
}

const char* SplitScriptField(const char* rest, char* field, size_t size) {
  field[0] = 0;
  if (rest == nullptr || *rest == 0) return nullptr;
  size_t stored = 0;
  const auto store = [&](char c) {
    if (stored + 1 < size) field[stored++] = c;
  };
  bool quoted = false;
  const char* p = rest;
  while (*p != 0) {
    if (p[0] == '"') {
      if (p[1] == '"' && (quoted || p != rest || (p[2] != ',' && p[2] != 0))) {
        store('"');
        p += 2;
      } else if (quoted) {
        quoted = false;
        ++p;
      } else if (StrChr(p + 1, '"') != nullptr) {
        quoted = true;
        ++p;
      } else {
        store('"');
        ++p;
      }
      continue;
    }
    if (p[0] == ',' && !quoted) {
      field[stored] = 0;
      ++p;
      while (*p == ' ' || *p == '\t') ++p;
      return p;
    }
    store(*p++);
  }
  field[stored] = 0;
  return p;
}

char* ReadScriptBlock(const char* position) {
  char* text = static_cast<char*>(MemAlloc(ScriptBlockSize));
  if (text == nullptr) return nullptr;
  text[0] = 0;
  size_t length = 0;
  bool endsWithLineEnd = false;
  char line[ScriptLineSize];
  bool lineCut = false;
  bool hasEquals = false;
  while ((position = ReadScriptLine(position, line, nullptr, sizeof line, lineCut, hasEquals)) != nullptr) {
    if (length == 0 && line[0] == '{') continue;
    if (line[0] == '}') break;
    const size_t lineLength = StrLen(line);
    if (lineLength + length - (endsWithLineEnd ? 2 : 0) > BlockTextLimit) break;
    MemCopy(text + length, line, lineLength + 1);
    length += lineLength;
    endsWithLineEnd = false;
    if (!lineCut) {
      while (length > 0 && text[length - 1] == ' ') --length;
      MemCopy(text + length, "\r\n", 3);
      length += 2;
      endsWithLineEnd = true;
    }
  }
  text[length] = 0;
  return text;
}

void RunScriptPass(ScriptHost& host, const char* scriptText, ScriptPass pass) {
  if (scriptText == nullptr || *scriptText == 0) return;
  ScriptCommand* command = NewObject<ScriptCommand>();
  if (command == nullptr) return;
  const char* position = scriptText;
  while ((position = ReadScriptLine(position, command->keyword, command->value, ScriptLineSize,
                                    command->lineCut, command->hasEquals)) != nullptr) {
    const char* rest = command->value;
    for (int i = 0; i < ScriptFieldCount; ++i) rest = SplitScriptField(rest, command->fields[i], ScriptLineSize);
    CommandLine line{.host = host, .settings = host.InstallerSettings(), .command = *command, .next = position,
                     .pass = pass};
    if (!RunCommandLine(line)) break;
  }
  DeleteObject(command);
}

void SavedPathValueName(const char* destination, char* out, size_t size) {
  StrCopyZ(out, destination, size);
  // By characters: a trail byte of a double-byte character may look like "\".
  for (char* p = out; *p != 0; p = NextChar(p))
    if (*p == ':' || *p == '\\' || *p == '/') *p = '%';
}

void LoadSavedDestinationPath(ScriptHost& host, char* path) {
  if (!host.InstallerSettings().savePath) return;
  char name[ScriptPathSize];
  SavedPathValueName(path, name, sizeof name);
  char saved[ScriptPathSize];
  if (host.ReadSavedPath(name, saved, sizeof saved)) StrCopyZ(path, saved, ScriptPathSize);
}

void SaveDestinationPath(ScriptHost& host, const char* destination) {
  const SfxSettings& settings = host.InstallerSettings();
  if (!settings.savePath || settings.defaultDestination[0] == 0) return;
  char name[ScriptPathSize];
  SavedPathValueName(settings.defaultDestination, name, sizeof name);
  host.WriteSavedPath(name, destination);
}
