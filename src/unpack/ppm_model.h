// The context model of PPM blocks (PPMd variant H): contexts of up to 64
// preceding bytes, each with the symbols seen after it and their
// frequencies, escape estimation for symbols a context has not seen, and
// the update rules that grow the model after every symbol.
//
// Both coders drive this one model: the decoder finds a symbol's state by
// the range decoder's count, the encoder by the symbol itself, and then
// both call the same steps below, which set the counts the range coder
// consumes and update the statistics. Keeping one copy of these rules is
// what keeps the two sides' models, and their restarts, in step.
//
// The model's memory is a PpmArena; records there are referenced by 32-bit
// offsets. The decoder checks the references it follows (`ValidContext`,
// `ValidStates`) because a damaged stream must end in -1, never in a read
// outside the arena.
#pragma once

#include <cstdint>

#include <cstring>

#include "unpack/ppm_arena.h"
#include "unpack/ppm_tables.h"

#pragma pack(push, 1)
struct PpmState {
  uint8_t symbol;
  uint8_t freq;
  // A context, a position in the arena's text area, or 0.
  uint32_t successor;
};

// With one state, the state is kept in place of frequencySum and states.
struct PpmContext {
  uint16_t stateCount;
  uint16_t frequencySum;
  uint32_t states;
  uint32_t suffix;

  PpmState& OneState() { return *reinterpret_cast<PpmState*>(reinterpret_cast<uint8_t*>(this) + 2); }
  const PpmState& OneState() const {
    return *reinterpret_cast<const PpmState*>(reinterpret_cast<const uint8_t*>(this) + 2);
  }
};
#pragma pack(pop)

static_assert(sizeof(PpmState) == 6, "two states per arena unit");

// Promotes a state one place up: the states of a context stay ordered by
// frequency, roughly, so that searches find frequent symbols first.
inline void SwapPpmStates(PpmState& a, PpmState& b) {
  const PpmState t = a;
  a = b;
  b = t;
}
static_assert(sizeof(PpmContext) == PpmArena::UnitSize, "one context per arena unit");

// Adaptive escape frequency of masked contexts.
struct EscapeEstimator {
  uint16_t sum;
  uint8_t shift;
  uint8_t periodCount;

  uint32_t Mean() {
    const uint32_t r = sum >> shift;
    sum = static_cast<uint16_t>(sum - r);
    return r != 0 ? r : 1;
  }
  void Update() {
    if (shift < 7 && --periodCount == 0) {
      sum = static_cast<uint16_t>(sum * 2);
      periodCount = static_cast<uint8_t>(3 << shift++);
    }
  }
};

// The interval of the symbol (or escape) just coded, out of `scale`; binary
// contexts code out of 1 << BinaryScaleBits instead.
struct PpmCounts {
  uint32_t low = 0;
  uint32_t high = 0;
  uint32_t scale = 0;
};

class PpmModel {
public:
  static constexpr uint32_t MaxOrder = 64;
  static constexpr uint32_t FrequencyLimit = 124;
  static constexpr uint32_t BinaryScaleBits = 14;
  static constexpr uint32_t BinaryScale = 1u << BinaryScaleBits;
  // All bits set, so that a frequency ANDed with its symbol's mask byte is
  // the frequency while the symbol is open and 0 once it is masked.
  static constexpr uint8_t OpenSymbol = 0xFF;
  static constexpr uint8_t MaskedSymbol = 0;

  PpmArena arena;

  uint32_t minContext = 0;
  uint32_t maxContext = 0;
  uint32_t foundState = 0;
  uint32_t maskedCount = 0;
  uint32_t initialEscape = 0;
  uint32_t orderFall = 0;
  uint32_t maxOrder = 0;
  int32_t runLength = 0;
  int32_t initialRunLength = 0;
  // OpenSymbol for a symbol that no context has offered yet in the escapes
  // of the symbol being coded, MaskedSymbol once one has. Reset as the
  // first escape of a symbol begins.
  uint8_t symbolMask[256] = {};
  uint8_t previousSuccess = 0;
  uint8_t highBitsFlag = 0;
  uint16_t binaryProbabilities[128][64] = {};
  EscapeEstimator estimators[25][16] = {};
  EscapeEstimator dummyEstimator = {};
  // Restarts since SetupPpmModel because the arena ran out.
  uint32_t restarts = 0;

  PpmContext& Context(uint32_t ref) const { return *reinterpret_cast<PpmContext*>(arena.Base() + ref); }
  PpmState& State(uint32_t ref) const { return *reinterpret_cast<PpmState*>(arena.Base() + ref); }
  PpmState& StateAt(const PpmContext& context, uint32_t i) const { return State(context.states + 6 * i); }

  // A fresh model of `order` (2..64) in the arena, which must have memory.
  void SetupPpmModel(uint32_t order);

