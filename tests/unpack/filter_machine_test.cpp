/*
 * Exercises the filter virtual machine: number decoding, each opcode's result and status flags,
 * jumps, stack commands, address masking, the instruction budget, the global area, bytecode
 * checks, standard-filter recognition and WriteMemory. BytecodeWriter assembles each program,
 * PrepareProgram decodes it into a FilterProgram, and RunProgram executes it. The fixture fills
 * the global area the way a scheduler would. The last test runs E8 and Delta bytecode against the
 * built-in filters on the same random blocks.
 */
#include "unpack/filter_machine.h"

#include "pack/crc_forge.h"
#include "support/crc32.h"
#include "testlib/filter_bytecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Op = FilterOpcode;

// These are the flag bits as StatusFlags reports them. Sign is bit 31, the sign bit of a 32-bit
// result.
constexpr uint32_t Carry = 1, Zero = 2, Sign = 0x80000000u;

// Reads a little-endian 32-bit word. p[3] is widened before the shift by 24 so the result never
// passes through a signed int.
uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void PutWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

class FilterMachineTest : public ::testing::Test {
protected:
  // Every test needs the machine's memory, so a failed allocation stops the test here.
  void SetUp() override { ASSERT_TRUE(machine.AllocateMemory()); }

  // Prepares `code` and runs it once with the given start registers.
  void Run(const std::vector<uint8_t>& code, std::vector<uint32_t> start = {}) {
    machine.PrepareProgram(code.data(), uint32_t(code.size()), program);
    Rerun(start);
  }
  // The global area as the scheduler fills it: start registers, and the block
  // length as the result length.
  void Rerun(std::vector<uint32_t> start = {}) {
    // Registers 0..6 go into the first seven words of the global area (offsets 0 to 24), and
    // register 4 also serves as the block length. So Run(code, {0, 0, 0, 0, 16, 0, 0x100}) gives a
    // 16-byte block with r6 = 0x100. Missing start values are 0, and the globals are rebuilt on
    // every call.
    program.globalData.assign(FilterFixedGlobalSize, 0);
    for (uint32_t i = 0; i < 7; i++) {
      program.initialRegs[i] = i < start.size() ? start[i] : 0;
      SetGlobalWord(program.globalData, 4 * i, program.initialRegs[i]);
    }
    SetGlobalWord(program.globalData, GlobalBlockLength, program.initialRegs[4]);
    machine.RunProgram(program);
  }
  // Registers and memory are read back from the machine after RunProgram.
  uint32_t Reg(int i) const { return machine.Registers()[i]; }
  uint8_t* Memory() { return machine.Memory(); }

  FilterMachine machine;
  FilterProgram program;
};

// Each value sits at the edge of a form. The bit counts are the 2-bit selector plus 4, 8, 16 or 32
// bits. 0xFFFFFF00..0xFFFFFFFF take the 14-bit negative-byte form, while 0xFFFFFEFF, one below
// that range, needs the full 34 bits.
TEST(FilterReadNumber, EveryFormRoundTripsAndConsumesItsBits) {
  struct Case {
    uint32_t value;
    uint32_t bits;
  } cases[] = {{0, 6},       {15, 6},      {16, 10},         {255, 10},        {256, 18},
               {0xFFFF, 18}, {0x10000, 34}, {0xFFFFFEFF, 34}, {0xFFFFFF00, 14}, {0xFFFFFFFF, 14}};
  for (const Case& c : cases) {
    BytecodeWriter w;
    w.Number(c.value);
    std::vector<uint8_t> body = w.Body();
    BitReader bits;
    bits.Load(body.data(), uint32_t(body.size()));
    EXPECT_EQ(ReadNumber(bits), c.value) << c.value;
    // bytePos * 8 + bitPos is the number of bits consumed, which must equal the length of the form
    // exactly.
    EXPECT_EQ(uint32_t(bits.bytePos * 8 + bits.bitPos), c.bits) << c.value;
  }
}

TEST(FilterReadNumber, ZeroSelectorNibbleGivesNegativeByte) {
  // 01 0000 then b = 0x5A: the short form of a value in -256..-1.
  const uint8_t bytes[] = {0x41, 0x68, 0x00, 0x00};
  BitReader bits;
  bits.Load(bytes, sizeof bytes);
  // The value is 0xFFFFFF00 with 0x5A in its low byte, reached after 2 + 4 + 8 = 14 bits.
  EXPECT_EQ(ReadNumber(bits), 0xFFFFFF5Au);
  EXPECT_EQ(bits.bytePos * 8 + bits.bitPos, 14);
}

// a and b go into r0 and r1, and carryIn sets the carry before the command. result and flags are
// the expected r0 and StatusFlags.
struct FlagCase {
  Op op;
  bool byteMode;
  uint32_t a, b;
  bool carryIn;
  uint32_t result;
  uint32_t flags;
};

