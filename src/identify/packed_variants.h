// The machine-code variants of the scoring's packed loops. Each loop is
// built once per instruction set below; the program runs the widest one the
// processor has, and the tests run every one it has, since a laboratory's
// machine may run any of them and all must give the same bits.
#ifndef KORVID_IDENTIFY_PACKED_VARIANTS_H_
#define KORVID_IDENTIFY_PACKED_VARIANTS_H_

#include <span>

#include "database/reference_database.h"
#include "identify/test_results.h"

// Clones for the widest instruction sets on x86-64, chosen by the loader,
// for loops of single operations whose result cannot depend on the variant
// (a product or a sum rounded once per lane); nothing on other processors.
#if defined(__x86_64__)
#define KORVID_PACKED_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define KORVID_PACKED_CLONES
#endif

namespace korvid {

// Species are taken eight at a time by the packed loops, as lanes of these
// vectors; the species' columns are padded to a whole number of lane groups.
inline constexpr int kLanes = 8;
inline constexpr int kPaddedSpecies = (kSpeciesCapacity + kLanes - 1) / kLanes * kLanes;
using DoubleLanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using FloatLanes = float __attribute__((vector_size(kLanes * sizeof(float))));

enum class PackedVariant { avx512f, avx2, baseline };

// Widest first; baseline is the plain instruction set of the build target.
inline constexpr PackedVariant kEveryPackedVariant[] = {PackedVariant::avx512f, PackedVariant::avx2,
                                                        PackedVariant::baseline};

// "avx512f", "avx2" or "baseline".
const char* packedVariantName(PackedVariant variant);

// Whether this processor (and its operating system) can run the variant;
// always true for baseline.
bool processorRuns(PackedVariant variant);

// The widest variant the processor runs, found on the first call.
PackedVariant widestPackedVariant();

// scoreSpecies and singlePrecisionExponentials with the named variant, which
// the processor must run.
void scoreSpeciesWith(PackedVariant variant, const ReferenceDatabase& database,
                      const TestResults& results, CandidateList& candidates);
void singlePrecisionExponentialsWith(PackedVariant variant, std::span<const float> exponents,
                                     std::span<float> powers);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_PACKED_VARIANTS_H_
