// Every number in a record is hostile: definition indexes are checked
// against the list, body reads stop 3 bytes before the end of the body
// buffer, bytecode and user data lengths are bounded, and the block of a
// filter is only copied once it is complete inside the window. Copies into
// machine memory are clipped by the machine itself.
#include "unpack/filter_scheduler.h"

#include <cstring>

#include "format/filter_record.h"
#include "support/memory.h"

namespace {

// Longer bytecode is rejected; a definition's static data passes to a pending filter only when its
// size is 1..MaxStaticData.
constexpr uint32_t MaxBytecodeLength = 65535;
constexpr uint32_t MaxStaticData = 8191;
// Body reads stop while the position plus 3 is within the body buffer.
constexpr int32_t BodyReadLimit = BitReader::BufferSize - 1;

// This holds while bytePos is at most BufferSize - 4.
bool BodyHasRoom(const BitReader& body) { return body.bytePos + 3 <= BodyReadLimit; }

// Records, definitions and their arrays come from the process heap; running
// out of it is fatal, as for any container.
template <typename T>
T* NewFilterObject() {
  // A null from the heap goes to OutOfMemory, which is fatal, so callers use the result unchecked.
  T* object = NewObject<T>();
  if (object == nullptr) {
    OutOfMemory();
  }
  return object;
}

}  // namespace

FilterScheduler::FilterScheduler() = default;

FilterScheduler::~FilterScheduler() { ResetFilters(); }

// Besides freeing every pending filter and definition, this clears the last block lengths, the
// last index and the memory total, so numbering and the definition memory cap start afresh; a
// filter number of 0 comes here.
void FilterScheduler::ResetFilters() {
  for (int32_t i = 0; i < pendingFilters.count; ++i) {
    DeleteObject(pendingFilters[i]);
  }
  for (int32_t i = 0; i < filterDefinitions.count; ++i) {
    DeleteObject(filterDefinitions[i]);
  }
  pendingFilters.Clear();
  filterDefinitions.Clear();
  lastBlockLengths.Clear();
  lastFilterIndex = 0;
  definitionMemory = 0;
}

// The slot stays as a null gap so other filters keep their indexes during Flush; QueueFilter
// closes the gaps later.
void FilterScheduler::DropPending(int32_t slot) {
  DeleteObject(pendingFilters[slot]);
  pendingFilters[slot] = nullptr;
}

bool FilterScheduler::HasPending() const {
  for (int32_t i = 0; i < pendingFilters.count; ++i) {
    if (pendingFilters[i] != nullptr) {
      return true;
    }
  }
  return false;
}

// Compacts the queue (filled slots move down in order), then takes the first
// empty slot or appends one. Takes ownership of `filter` either way.
bool FilterScheduler::QueueFilter(PendingFilter* filter, int32_t& slot) {
  // For example, slots [A, empty, B] become [A, B, empty] with filled 2, and the new filter takes
  // slot 2 without growing the list.
  int32_t filled = 0;
  for (int32_t i = 0; i < pendingFilters.count; ++i) {
    PendingFilter* pending = pendingFilters[i];
    pendingFilters[i] = nullptr;
    if (pending != nullptr) {
      pendingFilters[filled++] = pending;
    }
  }
  // A full queue frees the new filter itself, so after false the caller must not touch it.
  if (filled >= static_cast<int32_t>(MaxPendingFilters)) {
    DeleteObject(filter);
    return false;
  }
  if (filled == pendingFilters.count) {
    pendingFilters.Push(nullptr);
  }
  slot = filled;
  pendingFilters[slot] = filter;
  return true;
}