TEST_F(FilterMachineTest, ArithmeticResultsAndFlags) {
  // A byte Add of 0x12345FF and 2 turns 0xFF + 2 into 0x01 with carry and keeps the upper bytes.
  // Mul keeps the low 32 bits of 0x100010000 and leaves the carry-in alone. Div by zero leaves
  // both r0 and the flags unchanged. Cmp and Test keep r0 and only set flags. A Shl count of 33
  // acts like 1 here.
  const FlagCase cases[] = {
      {Op::Add, false, 0xFFFFFFFF, 1, false, 0, Carry | Zero},
      {Op::Add, false, 0x7FFFFFFF, 1, false, 0x80000000, Sign},
      {Op::Add, true, 0x80, 0x80, false, 0, Carry | Zero},
      {Op::Add, true, 0x70, 0x10, false, 0x80, Sign},
      {Op::Add, true, 0x12345FF, 2, false, 0x1234501, Carry},  // upper bytes kept
      {Op::Adc, false, 5, 0xFFFFFFFF, true, 5, Carry},
      {Op::Adc, false, 1, 2, true, 4, 0},
      {Op::Adc, true, 0xFF, 0, true, 0, Carry | Zero},
      {Op::Adc, true, 0x7F, 0, true, 0x80, 0},  // byte ADC never sets sign
      {Op::Sub, false, 1, 2, false, 0xFFFFFFFF, Carry | Sign},
      {Op::Sub, false, 2, 2, false, 0, Zero},
      {Op::Sub, true, 0x12340001, 2, false, 0x123400FF, Carry | Sign},  // flags of unmasked R
      {Op::Sbb, false, 5, 0, true, 4, 0},
      {Op::Sbb, false, 5, 0xFFFFFFFF, true, 5, Carry},
      {Op::Sbb, true, 0, 0, true, 0xFF, Carry},
      {Op::Cmp, false, 3, 5, false, 3, Carry | Sign},
      {Op::Cmp, false, 5, 5, true, 5, Zero},
      {Op::Xor, false, 0x55, 0x55, true, 0, Zero},
      {Op::And, false, 0x80000001, 0x80000000, false, 0x80000000, Sign},
      {Op::Or, true, 0x100, 0x80, false, 0x180, 0},
      {Op::Test, false, 6, 1, false, 6, Zero},
      {Op::Shl, false, 1, 0, false, 1, Carry},  // count 0: carry from bit 31 of a << 31
      {Op::Shl, false, 0x80000001, 1, false, 2, Carry},
      {Op::Shl, false, 1, 33, false, 2, 0},
      {Op::Shr, false, 3, 1, false, 1, Carry},
      {Op::Shr, false, 0x80000000, 31, false, 1, 0},
      {Op::Sar, false, 0x80000000, 4, false, 0xF8000000, Sign},
      {Op::Sar, false, 0x18, 4, false, 1, Carry},
      {Op::Mul, false, 0x10000, 0x10001, true, 0x10000, Carry},  // flags unchanged
      {Op::Div, false, 7, 2, false, 3, 0},
      {Op::Div, false, 7, 0, true, 7, Carry},
      {Op::Movzx, false, 0x1234, 0x1F0, false, 0xF0, 0},
      {Op::Movsx, false, 0x1234, 0x80, false, 0xFFFFFF80, 0},
      {Op::Xchg, false, 1, 2, false, 2, 0},
      {Op::Mov, true, 0xAABBCCDD, 0x11, false, 0xAABBCC11, 0},
  };
  for (const FlagCase& c : cases) {
    BytecodeWriter w;
    w.Op(Op::Mov, R(0), Imm(c.a));
    w.Op(Op::Mov, R(1), Imm(c.b));
    // Pushing the flag word and popping it with Popf sets the carry-in; the other flags start
    // clear.
    w.Op(Op::Push, Imm(c.carryIn ? Carry : 0));
    w.Op(Op::Popf);
    // OpB encodes the byte-mode form of the same command.
    if (c.byteMode)
      w.OpB(c.op, R(0), R(1));
    else
      w.Op(c.op, R(0), R(1));
    Run(w.Finish());
    SCOPED_TRACE(testing::Message() << "opcode " << uint32_t(c.op) << " byte " << c.byteMode
                                    << " a " << c.a << " b " << c.b);
    EXPECT_EQ(Reg(0), c.result);
    EXPECT_EQ(machine.StatusFlags(), c.flags);
  }
}

