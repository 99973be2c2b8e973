#include "moq/cli_list.h"

#include <cinttypes>
#include <cstdio>

#include "archive/archive_reader.h"
#include "archive/comment.h"
#include "archive/volume_switch.h"
#include "format/file_attributes.h"
#include "moq/cli_commands.h"
#include "moq/cli_terminal_hooks.h"
#include "moq/cli_text.h"
#include "report/errors.h"
#include "report/messages.h"
#include "support/charset.h"
#include "support/memory.h"

namespace {

// Column layout shared by the header, the rows and the totals.
const char RowFormat[] = "%-6s %14s %14s %5s %-19s %-8s %-5s %-5s %s";

std::string AttributeText(uint32_t attributes, bool isDirectory) {
  std::string text = ".....";
  if (isDirectory || (attributes & DirectoryAttribute)) text[0] = 'D';
  if (attributes & ReadOnlyAttribute) text[1] = 'R';
  if (attributes & HiddenAttribute) text[2] = 'H';
  if (attributes & SystemAttribute) text[3] = 'S';
  if (attributes & ArchiveAttribute) text[4] = 'A';
  return text;
}

std::string Number(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  return text;
}

std::string Row(const std::string& attributes, const std::string& size, const std::string& packed,
                const std::string& ratio, const std::string& time, const std::string& crc,
                const std::string& method, const std::string& flags, const std::string& name) {
  char line[2048];
  std::snprintf(line, sizeof line, RowFormat, attributes.c_str(), size.c_str(), packed.c_str(),
                ratio.c_str(), time.c_str(), crc.c_str(), method.c_str(), flags.c_str(), name.c_str());
  return line;
}

}  // namespace

std::string FormatRatio(uint64_t packed, uint64_t size) {
  if (size == 0) return "--";
  // Rounded to the nearest percent, computed so that sizes near 2^64 cannot overflow.
  const double percent = static_cast<double>(packed) * 100.0 / static_cast<double>(size);
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", percent);
  return text;
}

std::string FormatListHeader() {
  return Row("Attr", "Size", "Packed", "Ratio", "Date       Time", "CRC-32", "Meth", "Flags", "Name") +
         "\n" + Row("------", "--------------", "--------------", "-----", "-------------------",
                    "--------", "-----", "-----", "----");
}

std::string FormatListRow(const ListRow& row) {
  char time[32] = "";
  if (row.year != 0)
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", row.year, row.month, row.day,
                  row.hour, row.minute, row.second);
  char crc[16] = "";
  char method[16];
  std::snprintf(method, sizeof method, "m%d:%d", row.method, row.unpVer);
  std::string flags = ".....";
  if (row.solid) flags[0] = 'S';
  if (row.encrypted) flags[1] = 'E';
  if (row.splitBefore) flags[2] = '<';
  if (row.splitAfter) flags[3] = '>';
  if (row.unicode) flags[4] = 'U';
  if (row.isDirectory)
    return Row(AttributeText(row.attributes, true), "", "", "", time, crc, method, flags, row.name);
  std::snprintf(crc, sizeof crc, "%08" PRIX32, row.crc);
  return Row(AttributeText(row.attributes, false), Number(row.size), Number(row.packed),
             FormatRatio(row.packed, row.size), time, crc, method, flags, row.name);
}

std::string FormatListTotals(const ListTotals& totals) {
  char summary[128];
  std::snprintf(summary, sizeof summary, "%" PRIu64 " file%s, %" PRIu64 " folder%s", totals.files,
                totals.files == 1 ? "" : "s", totals.folders, totals.folders == 1 ? "" : "s");
  return Row("", Number(totals.size), Number(totals.packed), FormatRatio(totals.packed, totals.size),
             "", "", "", "", summary);
}

// The command itself: walks the blocks with the reader and prints what the
// headers say, without touching any data.

