// Heap allocations made by the calling thread while it counts, through every form of operator
// new (the program's global operators are replaced when this is linked in).
#pragma once

#include <cstdint>

namespace paragon::bench {

// Counts the calling thread's allocations from construction to destruction.
class CountedAllocations {
 public:
  CountedAllocations();
  ~CountedAllocations();
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;
};

// The calling thread's allocations counted so far.
uint64_t AllocationsCounted();

}  // namespace paragon::bench
