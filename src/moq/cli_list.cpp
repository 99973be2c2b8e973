/*
 * Lists an archive from its headers alone. ListArchive opens and probes the archive and reads its
 * comment. ReadEntries then walks every block, following into later volumes, and gathers one
 * ListRow per entry together with totals and archive facts. Output is either JSON or text. The
 * text builders all pass their columns through Row, so the header, the rows and the totals line up
 * under RowFormat. RunListCommand owns the password buffer and wipes it after the listing.
 */
#include "moq/cli_list.h"

#include <cinttypes>
#include <cstdio>

#include "archive/archive_reader.h"
#include "archive/comment.h"
#include "archive/volume_switch.h"
#include "format/file_attributes.h"
#include "moq/cli_archive_open.h"
#include "moq/cli_commands.h"
#include "moq/cli_names.h"
#include "moq/cli_terminal_hooks.h"
#include "moq/cli_text.h"
#include "support/widen.h"
#include "report/errors.h"
#include "report/messages.h"
#include "support/charset.h"
#include "support/memory.h"

namespace {

// Column layout shared by the header, the rows and the totals.
const char RowFormat[] = "%-6s %14s %14s %5s %-19s %-8s %-5s %-5s %s";

// There are five fixed positions, D R H S A, each a dot when its bit is clear. D is also set for
// an entry the header calls a folder, even without the attribute bit.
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

// A size of zero gives "--" rather than dividing. For example, packed 1 and size 3 gives 33.3,
// printed as "33%".
std::string FormatRatio(uint64_t packed, uint64_t size) {
  if (size == 0) return "--";
  // Rounded to the nearest percent, computed so that sizes near 2^64 cannot overflow.
  const double percent = static_cast<double>(packed) * 100.0 / static_cast<double>(size);
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", percent);
  return text;
}

// Two lines, the titles and then dashes. PrintText reuses the dash line below the rows by taking
// the text after the newline.
std::string FormatListHeader() {
  return Row("Attr", "Size", "Packed", "Ratio", "Date       Time", "CRC-32", "Meth", "Flags", "Name") +
         "\n" + Row("------", "--------------", "--------------", "-----", "-------------------",
                    "--------", "-----", "-----", "----");
}

std::string FormatListRow(const ListRow& row) {
  // A year of zero leaves the time column blank.
  char time[32] = "";
  const ArchiveTime& t = row.mtime;
  if (t.year != 0)
    std::snprintf(time, sizeof time, "%04d-%02u-%02d %02d:%02d:%02u", int(t.year), unsigned(t.month), int(t.day),
                  int(t.hour), int(t.minute), unsigned(t.second));
  char crc[16] = "";
  char method[16];
  // For example, method 3 with unpVer 29 prints as "m3:29".
  std::snprintf(method, sizeof method, "m%d:%d", row.method, row.unpVer);
  // Positions are S solid, E encrypted, < continued from before, > continued after, U Unicode
  // name.
  std::string flags = ".....";
  if (row.solid) flags[0] = 'S';
  if (row.encrypted) flags[1] = 'E';
  if (row.splitBefore) flags[2] = '<';
  if (row.splitAfter) flags[3] = '>';
  if (row.unicode) flags[4] = 'U';
  const std::string name = Showable(DisplayedEntryName(row.name));
  // Folders leave the size, packed, ratio and CRC columns empty.
  if (row.isDirectory)
    return Row(AttributeText(row.attributes, true), "", "", "", time, crc, method, flags, name);
  std::snprintf(crc, sizeof crc, "%08" PRIX32, row.crc);
  return Row(AttributeText(row.attributes, false), Number(row.size), Number(row.packed),
             FormatRatio(row.packed, row.size), time, crc, method, flags, name);
}

// For example, 1 file and 2 folders reads "1 file, 2 folders". The sizes are the sums that
// ReadEntries collected.
std::string FormatListTotals(const ListTotals& totals) {
  char summary[128];
  std::snprintf(summary, sizeof summary, "%" PRIu64 " file%s, %" PRIu64 " folder%s", totals.files,
                totals.files == 1 ? "" : "s", totals.folders, totals.folders == 1 ? "" : "s");
  return Row("", Number(totals.size), Number(totals.packed), FormatRatio(totals.packed, totals.size),
             "", "", "", "", summary);
}

std::string FormatListFacts(const ListFacts& facts) {
  // A set is followed from the volume named as far as it goes; a listing
  // that starts further in says so.
  std::string volumeFacts = "no";
  if (facts.isVolume) {
    // For example, 3 volumes and a start inside the set read "yes, 3 volumes from inside the set".
    volumeFacts = "yes, " + std::to_string(facts.volumes) + (facts.volumes == 1 ? " volume" : " volumes");
    if (facts.startsInside) volumeFacts += " from inside the set";
    if (facts.nextVolumeMissing) volumeFacts += ", the next one is missing";
  }
  char text[512];
  std::snprintf(text, sizeof text,
                "SFX offset: %u%s\nSolid: %s\nVolume: %s\nComment: %s\nEncrypted headers: %s",
                facts.sfxOffset, facts.sfxOffset != 0 ? " (installer module)" : "", facts.solid ? "yes" : "no",
                volumeFacts.c_str(), facts.comment ? "present" : "none", facts.encryptedHeaders ? "yes" : "no");
  return text;
}

// The command itself: walks the blocks with the reader and collects what
// the headers say, without touching any data, then prints it.

namespace {

// The Unicode name is kept when it converts to narrow text. Otherwise the OEM name is converted
// and widened, so the row always carries both forms.
ListRow RowOf(const EntryHeader& header) {
  ListRow row;
  row.isDirectory = header.IsDirectory();
  // As extraction applies them: other systems' attributes mean nothing here.
  row.attributes = header.hostOs > LastWindowsHostOs ? (row.isDirectory ? DirectoryAttribute : ArchiveAttribute)
                                                      : header.fileAttr;
  row.size = header.fullUnpSize;
  row.packed = header.fullPackSize;
  row.mtime = header.mtime;
  row.ctime = header.ctime;
  row.atime = header.atime;
  row.crc = header.fileCrc;
  // An ASCII digit method becomes its number, for example '3' becomes 3; any other value is kept
  // as it is.
  row.method = header.method >= '0' && header.method <= '9' ? header.method - '0' : header.method;
  row.unpVer = header.unpVer;
  row.solid = (header.flags & SolidEntryFlag) != 0;
  row.encrypted = (header.flags & EncryptedFlag) != 0;
  row.splitBefore = (header.flags & SplitBeforeFlag) != 0;
  row.splitAfter = (header.flags & SplitAfterFlag) != 0;
  row.unicode = (header.flags & UnicodeNameFlag) != 0;
  char name[NameBufferSize];
  if (row.unicode && WideToNarrow(header.fileNameW, name, sizeof name)) {
    row.nameW = header.fileNameW;
  } else {
    OemToAnsi(header.fileName, name, sizeof name);
    row.nameW = Widen(name);
  }
  row.name = name;
  return row;
}

void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

struct Listing {
  std::vector<ListRow> rows;
  ListTotals totals;
  ListFacts facts;
};

// Archive-level facts are copied from the reader first. The loop then reads block headers until
// none is returned, acting on file entries, sub-blocks and end blocks. Every other block is
// skipped without its data being read.
void ReadEntries(ArchiveReader& reader, Listing& listing) {
  ListFacts& facts = listing.facts;
  facts.sfxOffset = reader.sfxOffset;
  facts.solid = reader.isSolid;
  facts.isVolume = reader.isVolume;
  facts.startsInside = reader.notFirstVolume;
  facts.comment = reader.hasComment;
  facts.encryptedHeaders = reader.encryptedHeaders;
  ListTotals& totals = listing.totals;
  while (reader.ReadBlockHeader() != 0) {
    if (reader.currentBlockType == FileHeaderType) {
      ListRow row = RowOf(reader.fileHeader);
      if (row.splitBefore) {
        // The rest of an entry listed in an earlier volume.
        totals.packed += row.packed;
        reader.SkipToNextBlock();
        continue;
      }
      if (row.isDirectory) {
        ++totals.folders;
      } else {
        ++totals.files;
        totals.size += row.size;
        totals.packed += row.packed;
      }
      listing.rows.push_back(std::move(row));
    } else if (reader.currentBlockType == SubBlockType) {
      // A comment stored as a CMT sub-block also marks the archive as commented.
      if (StrEqual(reader.subHeader.fileName, "CMT")) facts.comment = true;
    } else if (reader.currentBlockType == EndArchiveType) {
      // An end block without the next-volume flag ends the listing. A next volume that cannot be
      // opened ends it too, with a warning and the fact noted.
      if (!(reader.endHeader.flags & NextVolumeFlag)) break;
      if (!OpenNextVolume(reader, VolumeWalk::Test).opened) {
        facts.nextVolumeMissing = true;
        Raise(ExitCode::Warning);
        break;
      }
      ++facts.volumes;
      // The switch has read the new volume's first block: read it again.
      reader.Seek(static_cast<int64_t>(reader.curBlockPos), SeekOrigin::Begin);
      continue;
    }
    reader.SkipToNextBlock();
  }
}

// Prints the archive name, the header, the rows, the closing dashes, the totals, the facts, and
// the comment when one was read.
void PrintText(const std::string& archive, const Listing& listing, const ByteArray* comment) {
  Print("Archive: " + Showable(archive));
  const std::string header = FormatListHeader();
  Print(header);
  for (const ListRow& row : listing.rows) Print(FormatListRow(row));
  Print(header.substr(header.find('\n') + 1));
  Print(FormatListTotals(listing.totals));
  Print("\n" + FormatListFacts(listing.facts));
  if (comment != nullptr) {
    Print("\nComment:");
    Print(ShowableLines(std::string(reinterpret_cast<const char*>(comment->items), size_t(comment->count))));
  }
}

// The password buffer is handed to the reader. The steps run in order: open, probe, comment, then
// entries, stopping early on any failure.
void ListArchive(const CliOptions& options, char* password) {
  ArchiveReader reader(password);
  if (!OpenArchiveOrReport(reader, options.archive)) return;
  if (!reader.ProbeArchive(true)) {
    // An archive, but one this program cannot read (a newer encryption).
    LogError(LoadText(MsgUnknownFormat));
    Raise(ExitCode::Warning);
    return;
  }
  // A refused header password has closed the archive and said so.
  if (!reader.IsOpen()) return;
  ByteArray commentText;
  const bool haveCommentText = ReadComment(reader, commentText);
  Listing listing;
  ReadEntries(reader, listing);
  // Either the JSON document alone, or the text listing.
  if (options.json)
    Print(FormatListJson(options.archive, listing.rows, listing.totals, listing.facts));
  else
    PrintText(options.archive, listing, haveCommentText ? &commentText : nullptr);
}

}  // namespace

int RunListCommand(const CliOptions& options) {
  // JSON output is for programs: no line but the document may reach
  // standard output.
  CliOptions terminalOptions = options;
  terminalOptions.quiet = options.quiet || options.json;
  ScopedTerminal terminal(terminalOptions, false);
  ResetErrors();
  // The password lives in a local buffer so that it can be wiped. The buffer and the key cache are
  // cleared after ListArchive returns, whichever way it ended.
  char password[PasswordBufferSize] = {};
  StrCopyZ(password, options.password.c_str(), sizeof password);
  ListArchive(options, password);
  MemWipe(password, sizeof password);
  WipeKeyCache();
  return static_cast<int>(Errors().code);
}
