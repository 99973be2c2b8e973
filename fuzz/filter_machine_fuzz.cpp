// Arbitrary bytes as a filter program. Input layout: one option byte (bit 0:
// repair the check byte, so that most inputs get past it),
// 28 bytes of start registers, one byte giving how many user global bytes
// follow, those bytes, then the bytecode, which is also the block the
// program works on. The program runs twice, as a definition whose later
// uses see its changed immediates, kept global data and, after a budget
// failure, its disabled first command.
#include "unpack/filter_machine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FilterMachine machine;
  if (size < 30 || !machine.AllocateMemory()) return 0;

  const uint8_t options = data[0];
  FilterProgram program;
  std::memcpy(program.initialRegs, data + 1, 28);
  size_t pos = 29;
  size_t user = data[pos++];
  if (user > size - pos) user = size - pos;
  program.globalData.assign(FilterFixedGlobalSize, 0);
  program.globalData.insert(program.globalData.end(), data + pos, data + pos + user);
  pos += user;

  std::vector<uint8_t> code(data + pos, data + size);
  if (code.size() > 0x10000) code.resize(0x10000);
  if ((options & 1) && !code.empty()) {
    code[0] = 0;
    for (size_t i = 1; i < code.size(); i++) code[0] ^= code[i];
  }
  // The full budget would make every looping input take seconds under the
  // sanitizers; the unit tests cover where exactly it ends.
  machine.SetInstructionBudget(100000);
  machine.PrepareProgram(code.data(), uint32_t(code.size()), program);
  machine.WriteMemory(0, code.data(), uint32_t(code.size()));

  for (int run = 0; run < 2; run++) {
    if (program.globalData.size() < FilterFixedGlobalSize)
      program.globalData.resize(FilterFixedGlobalSize);
    SetGlobalWord(program.globalData, GlobalBlockLength, program.initialRegs[4]);
    machine.RunProgram(program);
    // The result must lie inside memory; reading it lets the sanitizer check.
    uint8_t sum = 0;
    for (uint32_t i = 0; i < program.filteredSize; i++) sum ^= program.filteredData[i];
    volatile uint8_t sink = sum;
    (void)sink;
  }
  return 0;
}