TEST_F(FilterMachineTest, OneOperandResultsAndFlags) {
  // Dec of 1 and Neg of 0 with carry in end with only Zero set, so these commands rewrite the
  // carry. Byte Not keeps the carry and changes only the low byte, 0x34 to 0xCB.
  const FlagCase cases[] = {
      {Op::Inc, true, 0x1FF, 0, false, 0x100, Zero},
      {Op::Inc, false, 0x7FFFFFFF, 0, false, 0x80000000, Sign},
      {Op::Dec, true, 0x100, 0, false, 0x1FF, Sign},  // not masked: R is 0xFFFFFFFF
      {Op::Dec, false, 1, 0, true, 0, Zero},
      {Op::Neg, false, 1, 0, false, 0xFFFFFFFF, Carry | Sign},
      {Op::Neg, false, 0, 0, true, 0, Zero},
      {Op::Not, true, 0x1234, 0, true, 0x12CB, Carry},
  };
  for (const FlagCase& c : cases) {
    BytecodeWriter w;
    w.Op(Op::Mov, R(0), Imm(c.a));
    w.Op(Op::Push, Imm(c.carryIn ? Carry : 0));
    w.Op(Op::Popf);
    if (c.byteMode)
      w.OpB(c.op, R(0));
    else
      w.Op(c.op, R(0));
    Run(w.Finish());
    SCOPED_TRACE(testing::Message() << "opcode " << uint32_t(c.op) << " a " << c.a);
    EXPECT_EQ(Reg(0), c.result);
    EXPECT_EQ(machine.StatusFlags(), c.flags);
  }
}

// Jae is taken whenever carry is clear, whatever zero says. Jbe needs carry or zero, and Ja needs
// both clear. Each program sets the flags and then jumps over command 3 or not, and r0 shows which
// happened.
TEST_F(FilterMachineTest, ConditionalJumpsFollowTheirFlags) {
  struct Case {
    Op jump;
    uint32_t flags;
    bool taken;
  } cases[] = {
      {Op::Jz, Zero, true},   {Op::Jz, 0, false},         {Op::Jnz, 0, true},
      {Op::Jnz, Zero, false}, {Op::Js, Sign, true},       {Op::Jns, Sign, false},
      {Op::Jb, Carry, true},  {Op::Jae, Carry, false},    {Op::Jae, Zero, true},
      {Op::Jbe, Zero, true},  {Op::Jbe, Carry, true},     {Op::Jbe, Sign, false},
      {Op::Ja, 0, true},      {Op::Ja, Carry, false},     {Op::Ja, Zero, false},
  };
  for (const Case& c : cases) {
    BytecodeWriter w;
    w.Op(Op::Push, Imm(c.flags));  // 0
    w.Op(Op::Popf);                 // 1
    w.Op(c.jump, To(4));            // 2
    w.Op(Op::Mov, R(0), Imm(7));    // 3: skipped when taken
    w.Op(Op::Nop);                  // 4
    Run(w.Finish());
    EXPECT_EQ(Reg(0), c.taken ? 0u : 7u) << uint32_t(c.jump) << " flags " << c.flags;
  }
}

// Immediates below 256 count from the jump at command 200. For example, 15 means one back (199)
// and 255 nine back (191). The 200 Nops ahead keep every backward target at or above 0.
TEST_F(FilterMachineTest, RelativeJumpTargets) {
  // Immediates below 256 count from the jumping command.
  struct Case {
    uint32_t n;
    int32_t delta;
  } cases[] = {{0, 0}, {7, 7}, {8, -8}, {15, -1}, {16, 8}, {135, 127}, {136, -128}, {255, -9}};
  for (const Case& c : cases) {
    BytecodeWriter w;
    for (int i = 0; i < 200; i++) w.Op(Op::Nop);
    w.Op(Op::Jmp, Imm(c.n));
    machine.PrepareProgram(w.Finish().data(), uint32_t(w.Finish().size()), program);
    // Only the decoded target stored in first.value is checked; the program is never run.
    ASSERT_GT(program.commands.size(), 200u);
    EXPECT_EQ(program.commands[200].opcode, Op::Jmp);
    EXPECT_EQ(program.commands[200].first.value, uint32_t(200 + c.delta)) << c.n;
  }
}

// Jnz Imm(14) goes back to Inc, so Inc, Cmp and Jnz repeat until r0 reaches 5 and Cmp sets Zero.
TEST_F(FilterMachineTest, BackwardLoopCounts) {
  BytecodeWriter w;
  w.Op(Op::Mov, R(0), Imm(0));  // 0
  w.Op(Op::Inc, R(0));          // 1
  w.Op(Op::Cmp, R(0), Imm(5));  // 2
  w.Op(Op::Jnz, Imm(14));       // 3: two back
  Run(w.Finish());
  EXPECT_EQ(Reg(0), 5u);
}

// r7 starts at 0x40000. Call stores the return index 2 at 0x3FFFC and leaves r7 at 0x3FFFC, which
// the callee copies into r1. Shl turns 1 into 16. Ret pops 2 and restores r7, and then Add gives
// 116. The popped word stays in memory.
TEST_F(FilterMachineTest, CallAndReturnUseTheStack) {
  BytecodeWriter w;
  w.Op(Op::Mov, R(0), Imm(1));    // 0
  w.Op(Op::Call, To(4));          // 1
  w.Op(Op::Add, R(0), Imm(100));  // 2
  w.Op(Op::Jmp, To(1000));        // 3: beyond the end ends the program
  w.Op(Op::Mov, R(1), R(7));      // 4
  w.Op(Op::Shl, R(0), Imm(4));    // 5
  w.Op(Op::Ret);                  // 6
  Run(w.Finish());
  EXPECT_EQ(Reg(0), 116u);
  EXPECT_EQ(Reg(1), 0x3FFFCu);
  EXPECT_EQ(Reg(7), 0x40000u);
  EXPECT_EQ(Word(Memory() + 0x3FFFC), 2u);  // return index
}

