// Groups, species, tests and list rows are numbered from 1; the containers
// that hold them count from 0.
#ifndef KORVID_DATABASE_NUMBERING_H_
#define KORVID_DATABASE_NUMBERING_H_

#include <cstddef>

namespace korvid {

// The item numbered `number` (1..size) of `items`.
template <typename Items>
constexpr auto& numbered(Items& items, int number) {
  return items[static_cast<std::size_t>(number - 1)];
}

}  // namespace korvid

#endif  // KORVID_DATABASE_NUMBERING_H_
