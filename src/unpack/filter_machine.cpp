// Parsing and interpreting filter programs.
//
// Bytecode is a bit string, most significant bit first. Commands are parsed
// once into FilterCommand records; the interpreter then works on those.
// Parsing never reads past the bytecode: it is copied into the machine's
// bit input and followed by a zeroed tail longer than the largest command
// (89 bits plus the 3-byte look of PeekBits16); the command loop only starts
// a command while its position is inside the bytecode. A command that runs
// off the end thus reads zero bits, not what an earlier program left there.
#include "unpack/filter_machine.h"

#include "support/byte_order.h"
#include "support/crc32.h"
#include "support/memory.h"
#include "unpack/standard_filters.h"

#include <bit>
#include <cstring>

// Turns filter bytecode into FilterCommand records and runs them on a 32-bit register machine
// whose memory, registers and flags belong to FilterMachine. PrepareProgram checks the XOR check
// byte. It then either replaces a recognised program with one Standard command, or reads optional
// static data and decodes commands until the bytecode is used up, and always ends the list with a
// RET. RunProgram loads initial registers, global and static data into memory, runs Interpret
// under a budget, and reads the result block and the globals to keep back out of fixed global
// slots.
static_assert(std::endian::native == std::endian::little,
              "operand places are read as little-endian bytes");