// Ret takes 5000 off the stack. No command exists there, so the program ends before the Mov, and
// r0 keeps its start value 0.
TEST_F(FilterMachineTest, ReturnToATargetBeyondTheEndStops) {
  BytecodeWriter w;
  w.Op(Op::Push, Imm(5000));
  w.Op(Op::Ret);
  w.Op(Op::Mov, R(0), Imm(9));
  Run(w.Finish());
  EXPECT_EQ(Reg(0), 0u);
}

// Pusha from r7 = 0x10 writes r0 at 0xC, r1 at 0x8, r2 at 0x4 and r3 at 0x0. It then wraps,
// putting r4 at 0x3FFFC and so on down to the old r7 at 0x3FFF0. Popa reloads r0..r6 from those
// slots, so r2 gets the overwritten 0x55, r6 loses the copy of r7, and r7 ends at 0x10.
TEST_F(FilterMachineTest, PushaPopaWrapAtTheMemoryMask) {
  BytecodeWriter w;
  for (uint32_t i = 0; i < 7; i++) w.Op(Op::Mov, R(i), Imm(0x100 + i));
  w.Op(Op::Mov, R(7), Imm(0x10));
  w.Op(Op::Pusha);
  for (uint32_t i = 0; i < 7; i++) w.Op(Op::Mov, R(i), Imm(0));
  w.Op(Op::Mov, R(6), R(7));
  w.Op(Op::Mov, MemAt(4), Imm(0x55));  // the slot of regs[2]
  w.Op(Op::Popa);
  w.Op(Op::Jmp, To(1000));  // RET would pop a return index off this stack
  Run(w.Finish());
  // The words go below 0x10 and wrap to the top of memory.
  EXPECT_EQ(Word(Memory() + 0xC), 0x100u);
  EXPECT_EQ(Word(Memory() + 0x0), 0x103u);
  EXPECT_EQ(Word(Memory() + 0x3FFFC), 0x104u);
  EXPECT_EQ(Word(Memory() + 0x3FFF0), 0x10u);  // regs[7] as it was
  for (uint32_t i : {0u, 1u, 3u, 4u, 5u, 6u}) EXPECT_EQ(Reg(i), 0x100 + i) << i;
  EXPECT_EQ(Reg(2), 0x55u);
  EXPECT_EQ(Reg(7), 0x10u);
}

// Pop into r7 stores the popped 0x1234 first and then adds 4, giving 0x1238. r7 is set back to
// 0x40000 afterwards.
TEST_F(FilterMachineTest, PushfPopfAndPopOrder) {
  BytecodeWriter w;
  w.Op(Op::Mov, R(0), Imm(0));
  w.Op(Op::Sub, R(0), Imm(1));  // carry and sign
  w.Op(Op::Pushf);
  w.Op(Op::Pop, R(1));
  w.Op(Op::Push, Imm(0x1234));
  w.Op(Op::Pop, R(7));  // the popped word, then += 4
  w.Op(Op::Mov, R(2), R(7));
  w.Op(Op::Mov, R(7), Imm(0x40000));
  Run(w.Finish());
  EXPECT_EQ(Reg(1), Carry | Sign);
  EXPECT_EQ(Reg(2), 0x1238u);
}

// Addresses are masked into the 0x40000-byte memory, so r0 + 1 wraps to 0 and 0x40005 becomes 5. A
// word at 0x3FFFF fills the last byte and three spare bytes beyond it. It therefore reads back
// whole, and a byte read at that address sees 0x44.
TEST_F(FilterMachineTest, AddressesWrapAtTheMask) {
  BytecodeWriter w;
  w.Op(Op::Mov, R(0), Imm(0xFFFFFFFF));
  w.Op(Op::Mov, Mem(0, 1), Imm(0xA1));        // address 0
  w.Op(Op::Mov, MemAt(0x40005), Imm(0xB2));   // address 5
  w.Op(Op::Mov, R(1), Imm(0x3FFFF));
  w.Op(Op::Mov, Mem(1), Imm(0x11223344));     // the last byte and the spare ones
  w.Op(Op::Mov, R(2), Mem(1));
  w.OpB(Op::Mov, R(3), Mem(1));
  Run(w.Finish());
  EXPECT_EQ(Word(Memory()), 0xA1u);
  EXPECT_EQ(Word(Memory() + 5), 0xB2u);
  EXPECT_EQ(Memory()[0x3FFFF], 0x44);
  EXPECT_EQ(Reg(2), 0x11223344u);
  EXPECT_EQ(Reg(3), 0x44u);
}

