// Filter records inside hand-built LZ streams, run through the decoder's
// window flush. Blocks use the built-in E8 and Delta programs (recognised by
// length and CRC-32) and small interpreted programs.
#include "unpack/filter_scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "pack/crc_forge.h"
#include "testlib/filter_bytecode.h"
#include "testlib/lz_stream_writer.h"
#include "testlib/memory_io.h"
#include "unpack/lz_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A filter record; the setters add the header flag that announces each part.
// The flag values are written out here rather than taken from
// format/filter_record.h, so that these records cross-check the shared names.
struct Record {
  uint32_t flags = 0;
  uint32_t number = 0;
  uint32_t offset = 0;
  uint32_t blockLength = 0;
  std::vector<std::pair<uint32_t, uint32_t>> regs;  // (register, value), ascending
  Bytes bytecode;                                   // for a new definition
  Bytes userData;
  // Lengths to send instead of the real ones.
  int64_t bytecodeLengthOverride = -1;
  int64_t userDataLengthOverride = -1;

  explicit Record(uint32_t blockOffset) : offset(blockOffset) {}
  Record& Number(uint32_t n) { flags |= 0x80; number = n; return *this; }
  Record& Far() { flags |= 0x40; return *this; }  // offset sent minus 258
  Record& Length(uint32_t n) { flags |= 0x20; blockLength = n; return *this; }
  Record& Regs(std::vector<std::pair<uint32_t, uint32_t>> r) { flags |= 0x10; regs = std::move(r); return *this; }
  Record& Code(Bytes code) { bytecode = std::move(code); return *this; }
  Record& CodeLength(uint32_t n) { bytecodeLengthOverride = n; return *this; }
  Record& User(Bytes data) { flags |= 0x08; userData = std::move(data); return *this; }
  Record& UserLength(uint32_t n) { flags |= 0x08; userDataLengthOverride = n; return *this; }
};

Bytes RecordBody(const Record& r) {
  BytecodeWriter w;  // as a plain bit writer: Body() leaves out its check byte
  if (r.flags & 0x80) w.Number(r.number);
  w.Number((r.flags & 0x40) ? r.offset - 258 : r.offset);
  if (r.flags & 0x20) w.Number(r.blockLength);
  if (r.flags & 0x10) {
    uint32_t mask = 0;
    for (auto& [reg, value] : r.regs) mask |= 1u << reg;
    w.Bits(mask, 7);
    for (auto& [reg, value] : r.regs) w.Number(value);
  }
  if (!r.bytecode.empty() || r.bytecodeLengthOverride >= 0) {
    w.Number(r.bytecodeLengthOverride >= 0 ? uint32_t(r.bytecodeLengthOverride) : uint32_t(r.bytecode.size()));
    for (uint8_t b : r.bytecode) w.Bits(b, 8);
  }
  if (r.flags & 0x08) {
    w.Number(r.userDataLengthOverride >= 0 ? uint32_t(r.userDataLengthOverride) : uint32_t(r.userData.size()));
    for (uint8_t b : r.userData) w.Bits(b, 8);
  }
  return w.Body();
}

void PutRecord(LzStreamWriter& w, const Record& r) { w.FilterRecord(r.flags, RecordBody(r)); }

// Bytecode that the machine takes for a standard program: the right length
// and CRC-32, and bytes that XOR to zero so the check byte holds.
Bytes StandardProgram(uint32_t length, uint32_t crc) {
  Bytes code(length, 0x11);
  EXPECT_TRUE(ForgeCrc32(code.data(), length, length - 6, 6, crc, true));
  return code;
}
const Bytes E8Program = StandardProgram(53, 0xAD576887u);
const Bytes DeltaProgram = StandardProgram(29, 0x0E06077Du);

// Keeps a counter in its user global data: the block's first byte becomes
// the counter plus one, the second the definition's use count (r5).
Bytes CounterProgram() {
  using Op = FilterOpcode;
  BytecodeWriter p;
  p.Op(Op::Mov, R(0), MemAt(0x3C040));
  p.Op(Op::Inc, R(0));
  p.Op(Op::Mov, MemAt(0x3C040), R(0));
  p.OpB(Op::Mov, MemAt(0), R(0));
  p.OpB(Op::Mov, MemAt(1), R(5));
  p.Op(Op::Mov, MemAt(0x3C030), Imm(4));
  return p.Finish();
}

