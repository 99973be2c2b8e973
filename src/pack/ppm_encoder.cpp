// The encoder's half of PPM coding: find the coded symbol's state in each
// context by its value, let the shared model set the counts and update, and
// range-code the counts. The decoder finds the same state from the counts.
#include "pack/ppm_encoder.h"

#include <cstring>

#include "format/lz_stream.h"
#include "format/ppm_stream.h"
namespace {

// Copies stay well inside the 4 MB window.
constexpr uint32_t MaxCopyDistance = LzWindowSize - 0x200;
// Shorter repeats cost more than the model spends on them: the control
// sequence is five rare symbols, and the model does not see copied bytes,
// so its contexts after a copy are poor. Measured on text and binaries.
constexpr uint32_t RunWorthCoding = 48;
constexpr uint32_t CopyWorthCoding = 64;

constexpr uint32_t HashBits = 16;
// The progress is told at least this often: PPM codes a few MB a second.
constexpr size_t ProgressStep = 256 << 10;

// Reads four bytes through memcpy, so no alignment is needed, multiplies, and keeps the top
// HashBits bits as an index into lastSeen's 65536 slots.
uint32_t Hash4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - HashBits);
}

// The flags' order field: orders above 16 go in steps of 3.
uint32_t RepresentableOrder(uint32_t order) {
  if (order < PpmEncoder::MinOrder) return PpmEncoder::MinOrder;
  if (order > PpmEncoder::MaxOrder) return PpmEncoder::MaxOrder;
  if (order <= 16) return order;
  // Rounds down to 16 plus a multiple of 3: 20 becomes 19, and 64 stays 64.
  return 16 + (order - 16) / 3 * 3;
}

uint8_t OrderBits(uint32_t order) {
  // Receives only representable orders: 2..16 give 1..15, 19 gives 16, and 64 gives 31.
  return static_cast<uint8_t>(order <= 16 ? order - 1 : 15 + (order - 16) / 3);
}

}  // namespace

void RangeEncoder::Start() {
  low = 0;
  range = 0xFFFFFFFF;
}

// The range is cut into scale units and narrowed to the symbol's share [low, high). With scale 10,
// low 3 and high 5, low advances by 3 units and range becomes 2 units.
void RangeEncoder::Encode(const PpmCounts& counts) {
  range /= counts.scale;
  low += range * counts.low;
  range *= counts.high - counts.low;
}

// A binary context's scale is a power of two, so a shift replaces the division.
void RangeEncoder::EncodeBinary(const PpmCounts& counts) {
  range >>= PpmModel::BinaryScaleBits;
  low += range * counts.low;
  range *= counts.high - counts.low;
}

// Sends out the top byte of low while it is settled. When low and low + range still differ in the
// bits RangeTop marks but range has fallen below RangeBottom, range is cut so that it ends at the
// next multiple of RangeBottom above low. This settles the byte without any carry.
void RangeEncoder::Normalize() {
  for (;;) {
    if ((low ^ (low + range)) >= RangeTop) {
      if (range >= RangeBottom) {
        return;
      }
      range = (0 - low) & (RangeBottom - 1);
    }
    Put(static_cast<uint8_t>(low >> 24));
    range <<= 8;
    low <<= 8;
  }
}

// All four bytes of low go out, so the decoder can fill its 32-bit code at the end of the block.
void RangeEncoder::Flush() {
  for (int i = 0; i < 4; ++i) {
    Put(static_cast<uint8_t>(low >> 24));
    low <<= 8;
  }
}

// The order is rounded to one the header can carry, and megabytes is clamped to 1..MaxMegabytes.
// lastSeen gets one slot per hash value.
PpmEncoder::PpmEncoder(uint32_t order, uint32_t megabytes)
    : order(RepresentableOrder(order)),
      megabytes(megabytes < 1 ? 1 : megabytes > PpmArena::MaxMegabytes ? PpmArena::MaxMegabytes : megabytes),
      model(std::make_unique<PpmModel>()),
      lastSeen(size_t{1} << HashBits) {}

uint8_t PpmEncoder::RarestByte(const uint8_t* data, size_t size) {
  size_t counts[256] = {};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  uint32_t rarest = 0;
  // On a tie the lower byte value wins. Empty data leaves every count at zero and gives 0.
  for (uint32_t b = 1; b < 256; ++b)
    if (counts[b] < counts[rarest]) rarest = b;
  return static_cast<uint8_t>(rarest);
}