// Imm(15) jumps one back, so Inc and Jmp loop until the budget runs out. The first command then
// becomes Ret, so the rerun does nothing and r0 keeps its start value 3.
TEST_F(FilterMachineTest, BudgetStopsAnEndlessLoopAndDisablesTheProgram) {
  BytecodeWriter w;
  w.Op(Op::Inc, R(0));      // 0
  w.Op(Op::Jmp, Imm(15));   // 1: back to 0
  Run(w.Finish());
  // Each round costs 2 and the jump that brings the budget to 0 fails.
  EXPECT_EQ(Reg(0), FilterInstructionBudget / 2);
  EXPECT_EQ(program.commands[0].opcode, Op::Ret);
  Rerun({3});
  EXPECT_EQ(Reg(0), 3u);
}

// About three million commands run and the loop ends through its own Cmp. Command 0 not being Ret
// shows the budget never stopped it.
TEST_F(FilterMachineTest, StraightCodeDoesNotRunOutOfBudget) {
  BytecodeWriter w;
  w.Op(Op::Mov, R(0), Imm(0));
  w.Op(Op::Inc, R(0));
  w.Op(Op::Cmp, R(0), Imm(1000000));
  w.Op(Op::Jnz, Imm(14));
  Run(w.Finish());
  EXPECT_EQ(Reg(0), 1000000u);
  EXPECT_NE(program.commands[0].opcode, Op::Ret);
}

// Memory from 0x3C000 mirrors globalData. 0x3C040 is the first user byte (set to 0x99), and the
// static data follows the two user bytes, at 0x3C042. Offsets 0x20, 0x1C and 0x30 set the result
// start, the result length and the number of user bytes kept.
TEST_F(FilterMachineTest, GlobalAreaInAndOut) {
  BytecodeWriter w;
  w.StaticData({0xAB, 0xCD});
  // Read the first user global byte and the first static byte.
  w.Op(Op::Movzx, R(0), MemAt(0x3C040));
  w.Op(Op::Movzx, R(1), MemAt(0x3C042));
  w.Op(Op::Mov, MemAt(0x3C020), Imm(0x100));  // result start
  w.Op(Op::Mov, MemAt(0x3C01C), Imm(0x20));   // result length
  w.Op(Op::Mov, MemAt(0x3C030), Imm(3));      // keep 3 user bytes
  w.OpB(Op::Mov, MemAt(0x3C041), Imm(0x77));
  auto code = w.Finish();
  machine.PrepareProgram(code.data(), uint32_t(code.size()), program);
  EXPECT_EQ(program.staticData, (std::vector<uint8_t>{0xAB, 0xCD}));
  program.globalData.assign(FilterFixedGlobalSize + 2, 0);
  program.globalData[0x40] = 0x99;
  PutWord(program.globalData.data() + 0x18, 0x600D);
  program.initialRegs[6] = 0x600D;
  machine.RunProgram(program);
  EXPECT_EQ(Reg(0), 0x99u);
  EXPECT_EQ(Reg(1), 0xABu);
  EXPECT_EQ(program.filteredData, Memory() + 0x100);
  EXPECT_EQ(program.filteredSize, 0x20u);
  // Three user bytes are kept: 0x41 as the program wrote it, and 0x42, which held the first static
  // byte. The word at 0x18 is r6's slot and is unchanged.
  ASSERT_EQ(program.globalData.size(), FilterFixedGlobalSize + 3);
  EXPECT_EQ(Word(program.globalData.data() + 0x18), 0x600Du);
  EXPECT_EQ(program.globalData[0x40], 0x99);
  EXPECT_EQ(program.globalData[0x41], 0x77);
  EXPECT_EQ(program.globalData[0x42], 0xAB);
}

// A result that would reach 0x40000 is cut to start 0 and length 0. A start beyond the memory is
// masked, so 0x40010 becomes 0x10. A kept size of 0xFFFFFFFF is capped, leaving globalData at
// FilterGlobalSize.
TEST_F(FilterMachineTest, ResultLimitsAndKeptSizeCap) {
  struct Case {
    uint32_t start, length;
    uint32_t wantStart, wantLength;
  } cases[] = {
      {0x3F000, 0xFFF, 0x3F000, 0xFFF},
      {0x3F000, 0x1000, 0, 0},  // would reach 0x40000
      {0x40010, 0x20, 0x10, 0x20},  // masked first
  };
  for (const Case& c : cases) {
    BytecodeWriter w;
    w.Op(Op::Mov, MemAt(0x3C020), Imm(c.start));
    w.Op(Op::Mov, MemAt(0x3C01C), Imm(c.length));
    w.Op(Op::Mov, MemAt(0x3C030), Imm(0xFFFFFFFF));
    Run(w.Finish());
    EXPECT_EQ(program.filteredData, Memory() + c.wantStart);
    EXPECT_EQ(program.filteredSize, c.wantLength);
    EXPECT_EQ(program.globalData.size(), FilterGlobalSize);
  }
}

