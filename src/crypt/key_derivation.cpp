// Key derivation. The hash input is the password as UTF-16 bytes, low byte
// first, followed by the salt; each of the 0x40000 rounds hashes the input
// and the round number's three low bytes. Every 0x4000 rounds a copy of the
// context is finished and the low byte of its E word becomes the next IV
// byte; the final digest's words A to D, least significant byte first, are
// the key.
//
// With the older format version the hashing runs without `handsOff`: whole
// 64-byte blocks taken straight from the input buffer (passwords with salt
// of 65 bytes or more) are overwritten by the SHA-1 schedule, and the later
// rounds hash the altered buffer. That is part of the format, so the one
// buffer is reused for every round and never refreshed.
#include "crypt/key_derivation.h"

#include <cstring>

#include "crypt/key_cache.h"
#include "crypt/sha1.h"
#include "support/charset.h"
#include "support/memory.h"

namespace {

constexpr uint32_t Rounds = 0x40000;
constexpr uint32_t IvStep = Rounds / aes::BlockSize;
// Rounds hashed with one update where that gives the same digest.
constexpr uint32_t RoundsPerBatch = 64;

// Process-wide: the derivation has no owner that lives across the entries
// and archives of a run, and a key is worth keeping for all of them.
KeyCache keyCache;
uint32_t derivationsRun = 0;

// The password as the derivation sees it: cut to MaxPasswordLength bytes.
void CopyPassword(const char* password, char (&out)[PasswordBufferSize]) {
  size_t n = 0;
  while (n < MaxPasswordLength && password[n] != 0) {
    out[n] = password[n];
    n++;
  }
  memset(out + n, 0, sizeof out - n);
}

// UTF-16 of the password, low byte first, then the salt. A password the code
// page cannot convert is taken byte by byte as units, so every password
// still gives a key, the same for the writer and the reader.
uint32_t BuildHashInput(const char* password, const uint8_t* salt, uint8_t* input) {
  char16_t wide[MaxPasswordLength + 1];
  if (!NarrowToWide(password, wide, MaxPasswordLength + 1)) {
    size_t n = 0;
    for (; password[n] != 0; n++) wide[n] = char16_t(uint8_t(password[n]));
    wide[n] = 0;
  }
  uint32_t length = 0;
  for (size_t i = 0; i < MaxPasswordLength && wide[i] != 0; i++) {
    input[length++] = uint8_t(wide[i]);
    input[length++] = uint8_t(wide[i] >> 8);
  }
  MemWipe(wide, sizeof wide);
  if (salt != nullptr) {
    memcpy(input + length, salt, KdfSaltSize);
    length += KdfSaltSize;
  }
  return length;
}

void Derive(const char* password, const uint8_t* salt, bool versionIs36OrMore, uint8_t key[aes::KeySize],
            uint8_t iv[aes::BlockSize]) {
  uint8_t input[2 * MaxPasswordLength + KdfSaltSize];
  const uint32_t length = BuildHashInput(password, salt, input);
  const bool handsOff = versionIs36OrMore;

  // Unless blocks are taken straight from the input buffer and altered
  // (the older version with 65 bytes of input or more), the rounds hash one
  // plain stream, and runs of rounds between two IV bytes go in one update:
  // far fewer calls, the same digest.
  const bool plainStream = handsOff || length <= 64;
  uint8_t batch[RoundsPerBatch * (sizeof input + 3)];
  Sha1Context ctx;
  Sha1Init(ctx);
  uint32_t words[5];
  for (uint32_t i = 0; i < Rounds;) {
    if (plainStream && i % IvStep != 0) {
      const uint32_t untilIv = IvStep - i % IvStep;
      const uint32_t n = untilIv < RoundsPerBatch ? untilIv : RoundsPerBatch;
      uint8_t* p = batch;
      for (uint32_t k = i; k < i + n; k++) {
        memcpy(p, input, length);
        p[length] = uint8_t(k);
        p[length + 1] = uint8_t(k >> 8);
        p[length + 2] = uint8_t(k >> 16);
        p += length + 3;
      }
      // The batch is ours to alter: without handsOff no copy is made.
      Sha1Update(ctx, batch, uint32_t(p - batch), false);
      i += n;
      continue;
    }
    Sha1Update(ctx, input, length, handsOff);
    uint8_t counter[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
    Sha1Update(ctx, counter, 3, handsOff);
    if (i % IvStep == 0) {
      Sha1Context copy = ctx;
      Sha1Final(copy, words, handsOff);
      iv[i / IvStep] = uint8_t(words[4]);
    }
    i++;
  }
  MemWipe(batch, sizeof batch);
  Sha1Final(ctx, words, handsOff);
  for (int w = 0; w < 4; w++)
    for (int b = 0; b < 4; b++) key[4 * w + b] = uint8_t(words[w] >> (8 * b));
  MemWipe(words, sizeof words);
  MemWipe(input, sizeof input);
  derivationsRun++;
}

}  // namespace

bool DeriveKeyAndIv(const char* password, const uint8_t* salt, bool versionIs36OrMore,
                    uint8_t key[aes::KeySize], uint8_t iv[aes::BlockSize]) {
  if (password == nullptr || password[0] == 0) return false;
  char cut[PasswordBufferSize];
  CopyPassword(password, cut);
  if (!keyCache.Find(cut, salt, versionIs36OrMore, key, iv)) {
    Derive(cut, salt, versionIs36OrMore, key, iv);
    keyCache.Store(cut, salt, versionIs36OrMore, key, iv);
  }
  MemWipe(cut, sizeof cut);
  return true;
}

void WipeKeyCache() { keyCache.Wipe(); }

void DeriveKey(KeySlot& slot, const char* password, const uint8_t* salt, bool versionIs36OrMore,
               bool versionBelow29) {
  if (versionBelow29) return;
  if (!DeriveKeyAndIv(password, salt, versionIs36OrMore, slot.key, slot.iv)) return;
  AesSetKey(slot.aes, 1, slot.key, slot.iv);
}

void WipeKeySlot(KeySlot& slot) {
  AesWipe(slot.aes);
  MemWipe(slot.key, sizeof slot.key);
  MemWipe(slot.iv, sizeof slot.iv);
}

uint32_t KeyDerivationsRun() { return derivationsRun; }
