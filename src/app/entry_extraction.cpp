#include "app/entry_extraction.h"

#include <cstdint>

#include "app/decode_ahead.h"
#include "app/extraction_run.h"
#include "app/overwrite.h"
#include "app/sub_blocks.h"
#include "archive/archive_reader.h"
#include "archive/volume_switch.h"
#include "fs/file_handle.h"
#include "fs/folders.h"
#include "fs/name_masks.h"
#include "fs/name_rules.h"
#include "fs/path_parts.h"
#include "fs/temporary_names.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "support/charset.h"
#include "support/strings.h"
#include "unpack/lz_decoder.h"

namespace {

// Above this many bytes a file whose packed data does not fit in the current
// volume is not preallocated: a size that large is more likely damage than
// a file, and the space would be taken for nothing.
const uint64_t LargePreallocation = 100000000;
// Nothing packs better than this; a header that claims more is not trusted
// with a preallocation.
const uint64_t MaxPlausibleRatio = 2048;

VolumeWalk WalkOf(const ExtractOptions& options) {
  return options.command == RunCommand::Extract ? VolumeWalk::Extraction : VolumeWalk::Test;
}

struct EntryNames {
  char name[NameBufferSize] = {};
  char16_t nameW[NameBufferSize] = {};
  bool useWide = false;
};

// The entry's path as it will be used below the destination: the wide name
// made safe, with its narrow form for messages and masks. The narrow name
// stored beside a wide one may say anything; showing or selecting by it
// would let an entry be extracted under a name the user never saw, so it is
// used only when the wide name has no narrow form, and then it is also the
// name written.
void MakeEntryNames(EntryHeader& header, EntryNames& names) {
  OemToAnsi(header.fileName, header.fileName, sizeof header.fileName);
  StrCopyZ(names.name, header.fileName, sizeof names.name);
  names.useWide = (header.flags & UnicodeNameFlag) != 0;
  if (names.useWide) {
    SafeRelativePathW(header.fileNameW, names.nameW);
    char narrow[NameBufferSize];
    if (WideToNarrow(names.nameW, narrow, sizeof narrow)) {
      StrCopyZ(names.name, narrow, sizeof names.name);
    } else {
      names.useWide = false;
      names.nameW[0] = 0;
    }
  }
  SafeRelativePath(names.name, names.name);
}

// The destination of the entry: destPath + name, and the wide twin.
void MakeDestination(ExtractionRun& run, const ExtractOptions& options, const EntryNames& names) {
  StrCopyZ(run.destName, options.destPath, sizeof run.destName);
  const size_t used = StrLen(run.destName);
  StrCopyZ(run.destName + used, names.name, sizeof run.destName - used);
  run.destNameW[0] = 0;
  if (!names.useWide) return;
  if (!WStrAbsent(options.destPathW))
    WStrCopyZ(run.destNameW, options.destPathW, NameBufferSize);
  else if (!NarrowToWide(options.destPath, run.destNameW, NameBufferSize))
    run.destNameW[0] = 0;
  const size_t usedW = WStrLen(run.destNameW);
  WStrCopyZ(run.destNameW + usedW, names.nameW, NameBufferSize - usedW);
}

void TimesToRestore(const ExtractOptions& options, const EntryHeader& header,
                    const ArchiveTime*& mtime, const ArchiveTime*& ctime,
                    const ArchiveTime*& atime) {
  mtime = options.restoreTimes ? &header.mtime : nullptr;
  ctime = options.restoreTimes ? &header.ctime : nullptr;
  atime = options.restoreTimes ? &header.atime : nullptr;
}

// A folder entry; the destination names are in the run.
void ExtractFolder(ExtractionRun& run, const ExtractOptions& options, const EntryHeader& header) {
  bool ready = CreateFolder(run.DestNames(), header.fileAttr) == CreateFolderResult::Created;
  if (!ready) {
    const uint32_t existing = GetAttributes(run.DestNames());
    if (IsDirectoryAttr(existing)) {
      ready = true;
      SetAttributes(run.DestNames(), header.fileAttr);
    } else {
      if (existing != InvalidAttributes) {
        // A file holds the folder's name: the replace question decides
        // whether it goes.
        bool userSkipped = false;
        CreateOutputFile(nullptr, run.destName, run.destNameW, header.fileTime, header.fullUnpSize,
                         userSkipped);
      }
      CreateFolderChain(run.DestNames(), true);
      ready = CreateFolder(run.DestNames(), header.fileAttr) == CreateFolderResult::Created ||
              IsDirectoryAttr(GetAttributes(run.DestNames()));
    }
  }
  if (!ready) {
    ReportError(LoadText(MsgCannotCreateFolder), run.destName);
    Raise(ExitCode::CreateError);
    return;
  }
  run.lastExtracted = true;
  const ArchiveTime *mtime, *ctime, *atime;
  TimesToRestore(options, header, mtime, ctime, atime);
  SetFolderTimes(run.destName, mtime, ctime, atime);
}

// The part of the destination name that the entry gave: the destination
// folder the user chose stays as it is (a drive's colon, or a colon the
// file system takes), or a repair would lead the file out of it. After a
// rename into another folder only the new name part is the entry's.
char* EntryPart(char* destName, const char* destPath) {
  const size_t length = StrLen(destPath);
  if (StrEqualN(destName, destPath, length)) return destName + length;
  return NamePart(destName);
}

// Creates the output of a file entry; false when it cannot be had. A name
// the file system refuses gets one more try with its bad characters
// replaced.
bool CreateEntryOutput(ExtractionRun& run, const ExtractOptions& options, const EntryHeader& header,
                       FileHandle& output) {
  bool userSkipped = false;
  if (CreateOutputFile(&output, run.destName, run.destNameW, header.fileTime, header.fullUnpSize,
                       userSkipped))
    return true;
  if (userSkipped) return false;
  ReportCreateError(run.destName);
  Raise(ExitCode::CreateError);
  char* entryPart = EntryPart(run.destName, options.destPath);
  if (IsValidName(entryPart)) return false;
  ReportError(LoadText(MsgNameChanged));
  FixInvalidName(entryPart, true);
  run.destNameW[0] = 0;
  CreateFolderChain(run.destName, true);
  if (CreateOutputFile(&output, run.destName, nullptr, header.fileTime, header.fullUnpSize,
                       userSkipped))
    return true;
  if (!userSkipped) ReportCreateError(run.destName);
  return false;
}

struct DataPlan {
  bool skipSolid = false;  // not wanted: decoded only to keep the solid state
  bool testOnly = false;   // decoded and checked, nothing written
};

// Sends the entry's data through the pipe (and the decoder), checks the CRC
// and finishes the output file.
void ExtractData(ExtractionRun& run, const ExtractOptions& options, ArchiveReader& reader,
                 const EntryHeader& start, const EntryNames& names, FileHandle& output,
                 const DataPlan& plan) {
  if (!plan.skipSolid) {
    if (!plan.testOnly && output.IsCharDeviceOrPipe()) {
      // A device name ("nul", "con") would swallow or misplace the data.
      ReportError(LoadText(MsgOutputIsDevice));
      WriteErrorExit(run.destName);
    }
    ++run.extractedCount;
  }

  PipeEntry entry;
  entry.header = &start;
  entry.password = options.password;
  entry.output = &output;
  entry.testMode = plan.testOnly;
  entry.skipUnpackedCrc = plan.skipSolid;
  entry.volumeSize = run.volumeSize;
  entry.walk = WalkOf(options);
  run.pipe.BeginEntry(reader, entry);

  if (!plan.testOnly && !reader.brokenHeader &&
      start.fullPackSize > start.fullUnpSize / MaxPlausibleRatio &&
      (start.fullUnpSize < LargePreallocation || run.volumeSize > start.fullPackSize))
    output.SetSizeAndRewind(ClampedSize(start.fullUnpSize));

  if (!(start.flags & SplitBeforeFlag)) {
    if (start.method == StoredMethod) {
      run.pipe.CopyStored(start.fullUnpSize);
    } else if (run.ahead == nullptr || !run.ahead->Deliver(reader.curBlockPos, run.pipe)) {
      run.decoder->targetSize = ClampedSize(start.fullUnpSize);
      run.decoder->DecodeEntry(start.unpVer, (start.flags & SolidEntryFlag) != 0);
    }
  }
  if (reader.IsOpen()) reader.SkipToNextBlock();

  const PipeResult& result = run.pipe.Result();
  run.continuesInNextVolume = result.continuesInNextVolume;
  run.volumeSwitchFailed = result.volumeSwitchFailed;
  run.volumeSize = result.volumeSize;
  // After a volume switch the last part's header, which carries the CRC of
  // the whole file.
  const EntryHeader& header = *result.lastPart;
  if (plan.skipSolid) return;
  if (run.volumeSwitchFailed) {
    // The rest of the entry is in a volume the user could not give: it is
    // missing, not damaged, and "The required volume is absent" said so.
    // The incomplete output is deleted with its handle.
    Raise(ExitCode::Warning);
    return;
  }
  // The CRC covers only the bytes decoded; an entry that produced fewer
  // than its header declares is as damaged as one whose CRC differs.
  const bool shortened = !header.HasUnknownSize() && result.unpackedTotal != header.fullUnpSize;
  if (shortened || ~result.unpackedCrc != header.fileCrc) {
    ReportError(LoadText((header.flags & EncryptedFlag) ? MsgEncryptedCrcFailed : MsgCrcFailed),
                names.name);
    Raise(ExitCode::CrcError);
    // The output stays open: destroying it deletes the incomplete file.
    return;
  }
  if (plan.testOnly) return;
  const ArchiveTime *mtime, *ctime, *atime;
  TimesToRestore(options, header, mtime, ctime, atime);
  // Times and attributes through the handle that wrote the data: never by
  // a name that another process could have turned into a link meanwhile.
  output.SetTimes(mtime, ctime, atime);
  output.SetAttributes(header.fileAttr);
  // Only now does the file take its name (and the place of what was there).
  if (!output.MoveIntoPlace()) {
    ReportCreateError(run.destName);
    Raise(ExitCode::CreateError);
    return;
  }
  run.lastExtracted = true;
}

// Blocks other than file headers. True when the caller is to go on with
// the next block without more ado; `stop` tells a false result.
bool HandleOtherBlock(ExtractionRun& run, const ExtractOptions& options, ArchiveReader& reader, bool& stop) {
  stop = false;
  switch (reader.currentBlockType) {
    case FileHeaderType:
      return false;
    case OldAuthenticityType:
    case OldSignatureType:
      run.authenticitySeen = true;
      break;
    case SubBlockType:
      if (StrEqual(reader.subHeader.fileName, "AV")) run.authenticitySeen = true;
      if (run.lastExtracted) ApplySubBlock(options, reader, run.DestNames());
      break;
    case EndArchiveType:
      if (!(reader.endHeader.flags & NextVolumeFlag)) {
        stop = true;
        return true;
      }
      if (!OpenNextVolume(reader, WalkOf(options)).opened) {
        Raise(ExitCode::Warning);
        stop = true;
        return true;
      }
      run.authenticitySeen = false;
      // The switch has read the new volume's first block; read it again.
      reader.Seek(static_cast<int64_t>(reader.curBlockPos), SeekOrigin::Begin);
      return true;
    default:
      break;
  }
  reader.SkipToNextBlock();
  return true;
}

// The read at the end of a volume whose last entry goes on: the run moves
// to the next volume, or ends.
bool ContinueInNextVolume(ExtractionRun& run, const ExtractOptions& options, ArchiveReader& reader) {
  if (!run.continuesInNextVolume) return false;
  if (!OpenNextVolume(reader, WalkOf(options)).opened) {
    Raise(ExitCode::Warning);
    return false;
  }
  run.authenticitySeen = false;
  return true;
}

struct EntryChoice {
  EntryNames names;
  bool selected = false;  // asked for by a mask
};

// Names the file entry and decides whether it is wanted. False for a volume
// label, which has nothing to create and is only stepped over.
bool ChooseEntry(ExtractOptions& options, EntryHeader& header, EntryChoice& choice) {
  MakeEntryNames(header, choice.names);
  bool exact = false;
  // A name that is nothing once made safe ("..", "C:") would stand for the
  // destination folder itself; it is never selected.
  choice.selected = choice.names.name[0] != 0 && IsEntrySelected(options, choice.names.name, exact);
  if (header.hostOs <= LastWindowsHostOs && (header.fileAttr & VolumeLabelAttribute)) return false;
  if ((header.flags & FileVersionFlag) && !exact) choice.selected = false;
  // The form of the temporary names that files are written under is ours
  // alone: a run would take such a file for a leftover and remove it. The
  // entry is passed over, and the user told.
  if (choice.selected && IsReservedTemporaryName(NamePart(choice.names.name))) {
    ReportError(LoadText(MsgTemporaryNameSkipped), choice.names.name);
    Raise(ExitCode::Warning);
    choice.selected = false;
  }
  if (header.hostOs > LastWindowsHostOs)
    header.fileAttr = header.IsDirectory() ? DirectoryAttribute : ArchiveAttribute;
  return true;
}

// The password of an encrypted entry, asked for when none is known yet;
// false when none is given, which ends the run.
bool HavePassword(ExtractionRun& run, ExtractOptions& options, const EntryHeader& header, const char* name) {
  char* password = options.password;
  if (!(header.flags & EncryptedFlag) || password[0] != 0) return true;
  if (Hooks().AskPassword(PasswordFor::Entry, name, password, PasswordBufferSize)) return true;
  run.messageShown = true;
  if (Interaction().cancelState == CancelState::Running) {
    // Nobody could be asked (no terminal): not a wrong password, and not a
    // cancel either.
    ReportPasswordNeeded(name);
    return false;
  }
  LogError(nullptr);
  LogError(LoadText(MsgWrongPassword), name);
  return false;
}

// A wanted entry, or one a solid archive must decode to stay in step: made,
// tested or only decoded. False when the run stops (a cancel, no
// password); `dataRead` tells that the entry's data went through the pipe
// and the reader is past it.
bool ProcessEntry(ExtractionRun& run, ExtractOptions& options, ArchiveReader& reader,
                  const EntryChoice& choice, bool& dataRead) {
  const EntryHeader& header = reader.fileHeader;
  const char* name = choice.names.name;
  const bool testing = options.command == RunCommand::Test;
  DataPlan plan;
  plan.skipSolid = !choice.selected;
  // The progress line, which also lets a cancel arrive.
  Hooks().ReportFileStart(name, plan.skipSolid);
  if (Interaction().cancelState != CancelState::Running) return false;
  if (!HavePassword(run, options, header, name)) return false;

  MakeDestination(run, options, choice.names);
  bool extract = !plan.skipSolid && !(header.flags & SplitBeforeFlag);
  if (!IsLzStreamVersion(header.unpVer) && header.method != StoredMethod) {
    ReportError(LoadText(MsgUnknownMethod), name);
    extract = false;
    Raise(ExitCode::Warning);
  }

  if (header.IsDirectory()) {
    // A folder has no data, but a damaged header may claim some.
    if (extract) {
      ++run.extractedCount;
      if (!testing) ExtractFolder(run, options, header);
    }
    return true;
  }
  FileHandle output;
  if (extract) {
    if (testing)
      plan.testOnly = true;
    else
      extract = CreateEntryOutput(run, options, header, output);
  }
  if (!extract && reader.isSolid) {
    // The data must still pass through the decoder to keep it in step.
    plan.skipSolid = true;
    plan.testOnly = true;
    extract = true;
  }
  if (extract) ExtractData(run, options, reader, header, choice.names, output, plan);
  dataRead = extract;
  return true;
}

}  // namespace

