// Encoder of the LZ stream. The stream is a sequence of blocks, each with
// its own Huffman tables for four alphabets (main 299, distance 60, low
// distance 17, repeat length 28), whose code lengths are sent as one run of
// 404 lengths coded with a fifth, 20-symbol table. Main symbols are
// literals, matches with a new distance (length slot + distance slot), the
// four recent distances, the last match repeated, two-byte matches at short
// distances, end of block and filter records.
//
// The encoder works in three stages per entry, each a class of its own: the
// parser (LzEntryParser) turns bytes into tokens while mirroring the
// decoder's distance state; the block splitter (LzBlockSplitter) groups
// tokens into blocks where new tables pay; the emitter (LzBlockEmitter)
// builds the tables and writes the bits. Everything the decoder keeps across entries
// of a solid archive (window, recent distances, last match, code lengths,
// low-distance state, filter definitions) has its mirror here.
#include "pack/lz_encoder.h"

#include "format/lz_stream.h"
#include "pack/lz_block_emitter.h"
#include "pack/lz_block_splitter.h"
#include "pack/lz_entry_parser.h"

#include <algorithm>

namespace {

const LevelParams Levels[5] = {
    {4, 24, 0, 0x8000, 0x8000, 18, false, 32, 0xFFFF, 0xFFFF, false},
    {12, 48, 1, 0x4000, 0x4000, 19, true, 64, 0xFFFF, 0xFFFF, false},
    {24, 48, 1, 0x2000, 0x2000, 20, true, 64, 16, 32, false},
    {96, 192, 2, 0x2000, 0x2000, 20, true, 0, 0xFFFF, 0xFFFF, false},
    {48, 128, 0, 0x1000, 0x100, 20, true, 0, 0xFFFF, 0xFFFF, true},
};

}  // namespace

// The stages, wired so that tokens flow from the parser through the
// splitter to the emitter; the prices the emitter learns feed the next
// entry's parse.
struct LzEncoder::State {
  LzEncoderStats stats;
  Prices prices;
  std::vector<uint8_t> recordPool;  // the parser's filter records, for the emitter
  LzBlockEmitter emitter;
  LzBlockSplitter splitter;
  LzEntryParser parser;

  State(int level, bool filters)
      : emitter(stats, prices, recordPool),
        splitter(emitter, Levels[level - 1].blockChunk),
        parser(Levels[level - 1], filters, prices, stats, recordPool, splitter) {
    prices.SetDefaults();
  }

  void ResetForNonSolid() {
    emitter.Reset();
    parser.Reset();
  }

  bool Encode(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
    emitter.BeginEntry(out, solid);
    if (!solid) ResetForNonSolid();
    parser.Parse(data, size);
    splitter.Finish();
    return emitter.EndEntry();
  }

  // The decoder's other coder neither reads nor changes the distances, the
  // last match or the filter definitions; they carry over as they are.
  bool HandOver(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
    if (!solid) ResetForNonSolid();
    parser.TakeIntoWindow(data, size);
    return emitter.LeaveTables(out);
  }
};

LzEncoder::LzEncoder(int level, bool useFilters)
    : state(new State(std::clamp(level, MinLevel, MaxLevel), useFilters)) {}

LzEncoder::~LzEncoder() = default;

bool LzEncoder::EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  // Positions inside the encoder are 32-bit (see MatchFinder::NeedsRestart).
  if (uint64_t(size) >= MaxEntrySize) return false;
  return state->Encode(data, size, solid, out);
}

bool LzEncoder::HandOver(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  return state->HandOver(data, size, solid, out);
}

const LzEncoderStats& LzEncoder::Stats() const { return state->stats; }

void LzEncoder::SetThreads(int threads) { state->parser.SetThreads(std::max(threads, 1)); }

void LzEncoder::SetProgress(PackProgress* progress) { state->parser.SetProgress(progress); }
