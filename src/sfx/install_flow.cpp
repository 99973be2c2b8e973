/*
 * Holds the install flow's helpers that need no window: the end-of-run message, the start dialog's
 * default text, the elevated copy's parameters, the probe file name and percent from byte counts.
 * TextBuilder keeps every bounded write terminated and records a cut, which
 * FormatElevationParameters reports.
 */
#include "sfx/install_flow.h"

#include "report/hooks.h"
#include "report/messages.h"
#include "support/charset.h"
#include "support/memory.h"
#include "support/strings.h"

uint32_t EndStepMessage(ExitCode code) {
  if (code == ExitCode::CreateError) return MsgFilesNotCreated;
  if (code == ExitCode::CrcError) return MsgDataCorrupt;
  return MsgInstallErrors;
}

void BuildDefaultText(char* out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  size_t length = 0;
  for (uint32_t id = MsgDefaultText1; id <= MsgDefaultText6; id++) {
    const char* part = LoadText(id);
    const size_t partLength = StrLen(part);
    // Stops at the first part that, with its leading blank and the terminator, would not fit;
    // later, shorter parts are not tried.
    if (length + 1 + partLength >= size) break;
    out[length++] = ' ';
    MemCopy(out + length, part, partLength);
    length += partLength;
    out[length] = 0;
  }
}

namespace {

// Appends to a bounded buffer and remembers whether everything fitted.
class TextBuilder {
public:
  TextBuilder(char* out, size_t size) : out_(out), size_(size) {
    if (size_ > 0) out_[0] = 0;
  }
  void Raw(const char* text) { Append(text, false); }
  // Without double quotes: a value cannot close the quotes around it.
  void Value(const char* text) { Append(text, true); }
  bool Fitted() const { return fitted_; }

private:
  void Append(const char* text, bool dropQuotes) {
    for (const char* p = text; *p != 0; p++) {
      if (dropQuotes && *p == '"') continue;
      // One byte stays for the terminator, so a size of n holds at most n - 1 characters. Once a
      // text is cut, later appends stop at once.
      if (length_ + 1 >= size_) {
        fitted_ = false;
        return;
      }
      out_[length_++] = *p;
      out_[length_] = 0;
    }
  }

  char* out_;
  size_t size_;
  size_t length_ = 0;
  bool fitted_ = true;
};

}  // namespace

bool FormatElevationParameters(char* out, size_t size, const char* destination,
                               const SfxSettings& settings) {
  TextBuilder text(out, size);
  text.Raw("-el -s2 \"-d");
  text.Value(destination);
  text.Raw("\" \"-p");
  if (settings.passwordFromCommandLine) text.Value(settings.password);
  text.Raw("\" \"-sp");
  text.Value(settings.setupParameters);
  text.Raw("\"");
  if (settings.decodeThreads > 0) {
    // A thread count the user chose holds for the elevated copy too.
    char threads[16];
    // Even a full int fits in 16 bytes: four characters, at most eleven for the number, then the
    // terminator.
    FormatText(threads, " -mt%d", int(settings.decodeThreads));
    text.Raw(threads);
  }
  return text.Fitted();
}

void FormatProbeFileName(char* out, uint32_t tickCount) {
  FormatText(out, "__tmp_moq_sfx_access_check_%u", tickCount);
}

uint32_t Percent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  if (done > total) return 100;
  // Here done * 100 cannot overflow; for example, 50 of 200 gives 5000 / 200 = 25.
  if (done <= UINT64_MAX / 100) return static_cast<uint32_t>(done * 100 / total);
  // Beyond 2^64 / 100 bytes the fraction is taken the other way round.
  return static_cast<uint32_t>(done / (total / 100));
}