// Overwrites the user global area and keeps nothing.
Bytes ClobberProgram() {
  using Op = FilterOpcode;
  BytecodeWriter p;
  p.Op(Op::Mov, MemAt(0x3C040), Imm(0x77));
  return p.Finish();
}

// A block the E8 filter changes at exactly one place: the call at its
// start. The bytes behind it count up from `tail`.
Bytes Call(uint8_t tail = 1) {
  Bytes block = {0xE8, 0x10, 0, 0, 0};
  for (uint8_t i = 0; i < 11; ++i) block.push_back(static_cast<uint8_t>(tail + i));
  return block;
}
const Bytes CallBlock = Call();

// The block after E8 at output position `position`: the relative target
// 0x10 at offset 1 becomes absolute.
Bytes FilteredCall(uint64_t position, uint8_t tail = 1) {
  Bytes out = Call(tail);
  const uint32_t word = 0x10u - static_cast<uint32_t>(position + 1);
  for (size_t k = 0; k < 4; ++k) out.at(1 + k) = static_cast<uint8_t>(word >> (8 * k));
  return out;
}

void Literals(LzStreamWriter& w, const Bytes& bytes) {
  for (uint8_t b : bytes) w.Literal(b);
}

void Replace(Bytes& data, size_t at, const Bytes& with) { std::copy(with.begin(), with.end(), data.begin() + at); }

struct Session {
  MemoryIo io;
  std::unique_ptr<LzDecoder> decoder = std::make_unique<LzDecoder>(io);

  Bytes Entry(const Bytes& packed, int64_t size, bool solid = false) {
    io.SetInput(packed);
    io.output.clear();
    decoder->targetSize = size;
    decoder->DecodeEntry(29, solid);
    return io.output;
  }
};

LzStreamWriter StartStream(size_t headBytes) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  for (size_t i = 0; i < headBytes; ++i) w.Literal(static_cast<uint8_t>('a' + i % 26));
  return w;
}

int64_t Size(const Bytes& b) { return static_cast<int64_t>(b.size()); }

}  // namespace

TEST(FilterScheduler, FirstRecordDefinesAProgramAndRunsItOnItsBlock) {
  // No filter number: after a reset that is definition 0, which is new, so
  // the body carries the bytecode.
  LzStreamWriter w = StartStream(100);
  PutRecord(w, Record(0).Length(16).Code(E8Program));
  Literals(w, CallBlock);
  w.Literals("tail");
  w.EndOfEntry(false);
  Bytes expected = w.expected;
  Replace(expected, 100, FilteredCall(100));  // r6 = bytes produced before the block
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(expected)), expected);
}

TEST(FilterScheduler, OffsetsRegistersAndReusedDefinitions) {
  LzStreamWriter w = StartStream(10);
  // Delta over one channel on the block right here.
  PutRecord(w, Record(0).Length(8).Regs({{0, 1}}).Code(DeltaProgram));
  const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8};
  Literals(w, source);
  // Definition 0 again by number, with its last block length, over two
  // channels, on a block 300 bytes ahead (sent as 300 - 258).
  PutRecord(w, Record(300).Number(1).Far().Regs({{0, 2}}));
  for (int i = 0; i < 300; ++i) w.Literal('-');
  Literals(w, source);
  w.Literals("end");
  w.EndOfEntry(false);

  // Delta: each channel's bytes are running differences from 0.
  auto delta = [](const Bytes& src, uint32_t channels) {
    Bytes out(src.size());
    size_t from = 0;
    for (uint32_t c = 0; c < channels; ++c) {
      uint8_t prev = 0;
      for (size_t d = c; d < src.size(); d += channels) out[d] = prev = uint8_t(prev - src[from++]);
    }
    return out;
  };
  Bytes expected = w.expected;
  Replace(expected, 10, delta(source, 1));
  Replace(expected, 318, delta(source, 2));
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(expected)), expected);
}

