// Loading a module: its exports, and repeated loads and unloads.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

#include "host/hosting/exported_symbols.h"
#include "host/hosting/load_error.h"
#include "host/process_wide/allocation_counter.h"
#include "platform/host/shared_library.h"
#include "validator/checks.h"

namespace validator {
namespace {

const std::set<std::string> kEntryPoints = {"ovcInit", "ovcExit",
                                            "GetModuleVersion"};

#if defined(_WIN32)
// Open handles of every kind: files among them.
int OpenFiles() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<int>(count);
}
// The C library keeps no summary of its heap here; blocks are counted.
long HeapInUse() { return 0; }
#else
int OpenFiles() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}
long HeapInUse() { return static_cast<long>(mallinfo2().uordblks); }
#endif

// What the process holds, to compare between cycles.
struct Usage {
  long blocks = 0;
  long heap = 0;
  int files = 0;
};

Usage Measure() {
  return {allocation_counter::Live(), HeapInUse(), OpenFiles()};
}

// A module the checks after this one cannot use.
[[noreturn]] void Unusable(const std::string& detail) {
  throw CheckFailure{detail, true};
}

}  // namespace

CheckResult CheckLoadAndExports(const Options& o) {
  // The module registers with the host and asks for its version through it.
  ProbeBackend host(o.bounded_animations);
  orbiter_host::InstallHostBackend(&host);
  std::string reason;
  void* handle = platform::OpenLibrary(o.module_path, &reason);
  if (handle == nullptr) {
    Unusable("does not load with every symbol bound: " + reason);
  }
  std::vector<std::string> exported;
  try {
    exported = hosting::ExportedSymbols(o.module_path);
  } catch (const hosting::LoadError& error) {
    platform::CloseLibrary(handle);
    Unusable(error.what());
  }
  std::sort(exported.begin(), exported.end());
  std::string missing, extra;
  for (const std::string& name : kEntryPoints) {
    if (!std::binary_search(exported.begin(), exported.end(), name)) {
      missing += " " + name;
    }
  }
  for (const std::string& name : exported) {
    if (kEntryPoints.count(name) == 0) extra += " " + name;
  }
  std::string figure = std::to_string(exported.size()) + " exports";
  if (!missing.empty()) {
    platform::CloseLibrary(handle);
    Unusable(figure + ", missing entry point:" + missing);
  }
  auto version = reinterpret_cast<int (*)()>(
      platform::LibrarySymbol(handle, "GetModuleVersion"));
  CheckResult result;
  if (!extra.empty()) {
    result = {Status::kFail, figure,
              "exports more than its entry points:" + extra, false};
  } else {
    // As the module returns it, which is what a flight host prints.
    const int first = version();
    figure += ", version " + std::to_string(first);
    for (int i = 0; i < 3; ++i) {
      if (version() != first) {
        result = {Status::kFail, figure, "the version changes between calls",
                  false};
      }
    }
    if (first == 0) result = {Status::kFail, figure, "the version is 0", false};
    result.figure = figure;
  }
  platform::CloseLibrary(handle);
  orbiter_host::InstallHostBackend(nullptr);
  return result;
}

