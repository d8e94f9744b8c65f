#include "validator/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<long> live{0};
std::atomic<int> nothrow_until_failure{0};

void* Allocate(std::size_t size) {
  ++allocations;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) ++live;
  return p;
}

void Free(void* p) {
  if (p != nullptr) --live;
  std::free(p);
}

}  // namespace

namespace allocation_counter {

std::size_t Count() { return allocations; }
long Live() { return live; }
void Reset() { allocations = 0; }
void FailNothrowAllocation(int nth) { nothrow_until_failure = nth; }

}  // namespace allocation_counter

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (nothrow_until_failure > 0 && --nothrow_until_failure == 0) return nullptr;
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