  // A context reference the model may follow: above the text, inside the
  // arena. Nothing is valid while the arena has no memory.
  bool ValidContext(uint32_t ref) const { return ref > arena.textPtr && ref <= arena.HeapEnd(); }
  bool ValidStates(const PpmContext& context) const {
    return ValidContext(context.states) && context.stateCount <= 256 &&
           uint64_t{context.states} + 6u * context.stateCount <= arena.BlockSize();
  }

  // Coding one symbol, step by step. Each step takes `context`, the
  // caller's reference to minContext: held in a register, it is not read
  // again after every store into the arena.
  //
  // minContext has one state: the probability of that state, updated by
  // BinaryHit or BinaryEscape.
  uint16_t& BinaryProbability(const PpmContext& context);
  void BinaryHit(PpmContext& context, uint16_t& probability, PpmCounts& counts);
  void BinaryEscape(PpmContext& context, uint16_t& probability, PpmCounts& counts);

  // minContext has several states; counts.scale is its frequencySum. The
  // symbol is state `index`, whose cumulative frequency ends at `high`.
  void FirstHit(PpmContext& context, uint32_t index, uint32_t high, PpmCounts& counts);
  // No state matched; `total` is the sum of all frequencies.
  void FirstEscape(const PpmContext& context, uint32_t total, PpmCounts& counts);

  // After an escape: moves to the next shorter context that has unmasked
  // states. False when the chain leaves the arena (or ends).
  bool EscapeToSuffix();
  // In a masked context: the estimator and its mean (the escape frequency).
  EscapeEstimator& EscapeFrequency(const PpmContext& context, uint32_t& escapeFrequency);
  // The number of unmasked states of minContext, and in `total` the sum of
  // their frequencies.
  uint32_t CountUnmasked(uint32_t& total) const;
  // A state of minContext that a longer context has already offered.
  bool Masked(const PpmState& state) const { return symbolMask[state.symbol] == MaskedSymbol; }
  // The caller has set the counts of the state (or of the escape).
  void MaskedHit(PpmContext& context, EscapeEstimator& estimator, uint32_t stateRef);
  void MaskedEscape(const PpmContext& context, EscapeEstimator& estimator, PpmCounts& counts);

  // After the symbol's state is found: grows the model.
  void FinishSymbol();

private:
  void ResetPpmModel();
  void RescaleContext();
  // Opens every symbol: the start of a symbol's escapes.
  void OpenAllSymbols() { std::memset(symbolMask, OpenSymbol, sizeof(symbolMask)); }
  void UpdatePpmModel();
  uint32_t BuildSuccessors(bool skip, uint32_t p1);
  uint32_t FindState(const PpmContext& context, uint8_t symbol) const;
  void Restart();
};

// The steps below run for every coded symbol, in both coders: they are
// defined here so that each coder's symbol loop compiles them in place.
// Like all code that reads the arena's records, they belong in ppm_*.cpp
// files, which are built without strict aliasing.

// The flag is stored last: a byte store may alias any field, and the
// column's other loads would be repeated after it.
inline uint16_t& PpmModel::BinaryProbability(const PpmContext& context) {
  using ppm_tables::Tables;
  const PpmState& rs = context.OneState();
  const uint8_t highBits = Tables.highBitFlag[State(foundState).symbol];
  const uint32_t suffixCount = Context(context.suffix).stateCount;
  const uint32_t column = previousSuccess + Tables.binaryColumnForCount[(suffixCount - 1) & 0xFF] + highBits +
                          2u * Tables.highBitFlag[rs.symbol] + (runLength < 0 ? 32u : 0u);
  uint16_t& probability = binaryProbabilities[(rs.freq - 1u) & 127][column];
  highBitsFlag = highBits;
  return probability;
}

inline void PpmModel::BinaryHit(PpmContext& context, uint16_t& probability, PpmCounts& counts) {
  PpmState& rs = context.OneState();
  const uint32_t p = probability;
  counts.low = 0;
  counts.high = p;
  foundState = minContext + 2;
  runLength = static_cast<int32_t>(static_cast<uint32_t>(runLength) + 1);
  probability = static_cast<uint16_t>(p + 128 - ((p + 32) >> 7));
  previousSuccess = 1;
  if (rs.freq < 128) {
    ++rs.freq;
  }
}

inline void PpmModel::BinaryEscape(PpmContext& context, uint16_t& probability, PpmCounts& counts) {
  const PpmState& rs = context.OneState();
  counts.low = probability;
  probability = static_cast<uint16_t>(probability - ((probability + 32) >> 7));
  counts.high = BinaryScale;
  initialEscape = ppm_tables::InitialEscapeValues[probability >> 10];
  maskedCount = 1;
  OpenAllSymbols();
  symbolMask[rs.symbol] = MaskedSymbol;
  previousSuccess = 0;
  foundState = 0;
}