CheckResult CheckLoadUnloadCycles(const Options& o) {
  ScratchFolder scratch;
  char keys[256] = {};
  std::uint64_t first_digest = 0;
  // Measured after cycle 0, which warms the loader's caches, after the
  // middle cycle and after the last: memory a module loses grows in both
  // halves, what the loader and the C runtime allocate once and keep does
  // not.
  const int middle = (o.cycles + 1) / 2;
  Usage start, half, end;
  // Where a module's allocations are watched one by one (Windows), also
  // what each session kept until the module was unloaded: the runtime's
  // own blocks come and go with the load and would hide a leak.
  long kept_by_sessions = 0;
  for (int cycle = 0; cycle <= o.cycles; ++cycle) {
    std::uint64_t digest = 0;
    {
      Harness harness(o, true);
      const long watched_at_load = allocation_counter::WatchedLive();
      // The vessel lives on a thread of its own, a host's simulation
      // session: what the runtime keeps per thread (Windows' emulated
      // thread-local storage) is freed with the thread, before the module
      // is unloaded, and is not counted as the module's.
      std::thread session([&] {
        VESSEL2* vessel = harness.Create(0);
        // Moves whatever the keys move, so that state carried into the
        // next load would show in its calls.
        for (DWORD key : o.command_keys) {
          vessel->clbkConsumeBufferedKey(key, true, keys);
        }
        for (int step = 0; step < 10; ++step) {
          vessel->clbkPostStep(step * 0.02, 0.02, 51544.0);
        }
        digest = Digest(harness.TakeCalls(0));
        harness.Destroy(vessel);
      });
      session.join();
      if (cycle > 0) {
        kept_by_sessions += allocation_counter::WatchedLive() - watched_at_load;
      }
    }
    if (platform::IsLibraryLoaded(o.module_path)) {
      throw CheckFailure{"cycle " + std::to_string(cycle) +
                         ": the module stays loaded after it is closed"};
    }
    if (cycle == 0) first_digest = digest;
    EXPECT_OR_FAIL(digest == first_digest,
                   "cycle " + std::to_string(cycle) +
                       ": the first vessel of a fresh load made other calls "
                       "than in the first load: module-wide state survives "
                       "unloading");
    if (cycle == 0) start = Measure();
    if (cycle == middle) half = Measure();
    if (cycle == o.cycles) end = Measure();
  }
  const int later_cycles = o.cycles - middle;
  const long blocks_first = half.blocks - start.blocks;
  const long blocks_later = end.blocks - half.blocks;
  const long heap_first = half.heap - start.heap;
  const long heap_later = end.heap - half.heap;
  const double blocks_per_cycle =
      static_cast<double>(blocks_later) / later_cycles;
  const double heap_per_cycle = static_cast<double>(heap_later) / later_cycles;
  const int files = end.files - start.files;
  // What the first half added beyond the growth every cycle brings.
  const long blocks_once =
      std::max(0L, blocks_first - blocks_later * middle / later_cycles);
  const long heap_once =
      std::max(0L, heap_first - heap_later * middle / later_cycles);
  // Fewer is possible: the runtime frees at unload blocks it allocated
  // while loading, before the counting began (Windows).
  auto change = [](double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s %s", unit[0] == 'b' ? 1 : 0,
                  std::fabs(value), unit, value < 0 ? "fewer" : "more");
    return std::string(text);
  };
  char once[160];
  std::snprintf(once, sizeof once, "%ld %s, %ld heap bytes", blocks_once,
                blocks_once == 1 ? "block" : "blocks", heap_once);
  const std::string figure =
      std::to_string(o.cycles) + " cycles: per cycle " +
      change(blocks_per_cycle, "blocks") + ", " +
      change(heap_per_cycle, "heap bytes") + ", " + std::to_string(files) +
      " files more in all; allocated once and kept (the loader's and C "
      "runtime's own, not growth): " +
      once;
  std::string text = figure;
  if (kept_by_sessions != 0) {
    text +=
        "; " + std::to_string(kept_by_sessions) + " blocks kept by sessions";
  }
  // Fewer blocks is fine: the runtime frees at unload what it allocated
  // while loading, before the counting began.
  EXPECT_OR_FAIL(
      !(blocks_first > 0 && blocks_later > 0) && kept_by_sessions <= 0,
      text + ": memory allocated in every cycle and never freed");
  // Every block is counted, so the heap's size is a second witness only:
  // over a few cycles the allocator's own warming up dominates it.
  EXPECT_OR_FAIL(later_cycles < 50 || heap_per_cycle < 64.0,
                 text + ": the heap keeps growing");
  EXPECT_OR_FAIL(files == 0, text + ": files left open");
  return {Status::kPass, text, "", false};
}

}  // namespace validator