bool FilterScheduler::AddFilter(uint32_t header, const uint8_t* bytes, uint32_t length, uint32_t writePos,
                                uint32_t flushPos) {
  body.Load(bytes, length);
  if (!machine.AllocateMemory()) {
    return false;
  }

  // Without a number the last definition is reused; 0 clears all definitions and starts at index
  // 0; any other n names definition n - 1.
  uint32_t index = lastFilterIndex;
  if (header & FilterNumberFlag) {
    const uint32_t number = ReadNumber(body);
    if (number == 0) {
      ResetFilters();
      index = 0;
    } else {
      index = number - 1;
    }
  }
  // The index may equal the count, which creates a new definition: with 3 definitions, number 4 is
  // new and number 5 is rejected.
  if (index > static_cast<uint32_t>(filterDefinitions.count) || index > static_cast<uint32_t>(lastBlockLengths.count)) {
    return false;
  }
  lastFilterIndex = index;
  const bool isNew = index == static_cast<uint32_t>(filterDefinitions.count);
  if (isNew) {
    if (index >= MaxDefinitions) {
      return false;
    }
    filterDefinitions.Push(NewFilterObject<FilterDefinition>());
    lastBlockLengths.Push(0);
  } else {
    // Each reuse raises the use count, which the pending filter copies for regs[5] and the
    // GlobalUseCount slot.
    ++filterDefinitions[static_cast<int32_t>(index)]->useCount;
  }
  FilterDefinition& definition = *filterDefinitions[static_cast<int32_t>(index)];

  PendingFilter* created = NewFilterObject<PendingFilter>();
  PendingFilter& filter = *created;
  filter.definitionIndex = index;
  filter.useCount = definition.useCount;
  int32_t slot = 0;
  if (!QueueFilter(created, slot)) {
    return false;
  }

  uint32_t offset = ReadNumber(body);
  if (header & FilterFarOffsetFlag) {
    offset += FilterFarOffset;
  }
  // The block starts offset bytes past writePos, wrapped to the window.
  filter.blockStart = (offset + writePos) & WindowMask;
  // Without the length flag the last length used with this definition is reused; either way it
  // becomes the new last length.
  filter.blockLength = (header & FilterBlockLengthFlag) ? ReadNumber(body) : lastBlockLengths[static_cast<int32_t>(index)];
  // This is set when the block begins at or past flushPos, counting forward from writePos round
  // the window; the next Flush passes over such a filter once and clears the mark.
  filter.inNextWindow = flushPos != writePos && ((flushPos - writePos) & WindowMask) <= offset;
  lastBlockLengths[static_cast<int32_t>(index)] = filter.blockLength;

  // Defaults: regs[3] holds the global area address, regs[4] the block length and regs[5] the use
  // count; each set bit k of the register mask replaces regs[k] with a number from the body,
  // lowest k first.
  uint32_t* regs = filter.program.initialRegs;
  std::memset(regs, 0, sizeof(filter.program.initialRegs));
  regs[3] = FilterGlobalAddress;
  regs[4] = filter.blockLength;
  regs[5] = filter.useCount;
  if (header & FilterRegistersFlag) {
    const uint32_t mask = body.ReadBits(FilterRegisterMaskBits);
    for (uint32_t k = 0; k < FilterRegisterMaskBits; ++k) {
      if (mask & (1u << k)) {
        regs[k] = ReadNumber(body);
      }
    }
  }

  // Only a new definition reads bytecode; a reused one keeps the commands it has.
  bool ok = !isNew || ReadDefinitionBytecode(definition);
  if (ok) {
    // PrepareProgram runs only for a new definition, so commands that queued filters already
    // borrow are not reparsed.
    filter.program.ShareCommands(definition.program);
    const size_t staticSize = definition.program.staticData.size();
    if (staticSize >= 1 && staticSize <= MaxStaticData) {
      filter.program.staticData = definition.program.staticData;
    }
    SetFixedGlobals(filter);
    ok = (header & FilterUserDataFlag) == 0 || ReadUserGlobals(filter);
  }
  // Any failure after queuing removes the filter again, leaving a null slot.
  if (!ok) {
    DropPending(slot);
  }
  return ok;
}

bool FilterScheduler::ReadDefinitionBytecode(FilterDefinition& definition) {
  const uint32_t length = ReadNumber(body);
  if (length == 0 || length > MaxBytecodeLength) {
    return false;
  }
  ByteArray bytecode;
  // Reserve makes room for the length bytes written through items directly.
  bytecode.Reserve(static_cast<int32_t>(length));
  for (uint32_t i = 0; i < length; ++i) {
    // Every byte needs body room, so a length running past the record stops reading.
    if (!BodyHasRoom(body)) {
      return false;
    }
    bytecode.items[i] = static_cast<uint8_t>(body.ReadBits(8));
  }
  machine.PrepareProgram(bytecode.items, length, definition.program);
  // The total counts commands and static bytes of all definitions since the last reset and is not
  // lowered here.
  definitionMemory += definition.program.commands.size() * sizeof(FilterCommand) +
                      definition.program.staticData.size();
  if (definitionMemory > MaxDefinitionMemory) {
    // The definition stays (empty) so the list keeps its order; the record
    // fails and the entry ends.
    definition.program.commands = std::vector<FilterCommand>(1);
    definition.program.staticData.clear();
    return false;
  }
  return true;
}

