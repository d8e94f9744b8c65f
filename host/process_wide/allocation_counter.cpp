/*
 * Counts heap allocations for the whole process and can make a chosen nothrow allocation fail. It
 * keeps counts of allocation attempts since the last Reset, of blocks currently live, and on
 * Windows of live blocks from modules passed to WatchModule. How blocks are seen depends on the
 * build: AddressSanitizer's malloc hooks, replacement of the C library's malloc family on glibc,
 * or operator new alone elsewhere. On Windows, a watched module's msvcrt imports are also rerouted
 * to counting wrappers. Every operator new and delete below goes through Allocate and Free, so
 * they are counted by whichever route the build chose.
 */
#include "host/process_wide/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<long> live{0};
std::atomic<long> watched_live{0};
// Countdown for FailNothrowAllocation: 0 disables it; otherwise each allocation that checks it
// lowers it, and the one that brings it to 0 gets null.
std::atomic<int> nothrow_until_failure{0};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ALLOCATION_COUNTER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOCATION_COUNTER_ASAN 1
#endif
#endif

#if defined(ALLOCATION_COUNTER_ASAN)
// AddressSanitizer owns malloc and its family, and operator new goes
// through them: its hooks see every block of the sanitizer's allocator.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*));

namespace {

void CountBlock(const volatile void*, std::size_t) {
  ++allocations;
  ++live;
}
void ForgetBlock(const volatile void* p) {
  if (p != nullptr) --live;
}
[[maybe_unused]] const int hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(CountBlock, ForgetBlock);

// A zero-size request asks for one byte so that operator new gets a non-null block; counting
// happens in the sanitizer hooks, not here.
void* Allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void Free(void* p) { std::free(p); }

}  // namespace

#elif defined(__GLIBC__)
// The C library's allocation functions, defined here and handed on to the
// C library's own: every caller in the process binds to these, the
// modules, the C++ runtime and the loader among them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

// Every attempt is counted, but a block counts as live only if the C library returned one.
void* Counted(void* p) {
  ++allocations;
  if (p != nullptr) ++live;
  return p;
}

void* Allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void Free(void* p) { std::free(p); }

}  // namespace

extern "C" {
void* malloc(std::size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) {
  return Counted(__libc_calloc(count, size));
}
// A null p makes realloc a fresh allocation and is counted as one; otherwise the live count
// changes only when a zero size yields null, the case this code treats as a free.
void* realloc(void* p, std::size_t size) {
  if (p == nullptr) return Counted(__libc_realloc(p, size));
  ++allocations;
  void* moved = __libc_realloc(p, size);
  if (size == 0 && moved == nullptr) --live;  // freed
  return moved;
}
void free(void* p) {
  if (p != nullptr) --live;
  __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
  return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  // Alignment 24 fails the power-of-two test because 24 & 23 is 16, and alignment 4 on a 64-bit
  // build is below sizeof(void*); both return EINVAL without allocating or writing *out.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  void* p = Counted(__libc_memalign(alignment, size));
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t size) { return Counted(__libc_valloc(size)); }
void* pvalloc(std::size_t size) { return Counted(__libc_pvalloc(size)); }
void* reallocarray(void* p, std::size_t count, std::size_t size) {
  // Refuses products that would wrap: with size 8 on a 64-bit build, any count above SIZE_MAX / 8
  // gets ENOMEM before realloc is reached.
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, count * size);
}
}  // extern "C"

#else
// Counted by operator new alone (Windows, where watched modules' C library
// calls are counted below).
namespace {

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
#endif

#if defined(_WIN32)
#include <windows.h>

#include <cstring>

namespace {

// Calls from watched modules are subject to the nothrow countdown and also raise watched_live;
// through Allocate they are counted in the process-wide counts as well.
void* CountingMalloc(std::size_t size) {
  if (nothrow_until_failure > 0 && --nothrow_until_failure == 0) return nullptr;
  void* p = Allocate(size);
  if (p != nullptr) ++watched_live;
  return p;
}
void* CountingCalloc(std::size_t count, std::size_t size) {
  if (nothrow_until_failure > 0 && --nothrow_until_failure == 0) return nullptr;
  ++allocations;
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

// Rewrites the import address table of a loaded image so that its malloc, calloc, realloc and free
// imports from msvcrt.dll, matched case-insensitively, call the counting wrappers above; ordinal
// imports and other libraries are left unchanged.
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
    // The name table is used when present, otherwise the slot table itself; both are walked in
    // step so each name stays paired with its slot.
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
      DWORD protection = 0;
      // The slot is made writable only for the store, and then its previous protection is
      // restored.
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
// Only the attempt count is reset; the live and watched counts keep running.
void Reset() { allocations = 0; }
// With nth = 2, the first nothrow allocation succeeds and lowers the countdown to 1, and the
// second returns null and leaves it at 0, which stops further failures.
void FailNothrowAllocation(int nth) { nothrow_until_failure = nth; }

}  // namespace allocation_counter

// Throws std::bad_alloc instead of returning null; the nothrow countdown does not apply to this
// form.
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
// Every delete form goes to Free, just as every new form uses Allocate; the sized and nothrow
// variants ignore their extra argument.
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
