#include "unpack/lz_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "testlib/lz_stream_writer.h"
#include "testlib/memory_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Session {
  MemoryIo io;
  std::unique_ptr<LzDecoder> decoder = std::make_unique<LzDecoder>(io);

  // Decodes one entry and returns what it wrote.
  Bytes Entry(const Bytes& packed, int64_t size, bool solid = false, uint32_t version = 29) {
    io.SetInput(packed);
    io.output.clear();
    decoder->targetSize = size;
    decoder->DecodeEntry(version, solid);
    return io.output;
  }
};

int64_t Size(const Bytes& b) { return static_cast<int64_t>(b.size()); }

// Writes a header whose 20 length-code lengths and 404 length codes the test
// gives itself: `nibbles` go out 4 bits each, `codes` as (symbol, extra
// value, extra bit count) through the code book of `codeLengths`.
struct Code {
  uint32_t symbol, extra, extraBits;
};
void RawHeader(LzStreamWriter& w, bool delta, const std::vector<uint32_t>& nibbles, const Bytes& codeLengths,
               const std::vector<Code>& codes) {
  w.bits.Align();
  w.bits.Put(0, 1);
  w.bits.Put(delta ? 1 : 0, 1);
  for (uint32_t n : nibbles) w.bits.Put(n, 4);
  const CodeBook book(codeLengths);
  for (const Code& c : codes) {
    book.Put(w.bits, c.symbol);
    w.bits.Put(c.extra, c.extraBits);
  }
}

}  // namespace

TEST(LzDecoder, LiteralsAndMatchKinds) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  w.RepeatLast();  // no match yet: nothing
  w.Literals("abc");
  w.Match(10, 1);  // repeats 'c' ten times
  w.Literals("0123456789");
  w.ShortMatch(4);
  w.ShortMatch(9);
  w.Match(3, 12);
  w.Match(20, 16);
  w.RepeatLast();
  w.Recent(0, 2);
  w.Recent(3, 7);  // oldest distance to the front
  w.Recent(2, 257);
  w.Recent(1, 5);
  w.EndOfEntry(true);
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
  EXPECT_EQ(s.decoder->ProducedSize(), Size(w.expected));
}

// Random mixes of every symbol kind against the writer's model of the output.
TEST(LzDecoder, RandomStreamsMatchTheModel) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    LzStreamWriter w;
    w.Tables(LzStreamWriter::FullLengths());
    int matches = 0;
    for (int op = 0; op < 3000; ++op) {
      const uint32_t kind = w.expected.size() < 16 ? 0 : random() % 6;
      const uint32_t size = static_cast<uint32_t>(w.expected.size());
      if (kind == 0 || kind == 5) {
        w.Literal(static_cast<uint8_t>(random() % 7 + 'a'));
      } else if (kind == 1) {
        const uint32_t distance = 1 + random() % size;
        const uint32_t bonus = (distance >= 0x2000) + (distance >= 0x40000);
        w.Match(3 + bonus + random() % 256, distance);
        ++matches;
      } else if (kind == 2 && matches >= 4) {
        w.Recent(random() % 4, 2 + random() % 256);
      } else if (kind == 3) {
        w.ShortMatch(1 + random() % std::min<uint32_t>(size, 256));
        ++matches;
      } else if (kind == 4) {
        w.RepeatLast();
      }
    }
    w.EndOfEntry(false);
    Session s;
    ASSERT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected) << "seed " << seed;
  }
}

TEST(LzDecoder, FarDistancesGetLengthBonusesInMainMatchesOnly) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) w.Literal(static_cast<uint8_t>(random()));
  while (w.expected.size() < 270000) w.Match(258, 1 + random() % 299);
  for (uint32_t distance : {8191u, 8192u, 262143u, 262144u}) {
    w.Match(12, distance);  // the writer sends 12 minus the bonus
    w.Recent(0, 12);        // no bonus for recent distances
    w.Literal('#');
  }
  w.EndOfEntry(false);
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
}

TEST(LzDecoder, LowDistanceRepeatCodeCoversSixteenDistances) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  for (int i = 0; i < 2000; ++i) w.Literal(static_cast<uint8_t>(i * 37 + i / 11));
  w.Match(4, 0x105);  // low bits 4 sent, remembered
  w.Match(4, 0x305, true);
  for (uint32_t i = 0; i < 15; ++i) w.Match(5, 0x45 + 0x10 * i);  // low bits implied
  w.Match(6, 0x123);  // the table is read again
  w.EndOfEntry(false);
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
}

TEST(LzDecoder, DeltaAndAbsoluteBlockHeaders) {
  std::vector<uint8_t> second = LzStreamWriter::FullLengths();
  for (uint32_t i = 0; i < 256; i += 2) second[i] = 10;  // a different main code
  for (uint32_t i = 1; i < 256; i += 4) second[i] = 8;
  std::vector<uint8_t> third = LzStreamWriter::FullLengths();
  third['z'] = 0;  // absent in the third table

  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  w.Literals("first");
  w.NewTables(second, true);  // coded against the first
  w.Literals("second block");
  w.Match(6, 7);
  w.NewTables(third, false);  // absolute again
  w.Literals("third");
  w.EndOfEntry(false);
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
}

