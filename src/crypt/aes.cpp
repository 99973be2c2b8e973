// AES-128 decryption (FIPS-197) by the equivalent inverse cipher: one table
// combines InvSubBytes and InvMixColumns for a byte (its rotations serve the
// other rows), so a round is sixteen lookups and XORs with a round key that
// has itself been through InvMixColumns. The table is built at compile time
// from the inverse S-box; the instruction path is in aes_hardware.cpp.
#include "crypt/aes.h"

#include <cstring>

#include "crypt/aes_hardware.h"
#include "crypt/crypto_instructions.h"
#include "support/memory.h"

namespace {

using aes::InvSBox;
using aes::Multiply;

// Row 0 of InvMixColumns applied to InvSubBytes(x): 14s, 9s, 13s, 11s, most
// significant byte first.
struct InverseTable {
  uint32_t word[256];
};

constexpr InverseTable MakeInverseTable() {
  InverseTable table{};
  for (int x = 0; x < 256; x++) {
    const uint8_t s = InvSBox[x];
    // With InvSBox[x] equal to 1 the packed entry is 0x0E090D0B, the four coefficients themselves;
    // each entry is one row of InvMixColumns applied to that byte.
    table.word[x] = uint32_t(Multiply(s, 14)) << 24 | uint32_t(Multiply(s, 9)) << 16 |
                    uint32_t(Multiply(s, 13)) << 8 | Multiply(s, 11);
  }
  return table;
}

constexpr InverseTable Td = MakeInverseTable();
static_assert(Td.word[0x00] == 0x51F4A750u && Td.word[0xFF] == 0xD0B85742u);

// Each state word gives one byte: a the top one, through the table itself; b, c and d the next
// ones, through rotations by 8, 16 and 24, which stand for rows 1 to 3 of the table.
inline uint32_t InvRound(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return Td.word[a >> 24] ^ aes::Ror(Td.word[(b >> 16) & 0xFF], 8) ^ aes::Ror(Td.word[(c >> 8) & 0xFF], 16) ^
         aes::Ror(Td.word[d & 0xFF], 24);
}

inline uint32_t InvLastRound(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return uint32_t(InvSBox[a >> 24]) << 24 | uint32_t(InvSBox[(b >> 16) & 0xFF]) << 16 |
         uint32_t(InvSBox[(c >> 8) & 0xFF]) << 8 | InvSBox[d & 0xFF];
}

void DecryptBlock(const uint8_t roundKeys[aes::Rounds + 1][aes::BlockSize], const uint8_t* in, uint8_t* out) {
  // Decryption walks the keys backwards, from the last one down to round 0. The middle keys must
  // have been through InvMixColumns, which AesSetKey does when decrypting is 1.
  const uint8_t* rk = roundKeys[aes::Rounds];
  uint32_t s0 = LoadBig32(in) ^ LoadBig32(rk), s1 = LoadBig32(in + 4) ^ LoadBig32(rk + 4);
  uint32_t s2 = LoadBig32(in + 8) ^ LoadBig32(rk + 8), s3 = LoadBig32(in + 12) ^ LoadBig32(rk + 12);
  for (int round = aes::Rounds - 1; round >= 1; round--) {
    rk = roundKeys[round];
    // The argument order is InvShiftRows: column i takes row r from column i - r mod 4. So t1
    // takes row 1 from s0, row 2 from s3 and row 3 from s2.
    const uint32_t t0 = InvRound(s0, s3, s2, s1) ^ LoadBig32(rk);
    const uint32_t t1 = InvRound(s1, s0, s3, s2) ^ LoadBig32(rk + 4);
    const uint32_t t2 = InvRound(s2, s1, s0, s3) ^ LoadBig32(rk + 8);
    const uint32_t t3 = InvRound(s3, s2, s1, s0) ^ LoadBig32(rk + 12);
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  // The final round has no InvMixColumns, so it uses bare InvSBox bytes and the untouched round
  // key 0.
  rk = roundKeys[0];
  StoreBig32(out, InvLastRound(s0, s3, s2, s1) ^ LoadBig32(rk));
  StoreBig32(out + 4, InvLastRound(s1, s0, s3, s2) ^ LoadBig32(rk + 4));
  StoreBig32(out + 8, InvLastRound(s2, s1, s0, s3) ^ LoadBig32(rk + 8));
  StoreBig32(out + 12, InvLastRound(s3, s2, s1, s0) ^ LoadBig32(rk + 12));
}

void InvMixColumns(uint8_t block[aes::BlockSize]) {
  for (int c = 0; c < 16; c += 4) {
    const uint8_t b0 = block[c], b1 = block[c + 1], b2 = block[c + 2], b3 = block[c + 3];
    block[c] = Multiply(b0, 14) ^ Multiply(b1, 11) ^ Multiply(b2, 13) ^ Multiply(b3, 9);
    block[c + 1] = Multiply(b0, 9) ^ Multiply(b1, 14) ^ Multiply(b2, 11) ^ Multiply(b3, 13);
    block[c + 2] = Multiply(b0, 13) ^ Multiply(b1, 9) ^ Multiply(b2, 14) ^ Multiply(b3, 11);
    block[c + 3] = Multiply(b0, 11) ^ Multiply(b1, 13) ^ Multiply(b2, 9) ^ Multiply(b3, 14);
  }
}

void PortableDecryptCbc(AesContext& ctx, const uint8_t* input, uint32_t blocks, uint8_t* output) {
  for (uint32_t i = 0; i < blocks; i++) {
    uint8_t cipher[aes::BlockSize];
    // The cipher block is copied before output is written, so input and output may be the same
    // buffer. The copy also becomes the next iv, which chains CBC across calls.
    memcpy(cipher, input + 16 * i, aes::BlockSize);
    uint8_t plain[aes::BlockSize];
    DecryptBlock(ctx.roundKeys, cipher, plain);
    for (int k = 0; k < aes::BlockSize; k++) output[16 * i + k] = uint8_t(plain[k] ^ ctx.iv[k]);
    memcpy(ctx.iv, cipher, aes::BlockSize);
  }
}

}  // namespace

void AesSetKey(AesContext& ctx, int32_t decrypting, const uint8_t key[aes::KeySize],
               const uint8_t iv[aes::BlockSize]) {
  ctx.decrypting = decrypting;
  memcpy(ctx.iv, iv, aes::BlockSize);
  aes::ExpandKey(key, ctx.roundKeys);
  if (decrypting == 1)
    for (int round = 1; round < aes::Rounds; round++) InvMixColumns(ctx.roundKeys[round]);
}

int32_t AesDecryptCbc(AesContext& ctx, const uint8_t* input, int32_t length, uint8_t* output) {
  if (input == nullptr || length <= 0) return 0;
  // Only whole blocks are decrypted. A length of 40 gives 2 blocks and returns 32, and the last 8
  // bytes neither reach output nor change iv.
  const uint32_t blocks = uint32_t(length) / aes::BlockSize;
  if (UseAesInstructions()) {
    AesDecryptCbcAesNi(ctx.roundKeys, ctx.iv, input, blocks, output);
  } else {
    PortableDecryptCbc(ctx, input, blocks, output);
  }
  return int32_t(blocks * aes::BlockSize);
}

void AesWipe(AesContext& ctx) {
  // Round keys and iv together allow decryption of further data, so both are cleared.
  MemWipe(ctx.roundKeys, sizeof ctx.roundKeys);
  MemWipe(ctx.iv, sizeof ctx.iv);
}
