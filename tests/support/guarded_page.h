// A page of memory whose protection a test chooses, with an unmapped page after it, for records
// that the library must not read or write.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace paragon::testing {

class GuardedPage {
 public:
  GuardedPage() {
    size_ = size_t(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    if (base_) mprotect(base_ + size_, size_, PROT_NONE);
  }
  ~GuardedPage() {
    if (base_) munmap(base_, 2 * size_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  char* data() { return base_; }
  size_t size() const { return size_; }
  char* end() { return base_ + size_; }  // the first byte of the unmapped page

  // Fills the page's start with `bytes` and then protects it (PROT_NONE, PROT_READ, ...).
  template <typename T>
  T* Hold(const T& value, int protection) {
    mprotect(base_, size_, PROT_READ | PROT_WRITE);
    std::memcpy(base_, &value, sizeof value);
    mprotect(base_, size_, protection);
    return reinterpret_cast<T*>(base_);
  }
  void Protect(int protection) { mprotect(base_, size_, protection); }

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
};

}  // namespace paragon::testing
