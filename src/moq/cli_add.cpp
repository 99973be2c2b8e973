// moq a: walks the named files and folders, then writes them into a new
// archive (behind an installer stub with -sfx). The walk comes first so
// that the entries are in a stable order (by name within each folder) and
// the progress bar knows the total.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "format/file_attributes.h"
#include "fs/file_handle.h"
#include "fs/paths.h"
#include "moq/cli_commands.h"
#include "moq/cli_file_extras.h"
#include "moq/cli_stub_path.h"
#include "moq/cli_terminal_hooks.h"
#include "moq/cli_times.h"
#include "moq/cli_volumes.h"
#include "support/widen.h"
#include "pack/archive_writer.h"
#include "pack/comment_writer.h"
#include "pack/entry_coder.h"
#include "pack/lz_encoder.h"
#include "pack/pack_progress.h"
#include "pack/os_random.h"
#include "report/errors.h"
#include "report/messages.h"
#include "support/charset.h"
#include "support/crc32.h"
#include "support/strings.h"

namespace {

// Reads of input files and writes of stored data go in pieces of this size.
const uint32_t ChunkSize = 1 << 20;

// One file or folder to add.
struct Item {
  std::string diskPath;        // narrow, as the file system takes it
  std::u16string diskPathW;    // empty when the narrow path says it all
  std::string name;            // archive name, narrow (ANSI), '\' between components
  std::u16string nameW;        // empty when the name is plain ASCII
  bool isDirectory = false;
  uint64_t size = 0;
  uint32_t attributes = 0;
  ArchiveTime mtime, ctime, atime;
};

const char16_t* WideOrNull(const std::u16string& s) { return s.empty() ? nullptr : s.c_str(); }

// The attributes worth keeping: read-only, hidden, system, directory,
// archive. A file with none of them gets "archive", as a new file would.
uint32_t StoredAttributes(uint32_t found, bool isDirectory) {
  const uint32_t kept =
      ReadOnlyAttribute | HiddenAttribute | SystemAttribute | DirectoryAttribute | ArchiveAttribute;
  uint32_t attributes = found & kept;
  if (isDirectory) return attributes | DirectoryAttribute;
  return attributes != 0 ? attributes : ArchiveAttribute;
}

Item MakeItem(const FoundEntry& found, const std::string& diskPath, const std::u16string& diskPathW,
              const std::string& name, const std::u16string& nameW) {
  Item item;
  item.diskPath = diskPath;
  item.diskPathW = diskPathW;
  item.name = name;
  item.nameW = IsPlainAscii(name.c_str()) ? std::u16string() : nameW;
  item.isDirectory = found.isDirectory;
  item.size = found.isDirectory ? 0 : found.size;
  item.attributes = StoredAttributes(found.attributes, found.isDirectory);
  item.mtime = found.mtime;
  item.ctime = found.ctime;
  item.atime = found.atime;
  return item;
}

class Walker {
public:
  // `excludes`: the masks of -x, matched against archive names as moq x
  // matches its masks.
  Walker(const std::string& archiveFullPath, const std::vector<std::string>& excludes)
      : archiveFullPath_(archiveFullPath) {
    for (const std::string& mask : excludes) {
      char converted[NameBufferSize];
      StrCopyZ(converted, mask.c_str(), sizeof converted);
      ToBackslashes(converted, nullptr, 0);
      excludes_.push_back(converted);
    }
  }

  // A name given on the command line: stored as given, without a drive,
  // leading separators or ".." components.
  void AddArgument(const std::string& argument) {
    FoundEntry found;
    if (!FindSingle(argument.c_str(), nullptr, found)) {
      ReportOpenError(argument.c_str());
      Raise(ExitCode::Warning);
      return;
    }
    char safe[NameBufferSize];
    StrCopyZ(safe, argument.c_str(), sizeof safe);
    ToBackslashes(safe, nullptr, 0);
    SafeRelativePath(safe, safe);
    // Trailing separators ("dir/") name the folder itself.
    size_t length = StrLen(safe);
    while (length > 0 && safe[length - 1] == '\\') safe[--length] = 0;
    const std::string name = safe;
    if (Excluded(name)) return;
    const std::u16string nameW = Widen(name);
    if (found.isDirectory) {
      // "." or "/" contribute their contents only.
      if (!name.empty() && name != ".") items.push_back(MakeItem(found, argument, {}, name, nameW));
      AddFolderContents(argument, std::u16string(), name == "." ? std::string() : name, nameW);
    } else {
      AddFile(MakeItem(found, argument, {}, name.empty() ? argument : name, nameW));
    }
  }

