#include "pack/filter_encoder.h"

#include "pack/bit_writer.h"
#include "format/filter_programs.h"
#include "format/filter_record.h"
#include "pack/crc_forge.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

// The extractor leaves larger blocks alone.
const uint32_t E8E9Limit = FilterInPlaceLimit;
const uint32_t DeltaLimit = FilterTwoBlockLimit;
// Delta blocks are never joined, so one unit must be short enough.
static_assert(FilterUnit < DeltaLimit);
// Above this the extractor's 32-bit position arithmetic would be ambiguous.
const uint64_t E8E9OffsetLimit = 0x7F000000;

constexpr uint32_t DeltaChannelChoices[] = {1, 2, 3, 4, 8};

// x86 code has a call or jump with a near target (top byte 0x00 or 0xFF)
// every few dozen bytes; other data rarely more than once per 16 KB.
// Code reaches the count within its first few KB.
bool LooksLikeX86(const uint8_t* p, uint32_t n) {
  const uint32_t enough = n / 1024;
  uint32_t hits = 0;
  for (uint32_t i = 0; i + 5 <= n && hits < enough; i++) {
    if ((p[i] & 0xFE) == 0xE8 && (p[i + 4] == 0 || p[i + 4] == 0xFF)) {
      hits++;
      i += 4;
    }
  }
  return hits >= enough;
}

// A call or jump operand as the E8E9 filter stores it, at offset `position`
// of the entry (just after the opcode). The extractor maps [0, 16M) back by
// subtracting the position and [-position, 0) by adding 16M; everything else
// it leaves alone. Relative targets map onto exactly those ranges, so the
// mapping is one-to-one. Past the first 16M of an entry near targets only
// shift by 16M: they do not become absolute there.
uint32_t StoredTarget(int32_t relative, int64_t position) {
  const int64_t span = FilterE8ImageSize;
  const int64_t r = relative;
  int64_t stored = r;
  if (r >= -position && r < span - position) {
    stored = r + position;
  } else if (r >= span - position && r < span) {
    stored = r - span;
  }
  return uint32_t(uint64_t(stored));
}

// Absolute targets pay where the same functions are called from many
// places. Where the code repeats code already in the window (the same
// library linked into several files, near-identical builds), the relative
// form repeats with it and the absolute one, which differs with the
// position, breaks the long matches: then the filter costs more than it
// saves. The trial counts the calls of the unit whose opcode, operand and
// two bytes before it were seen before, in both forms, over the unit and
// the history before it; the filter is taken when the absolute form
// repeats clearly more often.
const uint32_t E8E9TrialHistory = 0x100000;
const uint32_t E8E9TrialTableBits = 20;

class SeenSet {
public:
  SeenSet() : words_((1u << E8E9TrialTableBits) / 64) {}
  // Marks the key and tells whether it was marked before (rarely falsely).
  bool Insert(uint64_t key) {
    const uint32_t h = uint32_t((key * 0x9E3779B97F4A7C15ull) >> (64 - E8E9TrialTableBits));
    const uint64_t bit = uint64_t(1) << (h % 64);
    const bool seen = (words_[h / 64] & bit) != 0;
    words_[h / 64] |= bit;
    return seen;
  }

private:
  std::vector<uint64_t> words_;
};

bool E8E9Pays(const uint8_t* data, uint64_t start, uint32_t n) {
  const uint64_t from = start < E8E9TrialHistory ? 0 : start - E8E9TrialHistory;
  const uint64_t end = start + n;
  SeenSet relativeSeen, absoluteSeen;
  uint32_t relativeRepeats = 0, absoluteRepeats = 0;
  for (uint64_t i = from + 2; i + 5 <= end; i++) {
    if ((data[i] & 0xFE) != 0xE8) continue;
    int32_t relative;
    memcpy(&relative, data + i + 1, 4);
    const uint64_t context =
        uint64_t(data[i - 2]) << 48 | uint64_t(data[i - 1]) << 40 | uint64_t(data[i]) << 32;
    const bool relativeSeenBefore = relativeSeen.Insert(context | uint32_t(relative));
    const bool absoluteSeenBefore = absoluteSeen.Insert(context | StoredTarget(relative, int64_t(i + 1)));
    if (i >= start) {
      relativeRepeats += relativeSeenBefore;
      absoluteRepeats += absoluteSeenBefore;
    }
    i += 4;
  }
  return absoluteRepeats > 2 * relativeRepeats;
}

double Order0Bits(const uint32_t* counts, uint32_t total) {
  double bits = 0;
  for (int s = 0; s < 256; s++) {
    if (counts[s] != 0) bits -= double(counts[s]) * std::log2(double(counts[s]) / total);
  }
  return bits / total;
}

