// The filter machine: a small 32-bit register machine that post-processes
// blocks of decoded data before they are written. Programs arrive as
// bytecode inside the packed stream; PrepareProgram parses them into
// commands once, RunProgram runs them over a block placed at address 0.
//
// Nothing a program does can reach outside `memory`: every address is taken
// AND FilterMemoryMask, and the 4 spare bytes behind the 0x40000 cover a
// 32-bit access at the last address. Every command costs budget and a taken
// jump stops the run when it is spent, so an endless loop ends within the
// budget its caller gives the run, never beyond FilterInstructionBudget.
#pragma once

#include "format/filter_programs.h"
#include "unpack/bit_reader.h"

#include <cstdint>
#include <vector>

constexpr uint32_t FilterMemoryMask = FilterMemorySize - 1;
// Largest user global data a program may keep (0x2000 - 0x40).
constexpr uint32_t FilterUserGlobalLimit = FilterGlobalSize - FilterFixedGlobalSize;
// The most a single run may spend, whatever budget its caller offers.
constexpr uint32_t FilterInstructionBudget = 25000000;

enum class FilterOpcode : uint32_t {
  Mov, Cmp, Add, Sub, Jz, Jnz, Inc, Dec, Jmp, Xor,
  And, Or, Test, Js, Jns, Jb, Jbe, Ja, Jae, Push,
  Pop, Call, Ret, Not, Shl, Shr, Sar, Neg, Pusha, Popa,
  Pushf, Popf, Movzx, Movsx, Xchg, Mul, Div, Adc, Sbb, Nop,
  // Never decoded from bytecode: stands for a recognised standard program,
  // whose StandardFilterKind is the first operand's value.
  Standard,
};

enum class OperandKind : uint32_t { Register = 0, Immediate = 1, Memory = 2, None = 3 };

// Where an operand lives is resolved when the command runs, from its kind
// and numbers, never kept as a pointer: commands are shared between programs
// and outlive any particular array growth.
struct FilterOperand {
  OperandKind kind = OperandKind::None;
  // Register number for Register and Memory operands (8 for a memory
  // operand with a base alone, which reads as 0), the value for Immediate.
  // Writes through an immediate land here and stay for later runs.
  uint32_t value = 0;
  uint32_t base = 0;  // Memory: added to the register
};

// What one run cost, and whether the program reached its end before its
// budget ran out (a program that did not has left a half-filtered block).
struct FilterRunResult {
  uint32_t commands = 0;
  bool finished = true;
};

struct FilterCommand {
  FilterOpcode opcode = FilterOpcode::Ret;
  bool byteMode = false;
  FilterOperand first;
  FilterOperand second;
};

struct FilterProgram {
  std::vector<FilterCommand> commands;
  // When set, these commands run instead of the own ones: a pending filter
  // borrows its definition's commands (see ShareCommands).
  FilterCommand* sharedCommands = nullptr;
  uint32_t sharedCount = 0;
  std::vector<uint8_t> staticData;
  // The 0x40 fixed bytes followed by user data.
  std::vector<uint8_t> globalData;
  uint32_t initialRegs[7] = {};
  // The result block after a run: a place in the machine's memory.
  uint8_t* filteredData = nullptr;
  uint32_t filteredSize = 0;

  // Borrows `definition`'s commands. The definition must outlive this program
  // and must not be prepared again while it does.
  void ShareCommands(FilterProgram& definition);
};

// Sets the 32-bit little-endian value at `offset` of a global data array;
// nothing happens when the four bytes would not fit.
void SetGlobalWord(std::vector<uint8_t>& globalData, uint32_t offset, uint32_t value);

// Reads one number of the variable-length coding shared by bytecode and
// filter records: 4, 8, 16 or 32 bits behind a 2-bit selector, and a short
// form for -256..-1. `input` is any bit reader with PeekBits16 and SkipBits.
template <class Reader>
uint32_t ReadNumber(Reader& input) {
  uint32_t v = input.PeekBits16();
  switch (v >> 14) {
    case 0:
      input.SkipBits(6);
      return (v >> 10) & 0xF;
    case 1:
      if (((v >> 10) & 0xF) == 0) {
        input.SkipBits(14);
        return 0xFFFFFF00u | ((v >> 2) & 0xFF);
      }
      input.SkipBits(10);
      return (v >> 6) & 0xFF;
    case 2: {
      input.SkipBits(2);
      uint32_t value = input.PeekBits16();
      input.SkipBits(16);
      return value;
    }
    default: {
      input.SkipBits(2);
      uint32_t value = input.PeekBits16() << 16;
      input.SkipBits(16);
      value |= input.PeekBits16();
      input.SkipBits(16);
      return value;
    }
  }
}

class FilterMachine {
public:
  FilterMachine();
  ~FilterMachine();
  FilterMachine(const FilterMachine&) = delete;
  FilterMachine& operator=(const FilterMachine&) = delete;

  // Allocates `memory` the first time; later calls keep it. An exhausted heap
  // is fatal (OutOfMemory), as it is for the containers, so this returns true.
  bool AllocateMemory();
  uint8_t* Memory() { return memory; }

  // Parses `length` bytes of bytecode into `program`'s commands and static
  // data. A program whose check byte does not match becomes a single RET.
  void PrepareProgram(const uint8_t* bytecode, uint32_t length, FilterProgram& program);

  // Runs `program` over the block in memory, spending at most `budget`
  // commands (and never more than the per-run cap). Afterwards
  // `filteredData` and `filteredSize` give the block to write and
  // `globalData` holds what the program asked to keep. A program that
  // exhausts its budget is disabled (its first command becomes RET).
  // `memory` must be allocated. Standard programs count as one command.
  FilterRunResult RunProgram(FilterProgram& program, uint64_t budget = FilterInstructionBudget);

  // Copies min(length, 0x40000 - position) bytes to memory + position, safe
  // when `data` lies inside memory itself. Nothing when position is beyond.
  void WriteMemory(uint32_t position, const uint8_t* data, uint32_t length);

  // The per-run cap; FilterInstructionBudget unless a fuzzer wants looping
  // programs to end sooner.
  void SetInstructionBudget(uint32_t budget) { instructionBudget = budget; }

  // Registers after the last run, for tests.
  const uint32_t* Registers() const { return regs; }
  uint32_t StatusFlags() const { return statusFlags; }

private:
  // False when `budget` ran out; what is left of it stays there.
  bool Interpret(FilterCommand* commands, uint32_t count, int64_t& budget);

  uint8_t* memory = nullptr;
  // regs[8..15] are not registers: they stay 0, and regs[8] is what a memory
  // operand with a base alone adds to its base. A register number taken AND
  // 15 thus always names a slot of this array.
  uint32_t regs[16] = {};
  uint32_t statusFlags = 0;
  uint32_t instructionBudget = FilterInstructionBudget;
  BitReader input;  // bytecode being parsed
};