// Finish(true) makes the check byte wrong. The whole program is then one Ret and r0 keeps its
// start value 5. With the right byte, the Mov sets 9.
TEST_F(FilterMachineTest, WrongCheckByteLeavesASingleReturn) {
  BytecodeWriter w;
  w.Op(Op::Mov, R(0), Imm(9));
  Run(w.Finish(true), {5});
  ASSERT_EQ(program.commands.size(), 1u);
  EXPECT_EQ(program.commands[0].opcode, Op::Ret);
  EXPECT_EQ(Reg(0), 5u);
  Run(w.Finish(), {5});
  EXPECT_EQ(Reg(0), 9u);
}

TEST_F(FilterMachineTest, DegenerateBytecodeIsHarmless) {
  // Empty, one-byte and garbage code must each still end in Ret and run without harm.
  const std::vector<std::vector<uint8_t>> codes = {{}, {0}, {0xFF, 0xFF}, {0x00, 0xFF}};
  for (const auto& code : codes) {
    machine.PrepareProgram(code.data(), uint32_t(code.size()), program);
    EXPECT_EQ(program.commands.back().opcode, Op::Ret);
    Rerun();
  }
  // Longer than the code buffer: parsing stops at its end.
  std::vector<uint8_t> big(70000, 0x80);
  // big[0] becomes the XOR of the other 69999 bytes, which is 0x80 because the count is odd. The
  // check therefore passes and the commands are decoded.
  big[0] = 0;
  for (size_t i = 1; i < big.size(); i++) big[0] ^= big[i];
  machine.PrepareProgram(big.data(), uint32_t(big.size()), program);
  EXPECT_GT(program.commands.size(), 1u);
}

TEST_F(FilterMachineTest, WritesThroughImmediatesStayForLaterRuns) {
  BytecodeWriter w;
  // Xchg with an immediate writes r0's old value into the prepared command. The first run gives r0
  // = 10 and stores 1, and the rerun with r0 = 2 gets that 1 back.
  w.Op(Op::Xchg, R(0), Imm(10));
  Run(w.Finish(), {1});
  EXPECT_EQ(Reg(0), 10u);
  Rerun({2});
  EXPECT_EQ(Reg(0), 1u);
}

TEST_F(FilterMachineTest, SharedCommandsRunAndAreDisabledInTheDefinition) {
  BytecodeWriter w;
  w.Op(Op::Add, R(0), Imm(1));
  w.Op(Op::Jmp, Imm(0));  // endless
  auto code = w.Finish();
  FilterProgram definition;
  machine.PrepareProgram(code.data(), uint32_t(code.size()), definition);
  FilterProgram pending;
  // pending runs definition's commands, so when the endless loop exhausts the budget, the Ret
  // lands in definition.
  pending.ShareCommands(definition);
  pending.globalData.assign(FilterFixedGlobalSize, 0);
  machine.RunProgram(pending);
  EXPECT_EQ(definition.commands[0].opcode, Op::Ret);
}

TEST_F(FilterMachineTest, ProgramWithRequiredLengthAndCrcRunsTheBuiltInFilter) {
  // Bytecode that would only set r0, padded to 53 bytes and fitted to the
  // CRC-32 of the standard E8 program.
  BytecodeWriter w;
  w.Op(Op::Mov, R(0), Imm(0x1234));
  w.Op(Op::Jmp, To(1000));
  std::vector<uint8_t> code = w.Finish();
  code.resize(53, 0x80);
  // Both the length of 53 and the CRC must match before the machine swaps in the Standard command
  // for the bytecode.
  ASSERT_TRUE(ForgeCrc32(code.data(), 53, 40, 5, 0xAD576887u, true));
  ASSERT_EQ(Crc32Of(code.data(), 53), 0xAD576887u);
  // E8 sits at 0 with 0x10 after it, r4 = 16 and r6 = 0x100. The word's position is 1 + 0x100 =
  // 0x101, and a value below 0x1000000 has that position subtracted. r0 stays 0 because the Mov
  // never runs.
  uint8_t block[16] = {0xE8, 0x10, 0, 0, 0};
  machine.WriteMemory(0, block, sizeof block);
  Run(code, {0, 0, 0, 0, 16, 0, 0x100});
  ASSERT_EQ(program.commands[0].opcode, Op::Standard);
  EXPECT_EQ(Reg(0), 0u);
  EXPECT_EQ(Word(Memory() + 1), 0x10u - 0x101u);

  // One bit off the CRC and it is plain bytecode again.
  code[45] ^= 1;
  code[0] ^= 1;
  Run(code, {0, 0, 0, 0, 16, 0, 0x100});
  EXPECT_EQ(program.commands[0].opcode, Op::Mov);
  EXPECT_EQ(Reg(0), 0x1234u);
}