// Byte-wise differences of records shrink the order-0 entropy sharply when
// the data is a table of slowly changing numbers or samples; anything the
// LZ stage handles better (text, code) keeps its entropy or gains some.
uint32_t ChooseDeltaChannels(const uint8_t* p, uint32_t n) {
  uint32_t counts[256] = {};
  for (uint32_t i = 0; i < n; i++) counts[p[i]]++;
  double raw = Order0Bits(counts, n);
  if (raw < 3.0) return 0;
  // Every channel count's differences in one pass over a sample of the
  // unit: the first piece of every four, enough to see a table's records.
  // The bytes before the first record of a channel differ from zero.
  const uint32_t Choices = sizeof(DeltaChannelChoices) / sizeof(DeltaChannelChoices[0]);
  const uint32_t Widest = 8, Piece = 1024, Stride = 4 * Piece;
  static_assert(DeltaChannelChoices[Choices - 1] == Widest);
  uint32_t diff[Choices][256] = {};
  for (uint32_t i = 0; i < n && i < Widest; i++) {
    for (uint32_t c = 0; c < Choices; c++) {
      const uint32_t ch = DeltaChannelChoices[c];
      diff[c][uint8_t(p[i] - (i >= ch ? p[i - ch] : 0))]++;
    }
  }
  uint32_t sampled = n < Widest ? n : Widest;
  for (uint32_t from = 0; from < n; from += Stride) {
    const uint32_t to = n - from < Piece ? n : from + Piece;
    for (uint32_t i = from < Widest ? Widest : from; i < to; i++) {
      diff[0][uint8_t(p[i] - p[i - 1])]++;
      diff[1][uint8_t(p[i] - p[i - 2])]++;
      diff[2][uint8_t(p[i] - p[i - 3])]++;
      diff[3][uint8_t(p[i] - p[i - 4])]++;
      diff[4][uint8_t(p[i] - p[i - 8])]++;
      sampled++;
    }
  }
  uint32_t best = 0;
  double bestBits = raw - 1.5;
  for (uint32_t c = 0; c < Choices; c++) {
    double bits = Order0Bits(diff[c], sampled);
    if (bits < bestBits && bits < raw * 0.7) {
      bestBits = bits;
      best = DeltaChannelChoices[c];
    }
  }
  return best;
}

void WriteNumber(PackedBitWriter& bits, uint32_t value) {
  if (value < 16) {
    bits.WriteBits(value, 6);
  } else if (value < 256) {
    bits.WriteBits(0x100 | value, 10);
  } else if (value >= 0xFFFFFF00u) {
    bits.WriteBits(0x1000 | (value & 0xFF), 14);
  } else if (value < 0x10000) {
    bits.WriteBits(2, 2);
    bits.WriteBits(value, 16);
  } else {
    bits.WriteBits(3, 2);
    bits.WriteBits(value, 32);
  }
}

std::vector<uint8_t> ForgeProgram(FilterKind kind) {
  const StandardFilterProgram standard =
      StandardFilterProgramOf(kind == FilterKind::E8E9 ? StandardFilterKind::E8E9 : StandardFilterKind::Delta);
  const uint32_t length = standard.length;
  const uint32_t crc = standard.crc;
  std::vector<uint8_t> program(length);
  // The content is never interpreted; a recognisable filler keeps dumps
  // readable. The last bytes are solved for the CRC and the check byte.
  for (uint32_t i = 1; i < length; i++) program[i] = uint8_t(0x40 + i);
  for (uint32_t count = 5; count <= 8; count++) {
    if (ForgeCrc32(program.data(), length, length - count, count, crc, true)) break;
  }
  return program;
}

}  // namespace

const std::vector<uint8_t>& StandardProgram(FilterKind kind) {
  static const std::vector<uint8_t> e8e9 = ForgeProgram(FilterKind::E8E9);
  static const std::vector<uint8_t> delta = ForgeProgram(FilterKind::Delta);
  return kind == FilterKind::E8E9 ? e8e9 : delta;
}