void FilterScheduler::SetFixedGlobals(PendingFilter& filter) {
  std::vector<uint8_t>& globals = filter.program.globalData;
  // Only grows, so user data already behind the fixed part stays.
  if (globals.size() < FilterFixedGlobalSize) {
    globals.resize(FilterFixedGlobalSize);
  }
  // The first seven words mirror the initial registers, at offsets 0 to 24.
  for (uint32_t k = 0; k < 7; ++k) {
    SetGlobalWord(globals, 4 * k, filter.program.initialRegs[k]);
  }
  SetGlobalWord(globals, GlobalBlockLength, filter.blockLength);
  SetGlobalWord(globals, GlobalResultStart, 0);
  SetGlobalWord(globals, GlobalUseCount, filter.useCount);
  // Zeroing from GlobalKeepSize to the end of the fixed part leaves the keep size at 0, so a
  // program that never sets it keeps nothing.
  std::memset(globals.data() + GlobalKeepSize, 0, FilterFixedGlobalSize - GlobalKeepSize);
}

bool FilterScheduler::ReadUserGlobals(PendingFilter& filter) {
  if (!BodyHasRoom(body)) {
    return false;
  }
  const uint32_t size = ReadNumber(body);
  if (size > FilterUserGlobalLimit) {
    return false;
  }
  std::vector<uint8_t>& globals = filter.program.globalData;
  if (globals.size() < FilterFixedGlobalSize + size) {
    globals.resize(FilterFixedGlobalSize + size);
  }
  for (uint32_t i = 0; i < size; ++i) {
    if (!BodyHasRoom(body)) {
      return false;
    }
    globals[FilterFixedGlobalSize + i] = static_cast<uint8_t>(body.ReadBits(8));
  }
  return true;
}

// A definition's user global data (behind the fixed 0x40 bytes) goes into
// each run and whatever the run asks to keep comes back, so that a program
// can carry state from block to block.
void FilterScheduler::RunPendingFilter(PendingFilter& filter, int64_t producedSize, uint64_t budget) {
  std::vector<uint8_t>& kept = filterDefinitions[static_cast<int32_t>(filter.definitionIndex)]->program.globalData;
  std::vector<uint8_t>& globals = filter.program.globalData;
  if (kept.size() > FilterFixedGlobalSize) {
    // The definition's user data, from an earlier run, replaces the filter's own user bytes, and
    // the filter's vector is resized to its length.
    globals.resize(kept.size());
    std::memcpy(globals.data() + FilterFixedGlobalSize, kept.data() + FilterFixedGlobalSize,
                kept.size() - FilterFixedGlobalSize);
  }
  if (!globals.empty()) {
    // The produced size goes into regs[6] and two global words as low and high halves; 0x100000005
    // gives low 5 and high 1.
    const uint64_t produced = static_cast<uint64_t>(producedSize);
    filter.program.initialRegs[6] = static_cast<uint32_t>(produced);
    SetGlobalWord(globals, GlobalProducedLow, static_cast<uint32_t>(produced));
    SetGlobalWord(globals, GlobalProducedHigh, static_cast<uint32_t>(produced >> 32));
  }
  const FilterRunResult run = machine.RunProgram(filter.program, budget);
  commandsSpent += run.commands;
  if (!run.finished) {
    // While this is set, BudgetForRun grants nothing.
    budgetExhausted = true;
  }
  // RunProgram has rebuilt globals: kept user data is copied back into the definition, grown as
  // needed; a run that kept nothing clears the definition's data.
  if (globals.size() > FilterFixedGlobalSize) {
    if (kept.size() < globals.size()) {
      kept.resize(globals.size());
    }
    std::memcpy(kept.data() + FilterFixedGlobalSize, globals.data() + FilterFixedGlobalSize,
                globals.size() - FilterFixedGlobalSize);
  } else {
    kept.clear();
  }
}