  std::vector<Item> items;
  uint64_t totalSize = 0;

private:
  void AddFile(Item item) {
    char full[NameBufferSize];
    FullPathName(item.diskPath.c_str(), full);
    if (full == archiveFullPath_) return;  // never the archive into itself
    totalSize += item.size;
    items.push_back(std::move(item));
  }

  void AddFolderContents(const std::string& path, const std::u16string& pathW,
                         const std::string& name, const std::u16string& nameW) {
    struct Child {
      std::string path, leaf;
      std::u16string pathW, leafW;
      FoundEntry* found;
    };
    DirectoryScan scan;
    std::u16string maskW = pathW.empty() ? std::u16string() : pathW + u"\\*";
    scan.SetMask((path + "\\*").c_str(), WideOrNull(maskW));
    std::vector<FoundEntry> entries;
    FoundEntry record;
    while (scan.Next(record)) entries.push_back(record);
    if (record.error) {
      ReportOpenError(path.c_str());
      Raise(ExitCode::Warning);
    }
    std::vector<Child> children;
    for (FoundEntry& entry : entries) {
      Child child;
      child.path = entry.narrowPath;
      child.pathW = entry.widePath;
      child.leaf = NamePart(entry.narrowPath);
      child.leafW = WStrAbsent(entry.widePath) ? Widen(child.leaf) : std::u16string(NamePartW(entry.widePath));
      child.found = &entry;
      children.push_back(std::move(child));
    }
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.leaf < b.leaf; });
    for (const Child& child : children) {
      const std::string childName = name.empty() ? child.leaf : name + "\\" + child.leaf;
      // A folder left out takes everything in it along.
      if (Excluded(childName)) continue;
      const std::u16string childNameW = nameW.empty() ? child.leafW : nameW + u"\\" + child.leafW;
      Item item = MakeItem(*child.found, child.path, child.pathW, childName, childNameW);
      if (child.found->isDirectory) {
        items.push_back(item);
        AddFolderContents(child.path, child.pathW, childName, childNameW);
      } else {
        AddFile(std::move(item));
      }
    }
  }

  bool Excluded(const std::string& name) const {
    for (const std::string& mask : excludes_)
      if (MatchName(mask.c_str(), name.c_str())) return true;
    return false;
  }

  std::string archiveFullPath_;
  std::vector<std::string> excludes_;
};

EntryInfo MakeEntryInfo(const Item& item) {
  EntryInfo info;
  std::vector<char> oem(item.name.size() * 2 + 2);
  AnsiToOem(item.name.c_str(), oem.data(), oem.size());
  info.name = oem.data();
  if (!item.nameW.empty()) {
    info.nameW = item.nameW;
    info.nameForm = NameForm::Utf8;
  }
  info.attributes = item.attributes;
  info.mtime = item.mtime;
  info.ctime = item.ctime;
  info.atime = item.atime;
  return info;
}

// The bar moves with the bytes the coders hand back, not only when an
// entry is done: a large entry takes seconds to pack.
class Adder final : PackProgress {
public:
  Adder(ArchiveWriter& writer, TerminalHooks& hooks, uint64_t totalSize, int method, const CoderSettings& coder,
        bool solid)
      : writer_(writer), hooks_(hooks), totalSize_(totalSize), method_(method), solid_(solid),
        buffer_(ChunkSize) {
    if (method_ > 0) {
      encoder_ = std::make_unique<EntryCoder>(coder);
      encoder_->SetProgress(this);
    }
  }

  // Named streams and security descriptors to store behind each entry.
  FileExtras extras;

