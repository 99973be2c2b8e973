// Hand-built LZ streams for decoder tests. A tiny writer, not an encoder:
// the test says which symbols to send and the writer puts their canonical
// codes and extra bits, keeping the bytes the stream must decode to in
// `expected`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testlib/bit_writer.h"

// Canonical codes for a set of code lengths, assigned the way the decoder
// builds its tables: by length, then by symbol.
class CodeBook {
public:
  CodeBook() = default;
  explicit CodeBook(const std::vector<uint8_t>& lengths);
  // Puts the code of `symbol`, which must have a length.
  void Put(BitWriter& out, uint32_t symbol) const;
  uint32_t Length(uint32_t symbol) const { return lengths[symbol]; }

private:
  std::vector<uint8_t> lengths;
  std::vector<uint32_t> codes;
};

class LzStreamWriter {
public:
  static constexpr uint32_t TableLengths = 404;

  // Code lengths that give every symbol of all four alphabets a code.
  static std::vector<uint8_t> FullLengths();

  BitWriter bits;
  std::vector<uint8_t> expected;

  // A block header: byte alignment, the two flag bits, the 20 length-code
  // lengths (all 5 here) and the 404 lengths, as deltas against the previous
  // header's when `delta` is set.
  void Tables(const std::vector<uint8_t>& lengths, bool delta = false);
  // Installs code books for lengths the test wrote into the stream itself.
  void UseTables(const std::vector<uint8_t>& lengths);

  void MainSymbol(uint32_t symbol) { main.Put(bits, symbol); }
  void Literal(uint8_t value);
  void Literals(const char* text);
  // A main-table match; `length` includes the bonus for far distances. With
  // `lowRepeat` the low four distance bits are sent as the repeat code (they
  // must then equal the last ones sent).
  void Match(uint32_t length, uint32_t distance, bool lowRepeat = false);
  // Codes 259..262: recent distance `index` with a length of 2..257.
  void Recent(uint32_t index, uint32_t length);
  // Code 263..270: a match of length 2.
  void ShortMatch(uint32_t distance);
  // Code 258.
  void RepeatLast();
  // Code 256 ending the entry; `keepTables` lets a following solid entry go
  // on without a block header.
  void EndOfEntry(bool keepTables);
  // Code 256 announcing a new block header, then the header.
  void NewTables(const std::vector<uint8_t>& lengths, bool delta = false);

  // Code 257 and a filter record: `flags` (the header's bits 3..7) and its
  // body; the writer codes the body length into the header.
  void FilterRecord(uint32_t flags, const std::vector<uint8_t>& body);

  // The stream so far (byte aligned, zero padded).
  std::vector<uint8_t> Bytes() const { return bits.Bytes(); }
  // Starts the next entry of a solid run: a new stream, the same tables and
  // state; matches may reach into earlier entries' bytes.
  void NextSolidEntry();
  // What the current entry must decode to.
  std::vector<uint8_t> EntryExpected() const {
    return std::vector<uint8_t>(expected.begin() + static_cast<std::ptrdiff_t>(entryStart), expected.end());
  }

private:
  void CopyExpected(uint32_t length, uint32_t distance);
  void PushDistance(uint32_t distance);
  CodeBook main, distance, lowDistance, repeatLength;
  std::vector<uint8_t> previous = std::vector<uint8_t>(TableLengths, 0);
  uint32_t recent[4] = {};
  uint32_t lastLength = 0, lastDistance = 0;
  uint32_t lowLast = 0, lowRepeats = 0;
  size_t entryStart = 0;
};
