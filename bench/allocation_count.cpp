/*
 * Replaces global new and delete with versions over malloc and free that bump a per-thread counter
 * while a CountedAllocations lives on that thread. The counter is never reset, so a measurement is
 * the difference between two AllocationsCounted readings.
 */
#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace paragon::bench {
namespace {

// Per thread, so that a server thread beside the measured one is not counted.
thread_local bool t_counting = false;
thread_local uint64_t t_allocations = 0;

void* Allocate(std::size_t size) noexcept {
  // Counted before malloc runs, so a failed request counts too.
  if (t_counting) ++t_allocations;
  // malloc(0) may return null, which AllocateOrThrow would turn into bad_alloc.
  return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

CountedAllocations::CountedAllocations() {
  t_counting = true;
}
CountedAllocations::~CountedAllocations() {
  // A flag, not a depth: a nested object's end also stops the outer one's counting.
  t_counting = false;
}

uint64_t AllocationsCounted() {
  return t_allocations;
}

}  // namespace paragon::bench

using paragon::bench::Allocate;
using paragon::bench::AllocateOrThrow;

void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
// Must stay paired with the malloc in Allocate; frees are not counted.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
