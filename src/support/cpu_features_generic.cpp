// Processors other than x86: the portable paths only.
#include "support/cpu_features.h"

const CpuFeatures& DetectedCpuFeatures() {
  static const CpuFeatures none;
  return none;
}
