// Finding and walking an archive. Every size and position read from the
// file is hostile until checked: a header shorter than its 7 common bytes,
// or a block that does not move the position forward, ends the walk with a
// CRC error instead of looping or reading garbage.
//
// In an archive with encrypted headers every block after the main header
// is stored as an 8-byte salt and the header encrypted in whole AES blocks;
// the block's data follows unencrypted by this layer. A header that fails
// its CRC after decryption means a wrong password.
#include "archive/archive_reader.h"

#include <cstdint>

#include "archive/header_decoder.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "report/user_break.h"
#include "support/charset.h"
#include "support/memory.h"
#include "support/strings.h"

namespace {

constexpr uint32_t SearchBufferSize = 0x80000;
constexpr uint32_t UserBreakEveryBlocks = 128;

// The marker is compared byte by byte with constants rather than against a
// stored copy: the installer's own code must not contain the 7 marker bytes
// in a row, or the search through its module would find them there first.
bool IsMarker(const uint8_t* p) {
  return p[0] == ArchiveMarker[0] && p[1] == ArchiveMarker[1] && p[2] == ArchiveMarker[2] &&
         p[3] == ArchiveMarker[3] && p[4] == ArchiveMarker[4] && p[5] == ArchiveMarker[5] &&
         p[6] == ArchiveMarker[6];
}

void CopyCommonFields(const BlockHeader& from, BlockHeader& to) {
  to = from;
}

}  // namespace

ArchiveReader::ArchiveReader(char* password)
    : password_(password != nullptr ? password : ownPassword_) {
  mainHeader.headType = ArchiveHeaderType;
  mainHeader.headSize = MainHeaderSize;
}

ArchiveReader::~ArchiveReader() {
  MemWipe(ownPassword_, sizeof ownPassword_);
  WipeKeySlot(headerCipher);
}

bool ArchiveReader::OpenArchive(const NamePair& name) {
  if (!OpenOrReport(name)) return false;
  if (ProbeArchive(false)) return true;
  ReportError(LoadText(MsgUnknownFormat));
  Close();
  return false;
}

bool ArchiveReader::FindMarker() {
  // The window is read in one go and scanned in memory: the module's code
  // lies before the archive, and small reads through it would be slow.
  uint8_t* window = static_cast<uint8_t*>(MemAlloc(SearchBufferSize));
  if (window == nullptr) MemoryErrorExit();
  const int64_t start = Tell();
  const int32_t got = Read(window, SignatureSearchWindow);
  bool found = false;
  for (int32_t i = 0; i + int32_t(MarkerSize) <= got; i++) {
    if (window[i] == 0x4D && IsMarker(window + i)) {
      sfxOffset = uint32_t(start + i);
      found = true;
      break;
    }
  }
  MemFree(window);
  if (!found) return false;
  file_.SeekOrFail(sfxOffset, SeekOrigin::Begin);
  return Read(markerBytes, MarkerSize) == int32_t(MarkerSize);
}

bool ArchiveReader::FindMainHeader() {
  encryptedHeaders = false;
  const int64_t start = Tell();
  if (Read(markerBytes, MarkerSize) < int32_t(MarkerSize)) return false;
  sfxOffset = uint32_t(start);
  if (!IsMarker(markerBytes)) {
    // The search covers the window from where the probe began, the marker
    // position just read included.
    file_.SeekOrFail(start, SeekOrigin::Begin);
    if (!FindMarker()) return false;
  }

  const uint32_t size = ReadBlockHeader();
  // Whatever follows the marker must be a main header; anything else is
  // not an archive of this format, whatever its CRC says.
  return size != 0 && currentBlockType == ArchiveHeaderType;
}

bool ArchiveReader::ProbeArchive(bool enableBroken) {
  if (!FindMainHeader()) return false;
  SkipToNextBlock();
  if (lastHeaderCrc != mainHeader.headCrc) {
    if (!silent_) ReportError(LoadText(MsgArchiveHeaderCorrupt));
    if (!enableBroken) return false;
  }

  isVolume = (mainHeader.flags & VolumeFlag) != 0;
  isSolid = (mainHeader.flags & SolidFlag) != 0;
  hasComment = (mainHeader.flags & OldCommentFlag) != 0;
  encryptedHeaders = (mainHeader.flags & EncryptedHeadersFlag) != 0;

  if (mainHeader.encryptVersion > MaxEncryptVersion) {
    if (!silent_) Raise(ExitCode::Warning);
    return false;
  }

  LookAheadForVolume();
  return true;
}

