// The archive comment (the installer script) and the data of sub-blocks in
// general. Sub-block data is packed like entry data and goes through a
// pipe and a decoder made for that one block, so it never shares decoder
// state with the entries.
#pragma once

#include <cstdint>

#include "support/growable_array.h"

class ArchiveReader;
class FileHandle;

// Sub-block data unpacked into memory is sized from a 32-bit header field
// that anyone can set to 4 GiB. Real comments and security descriptors are
// far smaller (moq refuses scripts over a megabyte), so a claim above this
// is damage and is refused before anything is allocated.
constexpr uint32_t MaxSubBlockMemorySize = 16u << 20;

// The archive's "CMT" comment as narrow (ANSI) text, without a terminator:
// true when a non-empty comment was fetched into `text`, which the caller
// passes empty. The file position is the same afterwards. An old-style
// comment inside the main header is not taken.
bool ReadComment(ArchiveReader& reader, ByteArray& text);

// Unpacks the current "CMT" sub-block into `text` and turns a UTF-16
// comment (bit 0 of its attributes) into narrow text; an odd last byte is
// ignored. Returns the length, 0 on failure.
int32_t UnpackCommentBlock(ArchiveReader& reader, ByteArray& text);

// Unpacks the current sub-block (`subHeader`; the file is at the start of
// its data) into `data` when `output` is null, else into the open `output`.
// Failures raise the CRC-error code (damaged header or data, data of
// another size than declared, too large for memory) or nothing (unknown
// method, an encrypted block without password) and report only texts the
// string table leaves empty. `data` is emptied when the data failed its
// check.
bool UnpackSubBlockData(ArchiveReader& reader, ByteArray* data, FileHandle* output);
