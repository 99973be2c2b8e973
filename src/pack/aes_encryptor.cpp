// AES-128 encryption (FIPS-197): one table combines SubBytes and MixColumns
// for a byte, its rotations serve the other rows. Built at compile time from
// the shared S-box.
#include "pack/aes_encryptor.h"

#include <cstring>

#include "crypt/crypto_instructions.h"
#include "support/memory.h"

namespace {

using aes::Multiply;
using aes::SBox;

// A struct, so that a constexpr function can build and return the table whole.
struct ForwardTable {
  uint32_t word[256];
};

constexpr ForwardTable MakeForwardTable() {
  ForwardTable table{};
  for (int x = 0; x < 256; x++) {
    const uint8_t s = SBox[x];
    // The column (2s, s, s, 3s) from the top byte down is MixColumns applied to the substituted
    // byte; rotating it by 8, 16 or 24 bits gives that byte's share in the other rows.
    table.word[x] = uint32_t(Multiply(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | Multiply(s, 3);
  }
  return table;
}

constexpr ForwardTable Te = MakeForwardTable();
// S-box of 0x00 is 0x63, so 2·0x63 = 0xC6 and 3·0x63 = 0xC6 ^ 0x63 = 0xA5, matching the first
// entry.
static_assert(Te.word[0x00] == 0xC66363A5u && Te.word[0xFF] == 0x2C16163Au);

// One output column of a middle round: ShiftRows is done by the callers rotating which state word
// supplies each row's byte.
inline uint32_t Round(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return Te.word[a >> 24] ^ aes::Ror(Te.word[(b >> 16) & 0xFF], 8) ^ aes::Ror(Te.word[(c >> 8) & 0xFF], 16) ^
         aes::Ror(Te.word[d & 0xFF], 24);
}

// The last round has no MixColumns, so it uses the plain S-box.
inline uint32_t LastRound(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return uint32_t(SBox[a >> 24]) << 24 | uint32_t(SBox[(b >> 16) & 0xFF]) << 16 |
         uint32_t(SBox[(c >> 8) & 0xFF]) << 8 | SBox[d & 0xFF];
}

void EncryptBlock(const uint8_t roundKeys[aes::Rounds + 1][aes::BlockSize], uint8_t* block) {
  const uint8_t* rk = roundKeys[0];
  uint32_t s0 = LoadBig32(block) ^ LoadBig32(rk), s1 = LoadBig32(block + 4) ^ LoadBig32(rk + 4);
  uint32_t s2 = LoadBig32(block + 8) ^ LoadBig32(rk + 8), s3 = LoadBig32(block + 12) ^ LoadBig32(rk + 12);
  for (int round = 1; round < aes::Rounds; round++) {
    rk = roundKeys[round];
    const uint32_t t0 = Round(s0, s1, s2, s3) ^ LoadBig32(rk);
    const uint32_t t1 = Round(s1, s2, s3, s0) ^ LoadBig32(rk + 4);
    const uint32_t t2 = Round(s2, s3, s0, s1) ^ LoadBig32(rk + 8);
    const uint32_t t3 = Round(s3, s0, s1, s2) ^ LoadBig32(rk + 12);
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk = roundKeys[aes::Rounds];
  StoreBig32(block, LastRound(s0, s1, s2, s3) ^ LoadBig32(rk));
  StoreBig32(block + 4, LastRound(s1, s2, s3, s0) ^ LoadBig32(rk + 4));
  StoreBig32(block + 8, LastRound(s2, s3, s0, s1) ^ LoadBig32(rk + 8));
  StoreBig32(block + 12, LastRound(s3, s0, s1, s2) ^ LoadBig32(rk + 12));
}

}  // namespace

AesEncryptor::~AesEncryptor() {
  // Clears the key schedule and chain before the memory is released.
  MemWipe(roundKeys_, sizeof roundKeys_);
  MemWipe(chain_, sizeof chain_);
}

void AesEncryptor::SetKey(const uint8_t key[aes::KeySize], const uint8_t iv[aes::BlockSize]) {
  aes::ExpandKey(key, roundKeys_);
  memcpy(chain_, iv, aes::BlockSize);
}

void AesEncryptor::EncryptCbc(uint8_t* data, size_t blocks) {
  // The instruction path stores the final state back into chain_, so the chain continues across
  // calls whichever path runs.
  if (UseAesInstructions()) {
    AesEncryptCbcAesNi(roundKeys_, chain_, data, blocks);
    return;
  }
  for (size_t i = 0; i < blocks; i++) {
    uint8_t* block = data + 16 * i;
    // CBC: each block is XORed with the previous ciphertext (the IV first) before encryption, and
    // its ciphertext becomes the next chain value.
    for (int k = 0; k < aes::BlockSize; k++) block[k] ^= chain_[k];
    EncryptBlock(roundKeys_, block);
    memcpy(chain_, block, aes::BlockSize);
  }
}
