// Processors without these instructions never take this path: the
// feature check answers no, so this is only here to link.
#include "crypt/sha1_hardware.h"

void Sha1TransformSha(uint32_t*, uint8_t*) {}
