// The data pipe between the archive file and the decoders.
#include "archive/data_pipe.h"

#include "archive/archive_reader.h"
#include "archive/volume_switch.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "report/user_break.h"
#include "support/crc32.h"
#include "support/memory.h"

namespace {

constexpr uint32_t StoredCopyBufferSize = 65536;

}  // namespace

DataPipe::~DataPipe() {
  WipeKeySlot(decryptContext_);
}

void DataPipe::BeginEntry(ArchiveReader& reader, const PipeEntry& entry) {
  const EntryHeader& header = *entry.header;
  archive_ = &reader;
  entry_ = entry;
  result_ = PipeResult();
  result_.packedLeft = ClampedSize(header.fullPackSize);
  result_.continuesInNextVolume = (header.flags & SplitAfterFlag) != 0;
  result_.lastPart = &header;
  result_.volumeSize = entry.volumeSize;
  // Entries without a password are not decrypted.
  const bool encrypted = (header.flags & EncryptedFlag) != 0;
  const int32_t version = encrypted ? header.unpVer : 0;
  const char* password = entry.password;
  decryptVersion_ = (password != nullptr && password[0] != 0) ? version : 0;
  DeriveKey(decryptContext_, password, (header.flags & SaltFlag) ? header.salt : nullptr,
            header.unpVer >= UnpackVersionLongPasswords, version < UnpackVersionLz);
}

void DataPipe::ReportProgress() {
  if (!entry_.showProgress || archive_ == nullptr) return;
  Hooks().UpdateProgress(result_.volumeSize, archive_->curBlockPos + uint64_t(result_.packedRead),
                         result_.lastPart->fullUnpSize, result_.unpackedTotal);
}

bool DataPipe::SwitchVolume() {
  const EntryHeader& part = *result_.lastPart;
  // A part that continues carries the CRC of its own packed bytes; a wrong
  // one is only reported, the entry's own CRC decides its fate.
  if (part.unpVer >= 20 && part.fileCrc != 0xFFFFFFFFu && ~result_.packedCrc != part.fileCrc)
    ReportError(LoadText(MsgPackedCrcFailed), part.fileName);
  const NextVolume next = OpenNextVolume(*archive_, entry_.walk);
  if (!next.opened) {
    result_.volumeSwitchFailed = true;
    return false;
  }
  if (next.continuation != nullptr) {
    result_.lastPart = next.continuation;
    result_.continuesInNextVolume = (next.continuation->flags & SplitAfterFlag) != 0;
    result_.packedLeft = ClampedSize(next.continuation->fullPackSize);
  } else {
    // The entry ends here, short of its data.
    result_.continuesInNextVolume = false;
    result_.packedLeft = 0;
  }
  result_.volumeSize = uint64_t(archive_->GetLength());
  result_.packedRead = 0;
  result_.packedCrc = 0xFFFFFFFFu;
  return true;
}

int32_t DataPipe::ReadPacked(uint8_t* buffer, int32_t count) {
  if (archive_ == nullptr) return -1;
  const int32_t capacity = count;
  int32_t total = 0;
  uint8_t* dest = buffer;
  int32_t result = 0;
  while (count > 0) {
    // A packed size of 2^63 or more arrives here negative: nothing is read
    // for it, and the entry ends as damaged.
    const int64_t left = result_.packedLeft;
    const int32_t n = left <= 0 ? 0 : left < count ? int32_t(left) : count;
    if (!archive_->IsOpen()) return -1;
    result = n > 0 ? archive_->Read(dest, uint32_t(n)) : 0;
    if (result < 0) break;
    if (result_.lastPart->flags & SplitAfterFlag)
      result_.packedCrc = UpdateCrc32(result_.packedCrc, dest, uint32_t(result));
    result_.packedRead += result;
    total += result;
    dest += result;
    count -= result;
    result_.packedLeft -= result;
    if (result_.packedLeft != 0 || !result_.continuesInNextVolume) break;
    // The part is used up and the entry goes on: switch now, even when the
    // request is already satisfied, so the next read starts in the new part.
    if (!SwitchVolume()) return -1;
  }
  ReportProgress();
  if (result < 0) {
    CheckUserBreak();
    return -1;
  }
  if (decryptVersion_ != 0) {
    // The last read of an entry may end inside a cipher block; its padding
    // is decrypted along with it, but never beyond the caller's buffer.
    int64_t run = (int64_t(total) + aes::BlockSize - 1) & ~int64_t(aes::BlockSize - 1);
    if (run > capacity) run = capacity;
    DecryptInPlace(decryptContext_, buffer, int32_t(run));
  }
  CheckUserBreak();
  return total;
}

void DataPipe::WriteUnpacked(const uint8_t* data, uint32_t count) {
  if (entry_.memory != nullptr) {
    // A chunk that does not fit is dropped whole; the count and the CRC
    // still cover it, so the caller's CRC check judges the real data.
    if (count <= entry_.memorySize) {
      MemCopy(entry_.memory, data, count);
      entry_.memory += count;
      entry_.memorySize -= count;
    }
  } else if (!entry_.testMode && entry_.output != nullptr) {
    entry_.output->Write(data, count);
  }
  result_.unpackedTotal += count;
  if (!entry_.skipUnpackedCrc) result_.unpackedCrc = UpdateCrc32(result_.unpackedCrc, data, count);
  CheckUserBreak();
}

void DataPipe::TakeDecoded(const uint8_t* data, uint32_t count, int64_t packedRead) {
  result_.packedLeft -= packedRead - result_.packedRead;
  result_.packedRead = packedRead;
  ReportProgress();
  if (count > 0) WriteUnpacked(data, count);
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