TEST(FilterScheduler, ChainedFiltersWriteOnlyTheFinalResult) {
  // Delta (one channel) turns the stored bytes into CallBlock; E8 then
  // works on that result because its block length equals the result size.
  Bytes stored(CallBlock.size());
  uint8_t prev = 0;
  for (size_t i = 0; i < CallBlock.size(); ++i) {
    stored[i] = uint8_t(prev - CallBlock[i]);
    prev = CallBlock[i];
  }
  LzStreamWriter w = StartStream(40);
  PutRecord(w, Record(0).Length(16).Regs({{0, 1}}).Code(DeltaProgram));
  PutRecord(w, Record(0).Number(2).Length(16).Code(E8Program));
  Literals(w, stored);
  w.Literals("after");
  w.EndOfEntry(false);
  Bytes expected = w.expected;
  Replace(expected, 40, FilteredCall(40));
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(expected)), expected);
}

TEST(FilterScheduler, DefinitionsKeepGlobalDataAndCountTheirUses) {
  LzStreamWriter w = StartStream(5);
  PutRecord(w, Record(0).Length(4).Code(CounterProgram()).User({10, 0, 0, 0}));
  w.Literals("AAAA");
  PutRecord(w, Record(0).Number(2).Length(4).Code(ClobberProgram()));
  w.Literals("BBBB");
  PutRecord(w, Record(0).Number(1));  // definition 0, its last length
  w.Literals("CCCC");
  PutRecord(w, Record(0).Number(1));
  w.Literals("DDDD");
  w.EndOfEntry(false);
  Bytes expected = w.expected;
  Replace(expected, 5, {11, 0});
  Replace(expected, 13, {12, 1});
  Replace(expected, 17, {13, 2});
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(expected)), expected);
}

TEST(FilterScheduler, FilterNumberZeroDropsPendingFilters) {
  LzStreamWriter w = StartStream(20);
  PutRecord(w, Record(30).Length(16).Code(E8Program));
  // Resets everything: the pending filter above never runs, and definition
  // 0 is defined afresh.
  PutRecord(w, Record(0).Number(0).Length(16).Code(E8Program));
  Literals(w, CallBlock);
  for (int i = 0; i < 14; ++i) w.Literal('.');
  Literals(w, CallBlock);  // where the dropped filter's block was
  w.EndOfEntry(false);
  Bytes expected = w.expected;
  Replace(expected, 20, FilteredCall(20));
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(expected)), expected);
}

TEST(FilterScheduler, IncompleteBlockWaitsForTheNextFlush) {
  // The entry ends inside the block: everything from the block's start is
  // held back and comes out with the next solid entry's flush.
  LzStreamWriter w = StartStream(50);
  PutRecord(w, Record(0).Length(16).Code(E8Program));
  Literals(w, Bytes(CallBlock.begin(), CallBlock.begin() + 6));
  w.EndOfEntry(true);
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), 56), Bytes(w.expected.begin(), w.expected.begin() + 50));

  w.NextSolidEntry();
  Literals(w, Bytes(CallBlock.begin() + 6, CallBlock.end()));
  w.Literals("next");
  w.EndOfEntry(true);
  // r6 is the produced size of the entry being decoded: 0 here.
  Bytes expected = FilteredCall(0);
  const Bytes tail = {'n', 'e', 'x', 't'};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(s.Entry(w.Bytes(), Size(expected), true), expected);
}

TEST(FilterScheduler, FilteredOutputIsClippedAtTargetSize) {
  LzStreamWriter w = StartStream(30);
  PutRecord(w, Record(0).Length(16).Code(E8Program));
  Literals(w, CallBlock);
  w.Literals("more data after the block");
  w.EndOfEntry(false);
  Bytes expected = w.expected;
  Replace(expected, 30, FilteredCall(30));
  for (int64_t size : {int64_t{30}, int64_t{33}, int64_t{46}, int64_t{50}}) {
    Session s;
    EXPECT_EQ(s.Entry(w.Bytes(), size), Bytes(expected.begin(), expected.begin() + size)) << size;
  }
}

