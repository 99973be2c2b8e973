// LZ decoding of version 29/36 streams.
//
// Stream layout: a block header (code lengths, or the switch to PPM), then
// main-table symbols until an end code starts a new block or ends the entry.
// Matches copy from the circular window; finished window bytes go out
// through the PackedIo, clipped to the entry's size.
//
// Safety of the hot loop: every step starts with `bytePos` at most 30 bytes
// before the end of the valid input (or the entry ends), and no LZ step reads
// that far; block headers and filter records check their own margins. The
// bit reader clamps its look-ahead to its buffer besides, so a damaged stream
// can only decode garbage, never read outside memory. Window positions are
// masked before every step; CopyMatch splits a copy that would read or
// write across the window's end into pieces that do not.
#include "unpack/lz_decoder.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "format/block_layout.h"
#include "format/filter_record.h"
#include "format/ppm_stream.h"
#include "support/memory.h"
#include "unpack/match_copy.h"

namespace {

// The window is flushed while the longest LZ step still fits between the
// write position and unflushed data, with one byte to spare: a step that
// ended exactly on data held back for an incomplete filter block would leave
// the write position equal to the flush position, which reads as "all
// flushed", and the next steps would overwrite the held-back bytes.
// One LZ step writes a literal and a match at most.
constexpr uint32_t MaxLzStepOutput = 1 + MaxLzMatch;
constexpr uint32_t FlushMargin = MaxLzStepOutput + 1;
// A PPM window copy is longer than any LZ match; PPM blocks keep the larger
// margin, or such a copy could overwrite bytes not yet handed out.
constexpr uint32_t PpmFlushMargin = PpmCopyMaxLength + 1;

// A match that reads or writes across the window's end, in pieces that do
// not: each piece ends where the source or the destination reaches the end.
// A source behind the destination is an ordinary match; one ahead of it
// (the distance reaches back past the window's start) holds the oldest
// bytes, which this piece does not overwrite before reading them.
// Returns the new write position.
uint32_t CopyMatchWrapping(uint8_t* window, uint32_t writePos, uint32_t length, uint32_t distance) {
  while (length > 0) {
    const uint32_t src = (writePos - distance) & LzDecoder::WindowMask;
    const uint32_t end = src > writePos ? src : writePos;
    const uint32_t piece = length < LzDecoder::WindowSize - end ? length : LzDecoder::WindowSize - end;
    if (src < writePos) {
      CopyMatchBytes(window + writePos, piece, writePos - src);
    } else if (src > writePos) {
      std::memmove(window + writePos, window + src, piece);
    }
    writePos = (writePos + piece) & LzDecoder::WindowMask;
    length -= piece;
  }
  return writePos;
}

// Copies a match inside the window and returns the new write position,
// masked. Only a match near the window's end needs the masked copy.
inline uint32_t CopyMatch(uint8_t* window, uint32_t writePos, uint32_t length, uint32_t distance) {
  if (distance <= writePos && writePos + length <= LzDecoder::WindowSize) {
    CopyMatchBytes(window + writePos, length, distance);
    return (writePos + length) & LzDecoder::WindowMask;
  }
  return CopyMatchWrapping(window, writePos, length, distance);
}

// The LZ steps' bit input: up to 64 bits of the stream in a register, the
// next one at the top, refilled without a branch. Window stores go through
// byte pointers, which may alias any field of the decoder; a bit position
// kept in the BitReader would be reloaded after every byte, so the steps
// keep this in locals whose address never escapes.
//
// A refill loads the 8 bytes at `next` and leaves 56 or more bits. The
// steps start at or before refillBorder, 30 bytes before the end of the
// valid input, and no step consumes more than 10 bytes (two main codes,
// length bits and a distance of up to 44 bits), so every load stays inside
// the valid input.
class HotInput {
public:
  explicit HotInput(const BitReader& input) : start(input.buffer), next(input.buffer + input.bytePos) {
    Refill();
    SkipBits(static_cast<uint32_t>(input.bitPos));
  }