// 100 bytes at 0x3FFF0 are clipped to the 16 that fit, so the last byte is 15 and the spare byte
// at 0x40000 stays 0.
TEST_F(FilterMachineTest, WriteMemoryClipsAndMovesOverlapping) {
  std::vector<uint8_t> data(100);
  for (int i = 0; i < 100; i++) data[i] = uint8_t(i);
  machine.WriteMemory(0x3FFF0, data.data(), 100);
  EXPECT_EQ(Memory()[0x3FFFF], 15);
  EXPECT_EQ(Memory()[0x40000], 0);  // spare bytes untouched
  machine.WriteMemory(0x40000, data.data(), 100);
  machine.WriteMemory(10, data.data(), 20);
  // Source 10..29 and target 12..31 overlap by 18 bytes. The copy must act like memmove so that
  // bytes 12..31 become 0..19.
  machine.WriteMemory(12, Memory() + 10, 20);
  for (int i = 0; i < 20; i++) EXPECT_EQ(Memory()[12 + i], i);
  machine.WriteMemory(12, Memory() + 12, 20);
  EXPECT_EQ(Memory()[12], 0);
  // An empty block without a buffer (an empty vector's data()) writes
  // nothing; the sanitizers reject a null pointer handed to memmove.
  machine.WriteMemory(0, nullptr, 0);
  EXPECT_EQ(Memory()[0], 0);
}

// Writes that do not fit are skipped. Offset 5 would end at 9 in an 8-byte array, and 0xFFFFFFFE +
// 4 wraps past 32 bits, yet both leave data[7] at 0x11.
TEST(FilterGlobalWord, WritesLittleEndianInsideTheArray) {
  std::vector<uint8_t> data(8, 0);
  SetGlobalWord(data, 4, 0x11223344);
  EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
  SetGlobalWord(data, 5, 0xFFFFFFFF);
  SetGlobalWord(data, 0xFFFFFFFE, 0xFFFFFFFF);
  EXPECT_EQ(data[7], 0x11);
}

}  // namespace

