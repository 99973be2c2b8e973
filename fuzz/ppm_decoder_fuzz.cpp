// Arbitrary bytes after a PPM block header, as the packed streams of two
// entries decoded one after the other by one decoder:
//   byte 0: bit 0 second entry solid
//   bytes 1-2: unpacked size of each entry (16 bits, big-endian)
//   byte 3: length of the first entry's stream
//   byte 4 on: the first entry: its first byte is made a PPM block header
//   (top bit set; the flags and escape byte are the fuzzer's, the model size
//   at most 8 MB: large arenas cost the sanitizers time, not coverage),
//   the rest range-coded symbols, escape codes, LZ blocks; then the second.
// The decoder must neither crash nor hang, never read or write outside its
// arena, and never hand out more bytes than the entry's size.
#include <cstdint>
#include <vector>

#include "two_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const bool solid = (data[0] & 1) != 0;
  const int64_t target = (int64_t{data[1]} << 8) | data[2];
  size_t first = data[3];
  std::vector<uint8_t> stream(data + 4, data + size);
  stream[0] |= 0x80;
  if ((stream[0] & 0x20) != 0 && stream.size() > 1) stream[1] &= 7;
  if (first > stream.size()) first = stream.size();

  // One decoder for all inputs, as in the LZ target: the model, like the
  // window, carries over only where a solid entry asks for it.
  static FuzzIo io;
  static LzDecoder* decoder = new LzDecoder(io);
  if (!decoder->AllocateWindow()) return 0;
  const FuzzEntry entries[2] = {{stream.data(), first, false}, {stream.data() + first, stream.size() - first, solid}};
  DecodeTwoEntries(*decoder, io, 29, target, entries);
  return 0;
}