  void Refill() {
    uint64_t word;
    std::memcpy(&word, next, sizeof(word));
    bits |= BigEndian(word) >> count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  // True once the loads have passed `limit`. The next unconsumed byte is
  // never further than the next load, so this holds whenever that byte is
  // past it.
  bool LoadsPast(const uint8_t* limit) const { return next > limit; }
  // The next 16 bits, not consumed. Valid after a refill, for 40 more bits.
  uint32_t PeekBits16() const { return static_cast<uint32_t>(bits >> 48); }
  void SkipBits(uint32_t n) {
    bits <<= n;
    count -= n;
  }
  // The next `n` bits (0..16) as a number, consumed.
  uint32_t ReadBits(uint32_t n) {
    const uint32_t value = PeekBits16() >> (16 - n);
    SkipBits(n);
    return value;
  }
  // Index of the byte holding the next unconsumed bit.
  int32_t BytePos() const { return static_cast<int32_t>(ConsumedBits() >> 3); }
  void StoreTo(BitReader& input) const {
    input.bytePos = BytePos();
    input.bitPos = static_cast<int32_t>(ConsumedBits() & 7);
  }

private:
  static uint64_t BigEndian(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
      return __builtin_bswap64(word);
    }
    return word;
  }
  uint64_t ConsumedBits() const { return static_cast<uint64_t>(next - start) * 8 - count; }

  const uint8_t* const start;
  const uint8_t* next;
  uint64_t bits = 0;
  uint32_t count = 0;
};

// Distance of a main-table match: slot, extra bits and, from slot 10 on,
// the low four bits from their own table.
uint32_t ReadDistance(HotInput& in, const HuffmanTable& distanceTable, const HuffmanTable& lowDistanceTable,
                      uint32_t& lowDistanceLast, uint32_t& lowDistanceRepeats) {
  // Slot, extra bits and low bits take up to 44 bits.
  in.Refill();
  const uint32_t slot = DecodeSymbol(distanceTable, in);
  uint32_t distance = DistanceSlots.base[slot] + 1;
  const uint32_t bits = DistanceSlots.bits[slot];
  if (bits == 0) {
    return distance;
  }
  if (slot < LowDistanceFirstSlot) {
    return distance + in.ReadBits(bits);
  }
  // From slot 10 on the low four bits have their own table, with a code that
  // repeats the last low value for the next sixteen distances.
  if (bits > LowDistanceBits) {
    distance += in.ReadBits(bits - LowDistanceBits) << LowDistanceBits;
  }
  if (lowDistanceRepeats > 0) {
    --lowDistanceRepeats;
    return distance + lowDistanceLast;
  }
  const uint32_t low = DecodeSymbol(lowDistanceTable, in);
  if (low == LowDistanceRepeatSymbol) {
    lowDistanceRepeats = LowDistanceRepeatCount - 1;
    return distance + lowDistanceLast;
  }
  lowDistanceLast = low;
  return distance + low;
}

}  // namespace


// Kept out of the decoder's own type so that the decoder has no virtual
// functions.
class LzDecoder::FlushOutput final : public WindowOutput {
public:
  explicit FlushOutput(LzDecoder& decoder) : decoder(decoder) {}
  void WriteWindowRange(uint32_t start, uint32_t end) override { decoder.WriteWindowRange(start, end); }
  void EmitUnpacked(const uint8_t* data, uint32_t size) override { decoder.EmitUnpacked(data, size); }
  int64_t ProducedSize() const override { return decoder.producedSize; }
  void BetweenFilterRuns() override { decoder.io.BetweenFilterRuns(); }

private:
  LzDecoder& decoder;
};

LzDecoder::LzDecoder(PackedIo& io) : io(io) { InitState(false); }

LzDecoder::~LzDecoder() { MemFreeLarge(window, WindowSize); }

bool LzDecoder::AllocateWindow() {
  if (window == nullptr) {
    window = static_cast<uint8_t*>(MemAllocLargeZeroed(WindowSize));
    if (window == nullptr) {
      return false;
    }
  }
  InitState(false);
  return true;
}

