// Decoding of block headers from their bytes into the records of format.h.
//
// The reader loads a whole header into a HeaderBuffer and decodes it from
// memory. Reads past the bytes made available never fail: a field that does
// not fit reads as 0 and a byte string as zeros, without advancing. A
// truncated header therefore decodes to zeros, and the CRC or size checks of
// the reader catch it; no decoder needs a bounds check of its own.
#pragma once

#include <cstdint>

#include "archive/block_records.h"
#include "support/growable_array.h"

class HeaderBuffer {
public:
  // Room for `count` more bytes behind the available ones; `Commit` then
  // makes the bytes actually placed there available.
  uint8_t* Room(uint32_t count);
  void Commit(uint32_t count) { size += int32_t(count); }
  void Append(const void* bytes, uint32_t count);

  uint8_t GetByte();
  uint16_t Get16();
  uint32_t Get32();
  void GetBytes(void* dest, uint32_t count);
  void Skip(uint32_t count);

  // Running CRC-32 (not complemented) of the bytes from offset 2 to `pos`
  // (upToPos) or to `size`; 0xFFFFFFFF when there are at most 2 bytes.
  uint32_t HeaderCrc(bool upToPos) const;

  ByteArray data;
  int32_t size = 0;  // bytes available
  int32_t pos = 0;   // read position
  // Encrypted headers: bytes read and decrypted so far, from offset 0. They
  // come in whole cipher blocks, so this runs ahead of `size`.
  int32_t decryptedEnd = 0;

private:
  bool Fits(uint32_t count) const { return int64_t(pos) + count <= int64_t(size); }
};

// The form `headCrc` is stored in: the low 16 bits of the complemented CRC.
inline uint16_t StoredHeaderCrc(uint32_t runningCrc) {
  return uint16_t(~runningCrc & 0xFFFF);
}

// Each decoder reads at the buffer's position. The entry decoders need the
// common fields already in the record (they look at `headType`, `flags` and
// `headSize`).
void DecodeBlockHeader(HeaderBuffer& buffer, BlockHeader& header);
void DecodeArchiveHeader(HeaderBuffer& buffer, ArchiveHeader& header);
void DecodeEndArchiveHeader(HeaderBuffer& buffer, EndArchiveHeader& header);
void DecodeEntryHeader(HeaderBuffer& buffer, EntryHeader& header);
void DecodeExtendedTime(HeaderBuffer& buffer, EntryHeader& header);

// The `headCrc` an entry header must carry, judged from the bytes decoded so
// far: up to the last field read with EntryCommentFlag, else the whole header.
uint16_t ComputedEntryHeaderCrc(const HeaderBuffer& buffer, const EntryHeader& header);
