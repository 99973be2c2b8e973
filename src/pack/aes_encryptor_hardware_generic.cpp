// Processors without these instructions never take this path: the
// feature check answers no, so this is only here to link.
#include "pack/aes_encryptor.h"

void AesEncryptCbcAesNi(const uint8_t (*)[aes::BlockSize], uint8_t*, uint8_t*, size_t) {}