uint64_t FilterScheduler::BudgetForRun(WindowOutput& output, uint32_t blockLength) {
  output.BetweenFilterRuns();
  const uint64_t produced = static_cast<uint64_t>(output.ProducedSize());
  // The allowance grows with output, by CommandsPerProducedByte for each byte produced and each
  // byte of this block; if it comes to 5000 with 4800 spent, this run gets 200.
  const uint64_t allowed = EntryCommandAllowance + CommandsPerProducedByte * (produced + blockLength);
  if (commandsSpent >= allowed) {
    budgetExhausted = true;
  }
  return budgetExhausted ? 0 : allowed - commandsSpent;
}

uint32_t FilterScheduler::Flush(const uint8_t* window, uint32_t flushPos, uint32_t writePos, WindowOutput& output) {
  // written is how far the window has gone to output; size is what remains of it up to writePos.
  uint32_t written = flushPos;
  uint32_t size = (writePos - written) & WindowMask;
  for (int32_t i = 0; i < pendingFilters.count; ++i) {
    PendingFilter* filter = pendingFilters[i];
    if (filter == nullptr) {
      continue;
    }
    // A block one window lap ahead is skipped once; clearing the mark lets the next Flush handle
    // it.
    if (filter->inNextWindow) {
      filter->inNextWindow = false;
      continue;
    }
    const uint32_t blockStart = filter->blockStart;
    // Blocks that do not start between written and writePos wait.
    if (((blockStart - written) & WindowMask) >= size) {
      continue;
    }
    // Unfiltered bytes before the block go out first.
    if (written != blockStart) {
      output.WriteWindowRange(written, blockStart);
      written = blockStart;
      size = (writePos - written) & WindowMask;
    }
    if (filter->blockLength > size) {
      // Not complete yet: everything from the block on waits for a later
      // flush, and so do the filters behind it.
      for (int32_t k = i; k < pendingFilters.count; ++k) {
        if (pendingFilters[k] != nullptr) {
          pendingFilters[k]->inNextWindow = false;
        }
      }
      return written;
    }
    const uint64_t budget = BudgetForRun(output, filter->blockLength);
    // With no budget the block is left unwritten and written is returned, so output stops just
    // before it.
    if (budget == 0) {
      return written;
    }
    const uint32_t blockEnd = (blockStart + filter->blockLength) & WindowMask;
    // blockEnd 0 means the block ends exactly at the window's end, still in one piece. A wrapped
    // block is copied in two parts: a start of WindowSize - 10 with length 30 copies 10 bytes,
    // then 20 from the window's start.
    if (blockStart < blockEnd || blockEnd == 0) {
      machine.WriteMemory(0, window + blockStart, filter->blockLength);
    } else {
      const uint32_t firstPart = WindowSize - blockStart;
      machine.WriteMemory(0, window + blockStart, firstPart);
      machine.WriteMemory(firstPart, window, blockEnd);
    }
    RunPendingFilter(*filter, output.ProducedSize(), budget);
    const uint8_t* result = filter->program.filteredData;
    uint32_t resultSize = filter->program.filteredSize;
    // The result still points into machine memory after the filter is freed.
    DropPending(i);

    while (i + 1 < pendingFilters.count) {
      PendingFilter* next = pendingFilters[i + 1];
      // A following filter on the same start whose length equals this result takes the result as
      // its input, chaining filters over one block.
      if (next == nullptr || next->blockStart != blockStart || next->blockLength != resultSize || next->inNextWindow) {
        break;
      }
      const uint64_t nextBudget = BudgetForRun(output, next->blockLength);
      if (nextBudget == 0) {
        return written;
      }
      ++i;
      machine.WriteMemory(0, result, resultSize);
      RunPendingFilter(*next, output.ProducedSize(), nextBudget);
      result = next->program.filteredData;
      resultSize = next->program.filteredSize;
      DropPending(i);
    }
    if (budgetExhausted) {
      // The last run stopped halfway: its block is not worth writing.
      return written;
    }
    // The filtered block takes the place of window bytes blockStart to blockEnd.
    output.EmitUnpacked(result, resultSize);
    written = blockEnd;
    size = (writePos - written) & WindowMask;
  }
  // Whatever remains up to writePos goes out unchanged.
  output.WriteWindowRange(written, writePos);
  return writePos;
}