// Records that are refused end the entry: what came before is written, the
// record's filter is not queued, nothing after it is decoded.
TEST(FilterScheduler, RejectedRecordsEndTheEntry) {
  struct Case {
    const char* what;
    Record record;
  };
  const Case cases[] = {
      {"definition beyond the list", Record(0).Number(3)},
      {"bytecode length 0", Record(0).Length(4).CodeLength(0)},
      {"bytecode longer than 65535",
       Record(0).Length(4).CodeLength(65536)},
      {"bytecode past the body buffer", Record(0).Length(4).Code(Bytes(40000, 1))},
      {"user data above 8128",
       Record(0).Length(4).Code(E8Program).UserLength(8129)},
  };
  for (const Case& c : cases) {
    LzStreamWriter w = StartStream(12);
    const Bytes head = w.expected;
    PutRecord(w, c.record);
    w.Literals("never seen");
    w.EndOfEntry(false);
    Session s;
    EXPECT_EQ(s.Entry(w.Bytes(), 100), head) << c.what;
  }
  // The input ends inside a record.
  LzStreamWriter w = StartStream(12);
  const Bytes head = w.expected;
  PutRecord(w, Record(0).Length(4).Code(Bytes(200, 7)));
  Bytes cut = w.Bytes();
  cut.erase(cut.end() - 100, cut.end());
  Session s;
  EXPECT_EQ(s.Entry(cut, 100), head);
}

// Two laps of the window. The first filter is announced after the write
// position wrapped, for a block beyond the unflushed data: the flush that
// follows must pass it over, as that place still holds the previous lap's
// bytes, and the next one runs it on the new ones. The second filter's block
// crosses the window's end and goes to the machine in two pieces.
TEST(FilterScheduler, BlocksInTheNextLapAndAcrossTheWindowEnd) {
  const uint32_t window = LzDecoder::WindowSize;
  LzStreamWriter w = StartStream(26);
  auto fillTo = [&](uint64_t position) {
    while (w.expected.size() + 1300 < position) w.Match(258, 26);
    while (w.expected.size() < position) w.Literal(static_cast<uint8_t>(0xE8 + w.expected.size() % 2));
  };
  // Flushes come when the write position gets within 261 bytes of the
  // unflushed data; written byte by byte, the first is at window - 260.
  const uint32_t firstFlush = window - 260;
  fillTo(window + 100);
  const uint32_t lapBlock = firstFlush + 100;
  PutRecord(w, Record(lapBlock - 100).Length(16).Code(E8Program));
  fillTo(uint64_t{window} + firstFlush - 1000);  // the second flush
  fillTo(uint64_t{window} + lapBlock);
  const uint64_t lapBlockOut = w.expected.size();
  Literals(w, CallBlock);

  fillTo(2 * uint64_t{window} - 8);
  PutRecord(w, Record(0).Number(1));
  const uint64_t wrappedBlockOut = w.expected.size();
  Literals(w, Call(100));
  w.Literals("end");
  w.EndOfEntry(false);

  Bytes expected = w.expected;
  Replace(expected, lapBlockOut, FilteredCall(lapBlockOut));
  Replace(expected, wrappedBlockOut, FilteredCall(wrappedBlockOut, 100));
  Session s;
  const Bytes out = s.Entry(w.Bytes(), Size(expected));
  ASSERT_EQ(out.size(), expected.size());
  for (uint64_t at : {uint64_t{lapBlock}, lapBlockOut, wrappedBlockOut}) {
    EXPECT_TRUE(std::equal(out.begin() + at, out.begin() + at + 16, expected.begin() + at)) << at;
  }
  EXPECT_TRUE(out == expected);
}

