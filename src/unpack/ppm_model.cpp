// Statistics and update rules of the PPM model. Every constant and every
// order of operations here is part of the stream format: the encoder runs
// the same code, and a difference of one in a frequency makes the two sides
// decode different symbols from then on.
//
// Memory safety on damaged streams: the symbols decoded from garbage are
// still symbols, and the model grows from them exactly as it would in the
// encoder, so its records stay consistent. The loops that search a context
// are bounded by its state count all the same, and the decoder checks the
// references it follows first.
#include "unpack/ppm_model.h"

#include <cstring>

#include "unpack/ppm_tables.h"

using ppm_tables::BinaryInitValues;

void PpmModel::SetupPpmModel(uint32_t order) {
  maxOrder = order;
  restarts = 0;
  ResetPpmModel();
  dummyEstimator.shift = 7;
}

void PpmModel::ResetPpmModel() {
  arena.EmptyArena();
  initialRunLength = -static_cast<int32_t>(maxOrder < 12 ? maxOrder : 12) - 1;
  // A fresh arena always has room for the order-0 context and its states.
  minContext = maxContext = arena.TakeContextUnit();
  PpmContext& root = Context(minContext);
  root.suffix = 0;
  orderFall = maxOrder;
  root.stateCount = 256;
  root.frequencySum = 257;
  root.states = arena.TakeUnits(128);
  foundState = root.states;
  for (uint32_t i = 0; i < 256; ++i) {
    PpmState& s = StateAt(root, i);
    s.symbol = static_cast<uint8_t>(i);
    s.freq = 1;
    s.successor = 0;
  }
  runLength = initialRunLength;
  previousSuccess = 0;
  for (uint32_t i = 0; i < 128; ++i) {
    for (uint32_t k = 0; k < 8; ++k) {
      for (uint32_t m = 0; m < 64; m += 8) {
        binaryProbabilities[i][k + m] = static_cast<uint16_t>(BinaryScale - BinaryInitValues[k] / (i + 2));
      }
    }
  }
  for (uint32_t i = 0; i < 25; ++i) {
    for (uint32_t k = 0; k < 16; ++k) {
      estimators[i][k] = EscapeEstimator{static_cast<uint16_t>((5 * i + 10) * 8), 3, 4};
    }
  }
}

// Halves the frequencies of a context whose found state passed the limit,
// drops states that fall to 0 and keeps the order by frequency.
void PpmModel::RescaleContext() {
  PpmContext& context = Context(minContext);
  const uint32_t oldCount = context.stateCount;
  PpmState* st = &StateAt(context, 0);
  for (PpmState* p = &State(foundState); p != st; --p) {
    SwapPpmStates(p[0], p[-1]);
  }
  st[0].freq = static_cast<uint8_t>(st[0].freq + 4);
  context.frequencySum = static_cast<uint16_t>(context.frequencySum + 4);
  int32_t escape = context.frequencySum - st[0].freq;
  const uint32_t adder = orderFall != 0 ? 1 : 0;
  st[0].freq = static_cast<uint8_t>((st[0].freq + adder) >> 1);
  context.frequencySum = st[0].freq;
  for (uint32_t i = 1; i < oldCount; ++i) {
    escape -= st[i].freq;
    st[i].freq = static_cast<uint8_t>((st[i].freq + adder) >> 1);
    context.frequencySum = static_cast<uint16_t>(context.frequencySum + st[i].freq);
    if (st[i].freq > st[i - 1].freq) {
      const PpmState moving = st[i];
      uint32_t j = i;
      do {
        st[j] = st[j - 1];
      } while (--j > 0 && moving.freq > st[j - 1].freq);
      st[j] = moving;
    }
  }
  if (st[oldCount - 1].freq == 0) {
    uint32_t zeros = 0;
    do {
      ++zeros;
    } while (zeros < oldCount && st[oldCount - 1 - zeros].freq == 0);
    escape += static_cast<int32_t>(zeros);
    context.stateCount = static_cast<uint16_t>(oldCount - zeros);
    if (context.stateCount == 1) {
      PpmState only = st[0];
      do {
        only.freq = static_cast<uint8_t>(only.freq - (only.freq >> 1));
        escape >>= 1;
      } while (escape > 1);
      arena.ReturnUnits(context.states, (oldCount + 1) / 2);
      context.OneState() = only;
      foundState = minContext + 2;
      return;
    }
  }
  context.frequencySum = static_cast<uint16_t>(context.frequencySum + escape - (escape >> 1));
  const uint32_t newCount = context.stateCount;
  if ((oldCount + 1) / 2 != (newCount + 1) / 2) {
    context.states = arena.ShrinkBlock(context.states, (oldCount + 1) / 2, (newCount + 1) / 2);
  }
  foundState = context.states;
}