namespace {

// Bytes zeroed behind the bytecode: more than one command can read.
constexpr uint32_t CodeTail = 16;
// Four bytes past FilterMemorySize, so that a 32-bit load or store at the last masked address
// stays inside the allocation.
constexpr uint32_t MemoryAllocation = FilterMemorySize + 4;

// These bits are kept in statusFlags; SignFlag is bit 31, so a 32-bit result's own top bit can be
// ORed in unchanged, as ZeroOrSign does.
constexpr uint32_t CarryFlag = 1;
constexpr uint32_t ZeroFlag = 2;
constexpr uint32_t SignFlag = 0x80000000u;

// Opcode properties, indexed by opcode 0..39.
constexpr uint8_t OneOperand = 0x01;
constexpr uint8_t TwoOperands = 0x02;
constexpr uint8_t HasByteMode = 0x04;
constexpr uint8_t IsJump = 0x08;
constexpr uint8_t IsCallOrReturn = 0x10;

// DecodeCommand looks this up with each parsed opcode and tests only the five named bits above.
const uint8_t OpcodeFlags[40] = {
    0x06, 0x46, 0x46, 0x46, 0x29, 0x29, 0x45, 0x45, 0x09, 0x46,  // MOV..XOR
    0x46, 0x46, 0x46, 0x29, 0x29, 0x29, 0x29, 0x29, 0x29, 0x01,  // AND..PUSH
    0x01, 0x11, 0x10, 0x05, 0x46, 0x46, 0x46, 0x45, 0x00, 0x00,  // POP..POPA
    0x20, 0x40, 0x02, 0x02, 0x06, 0x06, 0x06, 0x66, 0x66, 0x00,  // PUSHF..39
};

// The register number a memory operand with a base alone uses: regs[8],
// which is always 0.
constexpr uint32_t NoRegister = 8;

// The operand kind comes from the leading bits of a 16-bit peek: 1 is a register in the next three
// bits (4 bits used), 00 an immediate, 01 a memory operand. For example, a peek of 0xA000 gives
// register (0xA000 >> 12) & 7 = 2. A byte-mode immediate is the 8 bits after the selector, 10 bits
// in all; otherwise a ReadNumber follows the 2 selector bits.
void ReadOperand(BitReader& input, FilterOperand& operand, bool byteMode) {
  uint32_t v = input.PeekBits16();
  if (v & 0x8000) {
    operand.kind = OperandKind::Register;
    operand.value = (v >> 12) & 7;
    input.SkipBits(4);
  } else if ((v & 0xC000) == 0) {
    operand.kind = OperandKind::Immediate;
    if (byteMode) {
      operand.value = (v >> 6) & 0xFF;
      input.SkipBits(10);
    } else {
      input.SkipBits(2);
      operand.value = ReadNumber(input);
    }
  } else {
    operand.kind = OperandKind::Memory;
    // Bit 13 clear is a register alone with base 0 (6 bits); bit 12 clear is a register plus a
    // ReadNumber base (7 bits first); both set is a base alone, added to the always-zero regs[8].
    if ((v & 0x2000) == 0) {
      operand.value = (v >> 10) & 7;
      operand.base = 0;
      input.SkipBits(6);
    } else if ((v & 0x1000) == 0) {
      operand.value = (v >> 9) & 7;
      input.SkipBits(7);
      operand.base = ReadNumber(input);
    } else {
      operand.value = NoRegister;
      input.SkipBits(4);
      operand.base = ReadNumber(input);
    }
  }
}

// Short jump immediates are relative to the jumping command: 0..7 forward,
// 8..15 back by 8..1, 16..135 forward by 8..127, 136..255 back by 128..9.
// 256 and above are absolute targets.
uint32_t JumpTarget(uint32_t n, uint32_t index) {
  // For example, n = 10 at index 20 gives 20 + 10 - 16 = 14, six back, and n = 300 is index 44
  // wherever it appears. A backward step past index 0 wraps to a huge unsigned value, which
  // Interpret treats as beyond the list and so ends the run.
  if (n >= 256) return n - 256;
  if (n < 8) return index + n;
  if (n < 16) return index + n - 16;
  if (n < 136) return index + n - 8;
  return index + n - 264;
}

// A leading 0 bit gives a 4-bit opcode 0..7; a leading 1 gives a 6-bit field 32..63, lowered by 24
// to 8..39, so the OpcodeFlags lookup stays within its 40 entries. For example, a peek of 0x8000
// reads 32 and yields opcode 8.
void DecodeCommand(BitReader& input, FilterCommand& command, uint32_t index) {
  uint32_t v = input.PeekBits16();
  uint32_t opcode;
  if (v & 0x8000) {
    opcode = (v >> 10) - 24;
    input.SkipBits(6);
  } else {
    opcode = v >> 12;
    input.SkipBits(4);
  }
  command.opcode = FilterOpcode(opcode);
  uint8_t flags = OpcodeFlags[opcode];
  // Only opcodes flagged HasByteMode carry the byte-mode bit; the others keep the default false.
  if (flags & HasByteMode) {
    command.byteMode = (input.PeekBits16() >> 15) != 0;
    input.SkipBits(1);
  }
  if (flags & (OneOperand | TwoOperands)) ReadOperand(input, command.first, command.byteMode);
  if (flags & TwoOperands) ReadOperand(input, command.second, command.byteMode);
  // Immediate targets of one-operand commands flagged IsJump or IsCallOrReturn become absolute
  // command indexes here, from this command's own index, so Interpret reads them as they are;
  // register and memory targets are read at run time.
  if ((flags & OneOperand) && (flags & (IsJump | IsCallOrReturn)) &&
      command.first.kind == OperandKind::Immediate)
    command.first.value = JumpTarget(command.first.value, index);
}

// Zero gives ZeroFlag alone; any other value gives its bit 31, which is SignFlag, so 0x80000001
// yields SignFlag and 5 yields 0.
uint32_t ZeroOrSign(uint32_t r) { return r == 0 ? ZeroFlag : (r & SignFlag); }

}  // namespace

// Only a raw pointer and a count are kept, so any reallocation of the definition's vector leaves
// them dangling.
void FilterProgram::ShareCommands(FilterProgram& definition) {
  sharedCommands = definition.commands.data();
  sharedCount = uint32_t(definition.commands.size());
}

void SetGlobalWord(std::vector<uint8_t>& globalData, uint32_t offset, uint32_t value) {
  // Testing offset > size first keeps size - offset from wrapping; with 0x40 bytes, offset 0x3C
  // fits and 0x3D does not.
  if (offset > globalData.size() || globalData.size() - offset < 4) return;
  StoreLittle32(globalData.data() + offset, value);
}

FilterMachine::FilterMachine() = default;

FilterMachine::~FilterMachine() { MemFree(memory); }

bool FilterMachine::AllocateMemory() {
  // Memory persists across runs: later calls neither reallocate nor clear it, so it still holds
  // whatever earlier runs left.
  if (memory != nullptr) return true;
  memory = static_cast<uint8_t*>(MemAlloc(MemoryAllocation));
  if (memory == nullptr) OutOfMemory();
  // Zeroed so that what a program reads before anything was written there is
  // the same on every run of the stub.
  MemFill(memory, 0, MemoryAllocation);
  return true;
}

