// The LZ encoder of moq: turns entries into the packed stream that the
// extractor's LZ decoder reads (unpack versions 29 and 36). Levels 1 (fastest)
// to 5 (smallest). One encoder serves a whole archive: for solid archives it
// keeps its window, distances, tables and filter definitions from entry to
// entry, exactly as the extractor's single decoder does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/pack_progress.h"

// Where packed bytes go. Write returns false on failure, which fails the
// entry being encoded.
class ByteSink {
public:
  virtual bool Write(const uint8_t* data, size_t size) = 0;

protected:
  ~ByteSink() = default;
};

// Collects the packed bytes in memory.
class VectorSink final : public ByteSink {
public:
  bool Write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// What the encoder sent, summed over all entries; used by tests and the
// benchmark to see which parts of the format an input exercised.
struct LzEncoderStats {
  uint64_t literals = 0;
  uint64_t matches = 0;            // new distance, main symbols 271..298
  uint64_t repeatLastMatch = 0;    // symbol 258
  uint64_t recentMatches[4] = {};  // symbols 259..262
  uint64_t shortMatches = 0;       // symbols 263..270
  uint64_t lowDistanceRuns = 0;    // low-distance symbol 16
  uint64_t tableHeaders = 0;       // block headers written
  uint64_t deltaTableHeaders = 0;  // of which coded against the previous lengths
  uint64_t keptTables = 0;         // solid entries that began with the previous entry's tables
  uint64_t e8e9Blocks = 0;         // filter records by kind
  uint64_t deltaBlocks = 0;
  // Bits written, by what they carry: where the packed size goes.
  struct Bits {
    uint64_t literals = 0;
    uint64_t matchLengths = 0;     // new-distance main symbols and their length bits
    uint64_t distanceSlots = 0;    // distance symbols
    uint64_t distanceExtra = 0;    // distance bits above the low four, and below slot 10 all
    uint64_t lowDistances = 0;     // low-distance symbols
    uint64_t recentMatches = 0;    // recent-distance main symbols and their lengths
    uint64_t repeatLast = 0;
    uint64_t shortMatches = 0;     // main symbol and distance bits
    uint64_t blockEnds = 0;        // end-of-block codes and what follows them, alignment
    uint64_t headers = 0;          // table headers
    uint64_t filterRecords = 0;    // filter codes and records
  } bits;
};

class LzEncoder {
public:
  static constexpr int MinLevel = 1;
  static constexpr int MaxLevel = 5;
  static constexpr int DefaultLevel = 3;
  static constexpr uint64_t MaxEntrySize = 0x80000000u;

  // level is clamped to 1..5. With useFilters, executable code and tables
  // of fixed-size records are preprocessed where it pays.
  explicit LzEncoder(int level = DefaultLevel, bool useFilters = true);
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Packs one entry and writes its whole packed stream to out. solid: the
  // entry continues the previous one (the archive's solid flag for this
  // entry); the first entry of an archive is never solid. Returns false
  // when out fails, or for an entry of MaxEntrySize bytes or more (to be
  // stored instead).
  bool EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out);

  // The entry goes out by another coder (PPM) in the same stream. Writes to
  // out what must come before that coder's block header (an end-of-block
  // code that makes the decoder read a new header, when a solid entry would
  // otherwise go on with the tables in place), and takes the entry's bytes
  // into the window that later entries match against. Returns false when
  // out fails.
  bool HandOver(const uint8_t* data, size_t size, bool solid, ByteSink& out);

  const LzEncoderStats& Stats() const;

  // Threads that parse an entry's segments at the same time (default 1).
  // The packed bytes are the same whatever the number.
  void SetThreads(int threads);

  // Told of each segment of an entry as its steps are taken, in order
  // (null: nobody). Segments are parsed ahead by the threads, so this
  // follows the work that is really done.
  void SetProgress(PackProgress* progress);

private:
  struct State;
  std::unique_ptr<State> state;
};
