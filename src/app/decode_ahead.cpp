#include "app/decode_ahead.h"

#include <new>

#include "archive/data_pipe.h"
#include "format/lz_stream.h"
#include "fs/os_file.h"
#include "report/user_break.h"
#include "support/memory.h"
#include "unpack/lz_decoder.h"

namespace {

// Decoded bytes travel in chunks of at most this size. Chunks of at least
// half of it are made full size and kept for reuse: fresh blocks that large
// would each cost a page fault a page. Smaller ones (small entries, the end
// of each entry) take just what they hold, so that many small entries
// ahead cost no more than their bytes.
constexpr uint32_t ChunkBytes = uint32_t{1} << 20;
constexpr uint32_t ReusedChunkMinimum = ChunkBytes / 2;
// Decoded bytes one unit may hold before its worker waits for the run:
// enough to keep a worker busy while the run writes, little beside a
// window and a PPM model.
constexpr uint64_t UnitBufferBytes = uint64_t{8} << 20;
// Units the workers may be ahead of the run. Small entries cost a unit
// each, so this bounds the bookkeeping of a run that waits on a question.
constexpr int32_t MaxUnitsAhead = 256;
// How often the run, waiting for a worker, looks for a user break, in
// milliseconds.
constexpr uint32_t UserBreakPoll = 10;
// The share of the memory left that the workers may plan on: the run, the
// file cache and the rest of the machine keep the other half.
constexpr uint64_t MemoryShareDivisor = 2;

}  // namespace

struct DecodeAhead::Chunk {
  Chunk* next = nullptr;
  int32_t entry = 0;  // index into the plan's entries
  uint32_t size = 0;
  uint32_t capacity = 0;
  int64_t packedRead = 0;  // of the entry's packed bytes, when it was made
  bool entryEnd = false;   // the entry's last chunk, with no data

  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

struct DecodeAhead::UnitState {
  enum class Phase : uint8_t {
    Waiting,   // no one has begun it
    Decoding,  // a worker has it
    Finished,  // the worker is done with it; chunks may still wait
    TakenByRun,
  };
  Phase phase = Phase::Waiting;
  bool dropped = false;  // the run went past it
  Chunk* head = nullptr;
  Chunk* tail = nullptr;
  uint64_t buffered = 0;
};

// One worker thread's decoder and its own view of the archive file. It
// reads an entry's packed bytes as the run's pipe would (a single volume,
// nothing to decrypt) and hands the output to the pool.
class DecodeAhead::Worker final : public PackedIo {
public:
  Worker(DecodeAhead& pool, const NamePair& archive)
      : pool_(pool), file_(OsOpenFile(archive, false, false)) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    DeleteObject(decoder_);
    if (file_ != InvalidOsHandle) OsCloseFile(file_);
  }

  bool Ready() {
    if (file_ == InvalidOsHandle) return false;
    decoder_ = NewObject<LzDecoder>(*this);
    return decoder_ != nullptr && decoder_->AllocateWindow();
  }

  void Decode(int32_t unit) {
    const DecodeUnit& planned = pool_.plan_.units[unit];
    unit_ = unit;
    cut_ = false;
    for (int32_t k = planned.first; k < planned.first + planned.count && !cut_; k++) {
      const AheadEntry& entry = pool_.plan_.entries[k];
      entry_ = k;
      packedLeft_ = ClampedSize(entry.packSize);
      packedRead_ = 0;
      if (!OsSeekFile(file_, ClampedSize(entry.dataPos), SeekOrigin::Begin)) packedLeft_ = 0;
      decoder_->targetSize = ClampedSize(entry.unpSize);
      decoder_->DecodeEntry(entry.unpVer, entry.solid);
      cut_ = cut_ || !pool_.Publish(unit, k, nullptr, 0, packedRead_, true);
    }
  }

private:
  int32_t ReadPacked(uint8_t* buffer, int32_t count) override {
    if (cut_) return -1;
    const int32_t n = packedLeft_ < count ? int32_t(packedLeft_) : count;
    if (n <= 0) return 0;
    const int32_t got = OsReadFile(file_, buffer, uint32_t(n));
    if (got < 0) return -1;
    packedLeft_ -= got;
    packedRead_ += got;
    return got;
  }

  void WriteUnpacked(const uint8_t* data, uint32_t count) override {
    if (!cut_ && count > 0) cut_ = !pool_.Publish(unit_, entry_, data, count, packedRead_, false);
  }

  // A long filter run is where a unit the run dropped is noticed.
  void BetweenFilterRuns() override { cut_ = cut_ || pool_.Abandoned(unit_); }

