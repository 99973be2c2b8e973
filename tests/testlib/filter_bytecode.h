// Builds filter machine bytecode by hand: a check byte, optional static
// data, then commands, written most significant bit first. Tests use it to
// write small programs instruction by instruction.
#pragma once

#include "testlib/bit_writer.h"
#include "unpack/filter_machine.h"

#include <cstdint>
#include <vector>

struct AsmOperand {
  OperandKind kind = OperandKind::None;
  uint32_t reg = 0;    // Register, Memory (8: base alone)
  uint32_t value = 0;  // Immediate
  uint32_t base = 0;   // Memory
};

inline AsmOperand R(uint32_t n) { return {OperandKind::Register, n, 0, 0}; }
inline AsmOperand Imm(uint32_t v) { return {OperandKind::Immediate, 0, v, 0}; }
inline AsmOperand Mem(uint32_t reg, uint32_t base = 0) { return {OperandKind::Memory, reg, 0, base}; }
inline AsmOperand MemAt(uint32_t address) { return {OperandKind::Memory, 8, 0, address}; }
// An absolute jump target: immediates of 256 and above count from command 0.
inline AsmOperand To(uint32_t index) { return Imm(index + 256); }

class BytecodeWriter {
public:
  BytecodeWriter();

  void Bits(uint32_t value, uint32_t count);
  // The variable-length number coding, in its shortest form.
  void Number(uint32_t value);
  void StaticData(const std::vector<uint8_t>& data);
  void Operand(const AsmOperand& operand, bool byteMode);
  void Op(FilterOpcode opcode, AsmOperand first = {}, AsmOperand second = {});
  // The same with the byte mode bit set.
  void OpB(FilterOpcode opcode, AsmOperand first = {}, AsmOperand second = {});

  // Commands written so far: the index the next one will have.
  uint32_t Count() const { return commandCount; }

  // The bytecode with its check byte. With `spoilCheck` the check byte is wrong.
  std::vector<uint8_t> Finish(bool spoilCheck = false) const;
  // Bytes written so far, without the check byte, the last one padded with zeros.
  std::vector<uint8_t> Body() const;

private:
  void Emit(FilterOpcode opcode, bool byteMode, const AsmOperand& first, const AsmOperand& second);

  BitWriter bits;
  bool staticWritten = false;
  uint32_t commandCount = 0;
};

// Opcode property bits as bytecode defines them (one operand, two operands,
// byte mode bit, jump, call or return).
uint32_t OpcodeProperties(FilterOpcode opcode);