void LzDecoder::DecodeEntry(uint32_t version, bool solid) {
  if (!IsLzStreamVersion(version)) {
    return;
  }
  if (window == nullptr && !AllocateWindow()) {
    return;
  }
  Decode(solid);
}

// The window's contents are never cleared: a non-solid entry starts writing
// at 0 again, and a distance reaching further back than the entry's own data
// reads what earlier entries left there.
void LzDecoder::InitState(bool solid) {
  if (!solid) {
    tablesValid = false;
    history = MatchHistory{};
    std::memset(previousLengths, 0, sizeof(previousLengths));
    mainTable.Clear();
    distanceTable.Clear();
    lowDistanceTable.Clear();
    repeatLengthTable.Clear();
    lengthCodeTable.Clear();
    writePos = 0;
    flushPos = 0;
    ppmEscape = 2;
    blockMode = BlockMode::Lz;
    filters.ResetFilters();
  }
  input.Rewind();
  producedSize = 0;
  filters.StartEntry();
  dataEnd = 0;
  refillBorder = 0;
}

void LzDecoder::Decode(bool solid) {
  InitState(solid);
  if (!RefillInput()) {
    return;
  }
  if ((!solid || !tablesValid) && !ReadCodeLengths()) {
    return;
  }
  for (;;) {
    writePos &= WindowMask;
    if (input.bytePos > refillBorder && !RefillInput()) {
      break;
    }
    const uint32_t margin = blockMode == BlockMode::Ppm ? PpmFlushMargin : FlushMargin;
    if (((flushPos - writePos) & WindowMask) < margin && flushPos != writePos) {
      FlushWindow();
      // Past the entry's size nothing more is wanted; past the filter
      // budget nothing more may be spent on it.
      if (producedSize > targetSize || filters.BudgetExhausted()) {
        return;
      }
    }
    const bool ok = blockMode == BlockMode::Ppm ? PpmStep() : LzSteps();
    if (!ok) {
      break;
    }
  }
  FlushWindow();
}

bool LzDecoder::RefillInput() {
  const int32_t left = dataEnd - input.bytePos;
  if (left < 0) {
    return false;
  }
  if (input.bytePos > BitReader::BufferSize / 2) {
    if (left > 0) {
      std::memmove(input.buffer, input.buffer + input.bytePos, static_cast<size_t>(left));
    }
    input.bytePos = 0;
    dataEnd = left;
  }
  // Whole 16-byte blocks, so that decryption in the pipe never splits one.
  const int32_t request = (BitReader::BufferSize - dataEnd) & ~15;
  const int32_t got = io.ReadPacked(input.buffer + dataEnd, request);
  if (got > 0) {
    dataEnd += got < request ? got : request;
  }
  refillBorder = dataEnd - 30;
  return got >= 0;
}

