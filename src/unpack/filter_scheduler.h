// Filter scheduling: the records that announce filters in the packed stream,
// the definitions they create, and the queue of pending filters that the
// window flush runs on complete blocks.
//
// A record names a definition (a bytecode program, new or defined earlier in
// the same run of entries), the block of the window it applies to, and
// optional register values and user data. Definitions, their kept global
// data and their last block lengths live until a non-solid start or a record
// with filter number 0. A pending filter lives from its record until the
// flush that runs it; consecutive filters on one block are chained, each
// running on the previous one's result.
#pragma once

#include <cstdint>

#include "format/lz_stream.h"
#include "support/growable_array.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_machine.h"

// What the scheduler needs of the decoder when it flushes the window.
class WindowOutput {
public:
  // Hands out window bytes from `start` up to `end` (wrapping when start is
  // above end).
  virtual void WriteWindowRange(uint32_t start, uint32_t end) = 0;
  // Hands out other bytes (a filter's result) and counts them as produced.
  virtual void EmitUnpacked(const uint8_t* data, uint32_t size) = 0;
  virtual int64_t ProducedSize() const = 0;
  // Between two filter runs, which may go on for long without a byte going
  // out: where a user's cancel is noticed.
  virtual void BetweenFilterRuns() {}

protected:
  ~WindowOutput() = default;
};

struct FilterDefinition {
  FilterProgram program;
  uint32_t useCount = 0;
};

struct PendingFilter {
  uint32_t blockStart = 0;
  uint32_t blockLength = 0;
  uint32_t useCount = 0;
  // The block starts beyond the unflushed data, after the window wraps: the
  // next flush passes it over once.
  bool inNextWindow = false;
  uint32_t definitionIndex = 0;
  FilterProgram program;
};

class FilterScheduler {
public:
  static constexpr uint32_t WindowSize = LzWindowSize;
  static constexpr uint32_t WindowMask = LzWindowMask;
  // Definitions 0..1024.
  static constexpr uint32_t MaxDefinitions = 1025;
  // Pending filters at one time. A stream that queues more only ever needs
  // them to exhaust memory, so such a record is refused.
  static constexpr uint32_t MaxPendingFilters = 8192;
  // What the definitions' parsed commands and static data may hold in all.
  // The built-in programs need a few dozen bytes each; without a cap, 1025
  // definitions of 32 KB bytecode take most of a 32-bit address space.
  static constexpr uint64_t MaxDefinitionMemory = 16u << 20;
  // Filter commands an entry may run: a start allowance plus so many per
  // byte it produces (the block about to be filtered included), and each run
  // gets only what is left of that. Real programs need a handful of commands
  // per byte and a few thousand to set up, and the standard ones count as
  // one per run; the allowance is what a tiny hostile entry costs, so it is
  // kept small: 200 such entries spend about 50 million commands in all.
  static constexpr uint64_t EntryCommandAllowance = 1u << 18;
  static constexpr uint64_t CommandsPerProducedByte = 64;

  FilterScheduler();
  ~FilterScheduler();
  FilterScheduler(const FilterScheduler&) = delete;
  FilterScheduler& operator=(const FilterScheduler&) = delete;

  // Drops all definitions and pending filters.
  void ResetFilters();
  // A new entry: its filter command budget starts afresh.
  void StartEntry() {
    commandsSpent = 0;
    budgetExhausted = false;
  }
  // The entry's filters used up its budget: the flush stopped before the
  // next run, and the decoder must end the entry (which then fails its
  // checks).
  bool BudgetExhausted() const { return budgetExhausted; }
  // Commands the entry's filters have run so far.
  uint64_t CommandsSpent() const { return commandsSpent; }
  // For fuzzing: a smaller per-run budget, so that slow inputs end sooner.
  void SetInstructionBudget(uint32_t budget) { machine.SetInstructionBudget(budget); }

  // Reads one record (header byte, body of `length` bytes) and queues its
  // filter for the block at the given offset from `writePos`. Returns false
  // when the record is rejected; nothing is queued then.
  bool AddFilter(uint32_t header, const uint8_t* body, uint32_t length, uint32_t writePos, uint32_t flushPos);

  bool HasPending() const;

  // Writes the window from `flushPos` up to `writePos`, running the pending
  // filters whose blocks are complete in that range and writing their
  // results in place of the blocks. Returns the new flush position: data
  // from the start of an incomplete filter block on is held back.
  uint32_t Flush(const uint8_t* window, uint32_t flushPos, uint32_t writePos, WindowOutput& output);

private:
  bool QueueFilter(PendingFilter* filter, int32_t& slot);
  void DropPending(int32_t slot);
  bool ReadDefinitionBytecode(FilterDefinition& definition);
  void SetFixedGlobals(PendingFilter& filter);
  bool ReadUserGlobals(PendingFilter& filter);
  // Runs one filter on the block already placed in machine memory, with its
  // definition's kept global data, spending at most `budget` commands. A run
  // that does not finish within it exhausts the entry's budget.
  void RunPendingFilter(PendingFilter& filter, int64_t producedSize, uint64_t budget);
  // Before a run on a block of `blockLength` bytes: lets a cancel arrive,
  // then gives what is left of the entry's command budget for the run (0
  // when nothing is, and the entry must end).
  uint64_t BudgetForRun(WindowOutput& output, uint32_t blockLength);

  FilterMachine machine;
  BitReader body;
  // Owned objects; an exhausted heap while growing these is fatal.
  GrowableArray<FilterDefinition*> filterDefinitions;
  // Slots may be empty (null); filled ones keep record order.
  GrowableArray<PendingFilter*> pendingFilters;
  GrowableArray<uint32_t> lastBlockLengths;
  uint32_t lastFilterIndex = 0;
  // Parsed commands and static data of all definitions, in bytes.
  uint64_t definitionMemory = 0;
  uint64_t commandsSpent = 0;
  bool budgetExhausted = false;
};