// The header goes out before coder.Start, in this order: the flags byte, then megabytes - 1 for a
// new model, then the escape byte when one is given.
void PpmEncoder::StartBlock(bool newModel, int32_t newEscape) {
  uint8_t flags = PpmBlockFlag;
  if (newModel) flags |= PpmNewModelFlag | OrderBits(order);
  if (newEscape >= 0) flags |= PpmEscapeFlag;
  coder.bytes.push_back(flags);
  if (newModel) coder.bytes.push_back(static_cast<uint8_t>(megabytes - 1));
  if (newEscape >= 0) {
    escape = newEscape;
    coder.bytes.push_back(static_cast<uint8_t>(newEscape));
  }
  // Only a new model allocates the arena and resets the model. started tells later solid entries
  // that a model exists to continue.
  if (newModel) {
    model->arena.CreateArena(megabytes);
    model->SetupPpmModel(order);
    started = true;
  }
  coder.Start();
}

bool PpmEncoder::EncodeSymbol(uint8_t symbol) {
  PpmModel& m = *model;
  PpmContext& context = m.Context(m.minContext);
  PpmCounts counts;
  // For a context with several states, the frequencies are summed up to and including the symbol,
  // so high is its cumulative count. FirstHit and FirstEscape turn that into the interval. A
  // single-state context is coded with its binary probability instead.
  if (context.stateCount != 1) {
    counts.scale = context.frequencySum;
    uint32_t high = 0;
    bool found = false;
    for (uint32_t i = 0; i < context.stateCount; ++i) {
      const PpmState& s = m.StateAt(context, i);
      high += s.freq;
      if (s.symbol == symbol) {
        m.FirstHit(context, i, high, counts);
        found = true;
        break;
      }
    }
    if (!found) m.FirstEscape(context, high, counts);
    coder.Encode(counts);
  } else {
    uint16_t& probability = m.BinaryProbability(context);
    if (context.OneState().symbol == symbol)
      m.BinaryHit(context, probability, counts);
    else
      m.BinaryEscape(context, probability, counts);
    coder.EncodeBinary(counts);
  }
  // While no state has taken the symbol, the model escapes to the next shorter context, and the
  // symbol is coded there with the states already tried masked out. Normalize runs before each
  // further coding step.
  while (m.foundState == 0) {
    coder.Normalize();
    // Only a model that has lost the symbol from its order-0 context ends
    // here; the caller stores the entry instead.
    if (!m.EscapeToSuffix()) return false;
    EncodeMasked(symbol, counts);
    coder.Encode(counts);
  }
  m.FinishSymbol();
  coder.Normalize();
  return true;
}

bool PpmEncoder::EncodeMasked(uint8_t symbol, PpmCounts& counts) {
  PpmModel& m = *model;
  PpmContext& context = m.Context(m.minContext);
  uint32_t escapeFrequency = 0;
  EscapeEstimator& estimator = m.EscapeFrequency(context, escapeFrequency);
  uint32_t total = 0;
  m.CountUnmasked(total);
  // The unmasked states share [0, total), and the escape takes the top interval [total, scale).
  counts.scale = escapeFrequency + total;
  uint32_t low = 0;
  for (uint32_t i = 0; i < context.stateCount; ++i) {
    const PpmState& s = m.StateAt(context, i);
    // A masked symbol was already rejected in a longer context, so it takes no share of the
    // interval.
    if (m.Masked(s)) continue;
    if (s.symbol == symbol) {
      counts.low = low;
      counts.high = low + s.freq;
      m.MaskedHit(context, estimator, context.states + 6 * i);
      return true;
    }
    low += s.freq;
  }
  counts.low = total;
  counts.high = counts.scale;
  m.MaskedEscape(context, estimator, counts);
  return false;
}

bool PpmEncoder::EncodeControl(uint8_t code) {
  return EncodeSymbol(static_cast<uint8_t>(escape)) && EncodeSymbol(code);
}

uint32_t PpmEncoder::RepeatLength(const uint8_t* data, size_t size, size_t at, size_t from) const {
  // The length is capped by the bytes left and by PpmCopyMaxLength. Because from < at, every read
  // stays below size.
  const size_t limit = size - at < PpmCopyMaxLength ? size - at : PpmCopyMaxLength;
  uint32_t n = 0;
  while (n < limit && data[from + n] == data[at + n]) ++n;
  return n;
}

