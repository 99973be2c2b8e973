// Every number in a record is hostile: definition indexes are checked
// against the list, body reads stop 3 bytes before the end of the body
// buffer, bytecode and user data lengths are bounded, and the block of a
// filter is only copied once it is complete inside the window. Copies into
// machine memory are clipped by the machine itself.
#include "unpack/filter_scheduler.h"

#include <cstring>

namespace {

constexpr uint32_t MaxBytecodeLength = 65535;
constexpr uint32_t MaxStaticData = 8191;
// Body reads stop while the position plus 3 is within the body buffer.
constexpr int32_t BodyReadLimit = BitReader::BufferSize - 1;

bool BodyHasRoom(const BitReader& body) { return body.bytePos + 3 <= BodyReadLimit; }

}  // namespace

FilterScheduler::FilterScheduler() = default;

void FilterScheduler::ResetFilters() {
  pendingFilters.clear();
  filterDefinitions.clear();
  lastBlockLengths.clear();
  lastFilterIndex = 0;
}

bool FilterScheduler::HasPending() const {
  for (const auto& filter : pendingFilters) {
    if (filter) {
      return true;
    }
  }
  return false;
}

// Compacts the queue (filled slots move down in order), then takes the first
// empty slot or appends one.
bool FilterScheduler::QueueFilter(std::unique_ptr<PendingFilter> filter, uint32_t& slot) {
  size_t filled = 0;
  for (auto& pending : pendingFilters) {
    if (pending) {
      pendingFilters[filled++] = std::move(pending);
    }
  }
  if (filled >= MaxPendingFilters) {
    return false;
  }
  if (filled == pendingFilters.size()) {
    pendingFilters.push_back(nullptr);
  }
  slot = static_cast<uint32_t>(filled);
  pendingFilters[slot] = std::move(filter);
  return true;
}

bool FilterScheduler::AddFilter(uint32_t header, const uint8_t* bytes, uint32_t length, uint32_t writePos,
                                uint32_t flushPos) {
  body.Load(bytes, length);
  if (!machine.AllocateMemory()) {
    return false;
  }

  uint32_t index = lastFilterIndex;
  if (header & 0x80) {
    const uint32_t number = ReadNumber(body);
    if (number == 0) {
      ResetFilters();
      index = 0;
    } else {
      index = number - 1;
    }
  }
  if (index > filterDefinitions.size() || index > lastBlockLengths.size()) {
    return false;
  }
  lastFilterIndex = index;
  const bool isNew = index == filterDefinitions.size();
  if (isNew) {
    if (index >= MaxDefinitions) {
      return false;
    }
    filterDefinitions.push_back(std::make_unique<FilterDefinition>());
    lastBlockLengths.push_back(0);
  } else {
    ++filterDefinitions[index]->useCount;
  }
  FilterDefinition& definition = *filterDefinitions[index];

  auto created = std::make_unique<PendingFilter>();
  PendingFilter& filter = *created;
  filter.definitionIndex = index;
  filter.useCount = definition.useCount;
  uint32_t slot = 0;
  if (!QueueFilter(std::move(created), slot)) {
    return false;
  }

  uint32_t offset = ReadNumber(body);
  if (header & 0x40) {
    offset += 258;
  }
  filter.blockStart = (offset + writePos) & WindowMask;
  filter.blockLength = (header & 0x20) ? ReadNumber(body) : lastBlockLengths[index];
  filter.inNextWindow = flushPos != writePos && ((flushPos - writePos) & WindowMask) <= offset;
  lastBlockLengths[index] = filter.blockLength;

  uint32_t* regs = filter.program.initialRegs;
  std::memset(regs, 0, sizeof(filter.program.initialRegs));
  regs[3] = FilterGlobalAddress;
  regs[4] = filter.blockLength;
  regs[5] = filter.useCount;
  if (header & 0x10) {
    const uint32_t mask = body.ReadBits(7);
    for (uint32_t k = 0; k < 7; ++k) {
      if (mask & (1u << k)) {
        regs[k] = ReadNumber(body);
      }
    }
  }

  bool ok = !isNew || ReadDefinitionBytecode(definition);
  if (ok) {
    filter.program.ShareCommands(definition.program);
    const size_t staticSize = definition.program.staticData.size();
    if (staticSize >= 1 && staticSize <= MaxStaticData) {
      filter.program.staticData = definition.program.staticData;
    }
    SetFixedGlobals(filter);
    ok = (header & 0x08) == 0 || ReadUserGlobals(filter);
  }
  if (!ok) {
    pendingFilters[slot].reset();
  }
  return ok;
}