  void Add(const Item& item) {
    const EntryInfo info = MakeEntryInfo(item);
    if (item.isDirectory) {
      if (writer_.AddDirectory(info))
        AddFileExtras(writer_, extras, item.diskPath, item.diskPathW);
      else
        Unusable(item);
      return;
    }
    FileHandle input;
    if (!input.OpenOrReport(item.diskPath.c_str(), WideOrNull(item.diskPathW))) {
      Raise(ExitCode::Warning);
      return;
    }
    changed_ = false;
    // Empty files have nothing to pack; files beyond the encoder's limit
    // are stored.
    const bool written = encoder_ && item.size > 0 && item.size < LzEncoder::MaxEntrySize
                             ? AddPacked(item, info, input)
                             : AddStored(item, info, input);
    if (written) AddFileExtras(writer_, extras, item.diskPath, item.diskPathW);
    if (changed_) {
      LogError("%s changed while it was read", item.diskPath.c_str());
      Raise(ExitCode::Warning);
    }
    hooks_.ShowWork(totalSize_, done_, item.name);
  }

private:
  // Reads `size` bytes; a file that shrank since it was looked at keeps the
  // size its header announces, padded with zeros, and the run says so.
  void ReadExactly(FileHandle& input, uint8_t* dest, uint32_t size) {
    while (size > 0) {
      const int32_t got = changed_ ? 0 : input.Read(dest, size);
      if (got <= 0) {
        changed_ = true;
        std::memset(dest, 0, size);
        return;
      }
      dest += got;
      size -= static_cast<uint32_t>(got);
    }
  }

  void Advance(uint64_t bytes, const Item& item) {
    done_ += bytes;
    hooks_.ShowWork(totalSize_, done_, item.name);
    // A cancel (Ctrl+C) ends the program here; the half-written archive,
    // created and not finished, is deleted on the way out.
    if (Interaction().cancelState != CancelState::Running) FatalExit(ExitCode::UserBreak);
  }

  // Inside the coder only the bar moves: a cancel waits for the entry's
  // end, where no worker thread is left running.
  void BytesPacked(uint64_t bytes) override {
    packedOfEntry_ += bytes;
    done_ += bytes;
    hooks_.ShowWork(totalSize_, done_, coding_->name);
  }

  // Codes the entry's bytes into `packed`. The bar follows the coder
  // meanwhile; Advance then counts the entry whole, as for stored data.
  bool Encode(const Item& item, const uint8_t* data, size_t size, bool solid, VectorSink& packed) {
    coding_ = &item;
    packedOfEntry_ = 0;
    const bool encoded = encoder_->EncodeEntry(data, size, solid, packed);
    done_ -= packedOfEntry_;
    return encoded;
  }

  // False when the entry did not go in.
  bool AddStored(const Item& item, const EntryInfo& info, FileHandle& input) {
    if (!writer_.BeginFile(info, PackMethod{}, item.size)) {
      Unusable(item);
      return false;
    }
    for (uint64_t left = item.size; left > 0;) {
      const uint32_t n = left < ChunkSize ? static_cast<uint32_t>(left) : ChunkSize;
      ReadExactly(input, buffer_.data(), n);
      writer_.WritePacked(buffer_.data(), n);
      left -= n;
      Advance(n, item);
    }
    // The CRC the writer keeps of the packed bytes is the file's own.
    return writer_.EndFile(writer_.PackedCrc());
  }

