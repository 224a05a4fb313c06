// Runs a test once for each machine-code variant of the packed loops, the
// variant's name ending the test's name; a variant that this processor
// cannot run is skipped, saying so.
#ifndef KORVID_TESTS_PACKED_VARIANT_FIXTURE_H_
#define KORVID_TESTS_PACKED_VARIANT_FIXTURE_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "identify/packed_variants.h"

namespace korvid {

inline void PrintTo(PackedVariant variant, std::ostream* out) {
  *out << packedVariantName(variant);
}

class OnEveryPackedVariant : public testing::TestWithParam<PackedVariant> {
 protected:
  void SetUp() override {
    if (!processorRuns(GetParam()))
      GTEST_SKIP() << "this processor cannot run " << packedVariantName(GetParam());
  }
};

inline std::string packedVariantTestName(const testing::TestParamInfo<PackedVariant>& info) {
  return packedVariantName(info.param);
}

}  // namespace korvid

#endif  // KORVID_TESTS_PACKED_VARIANT_FIXTURE_H_
