#include "unpack/ppm_arena.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "support/memory.h"

#if !defined(MOQ_SANITIZER_ALLOCATOR)
// An arena the heap cannot supply takes the out-of-memory exit, as the
// 32-bit stub does when a header asks for more than it can get.
TEST(PpmArenaDeathTest, ArenaBeyondTheHeapTakesTheOutOfMemoryExit) {
  EXPECT_EXIT(
      {
        PpmArena arena;
        arena.CreateArena(1);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // Below what the process already maps: every large allocation
        // from here on fails.
        limit.rlim_cur = 128u << 20;
        setrlimit(RLIMIT_AS, &limit);
        arena.CreateArena(256);
      },
      testing::ExitedWithCode(8), "");
}
#endif
