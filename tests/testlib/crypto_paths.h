// Runs a test on the portable cipher and hash code and again on the
// processor's instructions, with the same inputs. The instruction run is
// skipped (and shown as skipped) on a processor that lacks them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "crypt/crypto_instructions.h"

enum class CryptoPath { Portable, Instructions };

inline std::string CryptoPathName(const testing::TestParamInfo<CryptoPath>& info) {
  return info.param == CryptoPath::Portable ? "Portable" : "Instructions";
}

// `NeedsSha`/`NeedsAes`: which instructions the instruction run needs.
template <bool NeedsSha, bool NeedsAes>
class CryptoPathTest : public testing::TestWithParam<CryptoPath> {
protected:
  void SetUp() override {
    const CpuFeatures& cpu = DetectedCpuFeatures();
    if (GetParam() == CryptoPath::Instructions && ((NeedsSha && !cpu.sha) || (NeedsAes && !cpu.aes)))
      GTEST_SKIP() << "the processor lacks the " << (NeedsSha && !cpu.sha ? "SHA" : "AES") << " instructions";
    previous_ = AllowCryptoInstructions(GetParam() == CryptoPath::Instructions);
  }
  void TearDown() override { AllowCryptoInstructions(previous_); }

private:
  bool previous_ = true;
};

#define INSTANTIATE_CRYPTO_PATHS(Fixture) \
  INSTANTIATE_TEST_SUITE_P(Paths, Fixture, testing::Values(CryptoPath::Portable, CryptoPath::Instructions), \
                           CryptoPathName)