void FilterMachine::WriteMemory(uint32_t position, const uint8_t* data, uint32_t length) {
  if (memory == nullptr || position >= FilterMemorySize) return;
  // For example, position 0x3FFF0 with length 0x100 copies only 0x10 bytes.
  uint32_t count = length < FilterMemorySize - position ? length : FilterMemorySize - position;
  // An empty block may come with no buffer at all, which memmove must not see.
  if (count > 0 && memory + position != data) std::memmove(memory + position, data, count);
}

void FilterMachine::PrepareProgram(const uint8_t* bytecode, uint32_t length,
                                   FilterProgram& program) {
  // Both lists are cleared first, so a program prepared again loses its old commands and static
  // data.
  program.commands.clear();
  program.staticData.clear();
  if (length > 0) {
    // Load returns how many bytes the reader holds, which bounds every parse loop below; the
    // zeroed tail after them is clipped to the buffer's remaining room.
    uint32_t codeLength = uint32_t(input.Load(bytecode, length));
    const uint32_t room = BitReader::BufferSize + BitReader::SpareBytes - codeLength;
    std::memset(input.buffer + codeLength, 0, room < CodeTail ? room : CodeTail);

    // The first byte must equal the XOR of all later bytes, or nothing is decoded and the program
    // is only the RET added at the end; the reader skips this byte either way.
    uint8_t check = 0;
    for (uint32_t i = 1; i < length; i++) check ^= bytecode[i];
    input.SkipBits(8);
    if (check == bytecode[0]) {
      // A program recognised by its length and CRC becomes one Standard command; setting
      // codeLength to 0 stops both loops below, so the list is Standard then RET.
      StandardFilterKind kind = RecognizeStandardFilter(length, Crc32Of(bytecode, length));
      if (kind != StandardFilterKind::None) {
        FilterCommand standard;
        standard.opcode = FilterOpcode::Standard;
        standard.first.value = uint32_t(kind);
        program.commands.push_back(standard);
        codeLength = 0;
      }
      // A set leading bit announces ReadNumber + 1 bytes of static data (a number of 3 asks for 4
      // bytes), read only while inside the loaded bytecode.
      if (input.PeekBits16() & 0x8000) {
        input.SkipBits(1);
        uint32_t n = ReadNumber(input) + 1;
        for (uint32_t i = 0; i < n && uint32_t(input.bytePos) < codeLength; i++) {
          program.staticData.push_back(uint8_t(input.PeekBits16() >> 8));
          input.SkipBits(8);
        }
      } else {
        input.SkipBits(1);
      }
      // Each command gets the list size before its own push as its index, which JumpTarget needs
      // for relative jumps.
      while (uint32_t(input.bytePos) < codeLength) {
        FilterCommand command;
        DecodeCommand(input, command, uint32_t(program.commands.size()));
        program.commands.push_back(command);
      }
    }
  }
  // A default FilterCommand is RET with no operands; as the last command it ends any program that
  // runs off its end, since RET with an empty stack finishes the run.
  program.commands.push_back(FilterCommand());  // RET
}

