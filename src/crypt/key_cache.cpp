/*
 * Caches derived AES keys and IVs in four slots, looked up by a SHA-1 fingerprint of password,
 * salt and version flag. Store fills the slots in rotation. Find takes the first slot whose flags,
 * salt and fingerprint all match. Wipe zeroes everything.
 */
#include "crypt/key_cache.h"

#include "crypt/sha1.h"
#include "support/memory.h"
#include "support/strings.h"

namespace {

// The longest input: a password, its terminator, the salt and the version.
constexpr size_t MaxFingerprintInput = PasswordBufferSize + KdfSaltSize + 1;

}  // namespace

void KeyCache::Fingerprint(const char* password, const uint8_t* salt, bool versionIs36OrMore,
                           uint8_t out[FingerprintSize]) {
  // Sized for the longest case: 127 password bytes, the terminator, 8 salt bytes and the version
  // byte, 137 in all.
  uint8_t input[MaxFingerprintInput];
  size_t length = 0;
  // The MaxPasswordLength bound keeps the writes inside the buffer even when a longer string is
  // passed.
  for (; password[length] != 0 && length < MaxPasswordLength; length++) input[length] = static_cast<uint8_t>(password[length]);
  input[length++] = 0;
  if (salt != nullptr) {
    MemCopy(input + length, salt, KdfSaltSize);
    length += KdfSaltSize;
  }
  input[length++] = versionIs36OrMore ? 1 : 0;
  Sha1Context ctx;
  Sha1Init(ctx);
  // With handsOff set, SHA-1 compresses copies and leaves this buffer unaltered.
  Sha1Update(ctx, input, static_cast<uint32_t>(length), true);
  uint32_t digest[5];
  Sha1Final(ctx, digest, true);
  Sha1DigestBytes(digest, out);
  MemWipe(digest, sizeof digest);
  MemWipe(input, sizeof input);
}

bool KeyCache::Matches(const Entry& entry, const uint8_t fingerprint[FingerprintSize], const uint8_t* salt,
                       bool versionIs36OrMore) const {
  // An unused slot never matches, nor does one whose salt presence or version class differs.
  if (!entry.used || entry.hasSalt != (salt != nullptr) || entry.versionIs36OrMore != versionIs36OrMore)
    return false;
  if (salt != nullptr && !MemEqual(entry.salt, salt, KdfSaltSize)) return false;
  return MemEqual(entry.fingerprint, fingerprint, FingerprintSize);
}

bool KeyCache::Find(const char* password, const uint8_t* salt, bool versionIs36OrMore, uint8_t key[aes::KeySize],
                    uint8_t iv[aes::BlockSize]) const {
  uint8_t fingerprint[FingerprintSize];
  Fingerprint(password, salt, versionIs36OrMore, fingerprint);
  bool found = false;
  for (const Entry& entry : entries_) {
    if (!Matches(entry, fingerprint, salt, versionIs36OrMore)) continue;
    MemCopy(key, entry.key, aes::KeySize);
    MemCopy(iv, entry.iv, aes::BlockSize);
    found = true;
    break;
  }
  MemWipe(fingerprint, sizeof fingerprint);
  return found;
}

void KeyCache::Store(const char* password, const uint8_t* salt, bool versionIs36OrMore,
                     const uint8_t key[aes::KeySize], const uint8_t iv[aes::BlockSize]) {
  Entry& entry = entries_[nextReplacement_];
  // Rotates 0, 1, 2, 3, 0, so the fifth Store overwrites the first slot, whatever Find has hit
  // since.
  nextReplacement_ = (nextReplacement_ + 1) % 4;
  entry.used = true;
  Fingerprint(password, salt, versionIs36OrMore, entry.fingerprint);
  entry.hasSalt = salt != nullptr;
  if (salt != nullptr) MemCopy(entry.salt, salt, KdfSaltSize);
  entry.versionIs36OrMore = versionIs36OrMore;
  MemCopy(entry.key, key, aes::KeySize);
  MemCopy(entry.iv, iv, aes::BlockSize);
}

void KeyCache::Wipe() {
  MemWipe(entries_, sizeof entries_);
  // Restarting at slot 0 makes the next Stores fill the slots in order again.
  nextReplacement_ = 0;
}