// A block still incomplete at a flush holds back everything from its start.
// The longest match (260 bytes, far distance) then ending exactly on the
// held-back bytes must not make the window look flushed: the bytes after it
// would overwrite the block and a whole window of output.
TEST(FilterScheduler, LongestMatchEndingOnHeldBackDataKeepsIt) {
  const uint32_t window = LzDecoder::WindowSize;
  LzStreamWriter w = StartStream(26);
  auto fillTo = [&](uint64_t position) {
    while (w.expected.size() + 1300 < position) w.Match(258, 26);
    while (w.expected.size() < position) w.Literal(static_cast<uint8_t>('a' + w.expected.size() % 7));
  };
  const uint32_t block = window - 270;  // runs past the first flush
  fillTo(block);
  PutRecord(w, Record(0).Length(16).Code(E8Program));
  Literals(w, CallBlock);
  fillTo(uint64_t{window} + block - 260);
  w.Match(260, 0x40000);
  w.Literals("tail");
  w.EndOfEntry(false);

  Bytes expected = w.expected;
  Replace(expected, block, FilteredCall(block));
  Session s;
  const Bytes out = s.Entry(w.Bytes(), Size(expected));
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

namespace {

// Counts r0 down from `iterations`: two commands per turn, then RET.
Bytes CountdownProgram(uint32_t iterations) {
  using Op = FilterOpcode;
  BytecodeWriter p;
  p.Op(Op::Mov, R(0), Imm(iterations));
  p.Op(Op::Dec, R(0));
  p.Op(Op::Jnz, To(1));
  return p.Finish();
}

// Three records of a program costing 4 million commands, each on a block of
// `blockLength` bytes, the blocks one behind the other.
LzStreamWriter CostlyFilters(uint32_t blockLength) {
  LzStreamWriter w = StartStream(12);
  PutRecord(w, Record(0).Length(blockLength).Code(CountdownProgram(2000000)));
  for (uint32_t k = 0; k < 3; ++k) {
    if (k > 0) PutRecord(w, Record(0).Number(1).Length(blockLength));
    for (uint32_t i = 0; i < blockLength; ++i) w.Literal(static_cast<uint8_t>(i * 7 + k));
  }
  w.Literals("tail");
  w.EndOfEntry(false);
  return w;
}

}  // namespace

// An entry's filters may run only so many commands per byte it produces:
// the same programs pass on large blocks and end the entry on tiny ones.
// The pipe gets its chance to notice a cancel before every run.
TEST(FilterScheduler, EntryCommandBudgetFollowsTheOutput) {
  {
    LzStreamWriter w = CostlyFilters(0x10000);
    Session s;
    EXPECT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
    EXPECT_GE(s.io.filterRunChecks, 3);
  }
  LzStreamWriter w = CostlyFilters(4);
  Session s;
  const Bytes out = s.Entry(w.Bytes(), Size(w.expected));
  EXPECT_LT(out.size(), w.expected.size());
  // The next entry has a budget of its own.
  LzStreamWriter next = StartStream(20);
  next.EndOfEntry(false);
  EXPECT_EQ(s.Entry(next.Bytes(), Size(next.expected)), next.expected);
}

// A hostile archive's cheapest attack: many small entries, each with a
// program that loops for ever. Every run gets only what is left of its
// entry's budget, so an entry costs at most the start allowance plus so
// many commands per byte it produces, never a whole run's cap.
TEST(FilterScheduler, LoopingEntriesSpendOnlyTheirBudget) {
  using Op = FilterOpcode;
  BytecodeWriter loop;
  loop.Op(Op::Jmp, To(0));
  constexpr uint32_t Block = 64;
  LzStreamWriter w = StartStream(0);
  PutRecord(w, Record(0).Length(Block).Code(loop.Finish()));
  for (uint32_t i = 0; i < Block; ++i) w.Literal(static_cast<uint8_t>(i));
  w.EndOfEntry(false);
  const Bytes packed = w.Bytes();
  ASSERT_LT(packed.size(), 400u);  // a few hundred bytes, most of them the tables

  constexpr int Entries = 200;
  const uint64_t entryBound =
      FilterScheduler::EntryCommandAllowance + FilterScheduler::CommandsPerProducedByte * Block;
  Session s;
  uint64_t total = 0;
  for (int k = 0; k < Entries; ++k) {
    EXPECT_TRUE(s.Entry(packed, Size(w.expected)).empty());
    const uint64_t spent = s.decoder->FilterCommandsSpent();
    ASSERT_LE(spent, entryBound) << "entry " << k;
    total += spent;
  }
  // Every run was cut short where the entry's budget ended.
  EXPECT_GE(total, Entries * FilterScheduler::EntryCommandAllowance);
  EXPECT_LE(total, Entries * entryBound);
}

// Parsed definitions may hold only so much memory in all: large programs
// beyond that end the entry instead of filling the heap.
TEST(FilterScheduler, DefinitionMemoryIsCapped) {
  using Op = FilterOpcode;
  BytecodeWriter p;
  while (p.Body().size() < 30000) {
    for (int i = 0; i < 1000; ++i) p.Op(Op::Nop);
  }
  const Bytes large = p.Finish();
  LzStreamWriter w = StartStream(12);
  for (uint32_t k = 1; k <= 16; ++k) {
    PutRecord(w, Record(0).Number(k).Length(4).Code(large));
    w.Literals("abcd");
  }
  w.EndOfEntry(false);
  Session s;
  const Bytes out = s.Entry(w.Bytes(), Size(w.expected));
  EXPECT_GT(out.size(), 12u);
  EXPECT_LT(out.size(), w.expected.size());
}