  DecodeAhead& pool_;
  OsHandle file_;
  LzDecoder* decoder_ = nullptr;
  int32_t unit_ = 0;
  int32_t entry_ = 0;
  int64_t packedLeft_ = 0;
  int64_t packedRead_ = 0;
  // Nobody wants this unit's output any more: the decoding ends as soon as
  // the decoder asks for input.
  bool cut_ = false;
};

DecodeAhead::~DecodeAhead() {
  Stop();
}

int32_t DecodeAhead::WorkersFor(int32_t threads, uint64_t largestModel, uint64_t available) {
  if (threads <= 1) return 0;
  const uint64_t each = LzWindowSize + 2 * UnitBufferBytes + largestModel;
  const uint64_t affordable = available / MemoryShareDivisor / each;
  return affordable < uint64_t(threads) ? int32_t(affordable) : threads;
}

void DecodeAhead::Start(const NamePair& archive, int32_t threads) {
  const int32_t count = WorkersFor(threads, plan_.largestModel, MemoryAvailable());
  if (count == 0 || plan_.units.count == 0 || !ThreadsAvailable()) return;
  StrCopyZ(archiveName_, archive.narrow, sizeof archiveName_);
  hasWideName_ = archive.wide != nullptr;
  if (hasWideName_) WStrCopyZ(archiveNameW_, archive.wide, NameBufferSize);
  units_ = new UnitState[plan_.units.count];
  workers_ = new Thread[count];
  // Set before the first worker reads it; a thread that cannot be started
  // leaves its share to the others, and to the run.
  workerCount_ = count;
  for (int32_t i = 0; i < count; i++) workers_[i].Start(RunWorker, this);
}

void DecodeAhead::Stop() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  changed_.NotifyAll();
  for (int32_t i = 0; i < workerCount_; i++) workers_[i].Join();
  delete[] workers_;
  workers_ = nullptr;
  workerCount_ = 0;
  for (int32_t u = 0; units_ != nullptr && u < plan_.units.count; u++) RecycleChunks(units_[u]);
  delete[] units_;
  units_ = nullptr;
  while (Chunk* chunk = spareChunks_) {
    spareChunks_ = chunk->next;
    MemFree(chunk);
  }
}

void DecodeAhead::RunWorker(void* context) {
  DecodeAhead& pool = *static_cast<DecodeAhead*>(context);
  Worker worker(pool, NamePair(pool.archiveName_, pool.hasWideName_ ? pool.archiveNameW_ : nullptr));
  // A worker that cannot start leaves its units to the others, and to the
  // run, which decodes any unit nobody has begun when it gets there.
  if (!worker.Ready()) return;
  for (;;) {
    const int32_t unit = pool.ClaimUnit();
    if (unit < 0) return;
    worker.Decode(unit);
    pool.FinishUnit(unit);
  }
}

int32_t DecodeAhead::ClaimUnit() {
  MutexLock lock(mutex_);
  for (;;) {
    if (stopping_) return -1;
    while (nextUnit_ < plan_.units.count &&
           (units_[nextUnit_].dropped || units_[nextUnit_].phase != UnitState::Phase::Waiting))
      nextUnit_++;
    if (nextUnit_ >= plan_.units.count) return -1;
    // The unit the run waits for is always taken; others only while the
    // run is close enough behind.
    const bool roomAhead = nextUnit_ - runUnit_ < MaxUnitsAhead &&
                           bufferedBytes_ < uint64_t(workerCount_) * UnitBufferBytes;
    if (nextUnit_ == runUnit_ || roomAhead) {
      units_[nextUnit_].phase = UnitState::Phase::Decoding;
      return nextUnit_++;
    }
    changed_.Wait(lock);
  }
}

bool DecodeAhead::Publish(int32_t unit, int32_t entry, const uint8_t* data, uint32_t count,
                          int64_t packedRead, bool entryEnd) {
  do {
    const uint32_t size = count < ChunkBytes ? count : ChunkBytes;
    Chunk* chunk = nullptr;
    {
      MutexLock lock(mutex_);
      UnitState& state = units_[unit];
      // A full unit waits for the run to write some of it out.
      while (!stopping_ && !state.dropped && state.buffered >= UnitBufferBytes) changed_.Wait(lock);
      if (stopping_ || state.dropped) return false;
      chunk = SpareChunk(size);
    }
    const uint32_t capacity = chunk->capacity;
    *chunk = Chunk{
        .entry = entry, .size = size, .capacity = capacity, .packedRead = packedRead, .entryEnd = entryEnd};
    if (size > 0) MemCopy(chunk->Data(), data, size);
    data += size;
    count -= size;
    {
      MutexLock lock(mutex_);
      UnitState& state = units_[unit];
      if (stopping_ || state.dropped) {
        Recycle(chunk);
        return false;
      }
      (state.tail != nullptr ? state.tail->next : state.head) = chunk;
      state.tail = chunk;
      state.buffered += size;
      bufferedBytes_ += size;
    }
    changed_.NotifyAll();
  } while (count > 0);
  return true;
}

