// Processors without these instructions never take this path: the
// feature check answers no, so this is only here to link.
#include "crypt/aes_hardware.h"

void AesDecryptCbcAesNi(const uint8_t (*)[aes::BlockSize], uint8_t*, const uint8_t*, uint32_t, uint8_t*) {}