void PlanFilters(const uint8_t* data, uint64_t from, uint64_t to, std::vector<FilterBlock>& blocks) {
  assert(from % FilterChunk == 0);
  for (uint64_t start = from; start < to; start += FilterUnit) {
    uint32_t n = uint32_t(to - start < FilterUnit ? to - start : FilterUnit);
    // Tiny pieces are not worth a record.
    if (n < 1024) break;
    const uint8_t* p = data + start;
    FilterBlock block;
    block.start = start;
    block.length = n;
    if (start + n < E8E9OffsetLimit && LooksLikeX86(p, n) && E8E9Pays(data, start, n)) {
      block.kind = FilterKind::E8E9;
    } else if (uint32_t ch = ChooseDeltaChannels(p, n)) {
      block.kind = FilterKind::Delta;
      block.channels = ch;
    } else {
      continue;
    }
    // Join an E8E9 unit to the previous one when both fit in one record and
    // chunk; fewer records mean less work for the extractor.
    if (!blocks.empty()) {
      FilterBlock& last = blocks.back();
      if (block.kind == FilterKind::E8E9 && last.kind == FilterKind::E8E9 &&
          last.start + last.length == start && last.length == FilterUnit &&
          start % (2 * FilterUnit) != 0) {
        last.length += n;
        continue;
      }
    }
    blocks.push_back(block);
  }
}

void EncodeE8E9(const uint8_t* in, uint32_t length, uint32_t fileOffset, uint8_t* out) {
  memcpy(out, in, length);
  if (length < 4 || length >= E8E9Limit) return;
  for (uint32_t i = 0; i + 4 < length;) {
    uint8_t c = out[i++];
    if ((c & 0xFE) != 0xE8) continue;
    int32_t rel;
    memcpy(&rel, out + i, 4);
    const uint32_t word = StoredTarget(rel, int64_t(i) + fileOffset);
    memcpy(out + i, &word, 4);
    i += 4;
  }
}

void EncodeDelta(const uint8_t* in, uint32_t length, uint32_t channels, uint8_t* out) {
  uint32_t j = 0;
  for (uint32_t c = 0; c < channels; c++) {
    uint8_t prev = 0;
    for (uint32_t d = c; d < length; d += channels) {
      out[j++] = uint8_t(prev - in[d]);
      prev = in[d];
    }
  }
}

void ApplyFilter(const FilterBlock& block, const uint8_t* in, uint8_t* out) {
  switch (block.kind) {
    case FilterKind::E8E9:
      EncodeE8E9(in, block.length, uint32_t(block.start), out);
      break;
    case FilterKind::Delta:
      assert(block.length <= FilterUnit && block.channels > 0);
      EncodeDelta(in, block.length, block.channels, out);
      break;
    case FilterKind::None:
      memcpy(out, in, block.length);
      break;
  }
}

void FilterRecordWriter::Reset() {
  for (int& d : definitionOf) d = -1;
  definitionCount = 0;
  lastBlockLengths.clear();
  lastFilterIndex = 0;
}

void FilterRecordWriter::Write(const FilterBlock& block, uint32_t offset, std::vector<uint8_t>& out) {
  int& known = definitionOf[int(block.kind)];
  bool isNew = known < 0;
  uint32_t index = isNew ? definitionCount : uint32_t(known);
  uint8_t flags = 0;
  PackedBitWriter body;
  // Name the definition whenever it is not the one the previous record used
  // (a record without a number uses that one, or defines the next one).
  if (isNew || index != lastFilterIndex) {
    flags |= FilterNumberFlag;
    WriteNumber(body, index + 1);  // 0 would reset all definitions
  }
  WriteNumber(body, offset);
  if (isNew || lastBlockLengths[index] != block.length) {
    flags |= FilterBlockLengthFlag;
    WriteNumber(body, block.length);
  }
  if (block.kind == FilterKind::Delta) {
    flags |= FilterRegistersFlag;
    body.WriteBits(1, FilterRegisterMaskBits);  // register 0 only: the channel count
    WriteNumber(body, block.channels);
  }
  if (isNew) {
    const std::vector<uint8_t>& program = StandardProgram(block.kind);
    WriteNumber(body, uint32_t(program.size()));
    for (uint8_t b : program) body.WriteBits(b, 8);
    known = int(definitionCount++);
    lastBlockLengths.push_back(0);
  }
  body.AlignToByte();
  lastBlockLengths[index] = block.length;
  lastFilterIndex = index;

  uint32_t size = uint32_t(body.Size());
  if (size <= FilterBodyLengthByte) {
    out.push_back(uint8_t(flags | (size - 1)));
  } else if (size <= FilterBodyByteBase + 255) {
    out.push_back(uint8_t(flags | FilterBodyLengthByte));
    out.push_back(uint8_t(size - FilterBodyByteBase));
  } else {
    out.push_back(uint8_t(flags | FilterBodyLengthWord));
    out.push_back(uint8_t(size >> 8));
    out.push_back(uint8_t(size));
  }
  out.insert(out.end(), body.Data(), body.Data() + size);
}