FilterRunResult FilterMachine::RunProgram(FilterProgram& program, uint64_t budget) {
  AllocateMemory();
  // Only regs[0..6] come from the program; regs[7] is set below.
  for (uint32_t i = 0; i < 7; i++) regs[i] = program.initialRegs[i];

  // Global data goes to FilterGlobalAddress, clipped to FilterGlobalSize, and static data follows
  // it in whatever room is left; 0x40 global bytes and 100 static bytes put the static data at
  // offset 0x40.
  uint32_t globalCount = uint32_t(program.globalData.size());
  if (globalCount > FilterGlobalSize) globalCount = FilterGlobalSize;
  if (globalCount > 0)
    std::memcpy(memory + FilterGlobalAddress, program.globalData.data(), globalCount);
  uint32_t staticCount = uint32_t(program.staticData.size());
  if (staticCount > FilterGlobalSize - globalCount) staticCount = FilterGlobalSize - globalCount;
  if (staticCount > 0)
    std::memcpy(memory + FilterGlobalAddress + globalCount, program.staticData.data(),
                staticCount);

  // The stack pointer starts at the end of memory; a RET seen there means the stack is empty and
  // the program is done.
  regs[7] = FilterMemorySize;
  statusFlags = 0;

  FilterCommand* commands = program.commands.data();
  uint32_t count = uint32_t(program.commands.size());
  if (program.sharedCommands != nullptr) {
    commands = program.sharedCommands;
    count = program.sharedCount;
  }
  // The run gets the smaller of the caller's budget and the machine's cap.
  const int64_t granted = static_cast<int64_t>(budget < instructionBudget ? budget : instructionBudget);
  int64_t left = granted;
  FilterRunResult result;
  // Interpret lowers left in place. When commands are shared, the RET written on failure lands in
  // the definition's list, so later filters using that definition are disabled too.
  result.finished = Interpret(commands, count, left);
  // A program that ran out of budget would do so again on every later block.
  if (!result.finished && count > 0) commands[0] = FilterCommand();
  // Commands that do not jump can push left below zero, so it is clamped: granted 100 with left at
  // -3 reports 100 spent.
  result.commands = static_cast<uint32_t>(granted - (left > 0 ? left : 0));

  // Start and length come from fixed global slots, masked; a block reaching the end of memory,
  // such as start 0x3FF00 with size 0x100, becomes empty. filteredData points into machine memory,
  // so it lasts only until the next copy into it.
  uint32_t start = LoadLittle32(memory + FilterGlobalAddress + GlobalResultStart) & FilterMemoryMask;
  uint32_t size = LoadLittle32(memory + FilterGlobalAddress + GlobalBlockLength) & FilterMemoryMask;
  if (start + size >= FilterMemorySize) start = size = 0;
  program.filteredData = memory + start;
  program.filteredSize = size;

  // globalData is rebuilt from memory: empty unless the program wrote a nonzero keep size, else
  // the fixed bytes plus at most FilterUserGlobalLimit kept bytes.
  program.globalData.clear();
  uint32_t keep = LoadLittle32(memory + FilterGlobalAddress + GlobalKeepSize);
  if (keep > FilterUserGlobalLimit) keep = FilterUserGlobalLimit;
  if (keep > 0)
    program.globalData.assign(memory + FilterGlobalAddress,
                              memory + FilterGlobalAddress + FilterFixedGlobalSize + keep);
  return result;
}

