// The AES-128 key and IV of an encrypted entry or header set, derived from
// the password and the 8-byte salt with 2^18 rounds of SHA-1. Derived keys
// stay in a process-wide KeyCache (crypt/key_cache.h) until a run that used
// them wipes it.
//
// The derivation runs on one thread at a time (the cache and the SHA-1
// workspace are shared).
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypt/aes.h"
#include "crypt/password.h"


// The cipher of one stream (an entry's data, a set of headers) with the key
// and IV it was last given.
struct KeySlot {
  AesContext aes;
  uint8_t key[aes::KeySize] = {};
  uint8_t iv[aes::BlockSize] = {};
};

// The key and IV for `password` (at most MaxPasswordLength bytes are used)
// and `salt` (KdfSaltSize bytes, or null for none), from the cache or
// derived. `versionIs36OrMore` selects the hashing of the newer format
// version. False, with nothing written, for an empty password.
bool DeriveKeyAndIv(const char* password, const uint8_t* salt, bool versionIs36OrMore,
                    uint8_t key[aes::KeySize], uint8_t iv[aes::BlockSize]);

// Sets `slot` up for decryption. With an empty password or `versionBelow29`
// nothing happens and the slot keeps what it had.
void DeriveKey(KeySlot& slot, const char* password, const uint8_t* salt, bool versionIs36OrMore,
               bool versionBelow29);

// Decrypts the whole blocks of `length` bytes in place, continuing the chain.
inline int32_t DecryptInPlace(KeySlot& slot, uint8_t* data, int32_t length) {
  return AesDecryptCbc(slot.aes, data, length, data);
}

// Zeroes the slot's key, IV and cipher state.
void WipeKeySlot(KeySlot& slot);

// Forgets every cached key: at the end of a run that derived keys.
void WipeKeyCache();

// Derivations actually run (cache misses) since the process started.
uint32_t KeyDerivationsRun();