bool IsEntrySelected(ExtractOptions& options, const char* name, bool& exact) {
  exact = false;
  const char* mask;
  const char16_t* maskW;
  options.fileMasks.Rewind();
  while (options.fileMasks.Next(&mask, &maskW)) {
    if (MatchName(mask, name)) {
      exact = CompareNames(mask, name) == 0;
      return true;
    }
  }
  return false;
}

bool ExtractBlock(ExtractionRun& run, ExtractOptions& options, ArchiveReader& reader, uint32_t size) {
  if (size == 0 && !ContinueInNextVolume(run, options, reader)) return false;
  bool stop;
  if (HandleOtherBlock(run, options, reader, stop)) return !stop;

  // A file header.
  EntryHeader& header = reader.fileHeader;
  run.lastExtracted = false;
  // Nothing that follows an authenticity block in the same volume is
  // extracted.
  if (run.authenticitySeen) return false;

  EntryChoice choice;
  if (!ChooseEntry(options, header, choice)) {
    reader.SkipToNextBlock();
    return true;
  }
  run.continuesInNextVolume = (header.flags & SplitAfterFlag) != 0;
  run.volumeSwitchFailed = false;
  reader.Seek(static_cast<int64_t>(reader.nextBlockPos - header.fullPackSize), SeekOrigin::Begin);

  bool dataRead = false;
  if ((choice.selected || reader.isSolid) && !ProcessEntry(run, options, reader, choice, dataRead)) return false;
  if (run.volumeSwitchFailed || !reader.IsOpen()) return false;
  if (!dataRead) reader.SkipToNextBlock();
  return true;
}
