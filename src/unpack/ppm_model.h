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

#include "unpack/ppm_arena.h"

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
};
#pragma pack(pop)

static_assert(sizeof(PpmState) == 6, "two states per arena unit");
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
  uint8_t symbolMask[256] = {};
  uint8_t escapeCount = 0;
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
    return ValidContext(context.states) &&
           uint64_t{context.states} + 6u * context.stateCount <= arena.BlockSize();
  }

  // Coding one symbol, step by step. minContext has one state: the
  // probability of that state, updated by BinaryHit or BinaryEscape.
  uint16_t& BinaryProbability();
  void BinaryHit(uint16_t& probability, PpmCounts& counts);
  void BinaryEscape(uint16_t& probability, PpmCounts& counts);

  // minContext has several states; counts.scale is its frequencySum. The
  // symbol is state `index`, whose cumulative frequency ends at `high`.
  void FirstHit(uint32_t index, uint32_t high, PpmCounts& counts);
  // No state matched; `total` is the sum of all frequencies.
  void FirstEscape(uint32_t total, PpmCounts& counts);

  // After an escape: moves to the next shorter context that has unmasked
  // states. False when the chain leaves the arena (or ends).
  bool EscapeToSuffix();
  // In a masked context: the estimator and its mean (the escape frequency).
  EscapeEstimator& EscapeFrequency(uint32_t& escapeFrequency);
  // The unmasked states of minContext in order, at most 256; their count.
  uint32_t CollectUnmasked(uint32_t* refs, uint32_t& total);
  // The caller has set the counts of the state (or of the escape).
  void MaskedHit(EscapeEstimator& estimator, uint32_t stateRef);
  void MaskedEscape(EscapeEstimator& estimator, const uint32_t* refs, uint32_t count, PpmCounts& counts);

  // After the symbol's state is found: grows the model.
  void FinishSymbol();

private:
  void ResetPpmModel();
  void RescaleContext();
  void UpdatePpmModel();
  uint32_t BuildSuccessors(bool skip, uint32_t p1);
  uint32_t FindState(const PpmContext& context, uint8_t symbol) const;
  void Restart();
};
