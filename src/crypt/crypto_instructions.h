// Whether the hash and the cipher take the processor's instructions: the
// processor must have them (support/cpu_features) and tests must not have
// switched them off.
#pragma once

#include "support/cpu_features.h"

// What the hash and the cipher use now: detected and allowed.
bool UseShaInstructions();
bool UseAesInstructions();

// For tests and benchmarks, which run the portable and the instruction paths
// on the same inputs. Returns the previous setting.
bool AllowCryptoInstructions(bool allowed);
