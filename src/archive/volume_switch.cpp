// The switch from one volume to the next. The reader object stays the same;
// its file, its names and the facts ProbeArchive reads change. An entry that
// goes on is found again in the new volume; what that means for the data
// being read (the counts that restart, the header that now holds the
// entry's CRC) is for the data pipe to take from the result.
#include "archive/volume_switch.h"

#include "archive/archive_reader.h"
#include "archive/volume_names.h"
#include "fs/folders.h"
#include "fs/path_parts.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "support/strings.h"

namespace {

// Opens the next volume on `reader`, asking the user when it is missing.
// `name` and `nameW` (NameBufferSize each) hold the proposed names and end
// as the names opened. Nothing is reported on the way.
bool OpenOrAskForVolume(ArchiveReader& reader, const char* previousName, char* name, char16_t* nameW) {
  if (reader.Open(NamePair(name, nameW))) return true;
  // A set written with the old numbering by a tool that still marks it new.
  char oldStyle[NameBufferSize];
  StrCopyZ(oldStyle, previousName, sizeof oldStyle);
  NextVolumeName(oldStyle, true);
  if (reader.Open(oldStyle)) {
    StrCopyZ(name, oldStyle, NameBufferSize);
    nameW[0] = 0;
    return true;
  }
  for (;;) {
    static_assert(HookPathSize == NameBufferSize);
    if (!Hooks().AskNextVolume(name)) return false;
    // The name typed is the user's; the wide name no longer belongs to it.
    nameW[0] = 0;
    if (reader.Open(name)) return true;
  }
}

}  // namespace

NextVolume OpenNextVolume(ArchiveReader& reader, VolumeWalk walk) {
  const uint32_t fromType = reader.currentBlockType;
  const bool onSubBlock = fromType == SubBlockType;
  const EntryHeader& header = onSubBlock ? reader.subHeader : reader.fileHeader;
  const bool continued = (fromType == FileHeaderType || onSubBlock) && (header.flags & SplitAfterFlag);

  const int64_t position = reader.Tell();
  char previousName[NameBufferSize];
  char16_t previousNameW[NameBufferSize];
  StrCopyZ(previousName, reader.Name(), sizeof previousName);
  WStrCopyZ(previousNameW, reader.WideName(), NameBufferSize);
  reader.Close();

  char name[NameBufferSize];
  char16_t nameW[NameBufferSize] = {};
  StrCopyZ(name, previousName, sizeof name);
  NextVolumeName(name, !(reader.mainHeader.flags & NewNumberingFlag));
  if (!WStrAbsent(previousNameW)) NextVolumeNameW(previousName, name, previousNameW, nameW);

  NextVolume next;
  if (!OpenOrAskForVolume(reader, previousName, name, nameW)) {
    ReportError(LoadText(MsgVolumeAbsent));
    if (reader.Open(NamePair(previousName, previousNameW))) reader.Seek(position, SeekOrigin::Begin);
    return next;
  }
  next.opened = true;
  reader.ReopenAsVolume();
  const char* line = LoadText(walk == VolumeWalk::Extraction ? MsgExtractingFrom : MsgTestVolume);
  if (line[0] != 0) LogMessage(line, NamePart(name));

  bool found;
  if (continued) {
    found = reader.FindBlockOfType(static_cast<uint8_t>(fromType)) != 0;
    // Without its continuation the entry ends here; a header of some other
    // set that happens to follow would only feed it foreign bytes.
    found = found && (header.flags & SplitBeforeFlag);
  } else {
    found = reader.ReadBlockHeader() != 0;
  }
  if (found && reader.currentBlockType == FileHeaderType) {
    EntryHeader& file = reader.fileHeader;
    if (file.hostOs > LastWindowsHostOs) file.fileAttr = file.IsDirectory() ? DirectoryAttribute : ArchiveAttribute;
    reader.Seek(static_cast<int64_t>(reader.nextBlockPos - file.fullPackSize), SeekOrigin::Begin);
  }
  if (continued && found) next.continuation = &header;
  return next;
}