TEST(LzDecoder, LengthCodeEscapesAndRunsStopAtTheTableEnds) {
  LzStreamWriter w;
  // Length-code lengths: 15 (escape 15 then 0), three zeros (escape 15 then
  // 1), then 5 for codes 4..19.
  std::vector<uint32_t> nibbles = {15, 0, 15, 1};
  Bytes codeLengths = {15, 0, 0, 0};
  for (int i = 4; i < 20; ++i) {
    nibbles.push_back(5);
    codeLengths.push_back(5);
  }
  // Main lengths 9 except a zero run over 257..270 (codes 17, 18, 16),
  // distance lengths 6, and a zero run of 138 that passes position 404.
  RawHeader(w, false, nibbles, codeLengths,
            {{9, 0, 0}, {17, 127, 7}, {17, 107, 7}, {18, 7, 3}, {18, 1, 3}, {9, 0, 0}, {16, 7, 3},
             {16, 7, 3}, {16, 4, 3}, {6, 0, 0}, {17, 48, 7}, {19, 127, 7}});
  std::vector<uint8_t> lengths(404, 0);
  for (int i = 0; i < 299; ++i) lengths[i] = i < 257 || i > 270 ? 9 : 0;
  for (int i = 299; i < 359; ++i) lengths[i] = 6;
  w.UseTables(lengths);
  w.Literals("escapes");
  w.Match(5, 3);  // a distance slot below 10: no low-distance table needed

  // Second header: a zero run that passes the 20 length-code lengths.
  w.MainSymbol(256);
  w.bits.Put(1, 1);
  nibbles.assign(16, 4);
  nibbles.push_back(15);
  nibbles.push_back(3);  // five zeros for the four codes 16..19
  codeLengths.assign(16, 4);
  codeLengths.resize(20, 0);
  std::vector<Code> codes;
  std::vector<uint8_t> next = LzStreamWriter::FullLengths();
  for (uint32_t i = 0; i < 404; ++i) codes.push_back({next[i], 0, 0});
  RawHeader(w, false, nibbles, codeLengths, codes);
  w.UseTables(next);
  w.Literals("and on");
  w.EndOfEntry(false);
  Session s;
  EXPECT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
}

TEST(LzDecoder, RepeatCodeAtTheFirstLengthFailsTheHeader) {
  LzStreamWriter w;
  const Bytes codeLengths(20, 5);
  RawHeader(w, false, std::vector<uint32_t>(20, 5), codeLengths, {{16, 0, 3}});
  for (int i = 0; i < 80; ++i) w.bits.PutByte(0x55);
  Session s;
  EXPECT_TRUE(s.Entry(w.Bytes(), 100).empty());
}

TEST(LzDecoder, EndCodeKeepsOrDropsTablesForTheNextSolidEntry) {
  std::vector<uint8_t> other = LzStreamWriter::FullLengths();
  for (uint32_t i = 0; i < 256; ++i) other[i] = static_cast<uint8_t>(8 + (i & 1));
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep" : "drop");
    LzStreamWriter w;
    Session s;
    w.Tables(LzStreamWriter::FullLengths());
    w.Literals("one ");
    w.EndOfEntry(keep);
    ASSERT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);

    w.NextSolidEntry();
    if (!keep) w.Tables(other);
    w.Literals("two");
    w.Match(4, 7);  // reaches back into the first entry
    w.EndOfEntry(true);
    const Bytes second = w.EntryExpected();
    EXPECT_EQ(second, Bytes({'t', 'w', 'o', 'o', 'n', 'e', ' '}));
    EXPECT_EQ(s.Entry(w.Bytes(), Size(second), true), second);
  }
}

TEST(LzDecoder, NonSolidEntryStartsOverAndNeedsAHeader) {
  LzStreamWriter w;
  Session s;
  w.Tables(LzStreamWriter::FullLengths());
  w.Literals("abcdef");
  w.Match(3, 2);
  w.EndOfEntry(true);
  ASSERT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
  // Kept tables do not survive a non-solid start: without a header the
  // literal codes are read as a header, which must not give the same text.
  LzStreamWriter body;
  body.UseTables(LzStreamWriter::FullLengths());
  body.Literals("xyz");
  body.EndOfEntry(true);
  EXPECT_NE(s.Entry(body.Bytes(), 3), body.expected);
  // With a header it decodes; code 258 finds no match to repeat.
  LzStreamWriter fresh;
  fresh.Tables(LzStreamWriter::FullLengths());
  fresh.RepeatLast();
  fresh.Literals("xyz");
  fresh.EndOfEntry(true);
  EXPECT_EQ(s.Entry(fresh.Bytes(), 3), fresh.expected);
}

TEST(LzDecoder, OutputIsClippedAtTargetSize) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  w.Literals("0123456789");
  for (int i = 0; i < 40; ++i) w.Match(200, 10);
  w.EndOfEntry(false);
  for (int64_t size : {int64_t{0}, int64_t{1}, int64_t{10}, int64_t{4000}, Size(w.expected)}) {
    Session s;
    const Bytes out = s.Entry(w.Bytes(), size);
    EXPECT_EQ(out, Bytes(w.expected.begin(), w.expected.begin() + size)) << size;
    EXPECT_EQ(s.decoder->ProducedSize(), Size(w.expected));
  }
}

