// Built-in code for the well-known filter programs. When PrepareProgram
// recognises one by its length and CRC-32, the machine runs this instead of
// interpreting the bytecode.
//
// Each filter works on the machine's whole memory (FilterMemorySize bytes plus
// 4 spare): the block is at 0, its length in regs[4]. Filters that produce
// their output behind the block refuse blocks of 0x1E000 bytes or more, so the
// output ends below the global area; all reads and writes stay below
// 2 * 0x1E000 + 3 whatever the registers say.
#pragma once

#include "unpack/filter_machine.h"

#include <cstdint>

// `regs` are the machine's registers 0..6 at the start of the run.
void RunStandardFilter(StandardFilterKind kind, uint8_t* memory, const uint32_t* regs);

// Which standard program, if any, bytecode of this length and CRC-32 is.
StandardFilterKind RecognizeStandardFilter(uint32_t length, uint32_t crc);
