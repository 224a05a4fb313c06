// The processor cores the process may run on.
#ifndef KORVID_PLATFORM_USABLE_CORES_H_
#define KORVID_PLATFORM_USABLE_CORES_H_

namespace korvid {

// The cores of the process's affinity mask (which a container or taskset
// may narrow below the machine's), at least 1.
int usableCores();

}  // namespace korvid

#endif  // KORVID_PLATFORM_USABLE_CORES_H_