// The state of `symbol` in a context of several states; 0 when the context
// does not hold it, which only damage could bring about.
uint32_t PpmModel::FindState(const PpmContext& context, uint8_t symbol) const {
  const PpmState* first = &StateAt(context, 0);
  const PpmState* end = first + context.stateCount;
  for (const PpmState* s = first; s != end; ++s) {
    if (s->symbol == symbol) {
      return context.states + static_cast<uint32_t>(s - first) * 6;
    }
  }
  return 0;
}

void PpmModel::Restart() {
  ++restarts;
  ResetPpmModel();
}

void PpmModel::UpdatePpmModel() {
  const PpmState fs = State(foundState);
  uint32_t p = 0;
  const uint32_t suffix = Context(minContext).suffix;
  if (fs.freq < 31 && suffix != 0) {
    PpmContext& pc = Context(suffix);
    if (pc.stateCount != 1) {
      p = pc.states;
      if (State(p).symbol != fs.symbol) {
        p = FindState(pc, fs.symbol);
        if (p == 0) {
          Restart();
          return;
        }
        if (State(p).freq >= State(p - 6).freq) {
          SwapPpmStates(State(p), State(p - 6));
          p -= 6;
        }
      }
      if (State(p).freq < 115) {
        State(p).freq = static_cast<uint8_t>(State(p).freq + 2);
        pc.frequencySum = static_cast<uint16_t>(pc.frequencySum + 2);
      }
    } else {
      p = suffix + 2;
      if (State(p).freq < 32) {
        ++State(p).freq;
      }
    }
  }
  if (orderFall == 0) {
    minContext = maxContext = State(foundState).successor = BuildSuccessors(true, p);
    if (minContext == 0) {
      Restart();
    }
    return;
  }
  arena.Base()[arena.textPtr++] = fs.symbol;
  uint32_t successor = arena.textPtr;
  if (arena.textPtr >= arena.textLimit) {
    Restart();
    return;
  }
  uint32_t fsSuccessor = fs.successor;
  if (fsSuccessor != 0) {
    if (fsSuccessor <= arena.textPtr) {
      fsSuccessor = BuildSuccessors(false, p);
      if (fsSuccessor == 0) {
        Restart();
        return;
      }
    }
    if (--orderFall == 0) {
      successor = fsSuccessor;
      if (maxContext != minContext) {
        --arena.textPtr;
      }
    }
  } else {
    State(foundState).successor = successor;
    fsSuccessor = minContext;
  }

  const uint32_t ns = Context(minContext).stateCount;
  const uint32_t s0 = Context(minContext).frequencySum - ns - (fs.freq - 1u);
  for (uint32_t pcRef = maxContext; pcRef != minContext; pcRef = Context(pcRef).suffix) {
    PpmContext& pc = Context(pcRef);
    const uint32_t m = pc.stateCount;
    if (m != 1) {
      if ((m & 1) == 0) {
        const uint32_t grown = arena.GrowBlock(pc.states, m / 2);
        if (grown == 0) {
          Restart();
          return;
        }
        pc.states = grown;
      }
      pc.frequencySum = static_cast<uint16_t>(pc.frequencySum + (2 * m < ns ? 1 : 0) +
                                              2 * ((4 * m <= ns ? 1 : 0) & (pc.frequencySum <= 8 * m ? 1 : 0)));
    } else {
      const uint32_t states = arena.TakeUnits(1);
      if (states == 0) {
        Restart();
        return;
      }
      PpmState& only = State(states);
      only = pc.OneState();
      pc.states = states;
      only.freq = static_cast<uint8_t>(only.freq < FrequencyLimit / 4 - 1 ? only.freq * 2 : FrequencyLimit - 4);
      pc.frequencySum = static_cast<uint16_t>(only.freq + initialEscape + (ns > 3 ? 1 : 0));
    }
    uint32_t cf = 2u * fs.freq * (pc.frequencySum + 6u);
    const uint32_t sf = s0 + pc.frequencySum;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
      pc.frequencySum = static_cast<uint16_t>(pc.frequencySum + 3);
    } else {
      cf = 4 + (cf >= 9 * sf ? 1 : 0) + (cf >= 12 * sf ? 1 : 0) + (cf >= 15 * sf ? 1 : 0);
      pc.frequencySum = static_cast<uint16_t>(pc.frequencySum + cf);
    }
    PpmState& added = StateAt(pc, m);
    added.symbol = fs.symbol;
    added.freq = static_cast<uint8_t>(cf);
    added.successor = successor;
    pc.stateCount = static_cast<uint16_t>(m + 1);
  }
  maxContext = minContext = fsSuccessor;
}