  bool AddPacked(const Item& item, const EntryInfo& info, FileHandle& input) {
    const size_t size = static_cast<size_t>(item.size);
    std::vector<uint8_t> data(size);
    for (size_t at = 0; at < size; at += ChunkSize)
      ReadExactly(input, data.data() + at, static_cast<uint32_t>(size - at < ChunkSize ? size - at : ChunkSize));
    const uint32_t crc = Crc32Of(data.data(), static_cast<uint32_t>(size));
    PackMethod packing;
    packing.method = static_cast<uint8_t>(StoredMethod + method_);
    packing.solid = solid_ && encodedBefore_;

    if (solid_) {
      // Every entry the encoder sees must reach the archive, or the
      // decoder's state would fall out of step with it: the header goes
      // first, so that an entry the writer refuses is never encoded.
      if (!writer_.BeginFile(info, packing, item.size)) {
        Unusable(item);
        return false;
      }
      VectorSink packed;
      Encode(item, data.data(), size, packing.solid, packed);
      encodedBefore_ = true;
      writer_.WritePacked(packed.bytes.data(), packed.bytes.size());
      const bool ended = writer_.EndFile(crc);
      Advance(item.size, item);
      return ended;
    }
    VectorSink packed;
    const bool encoded = Encode(item, data.data(), size, false, packed);
    // Data that does not pack (already compressed, random) is stored.
    const bool store = !encoded || packed.bytes.size() >= size;
    if (store) packing = PackMethod{};
    if (!writer_.BeginFile(info, packing, item.size)) {
      Unusable(item);
      return false;
    }
    if (store)
      writer_.WritePacked(data.data(), size);
    else
      writer_.WritePacked(packed.bytes.data(), packed.bytes.size());
    const bool ended = writer_.EndFile(crc);
    Advance(item.size, item);
    return ended;
  }

  void Unusable(const Item& item) {
    // A writer that failed refuses everything from now on; the caller
    // reports that once and stops.
    if (writer_.Failed()) return;
    LogError("%s cannot be stored (name too long?)", item.diskPath.c_str());
    Raise(ExitCode::Warning);
  }

  ArchiveWriter& writer_;
  TerminalHooks& hooks_;
  uint64_t totalSize_;
  uint64_t done_ = 0;
  int method_;
  bool solid_;
  std::unique_ptr<EntryCoder> encoder_;
  bool encodedBefore_ = false;
  const Item* coding_ = nullptr;  // the entry in the coder
  uint64_t packedOfEntry_ = 0;    // of its bytes, those the coder reported
  bool changed_ = false;
  std::vector<uint8_t> buffer_;
};

// The installer keeps the whole script in memory while it runs: a megabyte
// of script is plenty.
const int64_t MaxCommentSize = 1 << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int64_t limit) {
  FileHandle file;
  if (!file.OpenOrReport(path.c_str(), nullptr)) return false;
  const int64_t length = file.GetLength();
  if (length < 0 || length > limit) {
    LogError("%s is too large", path.c_str());
    return false;
  }
  bytes.resize(static_cast<size_t>(length));
  return length == 0 || file.Read(bytes.data(), static_cast<uint32_t>(length)) == length;
}

// The times to store; false (reported) when SOURCE_DATE_EPOCH is set to
// something that is not a time: a build meant to be reproducible must not
// quietly become one that is not.
bool ReadTimePolicy(const CliOptions& options, TimePolicy& policy) {
  policy.accessTimes = options.accessTimes;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == 0) return true;
  if (!ParseSourceDateEpoch(epoch, policy.ceiling)) {
    LogError("SOURCE_DATE_EPOCH is not a count of seconds: %s", epoch);
    return false;
  }
  policy.clamped = true;
  return true;
}

// The writer failed (a volume that could not be created, a write that did
// not go through): what was written is deleted, and the run ends with the
// error already reported, or a write error.
int Unfinished(ArchiveFiles& archive) {
  LogError("%s could not be written", archive.FirstName().c_str());
  // The failure itself (a volume that could not be created) has usually
  // set the code already.
  if (Errors().code == ExitCode::Success || Errors().code == ExitCode::Warning) Raise(ExitCode::WriteError);
  archive.DeleteAll();
  return static_cast<int>(Errors().code);
}

}  // namespace

