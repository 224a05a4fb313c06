// The machine-code variants of the scoring's packed loops. Each loop is
// built once per instruction set below; the program runs the widest one the
// processor has, and the tests run every one it has, since a laboratory's
// machine may run any of them and all must give the same bits.
#ifndef KORVID_IDENTIFY_PACKED_VARIANTS_H_
#define KORVID_IDENTIFY_PACKED_VARIANTS_H_

#include <cstddef>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "database/percent_view.h"
#include "database/reference_database.h"
#include "identify/test_results.h"

namespace korvid {

// Species are taken eight at a time by the packed loops, as lanes of these
// vectors; the species' columns are padded to a whole number of lane groups
// (kPaddedSpecies for the program's largest group).
inline constexpr int kLanes = 8;
constexpr int paddedSpecies(int speciesCount) {
  return (speciesCount + kLanes - 1) / kLanes * kLanes;
}
inline constexpr int kPaddedSpecies = paddedSpecies(kSpeciesCapacity);
using DoubleLanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using FloatLanes = float __attribute__((vector_size(kLanes * sizeof(float))));

// Columns of any length for the packed loops, each starting on a cache line
// so that no load of eight lanes straddles two.
inline constexpr std::size_t kColumnAlignment = 64;
template <typename T>
struct ColumnAllocator {
  using value_type = T;
  ColumnAllocator() = default;
  template <typename U>
  ColumnAllocator(const ColumnAllocator<U>&) {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{kColumnAlignment}));
  }
  void deallocate(T* values, std::size_t) {
    ::operator delete (values, std::align_val_t{kColumnAlignment});
  }
  bool operator==(const ColumnAllocator&) const = default;
};
template <typename T>
using PackedColumn = std::vector<T, ColumnAllocator<T>>;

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
void scoreSpeciesWith(PackedVariant variant, const PercentView& matrix, std::string_view results,
                      CandidateList& candidates);
void singlePrecisionExponentialsWith(PackedVariant variant, std::span<const float> exponents,
                                     std::span<float> powers);

}  // namespace korvid

#endif  // KORVID_IDENTIFY_PACKED_VARIANTS_H_
