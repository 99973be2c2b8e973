// Arbitrary bytes as the packed streams of two entries decoded one after
// the other by one decoder. The first six bytes choose the variant:
//   byte 0: bit 0 second entry solid, bit 1 version 36 instead of 29
//   bytes 1-3: unpacked size of each entry (24 bits, big-endian)
//   bytes 4-5: length of the first entry's stream; the rest is the second's
// The decoder must neither crash nor hang, and never hand out more bytes
// than the entry's size. Filter programs get a small budget per run: a
// looping program then costs little, and the fuzzer spends its time on
// inputs that reach new code rather than on ones that only spin.
#include <cstdint>

#include "two_entries.h"

namespace {

constexpr uint32_t FuzzFilterBudget = 100000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const bool solid = (data[0] & 1) != 0;
  const uint32_t version = (data[0] & 2) != 0 ? 36 : 29;
  const int64_t target = (int64_t{data[1]} << 16) | (int64_t{data[2]} << 8) | data[3];
  size_t first = (size_t{data[4]} << 8) | data[5];
  data += 6;
  size -= 6;
  if (first > size) first = size;

  // One decoder for the whole run: a fresh 4 MB window per input would cost
  // more than decoding it. The first entry is non-solid, so only the window's
  // contents carry over from input to input, as they do from entry to entry.
  static FuzzIo io;
  static LzDecoder* decoder = [] {
    LzDecoder* created = new LzDecoder(io);
    created->SetFilterInstructionBudget(FuzzFilterBudget);
    return created;
  }();
  if (!decoder->AllocateWindow()) return 0;
  const FuzzEntry entries[2] = {{data, first, false}, {data + first, size - first, solid}};
  DecodeTwoEntries(*decoder, io, version, target, entries);
  return 0;
}
