// The decoder for packed entries of unpack versions 29 and 36: LZ blocks
// (literals and matches against a 4 MB circular window, Huffman coded) and
// PPM blocks, both able to carry post-processing filters.
//
// One decoder is bound to one PackedIo for its whole life. For a solid
// archive the same decoder decodes entry after entry, so that the window,
// the tables, the PPM model and the filters carry over. The decoder reports
// nothing: damaged input ends the entry early and shows as a CRC mismatch at
// the caller.
//
// The object is large (input buffer and tables inline); keep it on the heap.
#pragma once

#include <cstdint>

#include "format/lz_stream.h"
#include "support/growable_array.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_scheduler.h"
#include "unpack/huffman_table.h"
#include "unpack/packed_io.h"
#include "unpack/ppm_decoder.h"

class LzDecoder {
public:
  static constexpr uint32_t WindowSize = LzWindowSize;
  static constexpr uint32_t WindowMask = LzWindowMask;

  explicit LzDecoder(PackedIo& io);
  ~LzDecoder();
  LzDecoder(const LzDecoder&) = delete;
  LzDecoder& operator=(const LzDecoder&) = delete;

  // Allocates the zero-filled window and resets everything as for a
  // non-solid start. Returns false when the memory cannot be had; the caller
  // reports that. DecodeEntry allocates on its own when this was not called.
  bool AllocateWindow();

  // Decodes one entry's packed stream; versions other than 29 and 36 decode
  // nothing. Set `targetSize` first.
  void DecodeEntry(uint32_t version, bool solid);

  // Unpacked size of the current entry: output is clipped there.
  int64_t targetSize = 0;

  // Bytes produced for the current entry, counted before clipping.
  int64_t ProducedSize() const { return producedSize; }

  // How often the PPM model restarted because its arena filled, since the
  // last block header that started one: the restart points are part of the
  // format, so tests compare them with another writer's.
  uint32_t PpmRestarts() const { return ppm.Model().restarts; }

  // For fuzzing: a smaller per-run filter budget, so that an input whose
  // filters loop ends soon instead of looking like progress.
  void SetFilterInstructionBudget(uint32_t budget) { filters.SetInstructionBudget(budget); }
  // Filter commands the current entry has run: what its budget bounds.
  uint64_t FilterCommandsSpent() const { return filters.CommandsSpent(); }

private:
  enum class BlockMode { Lz, Ppm };

  void InitState(bool solid);
  void Decode(bool solid);
  bool RefillInput();
  bool ReadCodeLengths();
  bool HandleEndCode();
  bool LzSteps();
  bool PpmStep();
  void PutByte(uint8_t value) { window[writePos++] = value; }
  void FlushWindow();
  // The scheduler's view of the window output during a flush.
  class FlushOutput;

  void WriteWindowRange(uint32_t start, uint32_t end);
  void EmitUnpacked(const uint8_t* data, uint32_t size);
  bool ReadFilterFromLz();
  bool ReadFilterFromPpm();
  bool SetUpPpm() { return ppm.SetUp(ppmInput, ppmEscape); }
  int32_t DecodePpmSymbol() { return ppm.DecodeSymbol(ppmInput); }

  // The range decoder's view of the input: bytes from `input`, refilled
  // through this decoder.
  class PpmRefill final : public PpmInput {
  public:
    explicit PpmRefill(LzDecoder& decoder) : PpmInput(decoder.input), decoder(decoder) {}

  private:
    bool RefillInput() override { return decoder.RefillInput(); }
    LzDecoder& decoder;
  };

  PackedIo& io;
  BitReader input;
  // Valid bytes in the input buffer, and the position past which the main
  // loop refills: no step reads 30 bytes, so bit reads between refills stay
  // inside valid input.
  int32_t dataEnd = 0;
  int32_t refillBorder = 0;

  uint8_t* window = nullptr;
  uint32_t writePos = 0;
  uint32_t flushPos = 0;
  int64_t producedSize = 0;

  // What later codes refer back to: the recent distances (newest first),
  // the last match for RepeatLastCode and the low-distance repeat. The LZ
  // steps work on a local copy, which window stores cannot alias.
  struct MatchHistory {
    uint32_t recentDistances[RecentDistances] = {};
    uint32_t lastMatchDistance = 0;
    uint32_t lastMatchLength = 0;
    uint32_t lowDistanceLast = 0;
    uint32_t lowDistanceRepeats = 0;

    void PushDistance(uint32_t distance) {
      for (uint32_t i = RecentDistances - 1; i > 0; --i) {
        recentDistances[i] = recentDistances[i - 1];
      }
      recentDistances[0] = distance;
    }
  };
  MatchHistory history;

  HuffmanTable mainTable;
  HuffmanTable distanceTable;
  HuffmanTable lowDistanceTable;
  HuffmanTable repeatLengthTable;
  HuffmanTable lengthCodeTable;
  uint8_t previousLengths[TableLengths] = {};
  bool tablesValid = false;

  BlockMode blockMode = BlockMode::Lz;
  int32_t ppmEscape = 2;
  PpmRefill ppmInput{*this};
  PpmDecoder ppm;

  FilterScheduler filters;
  // One filter record's body as read from the stream (up to 65535 bytes).
  ByteArray filterRecord;
};
