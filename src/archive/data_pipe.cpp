// The data pipe between the archive file and the decoders.
//
// CRCs are kept in running form (never complemented here); whoever checks
// one compares its complement with the header's `fileCrc`.
#include "archive/data_pipe.h"

#include "archive/archive_reader.h"
#include "archive/volume_switch.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/user_break.h"
#include "support/crc32.h"
#include "support/memory.h"

namespace {

constexpr uint32_t StoredCopyBufferSize = 65536;

}  // namespace

void DataPipe::Reset() {
  archive = nullptr;
  output = nullptr;
  packedLeft = 0;
  continuesInNextVolume = false;
  volumeSwitchFailed = false;
  runCommandByte = 0;
  memoryOutput = false;
  memoryOutputPos = nullptr;
  memoryOutputLeft = 0;
  testMode = false;
  skipUnpackedCrc = false;
  showProgress = true;
  header_ = nullptr;
  packedReadTotal = 0;
  unpackedTotal = 0;
  archiveFileSize = 0;
  unpackedCrc = 0xFFFFFFFFu;
  packedCrc = 0xFFFFFFFFu;
  decryptVersion = 0;
}

void DataPipe::BeginEntry(ArchiveReader& reader, const EntryHeader& header, FileHandle* entryOutput,
                          const char* password) {
  archive = &reader;
  output = entryOutput;
  header_ = &header;
  packedLeft = ClampedSize(header.fullPackSize);
  continuesInNextVolume = (header.flags & SplitAfterFlag) != 0;
  volumeSwitchFailed = false;
  packedReadTotal = 0;
  unpackedTotal = 0;
  unpackedCrc = 0xFFFFFFFFu;
  packedCrc = 0xFFFFFFFFu;
  const bool encrypted = (header.flags & EncryptedFlag) != 0;
  SetDecryption(encrypted ? header.unpVer : 0, password, (header.flags & SaltFlag) ? header.salt : nullptr,
                header.unpVer >= UnpackVersionLongPasswords);
}

void DataPipe::SetMemoryOutput(uint8_t* buffer, uint32_t capacity) {
  memoryOutput = true;
  memoryOutputPos = buffer;
  memoryOutputLeft = capacity;
}

DataPipe::~DataPipe() {
  WipeKeySlot(decryptContext);
}

void DataPipe::SetDecryption(int32_t version, const char* password, const uint8_t* salt,
                             bool versionIs36OrMore) {
  decryptVersion = (password != nullptr && password[0] != 0) ? version : 0;
  DeriveKey(decryptContext, password, salt, versionIs36OrMore, version < UnpackVersionLz);
}

void DataPipe::ReportProgress() {
  if (!showProgress || archive == nullptr) return;
  Hooks().UpdateProgress(archiveFileSize, archive->curBlockPos + uint64_t(packedReadTotal),
                         archive->fileHeader.fullUnpSize, unpackedTotal);
}

int32_t DataPipe::ReadPacked(uint8_t* buffer, int32_t count) {
  if (archive == nullptr) return -1;
  const int32_t capacity = count;
  int32_t total = 0;
  uint8_t* dest = buffer;
  int32_t result = 0;
  while (count > 0) {
    // A packed size of 2^63 or more arrives here negative: nothing is read
    // for it, and the entry ends as damaged.
    const int32_t n = packedLeft <= 0 ? 0 : packedLeft < count ? int32_t(packedLeft) : count;
    if (!archive->IsOpen()) return -1;
    result = n > 0 ? archive->Read(dest, uint32_t(n)) : 0;
    if (result < 0) break;
    if (header_->flags & SplitAfterFlag) packedCrc = UpdateCrc32(packedCrc, dest, uint32_t(result));
    packedReadTotal += result;
    total += result;
    dest += result;
    count -= result;
    packedLeft -= result;
    if (packedLeft != 0 || !continuesInNextVolume) break;
    // The part is used up and the entry goes on: switch now, even when the
    // request is already satisfied, so the next read starts in the new part.
    if (!OpenNextVolume(*archive, this, char(runCommandByte))) {
      volumeSwitchFailed = true;
      return -1;
    }
  }
  ReportProgress();
  if (result < 0) {
    CheckUserBreak();
    return -1;
  }
  if (decryptVersion != 0) {
    // The last read of an entry may end inside a cipher block; its padding
    // is decrypted along with it, but never beyond the caller's buffer.
    int64_t run = (int64_t(total) + aes::BlockSize - 1) & ~int64_t(aes::BlockSize - 1);
    if (run > capacity) run = capacity;
    DecryptInPlace(decryptContext, buffer, int32_t(run));
  }
  CheckUserBreak();
  return total;
}

void DataPipe::WriteUnpacked(const uint8_t* data, uint32_t count) {
  if (memoryOutput) {
    // A chunk that does not fit is dropped whole; the count and the CRC
    // still cover it, so the caller's CRC check judges the real data.
    if (count <= memoryOutputLeft) {
      MemCopy(memoryOutputPos, data, count);
      memoryOutputPos += count;
      memoryOutputLeft -= count;
    }
  } else if (!testMode && output != nullptr) {
    output->Write(data, count);
  }
  unpackedTotal += count;
  if (!skipUnpackedCrc) unpackedCrc = UpdateCrc32(unpackedCrc, data, count);
  CheckUserBreak();
}

void DataPipe::BetweenFilterRuns() {
  CheckUserBreak();
}

void DataPipe::CopyStored(uint64_t unpackedSize) {
  uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(StoredCopyBufferSize));
  if (buffer == nullptr) MemoryErrorExit();
  uint64_t due = unpackedSize;
  for (;;) {
    const int32_t n = ReadPacked(buffer, int32_t(StoredCopyBufferSize));
    if (n <= 0) break;
    const uint32_t m = uint64_t(n) < due ? uint32_t(n) : uint32_t(due);
    WriteUnpacked(buffer, m);
    due -= m;
  }
  MemFree(buffer);
}
