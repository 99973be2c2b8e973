// Volume names from arbitrary bytes: the next name in both numberings,
// three times over (carries that add a digit or turn one into a letter),
// the wide twin of each step, and the first volume's name. The name comes
// from the command line or from the archive being followed, so any bytes
// may reach it; the counting must stay within the name buffer.
//
// The input: an option byte (bit 0: old numbering; bits 1 to 7: the size
// of the first volume name's output buffer), then the name, cut at a zero
// byte and at 1023 characters.
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/volume_names.h"
#include "support/charset.h"
#include "support/strings.h"

namespace {

constexpr uint8_t OldNumbering = 1;
constexpr int Steps = 3;

void CheckTerminated(const char* name) {
  if (memchr(name, 0, NameBufferSize) == nullptr) __builtin_trap();
}

void CheckTerminated(const char16_t* name) {
  for (size_t i = 0; i < NameBufferSize; ++i)
    if (name[i] == 0) return;
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  size_t length = size - 1;
  if (length > NameBufferSize - 1) length = NameBufferSize - 1;
  const void* zero = memchr(data + 1, 0, length);
  if (zero != nullptr) length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data + 1));

  // Buffers of exactly the documented size, so that any step past them is
  // caught.
  std::vector<char> name(NameBufferSize, 0), previous(NameBufferSize);
  memcpy(name.data(), data + 1, length);
  std::vector<char16_t> wide(NameBufferSize), nextWide(NameBufferSize);
  bool hasWide = NarrowToWide(name.data(), wide.data(), NameBufferSize);

  const size_t firstSize = (options >> 1) + 1u;
  std::vector<char> first(firstSize);
  if (FirstVolumeName(name.data(), first.data(), firstSize) && memchr(first.data(), 0, firstSize) == nullptr)
    __builtin_trap();

  for (int step = 0; step < Steps; ++step) {
    memcpy(previous.data(), name.data(), NameBufferSize);
    NextVolumeName(name.data(), (options & OldNumbering) != 0);
    CheckTerminated(name.data());
    const char* digit = FindVolumeNumber(name.data());
    if (digit < name.data() || digit > name.data() + StrLen(name.data())) __builtin_trap();
    if (hasWide) {
      hasWide = NextVolumeNameW(previous.data(), name.data(), wide.data(), nextWide.data());
      if (hasWide) CheckTerminated(nextWide.data());
      wide.swap(nextWide);
    }
  }
  return 0;
}