// More than a window of output: flushes happen when the write position
// comes within 260 bytes of unflushed data, a match crosses the window's
// end, and clipping stops decoding after the flush that passes the size.
TEST(LzDecoder, MatchAcrossTheWindowEnd) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  w.Literals("abcdefghijklmnopqrstuvwxyz");
  const size_t window = LzDecoder::WindowSize;
  while (w.expected.size() < window - 300) w.Match(250, 26);
  while (w.expected.size() < window - 7) w.Literal(static_cast<uint8_t>('A' + w.expected.size() % 13));
  w.Match(40, 33);  // from 7 before the end to 33 past the start
  w.Match(100, 4194000);
  // Sources ahead of the destination: overlapping it, running into the
  // window's end, and the whole window back.
  w.Match(50, window - 5);
  w.Match(50, static_cast<uint32_t>(w.expected.size() % window) + 10);
  w.Match(20, window);
  w.Literals("tail");
  w.EndOfEntry(false);
  Session s;
  const Bytes out = s.Entry(w.Bytes(), Size(w.expected));
  ASSERT_EQ(out.size(), w.expected.size());
  EXPECT_TRUE(out == w.expected);
  for (uint32_t size : s.io.writes) EXPECT_GT(size, 0u);

  // Stop early: the entry ends at the first flush past the target.
  Session clipped;
  EXPECT_TRUE(clipped.Entry(w.Bytes(), 1000) == Bytes(w.expected.begin(), w.expected.begin() + 1000));
  EXPECT_GT(clipped.decoder->ProducedSize(), 1000);
  EXPECT_LT(clipped.decoder->ProducedSize(), Size(w.expected));
}

TEST(LzDecoder, InputShortReadsAndFailures) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  std::mt19937 random(3);
  for (int i = 0; i < 60000; ++i) w.Literal(static_cast<uint8_t>(random()));
  w.EndOfEntry(false);
  {
    Session s;  // reads of 16 bytes at a time still decode everything
    s.io.maxRead = 16;
    EXPECT_EQ(s.Entry(w.Bytes(), Size(w.expected)), w.expected);
  }
  for (int32_t reads : {0, 1, 2}) {
    Session s;  // a failing pipe ends the entry with what was decoded
    s.io.failAfterReads = reads;
    const Bytes out = s.Entry(w.Bytes(), Size(w.expected));
    EXPECT_LT(out.size(), w.expected.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), w.expected.begin())) << reads;
  }
  {
    Session s;  // input that stops short: a prefix, then whatever stale bytes give
    Bytes cut = w.Bytes();
    cut.resize(cut.size() / 2);
    const Bytes out = s.Entry(cut, Size(w.expected));
    ASSERT_GT(out.size(), 1000u);
    EXPECT_TRUE(std::equal(out.begin(), out.end() - 100, w.expected.begin()));
  }
}

TEST(LzDecoder, OnlyVersions29And36Decode) {
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  w.Literals("versioned");
  w.EndOfEntry(false);
  for (uint32_t version : {20u, 26u, 29u, 36u, 50u}) {
    Session s;
    const bool decodes = version == 29 || version == 36;
    EXPECT_EQ(s.Entry(w.Bytes(), 9, false, version), decodes ? w.expected : Bytes()) << version;
  }
}

TEST(LzDecoder, PpmBlockEndsTheEntryCleanly) {
  Session s;
  EXPECT_TRUE(s.Entry(Bytes{0xA0, 0x10, 1, 2, 3, 4, 5, 6}, 100).empty());
  // An LZ block that switches to PPM part way: output up to there.
  LzStreamWriter w;
  w.Tables(LzStreamWriter::FullLengths());
  w.Literals("lz part");
  w.MainSymbol(256);
  w.bits.Put(1, 1);
  w.bits.Align();
  w.bits.PutByte(0xA0);
  for (int i = 0; i < 40; ++i) w.bits.PutByte(0x5A);
  EXPECT_EQ(s.Entry(w.Bytes(), 100), w.expected);
  // A solid entry after it starts in PPM mode and ends at once.
  EXPECT_TRUE(s.Entry(Bytes(64, 0x33), 100, true).empty());
}

// Arbitrary bytes, solid and not, short and long: never a crash or a hang,
// never more output than asked for.
TEST(LzDecoder, ArbitraryInputIsHarmless) {
  std::mt19937 random(99);
  Session s;
  for (int round = 0; round < 300; ++round) {
    Bytes packed(random() % 3 == 0 ? random() % 64 : random() % 40000);
    for (auto& b : packed) b = static_cast<uint8_t>(random());
    if (!packed.empty() && round % 2 == 0) packed[0] &= 0x7F;  // mostly LZ headers
    const int64_t size = random() % 200000;
    const Bytes out = s.Entry(packed, size, round % 3 != 0, round % 5 == 0 ? 36 : 29);
    ASSERT_LE(Size(out), size);
  }
}
