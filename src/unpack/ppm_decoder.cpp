// PPM block decoding: header, range decoder and the decoder's half of the
// symbol coding (finding the state that a range count falls in). The model
// rules are in ppm_model.cpp, shared with the encoder.
//
// Safety: every context the decoder enters and every state array it walks
// is checked to lie inside the arena first; counts at or above their scale,
// empty intervals and broken suffix chains end in -1.
#include "unpack/ppm_decoder.h"

void RangeDecoder::Start(PpmInput& in) {
  low = 0;
  range = 0xFFFFFFFF;
  code = 0;
  for (int i = 0; i < 4; ++i) {
    code = (code << 8) | in.NextByte();
  }
}

bool PpmDecoder::SetUp(PpmInput& in, int32_t& escape) {
  const uint32_t flags = in.NextByte();
  uint32_t megabytes = 0;
  if (flags & PpmNewModelFlag) {
    megabytes = in.NextByte();
  } else if (!model.arena.HasMemory()) {
    // Nothing to continue.
    return false;
  }
  if (flags & PpmEscapeFlag) {
    escape = in.NextByte();
  }
  coder.Start(in);
  if (flags & PpmNewModelFlag) {
    const uint32_t order = PpmOrderFromFlags(flags);
    if (order == 1) {
      model.arena.ReleaseArena();
      return false;
    }
    model.arena.CreateArena(megabytes + 1);
    model.SetupPpmModel(order);
  }
  return model.arena.HasMemory() && model.minContext != 0;
}

void PpmDecoder::ResetMinimal() {
  model.arena.ReleaseArena();
  model.arena.CreateArena(1);
  model.SetupPpmModel(2);
}

// Half the symbols come from a first context of several states: in place
// in the symbol loop, like the binary context's steps.
[[gnu::always_inline]] inline bool PpmDecoder::DecodeFirstContext(PpmContext& context, PpmCounts& counts,
                                                                  RangeDecoder& rc) {
  counts.scale = context.frequencySum;
  const uint32_t count = rc.Count(counts.scale);
  if (count >= counts.scale) {
    return false;
  }
  uint32_t high = model.StateAt(context, 0).freq;
  if (count < high) {
    model.FirstHit(context, 0, high, counts);
    return true;
  }
  if (model.foundState == 0) {
    return false;
  }
  // A pointer walk: the loop is as short as it gets, a state in five
  // instructions, and the state's index is needed only at the hit.
  const PpmState* const first = &model.StateAt(context, 0);
  const PpmState* const end = first + context.stateCount;
  for (const PpmState* s = first + 1; s != end; ++s) {
    high += s->freq;
    if (high > count) {
      model.FirstHit(context, static_cast<uint32_t>(s - first), high, counts);
      return true;
    }
  }
  model.FirstEscape(context, high, counts);
  return true;
}

// The unmasked states are gathered in one pass, and the count is then
// looked up among them alone. Masked and unmasked states interleave
// unpredictably: the gathering takes every state without a branch, which
// costs a few instructions more than a test per state but no mispredicted
// jumps (it measured faster on text, though the branching walk counts
// fewer instructions). A context with other than the promised number of
// unmasked states is damage.
[[gnu::always_inline]] inline bool PpmDecoder::DecodeMaskedContext(PpmCounts& counts, RangeDecoder& rc) {
  PpmContext& context = model.Context(model.minContext);
  uint32_t escapeFrequency = 0;
  EscapeEstimator& estimator = model.EscapeFrequency(context, escapeFrequency);
  const uint32_t unmaskedCount = context.stateCount - model.maskedCount;
  // EscapeToSuffix has checked the states: at most 256.
  PpmState* unmasked[256];
  PpmState* s = &model.StateAt(context, 0);
  PpmState* const end = s + context.stateCount;
  // Pointer-wide, so that the index needs no widening per state.
  intptr_t found = 0;
  uint32_t total = 0;
  const auto gather = [&](PpmState* state) {
    // An open symbol's mask byte has all bits set: read signed it is -1,
    // a masked one's 0.
    const int32_t open = static_cast<int8_t>(model.symbolMask[state->symbol]);
    unmasked[found] = state;
    found -= open;
    total += state->freq & static_cast<uint32_t>(open);
  };
  // Four states a step leave the loop's own instructions a quarter; the
  // states beyond a multiple of four go first, so that nothing past the
  // array is read.
  if (context.stateCount & 1) {
    gather(s++);
  }
  if (context.stateCount & 2) {
    gather(s);
    gather(s + 1);
    s += 2;
  }
  for (; s != end; s += 4) {
    gather(s);
    gather(s + 1);
    gather(s + 2);
    gather(s + 3);
  }
  if (found != static_cast<intptr_t>(unmaskedCount)) {
    return false;
  }
  counts.scale = escapeFrequency + total;
  const uint32_t count = rc.Count(counts.scale);
  if (count >= counts.scale) {
    return false;
  }
  if (count < total) {
    // The unmasked frequencies add up to more than count: the walk ends
    // inside the gathered states.
    uint32_t high = 0;
    for (PpmState* const* p = unmasked;; ++p) {
      high += (*p)->freq;
      if (high > count) {
        counts.low = high - (*p)->freq;
        counts.high = high;
        model.MaskedHit(context, estimator,
                        static_cast<uint32_t>(reinterpret_cast<uint8_t*>(*p) - model.arena.Base()));
        return true;
      }
    }
  }
  counts.low = total;
  counts.high = counts.scale;
  model.MaskedEscape(context, estimator, counts);
  return true;
}

// Both entry points compile this in place: a call per byte is what the
// run is there to save.
[[gnu::always_inline]] inline int32_t PpmDecoder::DecodeNext(PpmInput& in, RangeDecoder& rc) {
  if (!model.ValidContext(model.minContext)) {
    return -1;
  }
  PpmContext& context = model.Context(model.minContext);
  PpmCounts counts;
  if (context.stateCount != 1) {
    if (!model.ValidStates(context) || !DecodeFirstContext(context, counts, rc)) {
      return -1;
    }
  } else {
    uint16_t& probability = model.BinaryProbability(context);
    if (rc.BinaryCount() < probability) {
      model.BinaryHit(context, probability, counts);
    } else {
      model.BinaryEscape(context, probability, counts);
    }
  }
  if (!rc.Consume(counts)) {
    return -1;
  }
  while (model.foundState == 0) {
    rc.Normalize(in);
    if (!model.EscapeToSuffix() || !DecodeMaskedContext(counts, rc) || !rc.Consume(counts)) {
      return -1;
    }
  }
  const uint8_t symbol = model.State(model.foundState).symbol;
  model.FinishSymbol();
  rc.Normalize(in);
  return symbol;
}

int32_t PpmDecoder::DecodeSymbol(PpmInput& in) { return DecodeNext(in, coder); }

uint32_t PpmDecoder::DecodeRun(PpmInput& in, uint8_t* out, uint32_t room, int32_t escape, int32_t border,
                               int32_t& stop) {
  // A copy of the range decoder that no store into the arena can alias:
  // it stays in registers for the whole run.
  RangeDecoder rc = coder;
  uint8_t* next = out;
  uint8_t* const end = out + room;
  stop = RunStopped;
  while (next != end) {
    const int32_t symbol = DecodeNext(in, rc);
    if (symbol == escape || symbol == -1) {
      stop = symbol;
      break;
    }
    *next++ = static_cast<uint8_t>(symbol);
    if (in.Position() > border) {
      break;
    }
  }
  coder = rc;
  return static_cast<uint32_t>(next - out);
}
