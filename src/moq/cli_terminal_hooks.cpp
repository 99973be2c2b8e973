#include "moq/cli_terminal_hooks.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "fs/folders.h"
#include "moq/cli_names.h"
#include "moq/cli_password.h"
#include "moq/cli_progress.h"
#include "moq/cli_terminal.h"
#include "moq/cli_text.h"
#include "report/messages.h"

namespace {

// The bar is redrawn at most this often: drawing is cheap, but a terminal
// that scrolls thousands of redraws a second slows the run down.
const uint64_t RedrawMilliseconds = 100;

// A line read with a limit may take another byte below the limit, or at it
// when its last byte is a CR that the line end may follow.
bool MayGrow(const std::string& line, size_t limit) {
  return line.size() < limit || (line.size() == limit && !line.empty() && line.back() == '\r');
}

class RealConsole : public ConsoleIo {
public:
  void Write(bool toError, const std::string& text) override {
    std::FILE* stream = toError ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
  }
  bool CanAsk() override { return IsTerminal(StdStream::Input); }
  bool ReadLine(std::string& line, bool echo) override { return ReadTerminalLine(line, echo); }
  bool ReadInputLine(std::string& line, size_t limit) override {
    line.clear();
    int c = -1;
    while (MayGrow(line, limit)) {
      c = ReadInputByte();
      if (c < 0 || c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
    const bool cut = c >= 0 && c != '\n';
    if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
    return c >= 0 || !line.empty();
  }
  unsigned Width() override { return TerminalWidth(); }
  uint64_t NowMilliseconds() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  bool TakeInterrupt() override { return ::TakeInterrupt(); }
};

// `argument` is a name from an archive or a file system: made showable.
std::string Format(const char* format, const char* argument) {
  char text[2048];
  std::snprintf(text, sizeof text, format, Showable(argument).c_str());
  return text;
}

void CopyOut(const std::string& text, char* out, uint32_t size) {
  if (size == 0) return;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

ConsoleIo& SystemConsole() {
  static RealConsole console;
  return console;
}

TerminalHooks::TerminalHooks(const TerminalSettings& settings, ConsoleIo& console)
    : settings_(settings), console_(console) {
  if (settings_.quiet) settings_.progressBar = false;
  startTime_ = console_.NowMilliseconds();
}

TerminalHooks::~TerminalHooks() = default;

void TerminalHooks::ClearBar() {
  if (!barShown_) return;
  // Blanks all but the last column, as the bar does, so that no terminal
  // wraps to a new line. Built by appending: GCC 12 at -O3 misreads
  // `"\r" + std::string(n, ' ')` as an overlapping copy (-Wrestrict).
  const unsigned width = console_.Width();
  std::string blank = "\r";
  blank.append(width > 1 ? width - 1 : 0, ' ');
  blank += '\r';
  console_.Write(false, blank);
  barShown_ = false;
}

void TerminalHooks::DrawBar(bool force) {
  if (!settings_.progressBar) return;
  const uint64_t now = console_.NowMilliseconds();
  if (!force && drawnOnce_ && now - lastDraw_ < RedrawMilliseconds) return;
  lastDraw_ = now;
  drawnOnce_ = true;
  const double seconds = static_cast<double>(now - startTime_) / 1000.0;
  const double rate = seconds > 0 ? static_cast<double>(bytesBefore_ + entryDone_) / seconds : 0;
  const unsigned width = console_.Width();
  std::string line = FormatProgressLine(total_, done_, rate, entry_, width);
  // Pad over what the previous, possibly longer, line left behind.
  const size_t columns = Utf8Columns(line);
  if (columns + 1 < width) line.append(width - 1 - columns, ' ');
  console_.Write(false, "\r" + line);
  barShown_ = true;
}

void TerminalHooks::Finish() { ClearBar(); }

void TerminalHooks::AppendLogLine(bool isError, const char* text) {
  if (!isError && settings_.quiet) return;
  ClearBar();
  // Messages carry names from the archive.
  console_.Write(isError, Showable(text) + "\n");
}

bool TerminalHooks::ReportFileStart(const char* name, bool skipping) {
  const char* format = skipping ? LoadText(MsgSkipping)
                                : settings_.testing ? "Testing %s" : LoadText(MsgExtracting);
  bytesBefore_ += entryDone_;
  entryDone_ = 0;
  const std::string shown = DisplayedEntryName(name);
  entry_ = Showable(shown);
  if (!settings_.quiet && *format) {
    ClearBar();
    console_.Write(false, Format(format, shown.c_str()) + "\n");
  }
  DrawBar(false);
  PumpOneMessage();
  return Interaction().cancelState == CancelState::Running;
}

void TerminalHooks::UpdateProgress(uint64_t volumeSize, uint64_t volumePosition, uint64_t entrySize,
                                   uint64_t entryDone) {
  total_ = volumeSize;
  done_ = volumePosition;
  entryDone_ = entryDone;
  DrawBar(false);
  PumpOneMessage();
}

void TerminalHooks::ShowWork(uint64_t total, uint64_t done, const std::string& entry) {
  total_ = total;
  done_ = done;
  entryDone_ = done;
  const std::string shown = DisplayedEntryName(entry);
  if (Showable(shown) != entry_) {
    entry_ = Showable(shown);
    if (!settings_.quiet) {
      ClearBar();
      console_.Write(false, Format("Adding %s", shown.c_str()) + "\n");
    }
  }
  DrawBar(false);
  PumpOneMessage();
}

void TerminalHooks::PumpOneMessage() {
  // Ctrl+C becomes the cancel of the dialog's Cancel button: the run stops
  // at its next check and cleans up what it had begun.
  if (console_.TakeInterrupt()) Interaction().cancelState = CancelState::Cancelled;
}

bool TerminalHooks::Ask(const std::string& question, std::string& answer, bool echo) {
  answer.clear();
  if (!console_.CanAsk()) return false;
  ClearBar();
  console_.Write(true, question);
  return console_.ReadLine(answer, echo);
}

bool TerminalHooks::AskPassword(PasswordFor whose, const char* fileName, char* out, uint32_t size) {
  // The answer goes straight into the run's password buffer, which keeps it
  // for the rest of the run: no copy stays here.
  std::string answer;
  answer.reserve(PasswordAnswerRoom);
  const char* what = whose == PasswordFor::ArchiveHeaders ? "the archive %s" : "%s";
  if (!Ask("Enter password for " + Format(what, fileName) + ": ", answer, false)) answer.clear();
  CopyOut(answer, out, size);
  const bool given = !answer.empty();
  WipeString(answer);
  // With nobody to ask there was no cancel: the engine says that a
  // password is needed.
  if (!given && console_.CanAsk()) Interaction().cancelState = CancelState::Cancelled;
  return given;
}

bool TerminalHooks::AskNextVolume(char* path) {
  std::string answer;
  if (!Ask(Format("The next volume %s is missing.\n", path) +
               "Type its path, or press Enter to use the name above, or type - to cancel: ",
           answer, true))
    return false;
  if (answer == "-") return false;
  if (!answer.empty()) CopyOut(answer, path, HookPathSize);
  return true;
}

ReplaceDecision TerminalHooks::AskReplace(char* path, uint32_t newSize, uint32_t newTime) {
  if (settings_.replace == ReplaceMode::All || replaceAll_) return ReplaceDecision::Replace;
  if (settings_.replace == ReplaceMode::Never || replaceNever_) return ReplaceDecision::Keep;
  std::string typed;
  for (;;) {
    if (!Ask(Format("%s already exists. Replace it?\n", path) +
                 "[y]es, [n]o, [a]ll, ne[v]er, [r]ename, [c]ancel: ",
             typed, true))
      return ReplaceDecision::Keep;
    switch (typed.empty() ? 0 : typed[0]) {
      case 'a': case 'A':
        replaceAll_ = true;
        [[fallthrough]];
      case 'y': case 'Y':
        return ReplaceDecision::Replace;
      case 'v': case 'V':
        replaceNever_ = true;
        [[fallthrough]];
      case 'n': case 'N':
        return ReplaceDecision::Keep;
      case 'c': case 'C':
        Interaction().cancelState = CancelState::Cancelled;
        return ReplaceDecision::Cancel;
      case 'r': case 'R': {
        std::string name;
        if (!Ask("New name: ", name, true) || name.empty()) continue;
        CopyOut(name, path, HookPathSize);
        return ReplaceDecision::Rename;
      }
    }
  }
}

bool TerminalHooks::AskRetry(const char* text, const char* title) {
  std::string typed;
  for (;;) {
    if (!Ask(Showable(title) + ": " + Showable(text) + "\n[r]etry, [c]ancel: ", typed, true)) return false;
    if (!typed.empty() && (typed[0] == 'r' || typed[0] == 'R')) return true;
    if (!typed.empty() && (typed[0] == 'c' || typed[0] == 'C')) return false;
  }
}

void TerminalHooks::StopAfterFatalError() { ClearBar(); }

namespace {

TerminalSettings SettingsFor(const CliOptions& options, bool testing) {
  TerminalSettings settings;
  settings.quiet = options.quiet;
  settings.progressBar = !options.quiet && IsTerminal(StdStream::Output);
  settings.testing = testing;
  settings.replace = options.replace;
  return settings;
}

}  // namespace

ScopedTerminal::ScopedTerminal(const CliOptions& options, bool testing)
    : hooks(SettingsFor(options, testing), SystemConsole()) {
  previous_ = SetHooks(&hooks);
  Interaction().cancelState = CancelState::Running;
  CatchInterrupts();
}

ScopedTerminal::~ScopedTerminal() {
  hooks.Finish();
  SetHooks(previous_);
}