bool PpmEncoder::EncodeBytes(const uint8_t* data, size_t size, bool repeats) {
  // Stored positions are offsets into this call's data, so the table is reset on each call.
  // UINT32_MAX marks an empty slot.
  if (repeats) std::fill(lastSeen.begin(), lastSeen.end(), UINT32_MAX);
  size_t i = 0;
  size_t reported = 0;
  while (i < size) {
    // Progress is reported in steps of at least ProgressStep bytes, and the remainder is reported
    // after the loop.
    if (progress != nullptr && i - reported >= ProgressStep) {
      progress->BytesPacked(i - reported);
      reported = i;
    }
    if (repeats) {
      if (i > 0) {
        const uint8_t previous = data[i - 1];
        uint32_t run = 0;
        while (run < PpmRunMaxLength && i + run < size && data[i + run] == previous) ++run;
        // The run counts bytes equal to the one just coded, which the decoder already has. Its
        // length goes out as a single symbol, run - PpmRunMinLength.
        if (run >= RunWorthCoding) {
          if (!EncodeControl(PpmByteRunEscape) || !EncodeSymbol(static_cast<uint8_t>(run - PpmRunMinLength))) return false;
          ++stats.runs;
          i += run;
          continue;
        }
      }
      if (i + 4 <= size) {
        const uint32_t h = Hash4(data + i);
        const uint32_t candidate = lastSeen[h];
        // The slot takes the newest position even when no copy follows. A hash collision is
        // harmless, because RepeatLength counts bytes that are actually equal.
        lastSeen[h] = static_cast<uint32_t>(i);
        if (candidate != UINT32_MAX && i - candidate >= PpmCopyMinDistance && i - candidate <= MaxCopyDistance) {
          const uint32_t length = RepeatLength(data, size, i, candidate);
          if (length >= CopyWorthCoding) {
            // The distance goes out less PpmCopyMinDistance, as three bytes with the highest
            // first. MaxCopyDistance keeps it within 24 bits.
            const uint32_t distance = static_cast<uint32_t>(i - candidate) - PpmCopyMinDistance;
            if (!EncodeControl(PpmWindowCopyEscape) || !EncodeSymbol(static_cast<uint8_t>(distance >> 16)) ||
                !EncodeSymbol(static_cast<uint8_t>(distance >> 8)) || !EncodeSymbol(static_cast<uint8_t>(distance)) ||
                !EncodeSymbol(static_cast<uint8_t>(length - PpmCopyMinLength)))
              return false;
            ++stats.matches;
            // The positions inside the copied stretch are recorded too, so later repeats can point
            // into it.
            for (size_t k = i + 1; k < i + length && k + 4 <= size; ++k) lastSeen[Hash4(data + k)] = static_cast<uint32_t>(k);
            i += length;
            continue;
          }
        }
      }
    }
    const uint8_t byte = data[i++];
    // A data byte equal to the escape is sent as escape followed by PpmLiteralEscape, so the
    // decoder does not take it for a control code.
    if (byte == escape) {
      if (!EncodeControl(PpmLiteralEscape)) return false;
      ++stats.literalEscapes;
    } else if (!EncodeSymbol(byte)) {
      return false;
    }
  }
  if (progress != nullptr && size > reported) progress->BytesPacked(size - reported);
  return true;
}

bool PpmEncoder::EndBlock(uint8_t code) {
  const bool ok = EncodeControl(code);
  // The coder is flushed even after a failure, which leaves the buffered bytes in a complete
  // state.
  coder.Flush();
  return ok;
}

bool PpmEncoder::EncodeEntry(const uint8_t* data, size_t size, bool solid, ByteSink& out) {
  coder.bytes.clear();
  // A new model is started unless the entry is solid and a model already exists.
  StartBlock(!solid || !started, RarestByte(data, size));
  const bool ok = EncodeBytes(data, size, true) && EndBlock(PpmEndOfEntryEscape);
  // A failed entry leaves the model where the decoder would not follow:
  // the next entry must start a new one.
  if (!ok) started = false;
  // out is written only when the whole entry coded, so a failed entry writes nothing. The buffer
  // is cleared either way.
  const bool written = ok && out.Write(coder.bytes.data(), coder.bytes.size());
  coder.bytes.clear();
  return written;
}
