// Keys derived earlier, so that an archive whose entries share password and
// salt pays for one derivation. Four entries, replaced round robin.
//
// An entry is found by a fingerprint of its password (SHA-1 over the
// password, the salt and the version class), never by the password itself:
// a cache that lives as long as the process must not keep a plaintext copy
// of what the user typed. The fingerprint costs a guesser one hash where the
// key costs 2^18, so the entries are wiped at the end of each run that used
// them, with the keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypt/aes.h"
#include "crypt/password.h"

class KeyCache {
public:
  KeyCache() = default;
  ~KeyCache() { Wipe(); }
  KeyCache(const KeyCache&) = delete;
  KeyCache& operator=(const KeyCache&) = delete;

  // The key and IV stored for `password` (already cut to its usable length),
  // `salt` (KdfSaltSize bytes, or null) and the version class; false when
  // there are none.
  bool Find(const char* password, const uint8_t* salt, bool versionIs36OrMore, uint8_t key[aes::KeySize],
            uint8_t iv[aes::BlockSize]) const;
  // Keeps them, in place of the oldest entry once all four are taken.
  void Store(const char* password, const uint8_t* salt, bool versionIs36OrMore, const uint8_t key[aes::KeySize],
             const uint8_t iv[aes::BlockSize]);
  // Forgets every entry, overwriting keys and fingerprints.
  void Wipe();

private:
  static constexpr size_t FingerprintSize = 20;
  struct Entry {
    bool used;
    uint8_t fingerprint[FingerprintSize];
    bool hasSalt;
    uint8_t salt[KdfSaltSize];
    bool versionIs36OrMore;
    uint8_t key[aes::KeySize];
    uint8_t iv[aes::BlockSize];
  };

  static void Fingerprint(const char* password, const uint8_t* salt, bool versionIs36OrMore,
                          uint8_t out[FingerprintSize]);
  bool Matches(const Entry& entry, const uint8_t fingerprint[FingerprintSize], const uint8_t* salt,
               bool versionIs36OrMore) const;

  Entry entries_[4] = {};
  uint32_t nextReplacement_ = 0;
};