// Whether this is a volume other than the first decides how the run treats
// its first entry. The answer lies in the blocks after the main header, so
// they are read ahead and the reader is put back where it was.
void ArchiveReader::LookAheadForVolume() {
  SavedPosition saved;
  saved.Save(*this);
  const uint64_t savedCur = curBlockPos;
  const uint64_t savedNext = nextBlockPos;
  const bool firstVolume = (mainHeader.flags & FirstVolumeFlag) != 0;
  notFirstVolume = false;
  while (ReadBlockHeader() != 0) {
    if (currentBlockType == SubBlockType) {
      if (StrEqual(subHeader.fileName, "CMT")) hasComment = true;
      if ((subHeader.flags & SplitBeforeFlag) || (isVolume && !firstVolume)) notFirstVolume = true;
      SkipToNextBlock();
      continue;
    }
    if (currentBlockType == FileHeaderType) {
      if ((fileHeader.flags & SplitBeforeFlag) || (isVolume && fileHeader.unpVer >= UnpackVersionLz && !firstVolume))
        notFirstVolume = true;
    }
    break;
  }
  curBlockPos = savedCur;
  nextBlockPos = savedNext;
  saved.Restore();
}

void ArchiveReader::Fill(HeaderBuffer& buffer, uint32_t count) {
  if (!headerEncrypted_) {
    if (count == 0) return;
    const int32_t got = Read(buffer.Room(count), count);
    if (got > 0) buffer.Commit(uint32_t(got));
    return;
  }
  // Bytes decrypted with an earlier block are handed out first.
  const uint32_t have = uint32_t(buffer.decryptedEnd - buffer.size);
  if (count <= have) {
    buffer.Commit(count);
    return;
  }
  const uint32_t n = (count - have + aes::BlockSize - 1) & ~uint32_t(aes::BlockSize - 1);
  uint8_t* room = buffer.Room(have + n) + have;
  // A short read leaves zeros to decrypt, never what the buffer held before;
  // the header CRC then fails.
  MemFill(room, 0, n);
  if (Read(room, n) <= 0) return;
  DecryptInPlace(headerCipher, room, int32_t(n));
  buffer.decryptedEnd = buffer.size + int32_t(have + n);
  buffer.Commit(count);
}

bool ArchiveReader::StartEncryptedHeader(uint64_t previousNext) {
  const int32_t saltRead = Read(headerSalt, SaltSize);
  if (saltRead < int32_t(SaltSize)) {
    EndOfBlocks(previousNext, saltRead > 0);
    return false;
  }
  if (silent_) return false;
  if (password_[0] == 0 && !Hooks().AskPassword(PasswordFor::ArchiveHeaders, Name(), password_, PasswordBufferSize)) {
    // A cancel stops the program, unless a user break cannot end it yet;
    // a password that nobody could be asked for ends this archive. Either
    // way the reading fails on the closed file.
    Close();
    if (Interaction().cancelState == CancelState::Running)
      ReportPasswordNeeded(Name());
    else
      FatalExit(ExitCode::UserBreak);
    return false;
  }
  DeriveKey(headerCipher, password_, headerSalt, mainHeader.encryptVersion >= UnpackVersionLongPasswords, false);
  return true;
}

// An end block that reserves space behind itself is accepted whatever its
// CRC says when the 7 bytes before the current position are zero.
bool ArchiveReader::EndsInReservedSpace() {
  if (blockHeader.headType != EndArchiveType || !(blockHeader.flags & ReservedSpaceFlag)) return false;
  const int64_t here = Tell();
  if (here < 7) return false;
  bool zero = Seek(here - 7, SeekOrigin::Begin);
  for (int i = 0; i < 7 && zero; i++) {
    uint8_t byte = 1;
    zero = Read(&byte, 1) == 1 && byte == 0;
  }
  Seek(here, SeekOrigin::Begin);
  return zero;
}

// Ending exactly at the end of the file is the quiet end of an archive
// without an end block; a block that promised more data is not.
void ArchiveReader::EndOfBlocks(uint64_t previousNext, bool insideBlock) {
  const uint64_t length = uint64_t(GetLength());
  if (!silent_ && (insideBlock || curBlockPos > length || previousNext > length)) {
    ReportError(LoadText(MsgUnexpectedEnd));
    Raise(ExitCode::Warning);
  }
}

uint32_t ArchiveReader::RefuseHeaderPassword() {
  if (!silent_) ReportError(LoadText(MsgEncryptedCrcFailed), Name());
  Close();
  brokenHeader = true;
  if (!silent_) Raise(ExitCode::CrcError);
  return 0;
}

// The header's own fields cannot be trusted, not even its name.
uint32_t ArchiveReader::RejectCorruptHeader() {
  ReportCorruptHeader("???");
  brokenHeader = true;
  if (!silent_) Raise(ExitCode::CrcError);
  return 0;
}

void ArchiveReader::ReportCorruptHeader(const char* name) {
  if (!silent_) ReportError(LoadText(MsgFileHeaderCorrupt), name);
}

