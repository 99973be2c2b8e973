// Preprocessing that the extractor undoes with its standard filters: the
// E8E9 transform of x86 call and jump targets (relative to absolute, which
// repeats far more often in code) and the Delta transform of fixed-size
// records (byte-wise differences per channel). This file decides where
// they pay, applies them, and writes the filter records that tell the
// extractor which block to undo how.
#pragma once

#include <cstdint>
#include <vector>

enum class FilterKind : uint8_t { None, E8E9, Delta };

struct FilterBlock {
  uint64_t start = 0;  // offset in the entry
  uint32_t length = 0;
  FilterKind kind = FilterKind::None;
  uint32_t channels = 0;  // Delta only
};

// Filters are decided per unit; a block is one or two units, never crossing
// a multiple of FilterChunk, so a caller that feeds an entry in chunks of
// FilterChunk bytes finds every block whole inside one chunk.
const uint32_t FilterUnit = 0x10000;
const uint32_t FilterChunk = 0x100000;

// Appends the blocks of the entry's bytes [from, to) that should be
// filtered, in order; from is a multiple of FilterChunk. No block crosses a
// chunk, so the chunks of an entry can be planned apart.
void PlanFilters(const uint8_t* data, uint64_t from, uint64_t to, std::vector<FilterBlock>& blocks);

// The forward transforms. in and out hold block.length bytes; in is the
// block's original data.
void ApplyFilter(const FilterBlock& block, const uint8_t* in, uint8_t* out);

// Forward E8E9 transform of a block that starts at fileOffset in its entry
// (the extractor passes the same offset to its filter).
void EncodeE8E9(const uint8_t* in, uint32_t length, uint32_t fileOffset, uint8_t* out);
// Forward Delta transform: channel after channel, each byte stored as the
// previous byte of its channel minus itself.
void EncodeDelta(const uint8_t* in, uint32_t length, uint32_t channels, uint8_t* out);

// The bytecode by which the extractor recognises a standard filter: only its
// length and CRC-32 identify it, and its first byte checks the others.
const std::vector<uint8_t>& StandardProgram(FilterKind kind);

// Writes filter records while keeping the same view of filter definitions
// as the extractor: which definitions exist, the last block length of each,
// and the definition the previous record used.
class FilterRecordWriter {
public:
  // A non-solid start: the extractor forgets all definitions.
  void Reset();
  // Appends one record for a block starting `offset` bytes after the write
  // position where the record is read: the header byte, the length bytes
  // and the body, each to be sent as 8 bits.
  void Write(const FilterBlock& block, uint32_t offset, std::vector<uint8_t>& out);

private:
  int definitionOf[3] = {-1, -1, -1};
  uint32_t definitionCount = 0;
  std::vector<uint32_t> lastBlockLengths;
  uint32_t lastFilterIndex = 0;
};
