// The PPM encoder of moq: codes entries byte by byte with the context model
// that the extractor's PPM decoder runs (the model code is shared, see
// unpack/ppm_model.h), through a carry-less range encoder.
//
// An entry's stream is a PPM block header, the coded bytes and the escape
// byte followed by 2 (end of entry). The escape byte is chosen per entry to
// be rare in its data; a literal escape byte goes out as escape, 1. Long
// runs and long repeats go out as escape, 5 and escape, 4 window copies.
// One encoder serves a whole archive: a solid entry continues the model of
// the entry before it, as the extractor's single decoder does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/lz_encoder.h"
#include "unpack/ppm_model.h"

class RangeEncoder {
public:
  void Start();
  void Encode(const PpmCounts& counts);
  void EncodeBinary(const PpmCounts& counts);
  void Normalize();
  // The last four bytes: after them the stream may go on at a byte
  // boundary (an LZ block, or the next PPM block's header).
  void Flush();

  std::vector<uint8_t> bytes;

private:
  void Put(uint8_t byte) { bytes.push_back(byte); }
  uint32_t low = 0;
  uint32_t range = 0;
};

struct PpmEncoderStats {
  uint64_t literalEscapes = 0;  // escape, 1
  uint64_t runs = 0;            // escape, 5
  uint64_t matches = 0;         // escape, 4
};

class PpmEncoder {
public:
  static constexpr uint32_t MinOrder = 2;
  static constexpr uint32_t MaxOrder = 64;
  static constexpr uint32_t DefaultOrder = 6;
  static constexpr uint32_t DefaultMegabytes = 64;

  // order 2..64 (orders above 16 that the header cannot carry are rounded
  // down to one it can); megabytes 1..256.
  PpmEncoder(uint32_t order = DefaultOrder, uint32_t megabytes = DefaultMegabytes);

  // Packs one entry and writes its whole packed stream to out. solid: the
  // entry continues the previous one, and with it the model. Returns false
  // when out fails.
  bool EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out);

  // The pieces of a stream, for tests that mix PPM and LZ blocks. A block
  // header: a new model (this encoder's order and size) or the current one
  // going on, with an escape byte (or -1 to keep the decoder's).
  void StartBlock(bool newModel, int32_t escape);
  // Codes bytes (escaped as needed, with runs and repeats when `repeats`).
  bool EncodeBytes(const uint8_t* data, size_t size, bool repeats);
  // The escape and a sub-code: 0 (an LZ block header follows at the next
  // byte) or 2 (end of the entry); then the range coder's last bytes.
  bool EndBlock(uint8_t code);
  // Told of the bytes coded as EncodeBytes goes (null: nobody).
  void SetProgress(PackProgress* receiver) { progress = receiver; }
  // Bytes finished so far; the caller takes them.
  std::vector<uint8_t>& Bytes() { return coder.bytes; }

  const PpmModel& Model() const { return *model; }
  const PpmEncoderStats& Stats() const { return stats; }
  // The byte that occurs least in `data`: the cheapest escape.
  static uint8_t RarestByte(const uint8_t* data, size_t size);

private:
  bool EncodeSymbol(uint8_t symbol);
  bool EncodeMasked(uint8_t symbol, PpmCounts& counts);
  bool EncodeControl(uint8_t code);
  uint32_t RepeatLength(const uint8_t* data, size_t size, size_t at, size_t from) const;

  uint32_t order;
  uint32_t megabytes;
  int32_t escape = 2;
  bool started = false;
  std::unique_ptr<PpmModel> model;
  RangeEncoder coder;
  PpmEncoderStats stats;
  PackProgress* progress = nullptr;
  // Last position of each 4-byte hash in the entry, for long repeats.
  std::vector<uint32_t> lastSeen;
};