inline void PpmModel::FirstHit(PpmContext& context, uint32_t index, uint32_t high, PpmCounts& counts) {
  PpmState& s = StateAt(context, index);
  const uint32_t oldFreq = s.freq;
  const uint8_t freq = static_cast<uint8_t>(oldFreq + 4);
  counts.high = high;
  counts.low = high - oldFreq;
  foundState = context.states + 6 * index;
  context.frequencySum = static_cast<uint16_t>(context.frequencySum + 4);
  s.freq = freq;
  if (index == 0) {
    const uint8_t success = 2 * high > counts.scale ? 1 : 0;
    runLength += success;
    previousSuccess = success;
    if (freq > FrequencyLimit) {
      RescaleContext();
    }
    return;
  }
  previousSuccess = 0;
  PpmState& before = StateAt(context, index - 1);
  if (s.freq > before.freq) {
    SwapPpmStates(s, before);
    foundState -= 6;
    if (before.freq > FrequencyLimit) {
      RescaleContext();
    }
  }
}

// An escape is not a first-try hit: the next one-state context reads
// previousSuccess in its probability column, so it must not keep a hit of
// the symbol before.
inline void PpmModel::FirstEscape(const PpmContext& context, uint32_t total, PpmCounts& counts) {
  previousSuccess = 0;
  highBitsFlag = ppm_tables::Tables.highBitFlag[State(foundState).symbol];
  counts.low = total;
  counts.high = counts.scale;
  maskedCount = context.stateCount;
  OpenAllSymbols();
  const PpmState* s = &StateAt(context, 0);
  for (const PpmState* end = s + context.stateCount; s != end; ++s) {
    symbolMask[s->symbol] = MaskedSymbol;
  }
  foundState = 0;
}

inline bool PpmModel::EscapeToSuffix() {
  do {
    ++orderFall;
    minContext = Context(minContext).suffix;
    if (!ValidContext(minContext)) {
      return false;
    }
  } while (Context(minContext).stateCount == maskedCount);
  const PpmContext& context = Context(minContext);
  // A shorter context holds every symbol of a longer one; one with fewer
  // states than are masked is damage.
  return context.stateCount > maskedCount && ValidStates(context);
}

inline EscapeEstimator& PpmModel::EscapeFrequency(const PpmContext& context, uint32_t& escapeFrequency) {
  const uint32_t n = context.stateCount;
  if (n == 256) {
    escapeFrequency = 1;
    return dummyEstimator;
  }
  const uint32_t unmasked = n - maskedCount;
  const int32_t suffixGain = static_cast<int32_t>(Context(context.suffix).stateCount) - static_cast<int32_t>(n);
  const uint32_t column = (static_cast<int32_t>(unmasked) < suffixGain ? 1u : 0u) +
                          2u * (context.frequencySum < 11 * n ? 1u : 0u) + 4u * (maskedCount > unmasked ? 1u : 0u) +
                          highBitsFlag;
  EscapeEstimator& e = estimators[ppm_tables::Tables.estimatorRowForCount[unmasked - 1]][column];
  escapeFrequency = e.Mean();
  return e;
}

// Masked and unmasked states interleave unpredictably, so the scan adds
// without a branch per state.
inline uint32_t PpmModel::CountUnmasked(uint32_t& total) const {
  const PpmContext& context = Context(minContext);
  uint32_t count = 0;
  uint32_t sum = 0;
  const PpmState* s = &StateAt(context, 0);
  for (const PpmState* end = s + context.stateCount; s != end; ++s) {
    const uint32_t mask = symbolMask[s->symbol];
    count += mask & 1u;
    sum += s->freq & mask;
  }
  total = sum;
  return count;
}

inline void PpmModel::MaskedHit(PpmContext& context, EscapeEstimator& estimator, uint32_t stateRef) {
  estimator.Update();
  foundState = stateRef;
  runLength = initialRunLength;
  context.frequencySum = static_cast<uint16_t>(context.frequencySum + 4);
  PpmState& s = State(stateRef);
  const uint8_t freq = static_cast<uint8_t>(s.freq + 4);
  s.freq = freq;
  if (freq > FrequencyLimit) {
    RescaleContext();
  }
}

// Every state of the context is offered now: the masked ones are masked
// already, so all are marked alike.
inline void PpmModel::MaskedEscape(const PpmContext& context, EscapeEstimator& estimator, PpmCounts& counts) {
  const PpmState* s = &StateAt(context, 0);
  for (const PpmState* end = s + context.stateCount; s != end; ++s) {
    symbolMask[s->symbol] = MaskedSymbol;
  }
  estimator.sum = static_cast<uint16_t>(estimator.sum + counts.scale);
  maskedCount = context.stateCount;
}

inline void PpmModel::FinishSymbol() {
  const uint32_t successor = State(foundState).successor;
  if (orderFall == 0 && successor > arena.textPtr) {
    minContext = maxContext = successor;
    return;
  }
  UpdatePpmModel();
}