bool LzDecoder::ReadCodeLengths() {
  if (input.bytePos > dataEnd - 25 && !RefillInput()) {
    return false;
  }
  input.SkipBits((8 - input.bitPos) & 7);
  const uint32_t header = input.PeekBits16();
  if (header & PpmBlockBit) {
    blockMode = BlockMode::Ppm;
    return SetUpPpm();
  }
  blockMode = BlockMode::Lz;
  history.lowDistanceLast = 0;
  history.lowDistanceRepeats = 0;
  if ((header & KeepLengthsBit) == 0) {
    std::memset(previousLengths, 0, sizeof(previousLengths));
  }
  input.SkipBits(2);

  uint8_t codeLengths[LengthCodeSymbols];
  for (uint32_t i = 0; i < LengthCodeSymbols;) {
    const uint32_t length = input.ReadBits(4);
    if (length != 15) {
      codeLengths[i++] = static_cast<uint8_t>(length);
      continue;
    }
    const uint32_t zeros = input.ReadBits(4);
    if (zeros == 0) {
      codeLengths[i++] = 15;
      continue;
    }
    for (uint32_t k = 0; k < zeros + 2 && i < LengthCodeSymbols; ++k) {
      codeLengths[i++] = 0;
    }
  }
  BuildHuffmanTable(codeLengths, LengthCodeSymbols, lengthCodeTable);

  uint8_t lengths[TableLengths];
  for (uint32_t i = 0; i < TableLengths;) {
    if (input.bytePos > dataEnd - 5 && !RefillInput()) {
      return false;
    }
    const uint32_t code = DecodeSymbol(lengthCodeTable, input);
    if (code < RepeatShortRunSymbol) {
      lengths[i] = static_cast<uint8_t>((code + previousLengths[i]) & 15);
      ++i;
      continue;
    }
    const uint32_t count = (code & 1) == 0 ? input.ReadBits(3) + ShortRunMin : input.ReadBits(7) + LongRunMin;
    if (code < ZeroShortRunSymbol) {
      // A repeat with nothing before it has no length to repeat.
      if (i == 0) {
        return false;
      }
      for (uint32_t k = 0; k < count && i < TableLengths; ++k, ++i) {
        lengths[i] = lengths[i - 1];
      }
    } else {
      for (uint32_t k = 0; k < count && i < TableLengths; ++k, ++i) {
        lengths[i] = 0;
      }
    }
  }
  // Set before the overrun check on purpose: a solid entry after a damaged
  // header goes on with the tables in place.
  tablesValid = true;
  if (input.bytePos > dataEnd) {
    return false;
  }
  BuildHuffmanTable(lengths, MainSymbols, mainTable);
  BuildHuffmanTable(lengths + MainSymbols, DistanceSymbols, distanceTable);
  BuildHuffmanTable(lengths + MainSymbols + DistanceSymbols, LowDistanceSymbols, lowDistanceTable);
  BuildHuffmanTable(lengths + MainSymbols + DistanceSymbols + LowDistanceSymbols, RepeatLengthSymbols,
                    repeatLengthTable);
  std::memcpy(previousLengths, lengths, sizeof(previousLengths));
  return true;
}

// Returns false at the end of the entry's data, so that the main loop ends;
// the two bits after the code tell whether the next solid entry keeps the
// tables.
bool LzDecoder::HandleEndCode() {
  const uint32_t bits = input.PeekBits16();
  if (bits & EndNewTablesBit) {
    input.SkipBits(1);
    tablesValid = false;
    return ReadCodeLengths();
  }
  input.SkipBits(2);
  tablesValid = (bits & EndNextNeedsTablesBit) == 0;
  return false;
}