// The run starts at command 0 and returns true on a RET with an empty stack, on a jump beyond the
// list, or on falling off the end; it returns false when a taken jump finds the budget spent.
bool FilterMachine::Interpret(FilterCommand* commands, uint32_t count, int64_t& budget) {
  uint32_t index = 0;
  uint8_t* const mem = memory;
  // Places are byte addresses: a register, an operand's own value field, or
  // a byte of memory. 32-bit accesses at the last memory address run into
  // the 4 spare bytes.
  auto place = [&](FilterOperand& operand) -> uint8_t* {
    switch (operand.kind) {
      // Register numbers are taken AND 7 and memory register numbers AND 15, so regs[8] serves as
      // zero; immediates and absent operands point at the command's own value field.
      case OperandKind::Register: return reinterpret_cast<uint8_t*>(&regs[operand.value & 7]);
      case OperandKind::Memory:
        return mem + ((regs[operand.value & 15] + operand.base) & FilterMemoryMask);
      default: return reinterpret_cast<uint8_t*>(&operand.value);
    }
  };
  // The stack goes through the same mask, so a stack pointer lowered below 0 wraps to the top of
  // memory.
  auto stackTop = [&]() { return mem + (regs[7] & FilterMemoryMask); };

  while (index < count) {
    FilterCommand& command = commands[index];
    const bool byteMode = command.byteMode;
    uint8_t* p1 = place(command.first);
    // p2 is resolved for every command; a one-operand command's second operand has kind None and
    // so points at its own zero value.
    uint8_t* p2 = place(command.second);
    // Byte mode touches only the lowest byte of a place, which for a little-endian register is its
    // low 8 bits.
    auto read = [byteMode](const uint8_t* p) -> uint32_t { return byteMode ? *p : LoadLittle32(p); };
    auto write = [byteMode](uint8_t* p, uint32_t v) {
      if (byteMode)
        *p = uint8_t(v);
      else
        StoreLittle32(p, v);
    };
    const uint32_t mask = byteMode ? 0xFF : 0xFFFFFFFFu;
    uint32_t target = 0;
    bool jump = false;

    switch (command.opcode) {
      case FilterOpcode::Mov: write(p1, read(p2)); break;
      case FilterOpcode::Cmp:
      case FilterOpcode::Sub: {
        uint32_t a = read(p1), r = a - read(p2);
        // Carry marks a borrow: a = 1, b = 2 gives r = 0xFFFFFFFF > a, setting CarryFlag and
        // SignFlag.
        statusFlags = r == 0 ? ZeroFlag : (r > a ? CarryFlag : 0) | (r & SignFlag);
        if (command.opcode == FilterOpcode::Sub) write(p1, r);
        break;
      }
      case FilterOpcode::Add: {
        // In byte mode, 0xF0 + 0x20 masks to 0x10, below 0xF0, so CarryFlag is set, and bit 7
        // rather than bit 31 gives SignFlag.
        uint32_t a = read(p1), r = (a + read(p2)) & mask;
        uint32_t carry = r < a ? CarryFlag : 0;
        if (byteMode)
          statusFlags = carry | (r == 0 ? ZeroFlag : (r & 0x80) ? SignFlag : 0);
        else
          statusFlags = carry | ZeroOrSign(r);
        write(p1, r);
        break;
      }
      // Conditional jumps only decide whether to jump; the target is read after the switch.
      case FilterOpcode::Jz: jump = (statusFlags & ZeroFlag) != 0; break;
      case FilterOpcode::Jnz: jump = (statusFlags & ZeroFlag) == 0; break;
      case FilterOpcode::Inc: {
        uint32_t r = (read(p1) + 1) & mask;
        write(p1, r);
        statusFlags = ZeroOrSign(r);
        break;
      }
      case FilterOpcode::Dec: {
        uint32_t r = read(p1) - 1;
        write(p1, r);
        statusFlags = ZeroOrSign(r);
        break;
      }
      case FilterOpcode::Jmp: jump = true; break;
      case FilterOpcode::Xor:
      case FilterOpcode::And:
      case FilterOpcode::Or:
      case FilterOpcode::Test: {
        uint32_t a = read(p1), b = read(p2), r;
        if (command.opcode == FilterOpcode::Xor)
          r = a ^ b;
        else if (command.opcode == FilterOpcode::Or)
          r = a | b;
        else
          r = a & b;
        statusFlags = ZeroOrSign(r);
        if (command.opcode != FilterOpcode::Test) write(p1, r);
        break;
      }
      case FilterOpcode::Js: jump = (statusFlags & SignFlag) != 0; break;
      case FilterOpcode::Jns: jump = (statusFlags & SignFlag) == 0; break;
      case FilterOpcode::Jb: jump = (statusFlags & CarryFlag) != 0; break;
      case FilterOpcode::Jae: jump = (statusFlags & CarryFlag) == 0; break;
      case FilterOpcode::Jbe: jump = (statusFlags & (CarryFlag | ZeroFlag)) != 0; break;
      case FilterOpcode::Ja: jump = (statusFlags & (CarryFlag | ZeroFlag)) == 0; break;
      case FilterOpcode::Push:
      case FilterOpcode::Pushf: {
        // PUSH always moves 32 bits whatever byteMode says; the pointer drops before the store, so
        // it points at the newest word.
        uint32_t v = command.opcode == FilterOpcode::Push ? LoadLittle32(p1) : statusFlags;
        regs[7] -= 4;
        StoreLittle32(stackTop(), v);
        break;
      }
      case FilterOpcode::Pop:
        StoreLittle32(p1, LoadLittle32(stackTop()));
        regs[7] += 4;
        break;
      case FilterOpcode::Popf:
        statusFlags = LoadLittle32(stackTop());
        regs[7] += 4;
        break;
      // CALL pushes the index of the next command as its return address, then jumps like JMP.
      case FilterOpcode::Call:
        regs[7] -= 4;
        StoreLittle32(stackTop(), index + 1);
        jump = true;
        break;
      case FilterOpcode::Ret:
        // With regs[7] at or beyond its start value no return address is stacked, so RET ends the
        // program as finished; every list's final RET relies on this.
        if (regs[7] >= FilterMemorySize) return true;
        target = LoadLittle32(stackTop());
        regs[7] += 4;
        // goto bypasses the read from p1, since the popped value is already the target.
        goto taken;
      case FilterOpcode::Not: write(p1, ~read(p1)); break;
      case FilterOpcode::Shl: {
        uint32_t a = read(p1), b = read(p2), r = a << (b & 31);
        // Carry is the last bit shifted out, bit 31 of a shifted one place less: a = 0x80000001, b
        // = 1 gives r = 2 with CarryFlag.
        uint32_t carry = ((a << ((b - 1) & 31)) & SignFlag) ? CarryFlag : 0;
        statusFlags = carry | ZeroOrSign(r);
        write(p1, r);
        break;
      }
      case FilterOpcode::Shr:
      case FilterOpcode::Sar: {
        uint32_t a = read(p1), b = read(p2);
        uint32_t r = command.opcode == FilterOpcode::Shr ? a >> (b & 31)
                                                         : uint32_t(int32_t(a) >> (b & 31));
        // Carry is bit b - 1 of a: a = 6, b = 2 gives r = 1 with carry from bit 1, which is set.
        uint32_t carry = (a >> ((b - 1) & 31)) & CarryFlag;
        statusFlags = carry | ZeroOrSign(r);
        write(p1, r);
        break;
      }
      case FilterOpcode::Neg: {
        uint32_t r = 0 - read(p1);
        // Any nonzero result sets CarryFlag.
        statusFlags = r == 0 ? ZeroFlag : CarryFlag | (r & SignFlag);
        write(p1, r);
        break;
      }
      case FilterOpcode::Pusha:
        // PUSHA stores regs[0] in the highest of the eight words below the stack pointer and the
        // old regs[7] in the lowest, then lowers regs[7] by 32.
        for (uint32_t i = 0; i < 8; i++)
          StoreLittle32(mem + ((regs[7] - 4 - 4 * i) & FilterMemoryMask), regs[i]);
        regs[7] -= 32;
        break;
      case FilterOpcode::Popa: {
        uint32_t s = regs[7];
        // POPA fills regs[7] first from the lowest word, the saved pointer, so regs[7] ends as
        // stored in memory, not as s + 32.
        for (uint32_t i = 0; i < 8; i++) regs[7 - i] = LoadLittle32(mem + ((s + 4 * i) & FilterMemoryMask));
        break;
      }
      // MOVZX and MOVSX always read one byte and write 32 bits; MOVSX turns 0x80 into 0xFFFFFF80.
      case FilterOpcode::Movzx: StoreLittle32(p1, *p2); break;
      case FilterOpcode::Movsx: StoreLittle32(p1, uint32_t(int32_t(int8_t(*p2)))); break;
      case FilterOpcode::Xchg: {
        uint32_t a = read(p1), b = read(p2);
        write(p1, b);
        write(p2, a);
        break;
      }
      case FilterOpcode::Mul: write(p1, read(p1) * read(p2)); break;
      case FilterOpcode::Div: {
        uint32_t b = read(p2);
        // A zero divisor leaves the destination and the flags unchanged.
        if (b != 0) write(p1, read(p1) / b);
        break;
      }
      case FilterOpcode::Adc:
      case FilterOpcode::Sbb: {
        uint32_t c = statusFlags & CarryFlag;
        uint32_t a = read(p1), b = read(p2), r;
        bool carry;
        if (command.opcode == FilterOpcode::Adc) {
          r = (a + b + c) & mask;
          // r equal to a with a carry in means b + c wrapped fully round: a = 5, b = 0xFFFFFFFF, c
          // = 1 gives r = 5 and carry out.
          carry = r < a || (r == a && c);
        } else {
          r = (a - b - c) & mask;
          carry = r > a || (r == a && c);
        }
        statusFlags = (carry ? CarryFlag : 0) | ZeroOrSign(r);
        write(p1, r);
        break;
      }
      case FilterOpcode::Nop: break;
      case FilterOpcode::Standard:
        // A recognised program runs natively over all of memory and the registers and costs one
        // command.
        RunStandardFilter(StandardFilterKind(command.first.value), mem, regs);
        break;
    }
    // Commands that do not jump cost one unit without a budget check; only taken jumps and returns
    // can stop a run for want of budget.
    if (!jump) {
      index++;
      budget--;
      continue;
    }
    target = LoadLittle32(p1);
  taken:
    // A target past the list, such as a wrapped backward jump, ends the run as finished.
    if (target >= count) return true;
    if (--budget <= 0) return false;
    index = target;
  }
  return true;
}