uint32_t ArchiveReader::ReadBlockHeader() {
  const uint64_t previousNext = nextBlockPos;
  curBlockPos = uint64_t(Tell());
  HeaderBuffer buffer;
  headerEncrypted_ = false;
  if (encryptedHeaders && curBlockPos >= uint64_t(sfxOffset) + MarkerSize + MainHeaderSize) {
    if (!StartEncryptedHeader(previousNext)) return 0;
    headerEncrypted_ = true;
  }

  Fill(buffer, BlockHeaderSize);
  if (buffer.size == 0) {
    EndOfBlocks(previousNext, false);
    return 0;
  }

  DecodeBlockHeader(buffer, blockHeader);
  if (blockHeader.headSize < BlockHeaderSize) {
    // Decrypted with a wrong key, any size can come out.
    return headerEncrypted_ ? RefuseHeaderPassword() : RejectCorruptHeader();
  }

  const bool oldComment = blockHeader.headType == OldCommentType ||
                          (blockHeader.headType == ArchiveHeaderType && (blockHeader.flags & OldCommentFlag));
  Fill(buffer, oldComment ? OldCommentReadSize - BlockHeaderSize : blockHeader.headSize - BlockHeaderSize);
  nextBlockPos = curBlockPos + blockHeader.headSize;

  switch (blockHeader.headType) {
    case ArchiveHeaderType:
      CopyCommonFields(blockHeader, mainHeader);
      DecodeArchiveHeader(buffer, mainHeader);
      break;
    case EndArchiveType:
      CopyCommonFields(blockHeader, endHeader);
      DecodeEndArchiveHeader(buffer, endHeader);
      break;
    case FileHeaderType:
    case SubBlockType: {
      const bool isSubBlock = blockHeader.headType == SubBlockType;
      EntryHeader& header = isSubBlock ? subHeader : fileHeader;
      CopyCommonFields(blockHeader, header);
      DecodeEntryHeader(buffer, header);
      // A header decrypted with a wrong key is reported as such below, not
      // as a corrupt entry with a garbage name.
      const bool wrongKey =
          headerEncrypted_ && StoredHeaderCrc(buffer.HeaderCrc(false)) != header.headCrc;
      if (!wrongKey && header.fullPackSize > UINT64_MAX - nextBlockPos) {
        // The next block's position would wrap to anywhere in the file, and
        // every entry met from there would read to the end of the file again.
        return RejectCorruptHeader();
      }
      nextBlockPos += header.fullPackSize;
      if (!wrongKey && header.headCrc != ComputedEntryHeaderCrc(buffer, header)) {
        if (isSubBlock) {
          const size_t length = StrLen(header.fileName);
          StrCopyZ(header.fileName + length, "- ???", NameBufferSize - length);
        }
        brokenHeader = true;
        if (!silent_) Raise(ExitCode::Warning);
        ReportCorruptHeader(OemToAnsiForDisplay(header.fileName));
      }
      break;
    }
    default:
      if (blockHeader.flags & LongBlockFlag) nextBlockPos += buffer.Get32();
      break;
  }

  lastHeaderCrc = StoredHeaderCrc(buffer.HeaderCrc(false));
  currentBlockType = blockHeader.headType;

  if (headerEncrypted_) {
    // The padding to whole cipher blocks and the salt lie before the data.
    nextBlockPos += uint64_t(buffer.decryptedEnd - buffer.size) + SaltSize;
    if (lastHeaderCrc != blockHeader.headCrc && !EndsInReservedSpace()) return RefuseHeaderPassword();
  }

  if (nextBlockPos <= curBlockPos) return RejectCorruptHeader();
  return uint32_t(buffer.size);
}

void ArchiveReader::SkipToNextBlock() {
  // A block may claim more data than the file holds, up to positions no
  // seek can reach. Any position past the end reads the same (nothing), so
  // such a skip stops just past the end and the next ReadBlockHeader reports
  // the archive as cut short.
  uint64_t target = nextBlockPos;
  const uint64_t length = uint64_t(GetLength());
  if (target > length) target = length + 1;
  file_.SeekOrFail(int64_t(target), SeekOrigin::Begin);
}

uint32_t ArchiveReader::FindBlockOfType(uint8_t type) {
  for (uint32_t blocks = 1;; blocks++) {
    const uint32_t size = ReadBlockHeader();
    if (size == 0) return 0;
    if (blocks % UserBreakEveryBlocks == 0) CheckUserBreak();
    if (currentBlockType == type) return size;
    if (currentBlockType == EndArchiveType) return 0;
    SkipToNextBlock();
  }
}

uint32_t ArchiveReader::FindSubBlockByName(const char* name) {
  for (;;) {
    const uint32_t size = ReadBlockHeader();
    if (size == 0) return 0;
    if (currentBlockType == SubBlockType && StrEqual(subHeader.fileName, name)) return size;
    if (currentBlockType == EndArchiveType) return 0;
    SkipToNextBlock();
  }
}

bool ArchiveReader::ReopenAsVolume() {
  if (ProbeArchive(true)) return true;
  ReportError(LoadText(MsgUnknownFormat));
  FatalExit(ExitCode::FatalError);
  return false;
}

void SavedPosition::Save(ArchiveReader& reader) {
  reader_ = &reader;
  position_ = reader.Tell();
  timesClosed_ = reader.file_.timesClosed;
}

void SavedPosition::Restore() {
  if (reader_ != nullptr && reader_->file_.timesClosed == timesClosed_)
    reader_->Seek(position_, SeekOrigin::Begin);
}