bool FilterScheduler::ReadDefinitionBytecode(FilterDefinition& definition) {
  const uint32_t length = ReadNumber(body);
  if (length == 0 || length > MaxBytecodeLength) {
    return false;
  }
  std::vector<uint8_t> bytecode(length);
  for (uint32_t i = 0; i < length; ++i) {
    if (!BodyHasRoom(body)) {
      return false;
    }
    bytecode[i] = static_cast<uint8_t>(body.ReadBits(8));
  }
  machine.PrepareProgram(bytecode.data(), length, definition.program);
  return true;
}

void FilterScheduler::SetFixedGlobals(PendingFilter& filter) {
  std::vector<uint8_t>& globals = filter.program.globalData;
  if (globals.size() < FilterFixedGlobalSize) {
    globals.resize(FilterFixedGlobalSize);
  }
  for (uint32_t k = 0; k < 7; ++k) {
    SetGlobalWord(globals, 4 * k, filter.program.initialRegs[k]);
  }
  SetGlobalWord(globals, GlobalBlockLength, filter.blockLength);
  SetGlobalWord(globals, GlobalResultStart, 0);
  SetGlobalWord(globals, GlobalUseCount, filter.useCount);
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
void FilterScheduler::RunPendingFilter(PendingFilter& filter, int64_t producedSize) {
  std::vector<uint8_t>& kept = filterDefinitions[filter.definitionIndex]->program.globalData;
  std::vector<uint8_t>& globals = filter.program.globalData;
  if (kept.size() > FilterFixedGlobalSize) {
    globals.resize(kept.size());
    std::memcpy(globals.data() + FilterFixedGlobalSize, kept.data() + FilterFixedGlobalSize,
                kept.size() - FilterFixedGlobalSize);
  }
  if (!globals.empty()) {
    const uint64_t produced = static_cast<uint64_t>(producedSize);
    filter.program.initialRegs[6] = static_cast<uint32_t>(produced);
    SetGlobalWord(globals, GlobalProducedLow, static_cast<uint32_t>(produced));
    SetGlobalWord(globals, GlobalProducedHigh, static_cast<uint32_t>(produced >> 32));
  }
  machine.RunProgram(filter.program);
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

uint32_t FilterScheduler::Flush(const uint8_t* window, uint32_t flushPos, uint32_t writePos, WindowOutput& output) {
  uint32_t written = flushPos;
  uint32_t size = (writePos - written) & WindowMask;
  for (size_t i = 0; i < pendingFilters.size(); ++i) {
    PendingFilter* filter = pendingFilters[i].get();
    if (filter == nullptr) {
      continue;
    }
    if (filter->inNextWindow) {
      filter->inNextWindow = false;
      continue;
    }
    const uint32_t blockStart = filter->blockStart;
    if (((blockStart - written) & WindowMask) >= size) {
      continue;
    }
    if (written != blockStart) {
      output.WriteWindowRange(written, blockStart);
      written = blockStart;
      size = (writePos - written) & WindowMask;
    }
    if (filter->blockLength > size) {
      // Not complete yet: everything from the block on waits for a later
      // flush, and so do the filters behind it.
      for (size_t k = i; k < pendingFilters.size(); ++k) {
        if (pendingFilters[k]) {
          pendingFilters[k]->inNextWindow = false;
        }
      }
      return written;
    }
    const uint32_t blockEnd = (blockStart + filter->blockLength) & WindowMask;
    if (blockStart < blockEnd || blockEnd == 0) {
      machine.WriteMemory(0, window + blockStart, filter->blockLength);
    } else {
      const uint32_t firstPart = WindowSize - blockStart;
      machine.WriteMemory(0, window + blockStart, firstPart);
      machine.WriteMemory(firstPart, window, blockEnd);
    }
    RunPendingFilter(*filter, output.ProducedSize());
    const uint8_t* result = filter->program.filteredData;
    uint32_t resultSize = filter->program.filteredSize;
    pendingFilters[i].reset();

    while (i + 1 < pendingFilters.size()) {
      PendingFilter* next = pendingFilters[i + 1].get();
      if (next == nullptr || next->blockStart != blockStart || next->blockLength != resultSize || next->inNextWindow) {
        break;
      }
      ++i;
      machine.WriteMemory(0, result, resultSize);
      RunPendingFilter(*next, output.ProducedSize());
      result = next->program.filteredData;
      resultSize = next->program.filteredSize;
      pendingFilters[i].reset();
    }
    output.EmitUnpacked(result, resultSize);
    written = blockEnd;
    size = (writePos - written) & WindowMask;
  }
  output.WriteWindowRange(written, writePos);
  return writePos;
}
