// The key derivation and AES-128 CBC decryption against OpenSSL on the same
// bytes, in one process, for scripts/bench. One line per measurement:
//   kdf <path> <bytes hashed> <our seconds> <OpenSSL SHA-1 seconds>
//   aes <path> <bytes> <our seconds> <OpenSSL seconds>
// <path> is "instructions" or "portable". Times are the best of several
// runs, ours and OpenSSL's taken in turn so that a busy machine slows both
// alike; the derivation runs with a new password each time, so the cache
// never answers.
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "crypt/aes.h"
#include "crypt/crypto_instructions.h"
#include "crypt/key_derivation.h"

namespace {

constexpr int Runs = 9;
constexpr uint32_t KdfRounds = 0x40000;
constexpr size_t AesBytes = 64 << 20;
const uint8_t Salt[8] = {0x5A, 0x17, 0x33, 0x90, 0x01, 0xC4, 0x7E, 0x2B};

// The bytes one derivation hashes: password as UTF-16LE and salt, then the
// round number, for every round.
std::vector<uint8_t> KdfStream(const std::string& password) {
  std::vector<uint8_t> input;
  for (char c : password) {
    input.push_back(uint8_t(c));
    input.push_back(0);
  }
  input.insert(input.end(), Salt, Salt + 8);
  std::vector<uint8_t> stream;
  stream.reserve((input.size() + 3) * KdfRounds);
  for (uint32_t i = 0; i < KdfRounds; i++) {
    stream.insert(stream.end(), input.begin(), input.end());
    stream.push_back(uint8_t(i));
    stream.push_back(uint8_t(i >> 8));
    stream.push_back(uint8_t(i >> 16));
  }
  return stream;
}

double OpenSslSha1(const std::vector<uint8_t>& stream) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLength = 0;
  const auto start = std::chrono::steady_clock::now();
  EVP_Digest(stream.data(), stream.size(), md, &mdLength, EVP_sha1(), nullptr);
  return Seconds(start);
}

double OurDerivation(const char* path, int& serial) {
  // Same length every run, never the same password twice.
  char password[32];
  snprintf(password, sizeof password, "%s%04d", path[0] == 'i' ? "bench-i" : "bench-p", serial++);
  uint8_t key[16], iv[16];
  const auto start = std::chrono::steady_clock::now();
  DeriveKeyAndIv(password, Salt, true, key, iv);
  return Seconds(start);
}

double OpenSslAes(const std::vector<uint8_t>& cipher, std::vector<uint8_t>& plain, const uint8_t* key,
                  const uint8_t* iv) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const auto start = std::chrono::steady_clock::now();
  EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int outLength = 0;
  EVP_DecryptUpdate(ctx, plain.data(), &outLength, cipher.data(), int(cipher.size()));
  const double t = Seconds(start);
  EVP_CIPHER_CTX_free(ctx);
  return t;
}

double OurAes(const std::vector<uint8_t>& cipher, std::vector<uint8_t>& plain, const uint8_t* key,
              const uint8_t* iv) {
  AesContext ctx;
  const auto start = std::chrono::steady_clock::now();
  AesSetKey(ctx, 1, key, iv);
  AesDecryptCbc(ctx, cipher.data(), int32_t(cipher.size()), plain.data());
  return Seconds(start);
}

}  // namespace

int main() {
  const std::vector<uint8_t> stream = KdfStream("bench-i0000");
  std::vector<uint8_t> cipher(AesBytes), ours(AesBytes), theirs(AesBytes);
  for (size_t i = 0; i < cipher.size(); i++) cipher[i] = uint8_t(i * 2654435761u >> 13);
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t iv[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

  int serial = 0;
  const CpuFeatures& cpu = DetectedCpuFeatures();
  for (const char* path : {"instructions", "portable"}) {
    const bool instructions = path[0] == 'i';
    AllowCryptoInstructions(instructions);
    if (!instructions || cpu.sha) {
      double best = 1e9, reference = 1e9;
      for (int r = 0; r < Runs; r++) {
        reference = std::min(reference, OpenSslSha1(stream));
        best = std::min(best, OurDerivation(path, serial));
      }
      printf("kdf %s %zu %.6f %.6f\n", path, stream.size(), best, reference);
    }
    if (!instructions || cpu.aes) {
      double best = 1e9, reference = 1e9;
      for (int r = 0; r < Runs; r++) {
        reference = std::min(reference, OpenSslAes(cipher, theirs, key, iv));
        best = std::min(best, OurAes(cipher, ours, key, iv));
      }
      if (ours != theirs) {
        fprintf(stderr, "AES results differ from OpenSSL's (%s)\n", path);
        return 1;
      }
      printf("aes %s %zu %.6f %.6f\n", path, cipher.size(), best, reference);
    }
  }
  return 0;
}