// Runs one LZ step and then more, as long as the main loop would do nothing
// between them: no refill due (the position stays before refillBorder) and
// no flush due (the write position stays FlushMargin bytes or more behind
// the unflushed data). End codes and filter records go back to the fields.
bool LzDecoder::LzSteps() {
  // The main loop ends the entry before a step could start past the valid
  // input; the unclamped reads of HotInput rely on it.
  assert(input.bytePos <= dataEnd && dataEnd <= BitReader::BufferSize);
  HotInput in(input);
  // With less valid input than the border keeps back (at the entry's end)
  // every step is the last; the first refill has passed the buffer's start.
  const uint8_t* const inputLimit = input.buffer + (refillBorder > 0 ? refillBorder : 0);
  uint8_t* const win = window;
  uint32_t pos = writePos;
  MatchHistory h = history;
  const uint32_t ahead = flushPos == pos ? WindowSize : (flushPos - pos) & WindowMask;
  int64_t room = int64_t{ahead} - FlushMargin;
  for (;;) {
    // A refill leaves 56 bits or more: two main codes (30 bits), then up to
    // 20 bits before a distance, which refills on its own.
    in.Refill();
    uint32_t symbol = DecodeSymbol(mainTable, in);
    if (symbol < EndCode) {
      win[pos] = static_cast<uint8_t>(symbol);
      pos = (pos + 1) & WindowMask;
      room -= 1;
      // Literals come in runs (text above all): the next code comes from
      // the same refill, and a step may be a literal and a match.
      symbol = DecodeSymbol(mainTable, in);
      if (symbol < EndCode) {
        win[pos] = static_cast<uint8_t>(symbol);
        pos = (pos + 1) & WindowMask;
        room -= 1;
        if (room < 0 || in.LoadsPast(inputLimit)) {
          break;
        }
        continue;
      }
    }
    uint32_t length = 0;
    uint32_t distance = 0;
    if (symbol >= MatchCode) {
      const uint32_t slot = symbol - MatchCode;
      length = LengthBase[slot] + NewMatchMinLength + in.ReadBits(LengthBits[slot]);
      distance = ReadDistance(in, distanceTable, lowDistanceTable, h.lowDistanceLast, h.lowDistanceRepeats);
      // Added without a branch: near and far distances alternate with no
      // pattern a predictor could learn.
      length += static_cast<uint32_t>(distance >= FarDistance) + static_cast<uint32_t>(distance >= VeryFarDistance);
      h.PushDistance(distance);
    } else if (symbol >= ShortMatchCode) {
      const uint32_t slot = symbol - ShortMatchCode;
      length = ShortMatchLength;
      distance = ShortDistanceBase[slot] + 1u + in.ReadBits(ShortDistanceBits[slot]);
      h.PushDistance(distance);
    } else if (symbol >= RecentDistanceCode) {
      const uint32_t index = symbol - RecentDistanceCode;
      distance = h.recentDistances[index];
      for (uint32_t i = index; i > 0; --i) {
        h.recentDistances[i] = h.recentDistances[i - 1];
      }
      h.recentDistances[0] = distance;
      const uint32_t slot = DecodeSymbol(repeatLengthTable, in);
      length = LengthBase[slot] + RecentMatchMinLength + in.ReadBits(LengthBits[slot]);
    } else if (symbol == RepeatLastCode) {
      // Before any match the length is 0: nothing to repeat.
      length = h.lastMatchLength;
      distance = h.lastMatchDistance;
    } else {
      in.StoreTo(input);
      writePos = pos;
      history = h;
      return symbol == EndCode ? HandleEndCode() : ReadFilterFromLz();
    }
    h.lastMatchDistance = distance;
    h.lastMatchLength = length;
    pos = CopyMatch(win, pos, length, distance);
    room -= length;
    if (room < 0 || in.LoadsPast(inputLimit)) {
      break;
    }
  }
  in.StoreTo(input);
  writePos = pos;
  history = h;
  return true;
}

bool LzDecoder::PpmStep() {
  // Plain bytes are nearly all of a PPM block: they are decoded in a run,
  // up to where the main loop has to flush (or the window ends), and back
  // to the main loop only then or when the input needs a refill.
  // A flush that holds data back for a filter can leave less than the
  // margin ahead: then one byte per step, as the main loop would have it.
  const uint32_t ahead = flushPos == writePos ? WindowSize : (flushPos - writePos) & WindowMask;
  const uint32_t toFlush = ahead >= PpmFlushMargin ? ahead - PpmFlushMargin + 1 : 1;
  const uint32_t toEnd = WindowSize - writePos;
  int32_t stop = 0;
  writePos += ppm.DecodeRun(ppmInput, window + writePos, toFlush < toEnd ? toFlush : toEnd, ppmEscape,
                            refillBorder, stop);
  if (stop == PpmDecoder::RunStopped) {
    return true;
  }
  if (stop == -1) {
    ppm.ResetMinimal();
    blockMode = BlockMode::Lz;
    return false;
  }
  switch (DecodePpmSymbol()) {
    case PpmNewTablesEscape:
      return ReadCodeLengths();
    case PpmEndOfEntryEscape:
    case -1:
      return false;
    case PpmFilterEscape:
      return ReadFilterFromPpm();
    case PpmWindowCopyEscape: {
      uint32_t distance = 0;
      for (int i = 0; i < 3; ++i) {
        const int32_t byte = DecodePpmSymbol();
        if (byte == -1) {
          return false;
        }
        distance = (distance << 8) | static_cast<uint32_t>(byte);
      }
      const int32_t length = DecodePpmSymbol();
      if (length == -1) {
        return false;
      }
      writePos = CopyMatch(window, writePos, static_cast<uint32_t>(length) + PpmCopyMinLength,
                          distance + PpmCopyMinDistance);
      return true;
    }
    case PpmByteRunEscape: {
      const int32_t length = DecodePpmSymbol();
      if (length == -1) {
        return false;
      }
      writePos = CopyMatch(window, writePos, static_cast<uint32_t>(length) + PpmRunMinLength, 1);
      return true;
    }
    default:
      PutByte(static_cast<uint8_t>(ppmEscape));
      return true;
  }
}

