// Decoding of PPM blocks: the block header's parameters, a carry-less range
// decoder, and the context model (PpmModel) that turns range counts into
// bytes. A member of the LZ decoder, so that the model persists across
// blocks and across the entries of a solid archive until a block header
// starts a new one.
#pragma once

#include <cstdint>

#include "format/ppm_stream.h"
#include "unpack/bit_reader.h"
#include "unpack/ppm_model.h"

// Where the range decoder takes its bytes: the LZ decoder's input buffer,
// which its owner refills when the position nears the buffer's end.
class PpmInput {
public:
  explicit PpmInput(BitReader& reader) : reader(reader) {}

  // A position past the buffer (damage, input used up) reads zeros; the
  // LZ decoder's main loop ends the entry once its refill fails.
  uint8_t NextByte() {
    if (reader.bytePos > BitReader::BufferSize - 30) {
      RefillInput();
    }
    const int32_t pos = reader.bytePos++;
    return pos < BitReader::BufferSize ? reader.buffer[pos] : 0;
  }

  int32_t Position() const { return reader.bytePos; }

protected:
  ~PpmInput() = default;
  virtual bool RefillInput() = 0;

private:
  BitReader& reader;
};

class RangeDecoder {
public:
  void Start(PpmInput& in);
  // The count of the next symbol out of `scale`; `scale` or more when the
  // range has become too small to tell, which only damage brings about.
  uint32_t Count(uint32_t scale) {
    if (scale == 0) {
      return 0;
    }
    range /= scale;
    return range != 0 ? (code - low) / range : scale;
  }
  uint32_t BinaryCount() {
    range >>= PpmModel::BinaryScaleBits;
    return (code - low) / range;
  }
  // False for an empty interval, which would stall the decoder.
  bool Consume(const PpmCounts& counts) {
    if (counts.high <= counts.low) {
      return false;
    }
    low += range * counts.low;
    range *= counts.high - counts.low;
    return true;
  }
  // Carry-less: when the range straddles a top-byte boundary and has become
  // small, it is cut to the part below the boundary.
  void Normalize(PpmInput& in) {
    for (;;) {
      if ((low ^ (low + range)) >= RangeTop) {
        if (range >= RangeBottom) {
          return;
        }
        range = (0 - low) & (RangeBottom - 1);
      }
      code = (code << 8) | in.NextByte();
      range <<= 8;
      low <<= 8;
    }
  }

private:
  uint32_t low = 0;
  uint32_t code = 0;
  uint32_t range = 0;
};

class PpmDecoder {
public:
  // Reads a PPM block header at the input's current byte, restarts the range
  // decoder and, when the header asks for it, starts a new model; may change
  // `escape`. Returns success. An arena the heap cannot supply ends the
  // process through OutOfMemory().
  bool SetUp(PpmInput& in, int32_t& escape);
  // The next byte 0..255, or -1 when the data is corrupt.
  int32_t DecodeSymbol(PpmInput& in);
  // Plain bytes, the bulk of a block, without a call per byte: decodes into
  // out[0..room) until the byte `escape` comes, which is not stored, or the
  // data is corrupt, or the input position passes `border`. Returns the
  // bytes stored; `stop` is the escape byte, -1, or RunStopped when room
  // ran out or the border was passed.
  static constexpr int32_t RunStopped = 256;
  uint32_t DecodeRun(PpmInput& in, uint8_t* out, uint32_t room, int32_t escape, int32_t border, int32_t& stop);
  // After a -1 from DecodeSymbol: back to a minimal model (1 MB, order 2).
  void ResetMinimal();

  const PpmModel& Model() const { return model; }

private:
  // The steps of one symbol take the range decoder apart from the model,
  // so that a run can keep it in registers.
  int32_t DecodeNext(PpmInput& in, RangeDecoder& rc);
  bool DecodeFirstContext(PpmContext& context, PpmCounts& counts, RangeDecoder& rc);
  bool DecodeMaskedContext(PpmCounts& counts, RangeDecoder& rc);

  RangeDecoder coder;
  PpmModel model;
};