DecodeAhead::Chunk* DecodeAhead::SpareChunk(uint32_t size) {
  const bool reused = size >= ReusedChunkMinimum;
  if (reused && spareChunks_ != nullptr) {
    Chunk* chunk = spareChunks_;
    spareChunks_ = chunk->next;
    return chunk;
  }
  const uint32_t capacity = reused ? ChunkBytes : size;
  Chunk* chunk = static_cast<Chunk*>(MemAlloc(sizeof(Chunk) + capacity));
  if (chunk == nullptr) OutOfMemory();
  return new (chunk) Chunk{.capacity = capacity};
}

void DecodeAhead::Recycle(Chunk* chunk) {
  if (chunk->capacity < ChunkBytes) {
    MemFree(chunk);
    return;
  }
  chunk->next = spareChunks_;
  spareChunks_ = chunk;
}

bool DecodeAhead::Abandoned(int32_t unit) {
  MutexLock lock(mutex_);
  return stopping_ || units_[unit].dropped;
}

void DecodeAhead::FinishUnit(int32_t unit) {
  {
    MutexLock lock(mutex_);
    units_[unit].phase = UnitState::Phase::Finished;
  }
  changed_.NotifyAll();
}

void DecodeAhead::RecycleChunks(UnitState& state) {
  while (Chunk* chunk = state.head) {
    state.head = chunk->next;
    bufferedBytes_ -= chunk->size;
    Recycle(chunk);
  }
  state.tail = nullptr;
  state.buffered = 0;
}

void DecodeAhead::DropUnitsBefore(int32_t unit) {
  for (int32_t u = runUnit_; u < unit; u++) {
    units_[u].dropped = true;
    RecycleChunks(units_[u]);
  }
  if (unit > runUnit_) runUnit_ = unit;
}

int32_t DecodeAhead::FindEntry(uint64_t blockPos) const {
  int32_t low = 0;
  int32_t high = plan_.entries.count;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (plan_.entries[middle].blockPos < blockPos)
      low = middle + 1;
    else
      high = middle;
  }
  return low < plan_.entries.count && plan_.entries[low].blockPos == blockPos ? low : -1;
}

bool DecodeAhead::Deliver(uint64_t blockPos, DataPipe& pipe) {
  if (!Running()) return false;
  const int32_t entry = FindEntry(blockPos);
  if (entry < 0) return false;
  const int32_t unit = plan_.entries[entry].unit;
  MutexLock lock(mutex_);
  if (unit < runUnit_) return false;
  DropUnitsBefore(unit);
  UnitState& state = units_[unit];
  if (state.phase == UnitState::Phase::Waiting || state.phase == UnitState::Phase::TakenByRun) {
    // No worker has begun it: the run decodes it rather than wait.
    state.phase = UnitState::Phase::TakenByRun;
    lock.Unlock();
    changed_.NotifyAll();
    return false;
  }
  changed_.NotifyAll();
  for (;;) {
    Chunk* chunk = state.head;
    if (chunk == nullptr) {
      // Every entry of a unit ends with its end chunk, so a finished unit
      // without one for this entry has already given it.
      if (state.phase == UnitState::Phase::Finished) return false;
      // The wait for a worker is where the run would otherwise be reading:
      // Cancel and Ctrl+C are noticed there too, and the window stays alive.
      changed_.WaitFor(lock, UserBreakPoll);
      lock.Unlock();
      CheckUserBreak();
      lock.Lock();
      continue;
    }
    if (chunk->entry > entry) return false;
    state.head = chunk->next;
    if (state.head == nullptr) state.tail = nullptr;
    state.buffered -= chunk->size;
    bufferedBytes_ -= chunk->size;
    lock.Unlock();
    changed_.NotifyAll();
    // Chunks of entries the run did not ask for (it skips what it does not
    // want) are dropped on the way.
    const bool wanted = chunk->entry == entry;
    const bool last = wanted && chunk->entryEnd;
    if (wanted) pipe.TakeDecoded(chunk->Data(), chunk->size, chunk->packedRead);
    lock.Lock();
    Recycle(chunk);
    if (last) return true;
  }
}