void LzDecoder::FlushWindow() {
  // A step can leave the write position exactly at the window's end.
  writePos &= WindowMask;
  if (filters.HasPending()) {
    FlushOutput output(*this);
    flushPos = filters.Flush(window, flushPos, writePos, output);
    return;
  }
  WriteWindowRange(flushPos, writePos);
  flushPos = writePos;
}

void LzDecoder::WriteWindowRange(uint32_t start, uint32_t end) {
  if (start <= end) {
    EmitUnpacked(window + start, end - start);
    return;
  }
  EmitUnpacked(window + start, WindowSize - start);
  EmitUnpacked(window, end);
}

// producedSize counts everything, clipped or not: passing targetSize is how
// the main loop learns that the entry is complete.
void LzDecoder::EmitUnpacked(const uint8_t* data, uint32_t size) {
  if (producedSize < targetSize) {
    const int64_t room = targetSize - producedSize;
    const uint32_t count = room < size ? static_cast<uint32_t>(room) : size;
    if (count > 0) {
      io.WriteUnpacked(data, count);
    }
  }
  producedSize += size;
}

// Body length from the header's low three bits: 1..6, or one more byte
// (7..262), or two (0..65535).
bool LzDecoder::ReadFilterFromLz() {
  const uint32_t header = input.ReadBits(8);
  const uint32_t lengthCode = header & FilterBodyLengthMask;
  uint32_t length = lengthCode + 1;
  if (lengthCode == FilterBodyLengthByte) {
    length = input.ReadBits(8) + FilterBodyByteBase;
  } else if (lengthCode == FilterBodyLengthWord) {
    length = input.ReadBits(16);
  }
  filterRecord.Resize(static_cast<int32_t>(length));
  for (uint32_t i = 0; i < length; ++i) {
    // The last byte may come from the stale buffer when the input ends.
    if (input.bytePos >= dataEnd - 1 && !RefillInput() && i + 1 < length) {
      return false;
    }
    filterRecord.items[i] = static_cast<uint8_t>(input.ReadBits(8));
  }
  return filters.AddFilter(header, filterRecord.items, length, writePos, flushPos);
}

bool LzDecoder::ReadFilterFromPpm() {
  const int32_t header = DecodePpmSymbol();
  if (header == -1) {
    return false;
  }
  const int32_t lengthCode = header & FilterBodyLengthMask;
  int32_t length = lengthCode + 1;
  if (lengthCode == FilterBodyLengthByte) {
    const int32_t extra = DecodePpmSymbol();
    if (extra == -1) {
      return false;
    }
    length = extra + static_cast<int32_t>(FilterBodyByteBase);
  } else if (lengthCode == FilterBodyLengthWord) {
    const int32_t high = DecodePpmSymbol();
    const int32_t low = high == -1 ? -1 : DecodePpmSymbol();
    if (low == -1) {
      return false;
    }
    length = high * 256 + low;
  }
  filterRecord.Resize(length);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t byte = DecodePpmSymbol();
    if (byte == -1) {
      return false;
    }
    filterRecord[i] = static_cast<uint8_t>(byte);
  }
  return filters.AddFilter(static_cast<uint32_t>(header), filterRecord.items, static_cast<uint32_t>(length),
                           writePos, flushPos);
}
