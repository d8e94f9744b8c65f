/*
 * Replaces the global operator new and delete so that every allocation made through them is
 * counted, along with the number of blocks still live. Every path ends in Allocate and Free, which
 * share the atomic counters with the Windows hooks. On Windows, WatchModule patches a loaded
 * module's import table so that its msvcrt.dll malloc, calloc, realloc and free go through
 * counting wrappers, which also keep watched_live. FailNothrowAllocation starts a countdown that
 * makes one later nothrow new, or watched malloc or calloc, return null.
 */
#include "validator/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts allocation attempts, whether or not they succeed. Only Reset zeroes it; live and
// watched_live keep running for the whole process.
std::atomic<std::size_t> allocations{0};
std::atomic<long> live{0};
std::atomic<long> watched_live{0};
// Countdown to a forced failure, where 0 means off. Each checked allocation decrements it, and the
// call that takes it to 0 returns null. With 2, the first call leaves 1 and succeeds, the second
// fails, and later calls succeed again.
std::atomic<int> nothrow_until_failure{0};

void* Allocate(std::size_t size) {
  ++allocations;
  // A request for 0 bytes still gets a real block, so new of size 0 returns a distinct non-null
  // pointer.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) ++live;
  return p;
}

void Free(void* p) {
  if (p != nullptr) --live;
  std::free(p);
}

}  // namespace

#if defined(_WIN32)
#include <windows.h>

#include <cstring>

namespace {

void* CountingMalloc(std::size_t size) {
  if (nothrow_until_failure > 0 && --nothrow_until_failure == 0) return nullptr;
  void* p = Allocate(size);
  if (p != nullptr) ++watched_live;
  return p;
}
void* CountingCalloc(std::size_t count, std::size_t size) {
  if (nothrow_until_failure > 0 && --nothrow_until_failure == 0) return nullptr;
  ++allocations;
  // Counted here rather than through Allocate, because calloc takes a count and zeroes the block.
  void* p = std::calloc(count, size);
  if (p != nullptr) {
    ++live;
    ++watched_live;
  }
  return p;
}
void* CountingRealloc(void* old, std::size_t size) {
  ++allocations;
  void* p = std::realloc(old, size);
  // Only a realloc from null makes a new block; resizing an existing block leaves the live counts
  // unchanged.
  if (old == nullptr && p != nullptr) {
    ++live;
    ++watched_live;
  }
  return p;
}
void CountingFree(void* p) {
  if (p != nullptr) --watched_live;
  Free(p);
}

}  // namespace

namespace allocation_counter {

void WatchModule(void* library) {
  auto* base = static_cast<BYTE*>(library);
  if (base == nullptr) return;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
           base + imports.VirtualAddress);
       d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "msvcrt.dll") !=
        0) {
      continue;
    }
    // OriginalFirstThunk holds the names; when it is 0, the names are read from FirstThunk itself.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base +
        (d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
                             base + names->u1.AddressOfData)
                             ->Name;
      ULONG_PTR hook = 0;
      if (std::strcmp(name, "malloc") == 0) {
        hook = reinterpret_cast<ULONG_PTR>(&CountingMalloc);
      } else if (std::strcmp(name, "calloc") == 0) {
        hook = reinterpret_cast<ULONG_PTR>(&CountingCalloc);
      } else if (std::strcmp(name, "realloc") == 0) {
        hook = reinterpret_cast<ULONG_PTR>(&CountingRealloc);
      } else if (std::strcmp(name, "free") == 0) {
        hook = reinterpret_cast<ULONG_PTR>(&CountingFree);
      }
      if (hook == 0) continue;
      // The slot's page is made writable for the single write, then its former protection is
      // restored.
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof(ULONG_PTR), PAGE_READWRITE,
                     &protection);
      slots->u1.Function = hook;
      VirtualProtect(&slots->u1.Function, sizeof(ULONG_PTR), protection,
                     &protection);
    }
  }
}

}  // namespace allocation_counter
#else
namespace allocation_counter {
void WatchModule(void*) {}
}  // namespace allocation_counter
#endif

namespace allocation_counter {
long WatchedLive() { return watched_live; }
}  // namespace allocation_counter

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
