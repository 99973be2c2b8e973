/*
 * Checks the growth rule and how the int, byte and wide arrays keep their items through growing,
 * resizing, copying and clearing. Add grows the count by its argument, Push appends one value, and
 * a count past INT32_MAX ends the process through the out-of-memory handler.
 */
#include "support/growable_array.h"

#include <gtest/gtest.h>

TEST(GrowableArray, GrowthRule) {
  struct Case {
    int32_t capacity;
    int64_t needed;
    int32_t grown;
  };
  const Case cases[] = {
      {0, 1, 32},        {100, 101, 157},   {0, 33, 33},       {4, 5, 37},
      {100, 500, 500},   {INT32_MAX - 10, INT32_MAX, INT32_MAX}, {0, int64_t(INT32_MAX) + 1, -1},
  };
  // Every case agrees with capacity + capacity/4 + 32, raised to needed and capped at INT32_MAX:
  // 100 gives 157, 4 gives 37, and a need above INT32_MAX gives -1.
  for (const Case& c : cases) EXPECT_EQ(GrowCapacity(c.capacity, c.needed), c.grown) << c.capacity << " " << c.needed;
}

TEST(GrowableArray, AddResizePushKeepContents) {
  IntArray a;
  a.Add(1);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.capacity, 32);
  for (int32_t i = 0; i < 200; i++) a.Push(i);
  EXPECT_EQ(a.count, 201);
  for (int32_t i = 0; i < 200; i++) ASSERT_EQ(a[i + 1], i);

  a.Resize(3);
  EXPECT_EQ(a.count, 3);
  const int32_t capacity = a.capacity;
  a.Resize(capacity);
  EXPECT_EQ(a.capacity, capacity) << "resizing within the capacity never reallocates";
  EXPECT_EQ(a[2], 1);

  a.Clear();
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
}

TEST(GrowableArray, ReserveIsExactAndGrowsFromThere) {
  ByteArray b;
  b.Push(7);
  b.Reserve(100);
  EXPECT_EQ(b.count, 100);
  EXPECT_EQ(b.capacity, 100);
  b.Add(1);
  EXPECT_EQ(b.capacity, 157);
  b.Reserve(0);
  EXPECT_EQ(b.items, nullptr);
}

TEST(GrowableArray, PushOfOwnElementSurvivesGrowth) {
  WideArray w;
  w.Push(u'q');
  while (w.count < w.capacity) w.Push(u'-');
  w.Push(w[0]);
  EXPECT_EQ(w[w.count - 1], u'q');
}

TEST(GrowableArray, AssignCopies) {
  WideArray a, b;
  // The loop also takes the string's terminating zero, so the items can be read as a string below.
  for (char16_t c : u"hello") a.Push(c);
  b.Push(u'x');
  b.Assign(a);
  ASSERT_EQ(b.count, a.count);
  EXPECT_EQ(std::u16string(b.items), u"hello");
  EXPECT_NE(b.items, a.items);
  WideArray empty;
  b.Assign(empty);
  EXPECT_EQ(b.count, 0);
}

TEST(GrowableArray, HeapObjectsAreFreedWithTheirArray) {
  ByteArray* heapArray = NewObject<ByteArray>();
  ASSERT_NE(heapArray, nullptr);
  heapArray->Add(1000);
  DeleteObject(heapArray);  // the sanitizer build reports a leak otherwise
  DeleteObject<ByteArray>(nullptr);
}

static void ExitWith9() {
  exit(9);
}

TEST(GrowableArrayDeathTest, ExhaustionIsFatal) {
  // A count no 32-bit array can hold: refused before any allocation is tried.
  EXPECT_EXIT(
      {
        IntArray a;
        a.count = INT32_MAX;
        a.Add(1);
      },
      testing::ExitedWithCode(8), "");
  // The same overflow, INT32_MAX - 1 + 2, now exits with 9 through the installed handler, so the
  // refusal goes through that handler.
  EXPECT_EXIT(
      {
        SetOutOfMemoryHandler(ExitWith9);
        ByteArray a;
        a.count = INT32_MAX - 1;
        a.Add(2);
      },
      testing::ExitedWithCode(9), "");
}
