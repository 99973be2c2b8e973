// How far the encoders are with an entry. A large entry takes seconds to
// pack; a front end that learns of its bytes only when the whole entry is
// done shows a bar that stands still meanwhile.
#pragma once

#include <cstdint>

class PackProgress {
public:
  // `bytes` more of the entry's input have been coded. Called on the thread
  // that called EncodeEntry, never from a worker; the counts of one entry
  // add up to at most its size.
  virtual void BytesPacked(uint64_t bytes) = 0;

protected:
  ~PackProgress() = default;
};
