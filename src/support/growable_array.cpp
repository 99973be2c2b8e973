/*
 * Grows by a quarter plus 32 (100 becomes 157), capped at INT32_MAX and never below the request.
 */
#include "support/growable_array.h"

int32_t GrowCapacity(int32_t capacity, int64_t needed) {
  if (needed > INT32_MAX) return -1;
  int64_t grown = int64_t(capacity) + capacity / 4 + 32;
  if (grown > INT32_MAX) grown = INT32_MAX;
  return int32_t(grown < needed ? needed : grown);
}
