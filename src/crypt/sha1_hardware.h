// The SHA-1 compression on the processor's SHA instructions. Callers check
// UseShaInstructions() first; on other processors this is never reached.
#pragma once

#include <cstdint>

// Same contract as the portable compression: `block` is used as the message
// schedule and left holding schedule words 64..79 in machine order.
void Sha1TransformSha(uint32_t state[5], uint8_t block[64]);
