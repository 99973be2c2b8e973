// Decoding on other threads while the run goes on: workers take the units
// of a DecodePlan in archive order, each with its own decoder and its own
// handle on the archive, and keep what they decode in memory until the run
// reaches the entry. The run stays exactly as it is: it walks the headers,
// asks its questions, creates the files, checks the CRCs and reports, in
// the same order; only the decoding has already happened.
//
// Bounded three ways: workers (the run's thread count, and fewer when the
// memory left cannot hold a window, a PPM model and an output buffer for
// each), units ahead of the run, and bytes waiting to be written.
//
// The workers touch nothing the run shares: no reports, no file registry,
// no user-break check; they end when the run no longer needs them.
#pragma once

#include <cstdint>

#include "app/decode_plan.h"
#include "support/strings.h"
#include "support/threads.h"

class DataPipe;

class DecodeAhead {
public:
  DecodeAhead() = default;
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;
  // Stops the workers: whatever they decoded and the run did not take is
  // dropped.
  ~DecodeAhead();

  // Starts up to `threads` workers on the plan's units; none where only
  // one thread is asked for or the memory is too short for even one.
  void Start(const NamePair& archive, int32_t threads);
  bool Running() const { return workerCount_ > 0; }
  DecodePlan& Plan() { return plan_; }

  // The unpacked bytes of the entry whose header lies at `blockPos`,
  // written through `pipe`, which the run has begun for that entry. False
  // when the workers do not decode it: the run decodes it itself. Units
  // before the entry's are dropped, as the run has passed them.
  bool Deliver(uint64_t blockPos, DataPipe& pipe);

  // The workers a run of `threads` threads would start for a plan whose
  // largest PPM model takes `largestModel` bytes, with `available` bytes of
  // memory.
  static int32_t WorkersFor(int32_t threads, uint64_t largestModel, uint64_t available);

private:
  struct Chunk;
  struct UnitState;
  class Worker;

  void Stop();
  static void RunWorker(void* pool);
  // The next unit for a worker, waiting while the run is too far behind;
  // -1 when the workers are to stop.
  int32_t ClaimUnit();
  // Hands `count` decoded bytes of entry `entry` (an index into the plan) to
  // the run; false when nobody wants them any more.
  bool Publish(int32_t unit, int32_t entry, const uint8_t* data, uint32_t count, int64_t packedRead,
               bool entryEnd);
  bool Abandoned(int32_t unit);
  void FinishUnit(int32_t unit);
  void DropUnitsBefore(int32_t unit);
  // The chunk store, under the mutex: a chunk for `size` bytes (a spare one
  // when there is one), and chunks given back.
  Chunk* SpareChunk(uint32_t size);
  void Recycle(Chunk* chunk);
  void RecycleChunks(UnitState& state);
  int32_t FindEntry(uint64_t blockPos) const;

  DecodePlan plan_;
  UnitState* units_ = nullptr;
  char archiveName_[NameBufferSize] = {};
  char16_t archiveNameW_[NameBufferSize] = {};
  bool hasWideName_ = false;

  Mutex mutex_;
  // Signalled when a chunk arrives, a unit ends, the run takes or drops a
  // unit, or the workers are to stop.
  Condition changed_;
  int32_t nextUnit_ = 0;      // the next unit a worker takes
  int32_t runUnit_ = 0;       // the units before it are taken or dropped
  uint64_t bufferedBytes_ = 0;
  Chunk* spareChunks_ = nullptr;
  bool stopping_ = false;

  Thread* workers_ = nullptr;
  int32_t workerCount_ = 0;
};
