// How far the building of an archive is. Its own small interface beside the
// interaction hooks, which speak of extraction (volumes, entry starts):
// building knows only the bytes of all inputs and the entry at hand.
#pragma once

#include <cstdint>
#include <string>

class BuildProgress {
public:
  // `done` of `total` bytes of input, `entry` (an archive name) being worked
  // on. May let the front end handle a waiting message (and so a cancel).
  virtual void ShowWork(uint64_t total, uint64_t done, const std::string& entry) = 0;

protected:
  ~BuildProgress() = default;
};