// Creates the contexts for the position after the symbol just coded, from
// the longest existing one up: each new context starts with the one state
// that the text says follows it.
uint32_t PpmModel::BuildSuccessors(bool skip, uint32_t p1) {
  uint32_t pc = minContext;
  const uint32_t upBranch = State(foundState).successor;
  const uint8_t symbol = State(foundState).symbol;
  uint32_t list[MaxOrder];
  uint32_t listed = 0;
  uint32_t p = 0;
  bool walk = true;
  if (!skip) {
    list[listed++] = foundState;
    walk = Context(pc).suffix != 0;
  }
  if (walk) {
    bool first = true;
    for (;;) {
      if (first && p1 != 0) {
        p = p1;
        pc = Context(pc).suffix;
      } else {
        pc = Context(pc).suffix;
        const PpmContext& c = Context(pc);
        p = c.stateCount != 1 ? FindState(c, symbol) : pc + 2;
        if (p == 0) {
          return 0;
        }
      }
      first = false;
      if (State(p).successor != upBranch) {
        pc = State(p).successor;
        break;
      }
      if (listed == MaxOrder) {
        return 0;
      }
      list[listed++] = p;
      if (Context(pc).suffix == 0) {
        break;
      }
    }
  }
  if (listed == 0) {
    return pc;
  }

  PpmState upState;
  upState.symbol = arena.Base()[upBranch];
  upState.successor = upBranch + 1;
  PpmContext& c = Context(pc);
  if (c.stateCount != 1) {
    if (pc <= arena.textPtr) {
      return 0;
    }
    const uint32_t s = FindState(c, upState.symbol);
    if (s == 0) {
      return 0;
    }
    const uint32_t cf = State(s).freq - 1u;
    const uint32_t s0 = c.frequencySum - c.stateCount - cf;
    if (2 * cf <= s0) {
      upState.freq = static_cast<uint8_t>(1 + (5 * cf > s0 ? 1 : 0));
    } else {
      if (s0 == 0) {
        return 0;
      }
      upState.freq = static_cast<uint8_t>(1 + (2 * cf + 3 * s0 - 1) / (2 * s0));
    }
  } else {
    upState.freq = c.OneState().freq;
  }
  while (listed > 0) {
    const uint32_t created = arena.TakeContextUnit();
    if (created == 0) {
      return 0;
    }
    PpmContext& n = Context(created);
    n.stateCount = 1;
    n.OneState() = upState;
    n.suffix = pc;
    State(list[--listed]).successor = created;
    pc = created;
  }
  return pc;
}