int RunAddCommand(const CliOptions& options) {
  ScopedTerminal terminal(options, false);
  ResetErrors();

  TimePolicy timePolicy;
  if (!ReadTimePolicy(options, timePolicy)) return static_cast<int>(ExitCode::FatalError);

  std::vector<uint8_t> stub;
  const std::string stubPath = options.sfxStub.empty() ? std::string() : ResolveStubPath(options.sfxStub, OwnProgramPath());
  if (!stubPath.empty() && !ReadWholeFile(stubPath, stub, SignatureSearchWindow)) {
    LogError("%s is not usable as an installer stub", stubPath.c_str());
    return static_cast<int>(ExitCode::FatalError);
  }

  std::vector<uint8_t> comment;
  if (!options.commentFile.empty() && !ReadWholeFile(options.commentFile, comment, MaxCommentSize))
    return static_cast<int>(ExitCode::FatalError);

  if (!options.catalogFile.empty()) {
    std::vector<uint8_t> catalog, block;
    std::string problem;
    if (!ReadWholeFile(options.catalogFile, catalog, 2 * MaxCatalogSize)) return static_cast<int>(ExitCode::FatalError);
    if (!PrepareCatalogBlock(catalog, block, problem)) {
      LogError("%s %s", options.catalogFile.c_str(), problem.c_str());
      return static_cast<int>(ExitCode::FatalError);
    }
    // The installer looks for its catalog from the start of its module up
    // to the archive: behind the stub's code is where it belongs.
    stub.insert(stub.end(), block.begin(), block.end());
  }

  ArchiveFiles archive(options.archive, options.volumeSize > 0, options.oldNumbering);
  char archiveFull[NameBufferSize];
  FullPathName(archive.FirstName().c_str(), archiveFull);
  Walker walker(archiveFull, options.excludes);
  for (const std::string& name : options.names) walker.AddArgument(name);
  for (Item& item : walker.items) ApplyTimePolicy(timePolicy, item.mtime, item.ctime, item.atime);

  // An existing archive is replaced only by a complete new one: until then
  // the new one is written beside it.
  if (!archive.Create()) return static_cast<int>(Errors().code);
  ArchiveWriter writer(archive.First(), &archive);
  if (!stub.empty() && !writer.WriteStub(stub.data(), stub.size())) {
    LogError("%s is not usable as an installer stub", stubPath.c_str());
    archive.DeleteAll();
    return static_cast<int>(ExitCode::FatalError);
  }
  ArchiveSettings settings;
  settings.solid = options.solid;
  settings.volumeSize = options.volumeSize;
  settings.oldNumbering = options.oldNumbering;
  if (options.passwordGiven) {
    settings.password = options.password.c_str();
    settings.encryptHeaders = options.encryptHeaders;
    // A salt that repeats across archives would let one derivation serve
    // them all; only the system's random source is good enough.
    if (!OsRandomBytes(settings.salt, sizeof settings.salt)) {
      LogError("No random salt could be had from the system");
      archive.DeleteAll();
      return static_cast<int>(ExitCode::FatalError);
    }
  }
  if (!writer.Begin(settings)) return Unfinished(archive);
  const int method = options.method >= 0 ? options.method : LzEncoder::DefaultLevel;
  // The comment goes first: readers look for it before the first entry.
  if (!comment.empty())
    AddScriptComment(writer, PrepareCommentText(comment), method > 0 ? method : LzEncoder::DefaultLevel);
  CoderSettings coder;
  coder.level = method;
  coder.ppmOnly = options.ppm;
  coder.threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
  if (options.ppmOrder != 0) coder.ppmOrder = static_cast<uint32_t>(options.ppmOrder);
  if (options.ppmMegabytes != 0) coder.ppmMegabytes = static_cast<uint32_t>(options.ppmMegabytes);
  Adder adder(writer, terminal.hooks, walker.totalSize, method, coder, options.solid);
  adder.extras.streams = options.streams;
  adder.extras.security = options.security;
  for (const Item& item : walker.items) {
    adder.Add(item);
    if (writer.Failed()) break;
  }
  if (!writer.End()) return Unfinished(archive);
  // A Ctrl+C after the last entry's check still cancels: the new archive
  // goes, as it would have a moment earlier.
  terminal.hooks.PumpOneMessage();
  if (Interaction().cancelState != CancelState::Running) FatalExit(ExitCode::UserBreak);
  if (archive.ReplacesExisting() && Errors().code != ExitCode::Success) {
    LogError("%s is left as it was: the new archive is incomplete", archive.FirstName().c_str());
    archive.DeleteAll();
  } else {
    archive.MoveIntoPlace();
  }
  return static_cast<int>(Errors().code);
}
