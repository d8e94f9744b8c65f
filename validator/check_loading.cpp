// Loading a module: its exports, repeated loads and unloads, and whether
// the same seed gives the same host calls in fresh processes.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

#include "platform/host/shared_library.h"
#include "validator/allocation_counter.h"
#include "validator/checks.h"
#include "validator/exported_symbols.h"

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
std::size_t HeapInUse() { return 0; }
std::string ShellQuoted(const std::string& text) { return "\"" + text + "\""; }
FILE* StartCommand(const std::string& command) {
  // The command interpreter drops the outermost quotes of a command line.
  return _popen(("\"" + command + "\"").c_str(), "r");
}
int FinishCommand(FILE* child) { return _pclose(child); }
#else
int OpenFiles() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}
std::size_t HeapInUse() { return mallinfo2().uordblks; }
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}
FILE* StartCommand(const std::string& command) {
  return popen(command.c_str(), "r");
}
int FinishCommand(FILE* child) { return pclose(child); }
#endif

}  // namespace

CheckResult CheckLoadAndExports(const Options& o) {
  // The module registers with the host and asks for its version through it.
  ProbeBackend host(o.bounded_animations);
  orbiter_host::InstallHostBackend(&host);
  std::string reason;
  void* handle = platform::OpenLibrary(o.module_path, &reason);
  if (handle == nullptr) {
    throw CheckFailure{"does not load with every symbol bound: " + reason};
  }
  std::vector<std::string> exported = ExportedSymbols(o.module_path);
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
  auto version = reinterpret_cast<int (*)()>(
      platform::LibrarySymbol(handle, "GetModuleVersion"));
  std::string figure = std::to_string(exported.size()) + " exports";
  CheckResult result;
  if (!missing.empty()) {
    result = {Status::kFail, figure, "missing entry point:" + missing};
  } else if (!extra.empty()) {
    result = {Status::kFail, figure,
              "exports more than its entry points:" + extra};
  } else {
    const int first = version();
    figure += ", version " + std::to_string(first);
    for (int i = 0; i < 3; ++i) {
      if (version() != first) {
        result = {Status::kFail, figure, "the version changes between calls"};
      }
    }
    if (first == 0) result = {Status::kFail, figure, "the version is 0"};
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
  long live_before = 0;
  std::size_t heap_before = 0;
  int files_before = 0;
  // Where a module's allocations are watched one by one (Windows), also
  // what each session kept until the module was unloaded: the runtime's
  // own blocks come and go with the load and would hide a leak.
  long kept_by_sessions = 0;
  for (int cycle = 0; cycle <= o.cycles; ++cycle) {
    // Cycle 0 warms the loader's caches; the figures count from cycle 1.
    if (cycle == 1) {
      live_before = allocation_counter::Live();
      heap_before = HeapInUse();
      files_before = OpenFiles();
    }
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
  }
  const long leaked = allocation_counter::Live() - live_before;
  const long heap =
      static_cast<long>(HeapInUse()) - static_cast<long>(heap_before);
  const int files = OpenFiles() - files_before;
  const std::string figure =
      std::to_string(o.cycles) + " cycles, " + std::to_string(leaked) +
      " blocks and " + std::to_string(heap) + " heap bytes more, " +
      std::to_string(kept_by_sessions) + " blocks kept by sessions, " +
      std::to_string(files) + " files more";
  // Fewer blocks is fine: the runtime frees at unload what it allocated
  // while loading, before the counting began.
  EXPECT_OR_FAIL(leaked <= 0 && kept_by_sessions <= 0,
                 figure + ": memory allocated and never freed");
  EXPECT_OR_FAIL(heap < 64 * 1024, figure + ": the heap keeps growing");
  EXPECT_OR_FAIL(files == 0, figure + ": files left open");
  return {Status::kPass, figure, ""};
}

CheckResult CheckDeterminism(const Options& o) {
  // Two fresh processes of this program, the same seed.
  const std::string command = ShellQuoted(o.self_path) + " --digest-session " +
                              std::to_string(o.seed) + " " +
                              ShellQuoted(o.module_path);
  std::string digests[2];
  for (std::string& digest : digests) {
    ScratchFolder scratch;
    FILE* child = StartCommand(command);
    EXPECT_OR_FAIL(child != nullptr, "cannot start " + o.self_path);
    char line[64] = "";
    if (std::fgets(line, sizeof line, child) == nullptr) line[0] = '\0';
    const int status = FinishCommand(child);
    digest = line;
    while (!digest.empty() && digest.back() == '\n') digest.pop_back();
    EXPECT_OR_FAIL(
        status == 0 && !digest.empty(),
        "the session process failed (status " + std::to_string(status) + ")");
  }
  const std::string figure = "digest " + digests[0];
  EXPECT_OR_FAIL(digests[0] == digests[1], figure + " then " + digests[1] +
                                               ": the same seed gave "
                                               "other host calls");
  return {Status::kPass, figure, ""};
}

}  // namespace validator