namespace {

// The E8 filter written as bytecode: the interpreter running it must agree
// with the built-in version on any block.
std::vector<uint8_t> E8Program() {
  // r4 is the block length, r6 the file offset and r0 the index, and blocks shorter than 4 or from
  // 0x3C000 up are left alone. After each 0xE8 the next word is read, and r5 is its position plus
  // r6. A non-negative word below 0x1000000 has r5 subtracted, a negative one whose sum with r5 is
  // not negative gets 0x1000000 added, and 4 bytes are skipped.
  BytecodeWriter w;
  const uint32_t end = 1000;
  w.Op(Op::Cmp, R(4), Imm(4));
  w.Op(Op::Jb, To(end));
  w.Op(Op::Cmp, R(4), Imm(0x3C000));
  w.Op(Op::Jae, To(end));
  w.Op(Op::Mov, R(1), R(4));
  w.Op(Op::Sub, R(1), Imm(4));
  w.Op(Op::Mov, R(0), Imm(0));
  const uint32_t loop = w.Count();
  w.Op(Op::Cmp, R(0), R(1));
  w.Op(Op::Jae, To(end));
  w.Op(Op::Movzx, R(2), Mem(0));
  w.Op(Op::Inc, R(0));
  w.Op(Op::Cmp, R(2), Imm(0xE8));
  w.Op(Op::Jnz, To(loop));
  w.Op(Op::Mov, R(3), Mem(0));
  w.Op(Op::Mov, R(5), R(0));
  w.Op(Op::Add, R(5), R(6));  // offset of the word in the file
  w.Op(Op::Test, R(3), R(3));
  // Forward labels are counted by hand, six and twelve commands ahead. The EXPECT_EQs at each
  // label confirm the counts.
  const uint32_t negative = w.Count() + 6, next = w.Count() + 12;
  w.Op(Op::Js, To(negative));
  w.Op(Op::Cmp, R(3), Imm(0x1000000));
  w.Op(Op::Jae, To(next));
  w.Op(Op::Sub, R(3), R(5));
  w.Op(Op::Mov, Mem(0), R(3));
  w.Op(Op::Jmp, To(next));
  EXPECT_EQ(w.Count(), negative);
  w.Op(Op::Mov, R(2), R(3));
  w.Op(Op::Add, R(2), R(5));
  w.Op(Op::Test, R(2), R(2));
  w.Op(Op::Js, To(next));
  w.Op(Op::Add, R(3), Imm(0x1000000));
  w.Op(Op::Mov, Mem(0), R(3));
  EXPECT_EQ(w.Count(), next);
  w.Op(Op::Add, R(0), Imm(4));
  w.Op(Op::Jmp, To(loop));
  return w.Finish();
}

// The Delta filter as bytecode, with byte-mode arithmetic on the samples.
std::vector<uint8_t> DeltaProgram() {
  // r0 is the channel count and r4 the length. Output goes right after the input, at r4, which
  // becomes the result start. Channel c's bytes are read in turn through r1 and stored every r0
  // bytes from r4 + c up to 2 * r4. Each stored byte is the previous output minus the source byte,
  // in byte arithmetic. Blocks from 0x1E000 up are skipped.
  BytecodeWriter w;
  const uint32_t end = 1000;
  w.Op(Op::Mov, MemAt(0x3C020), R(4));
  w.Op(Op::Cmp, R(4), Imm(0x1E000));
  w.Op(Op::Jae, To(end));
  w.Op(Op::Mov, R(1), Imm(0));  // source index
  w.Op(Op::Mov, R(2), Imm(0));  // channel
  const uint32_t channel = w.Count();
  w.Op(Op::Cmp, R(2), R(0));
  w.Op(Op::Jae, To(end));
  w.Op(Op::Mov, R(3), R(4));
  w.Op(Op::Add, R(3), R(2));  // destination
  w.Op(Op::Mov, R(5), Imm(0));  // previous byte
  // nextChannel lies past the nine commands of the inner loop, as the EXPECT_EQ below confirms.
  const uint32_t inner = w.Count(), nextChannel = inner + 9;
  w.Op(Op::Mov, R(6), R(4));
  w.Op(Op::Add, R(6), R(4));
  w.Op(Op::Cmp, R(3), R(6));
  w.Op(Op::Jae, To(nextChannel));
  w.OpB(Op::Sub, R(5), Mem(1));
  w.OpB(Op::Mov, Mem(3), R(5));
  w.Op(Op::Inc, R(1));
  w.Op(Op::Add, R(3), R(0));
  w.Op(Op::Jmp, To(inner));
  EXPECT_EQ(w.Count(), nextChannel);
  w.Op(Op::Inc, R(2));
  w.Op(Op::Jmp, To(channel));
  return w.Finish();
}

TEST_F(FilterMachineTest, InterpretedFiltersAgreeWithTheBuiltInOnes) {
  struct Case {
    std::vector<uint8_t> (*program)();
    StandardFilterKind kind;
    uint32_t length, reg0, reg6;
  } cases[] = {
      {E8Program, StandardFilterKind::E8, 5000, 0, 0},
      {E8Program, StandardFilterKind::E8, 3001, 0, 0x7FFFF000},
      {E8Program, StandardFilterKind::E8, 3, 0, 0},
      {DeltaProgram, StandardFilterKind::Delta, 4000, 1, 0},
      {DeltaProgram, StandardFilterKind::Delta, 4001, 3, 0},
      {DeltaProgram, StandardFilterKind::Delta, 100, 0, 0},
  };
  // A fixed seed makes the blocks the same on every run.
  std::mt19937 random(5);
  for (const Case& c : cases) {
    // Plenty of E8 bytes followed by words of every kind.
    std::vector<uint8_t> block(c.length);
    // About a third of the bytes are 0xE8; each of the others is one byte of a random word.
    for (uint8_t& b : block) b = random() % 3 == 0 ? 0xE8 : uint8_t(random() >> ((random() % 4) * 8));
    // r3 is 0x3C000 and r4 the length. r0 is the channel count for Delta and r6 the file offset
    // for E8. An E8 block of length 3 falls below the 4-byte minimum.
    const std::vector<uint32_t> regs = {c.reg0, 0, 0, 0x3C000, c.length, 0, c.reg6};

    std::vector<uint8_t> code = c.program();
    machine.WriteMemory(0, block.data(), c.length);
    Run(code, regs);
    // The bytecode must not be taken for a standard filter, or the built-in filter would be
    // compared with itself.
    ASSERT_NE(program.commands[0].opcode, Op::Standard);
    ASSERT_NE(program.commands[0].opcode, Op::Ret) << "ran out of budget";
    std::vector<uint8_t> interpreted(program.filteredData, program.filteredData + program.filteredSize);

    // A program of one Standard command, with its kind in first.value and followed by a default
    // command, runs the built-in filter. It works on a fresh copy of the block, since the
    // interpreted run changed memory.
    FilterProgram builtIn;
    FilterCommand standard;
    standard.opcode = Op::Standard;
    standard.first.value = uint32_t(c.kind);
    builtIn.commands = {standard, FilterCommand()};
    for (uint32_t i = 0; i < 7; i++) builtIn.initialRegs[i] = regs[i];
    builtIn.globalData.assign(FilterFixedGlobalSize, 0);
    SetGlobalWord(builtIn.globalData, GlobalBlockLength, c.length);
    machine.WriteMemory(0, block.data(), c.length);
    machine.RunProgram(builtIn);
    std::vector<uint8_t> native(builtIn.filteredData, builtIn.filteredData + builtIn.filteredSize);
    EXPECT_EQ(interpreted.size(), c.length);
    EXPECT_EQ(interpreted, native) << "kind " << uint32_t(c.kind) << " length " << c.length;
  }
}

}  // namespace
