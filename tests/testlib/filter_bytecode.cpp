/*
 * Writes filter bytecode through a BitWriter. The constructor reserves an 8-bit check byte, and
 * StaticData or the first command writes the one-bit static-data flag. Each command then puts its
 * opcode, an optional byte-mode bit and the operands that OpcodeProperties asks for. Finish fills
 * the check byte, and Body drops it.
 */
#include "testlib/filter_bytecode.h"

#include <cstddef>

namespace {

const uint8_t Properties[40] = {
    0x06, 0x46, 0x46, 0x46, 0x29, 0x29, 0x45, 0x45, 0x09, 0x46, 0x46, 0x46, 0x46, 0x29,
    0x29, 0x29, 0x29, 0x29, 0x29, 0x01, 0x01, 0x11, 0x10, 0x05, 0x46, 0x46, 0x46, 0x45,
    0x00, 0x00, 0x20, 0x40, 0x02, 0x02, 0x06, 0x06, 0x06, 0x66, 0x66, 0x00,
};

}  // namespace

uint32_t OpcodeProperties(FilterOpcode opcode) { return Properties[uint32_t(opcode)]; }

BytecodeWriter::BytecodeWriter() { Bits(0, 8); }

void BytecodeWriter::Bits(uint32_t value, uint32_t count) { bits.Put(value, count); }

// A two-bit prefix picks the form: 0 with 4 bits, 1 with 8, 2 with 16, 3 with two 16-bit halves;
// 300 gives prefix 2 and 16 bits.
void BytecodeWriter::Number(uint32_t value) {
  if (value < 16) {
    Bits(0, 2);
    Bits(value, 4);
  } else if (value >= 0xFFFFFF00u) {
    // Values from 0xFFFFFF00 up take prefix 1, a zero nibble and only the low byte: 14 bits
    // instead of 34.
    Bits(1, 2);
    Bits(0, 4);
    Bits(value & 0xFF, 8);
  } else if (value < 256) {
    Bits(1, 2);
    Bits(value, 8);
  } else if (value < 0x10000) {
    Bits(2, 2);
    Bits(value, 16);
  } else {
    Bits(3, 2);
    Bits(value >> 16, 16);
    Bits(value & 0xFFFF, 16);
  }
}

void BytecodeWriter::StaticData(const std::vector<uint8_t>& data) {
  staticWritten = true;
  Bits(1, 1);
  // The size goes out minus one, after a 1 flag bit.
  Number(uint32_t(data.size()) - 1);
  for (uint8_t b : data) Bits(b, 8);
}

void BytecodeWriter::Operand(const AsmOperand& operand, bool byteMode) {
  switch (operand.kind) {
    case OperandKind::Register:
      // Four bits, the high one set above the 3-bit register number: register 5 gives 1101.
      Bits(8 | operand.reg, 4);
      break;
    case OperandKind::Immediate:
      Bits(0, 2);
      if (byteMode)
        Bits(operand.value & 0xFF, 8);
      else
        Number(operand.value);
      break;
    case OperandKind::Memory:
      // Register 8 means a bare address (0111 and a number), base 0 a plain register (010 and
      // three bits), otherwise 0110, the register and the base.
      if (operand.reg == 8) {
        Bits(7, 4);
        Number(operand.base);
      } else if (operand.base == 0) {
        Bits(2, 3);
        Bits(operand.reg, 3);
      } else {
        Bits(6, 4);
        Bits(operand.reg, 3);
        Number(operand.base);
      }
      break;
    case OperandKind::None:
      break;
  }
}

void BytecodeWriter::Emit(FilterOpcode opcode, bool byteMode, const AsmOperand& first,
                          const AsmOperand& second) {
  if (!staticWritten) {
    staticWritten = true;
    Bits(0, 1);
  }
  commandCount++;
  uint32_t code = uint32_t(opcode);
  // Opcodes below 8 take 4 bits; the others take 6 bits with 24 added, so opcode 10 goes out as
  // 100010.
  if (code < 8)
    Bits(code, 4);
  else
    Bits(code + 24, 6);
  uint32_t properties = OpcodeProperties(opcode);
  if (properties & 0x04) Bits(byteMode ? 1 : 0, 1);
  if (properties & 0x03) Operand(first, byteMode);
  if (properties & 0x02) Operand(second, byteMode);
}

void BytecodeWriter::Op(FilterOpcode opcode, AsmOperand first, AsmOperand second) {
  Emit(opcode, false, first, second);
}

void BytecodeWriter::OpB(FilterOpcode opcode, AsmOperand first, AsmOperand second) {
  Emit(opcode, true, first, second);
}

std::vector<uint8_t> BytecodeWriter::Body() const {
  std::vector<uint8_t> bytes = bits.Bytes();
  return std::vector<uint8_t>(bytes.begin() + 1, bytes.end());
}

std::vector<uint8_t> BytecodeWriter::Finish(bool spoilCheck) const {
  std::vector<uint8_t> out = bits.Bytes();
  uint8_t check = 0;
  // XOR of every byte after byte 0, zero padding included.
  for (size_t i = 1; i < out.size(); i++) check ^= out[i];
  out[0] = uint8_t(spoilCheck ? check ^ 0x5A : check);
  return out;
}