namespace {

ListRow RowOf(const EntryHeader& header) {
  ListRow row;
  row.isDirectory = header.IsDirectory();
  // As extraction applies them: other systems' attributes mean nothing here.
  row.attributes = header.hostOs > LastWindowsHostOs ? (row.isDirectory ? DirectoryAttribute : ArchiveAttribute)
                                                      : header.fileAttr;
  row.size = header.fullUnpSize;
  row.packed = header.fullPackSize;
  row.year = header.mtime.year;
  row.month = static_cast<int>(header.mtime.month);
  row.day = header.mtime.day;
  row.hour = header.mtime.hour;
  row.minute = header.mtime.minute;
  row.second = static_cast<int>(header.mtime.second);
  row.crc = header.fileCrc;
  row.method = header.method >= '0' && header.method <= '9' ? header.method - '0' : header.method;
  row.unpVer = header.unpVer;
  row.solid = (header.flags & SolidEntryFlag) != 0;
  row.encrypted = (header.flags & EncryptedFlag) != 0;
  row.splitBefore = (header.flags & SplitBeforeFlag) != 0;
  row.splitAfter = (header.flags & SplitAfterFlag) != 0;
  row.unicode = (header.flags & UnicodeNameFlag) != 0;
  char name[NameBufferSize];
  if (!row.unicode || !WideToNarrow(header.fileNameW, name, sizeof name))
    OemToAnsi(header.fileName, name, sizeof name);
  row.name = Showable(name);
  return row;
}

void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

void ListArchive(const CliOptions& options, char* password) {
  ArchiveReader reader(password);
  if (!reader.OpenOrReport(options.archive.c_str(), nullptr)) {
    Raise(ExitCode::OpenError);
    return;
  }
  if (!reader.ProbeArchive(true)) {
    LogError(LoadText(MsgUnknownFormat));
    Raise(ExitCode::Warning);
    return;
  }
  // A refused header password has closed the archive and said so.
  if (!reader.IsOpen()) return;
  ByteArray commentText;
  const bool haveCommentText = ReadComment(reader, commentText);
  Print("Archive: " + Showable(options.archive));
  Print(FormatListHeader());
  ListTotals totals;
  bool nextVolume = false;
  int volumes = 1;
  const bool startsInside = reader.notFirstVolume;
  bool comment = reader.hasComment;
  while (reader.ReadBlockHeader() != 0) {
    if (reader.currentBlockType == FileHeaderType) {
      const ListRow row = RowOf(reader.fileHeader);
      if (row.splitBefore) {
        // The rest of an entry listed in an earlier volume.
        totals.packed += row.packed;
        reader.SkipToNextBlock();
        continue;
      }
      Print(FormatListRow(row));
      if (row.isDirectory) {
        ++totals.folders;
      } else {
        ++totals.files;
        totals.size += row.size;
        totals.packed += row.packed;
      }
    } else if (reader.currentBlockType == SubBlockType) {
      if (StrEqual(reader.subHeader.fileName, "CMT") == 0) comment = true;
    } else if (reader.currentBlockType == EndArchiveType) {
      if (!(reader.endHeader.flags & NextVolumeFlag)) break;
      if (!OpenNextVolume(reader, nullptr, 'L')) {
        nextVolume = true;
        Raise(ExitCode::Warning);
        break;
      }
      ++volumes;
      // The switch has read the new volume's first block: read it again.
      reader.Seek(static_cast<int64_t>(reader.curBlockPos), SeekOrigin::Begin);
      continue;
    }
    reader.SkipToNextBlock();
  }
  Print(FormatListHeader().substr(FormatListHeader().find('\n') + 1));
  Print(FormatListTotals(totals));
  // A set is followed from the volume named as far as it goes; a listing
  // that starts further in says so.
  std::string volumeFacts = "no";
  if (reader.isVolume) {
    volumeFacts = "yes, " + std::to_string(volumes) + (volumes == 1 ? " volume" : " volumes");
    if (startsInside) volumeFacts += " from inside the set";
    if (nextVolume) volumeFacts += ", the next one is missing";
  }
  char facts[512];
  std::snprintf(facts, sizeof facts,
                "\nSFX offset: %u%s\nSolid: %s\nVolume: %s\nComment: %s\nEncrypted headers: %s",
                reader.sfxOffset, reader.sfxOffset != 0 ? " (installer module)" : "",
                reader.isSolid ? "yes" : "no", volumeFacts.c_str(),
                comment ? "present" : "none", reader.encryptedHeaders ? "yes" : "no");
  Print(facts);
  if (haveCommentText) {
    Print("\nComment:");
    Print(ShowableLines(std::string(reinterpret_cast<const char*>(commentText.items), size_t(commentText.count))));
  }
}

}  // namespace

int RunListCommand(const CliOptions& options) {
  ScopedTerminal terminal(options, false);
  ResetErrors();
  char password[PasswordBufferSize] = {};
  StrCopyZ(password, options.password.c_str(), sizeof password);
  ListArchive(options, password);
  MemWipe(password, sizeof password);
  WipeKeyCache();
  return static_cast<int>(Errors().code);
}
