// Loads both Zelvar modules through the host runtime, as a host does, with
// the stand-in sound library present; creates a vessel, gives it a step and
// a gear command, destroys it, and prints every host call it made.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "host/recorder/recording_backend.h"
#include "sound_standin/sound_standin.h"

namespace {

using InitFn = VESSEL* (*)(OBJHANDLE, int);
using ExitFn = void (*)(VESSEL*);
using VersionFn = int (*)();

// Prints the calls the recording host has logged since it was last cleared, then clears them, so
// each heading shows only the calls of its own phase.
void PrintCalls(orbiter_host::RecordingBackend& host, const char* heading) {
  std::printf("  %s:\n", heading);
  for (const std::string& call : host.Texts())
    std::printf("    %s\n", call.c_str());
  host.Clear();
}

// Returns 1 if the module cannot be opened or lacks one of its three entry points, 0 once the
// vessel has been created, stepped twice and destroyed.
int Fly(const std::string& path) {
  orbiter_host::RecordingBackend host;
  // The back end goes in before dlopen, so that the calls made while the module loads are recorded
  // and printed under "loading".
  orbiter_host::InstallHostBackend(&host);
  // RTLD_LOCAL keeps this module's symbols out of the global namespace, so the two modules flown
  // in turn do not bind to each other's symbols.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "zelvar-demo: %s\n", dlerror());
    return 1;
  }
  const auto init = reinterpret_cast<InitFn>(dlsym(module, "ovcInit"));
  const auto exit = reinterpret_cast<ExitFn>(dlsym(module, "ovcExit"));
  const auto version =
      reinterpret_cast<VersionFn>(dlsym(module, "GetModuleVersion"));
  if (init == nullptr || exit == nullptr || version == nullptr) {
    std::fprintf(stderr, "zelvar-demo: %s lacks an entry point\n",
                 path.c_str());
    return 1;
  }
  std::printf("%s\n  module version %d\n", path.c_str(), version());
  PrintCalls(host, "loading");

  OBJHANDLE handle = host.NewVessel();
  // Answers are set before the creation callbacks run, so these see a vessel on the ground.
  host.Answers(handle).ground_contact = true;
  auto* zelvar = static_cast<VESSEL2*>(init(handle, 1));
  zelvar->clbkSetClassCaps(nullptr);
  zelvar->clbkPostCreation();
  PrintCalls(host, "creating a Zelvar");

  host.Answers(handle).airspeed = 0.4;
  host.Answers(handle).thruster_level = 0.2;
  zelvar->clbkPostStep(0.0, 0.02, 51544.0);
  PrintCalls(host, "one step, rolling at 0.4 m/s under power");

  std::printf("  gear key consumed: %d\n",
              zelvar->clbkConsumeBufferedKey(OAPI_KEY_G, true, nullptr));
  // The second step is where the gear command given by the key shows in the recorded calls.
  zelvar->clbkPostStep(0.02, 0.02, 51544.0);
  PrintCalls(host, "the next step, gear rising");

  exit(zelvar);
  PrintCalls(host, "destroying it");
  dlclose(module);
  orbiter_host::InstallHostBackend(nullptr);
  return 0;
}

}  // namespace

int main() {
  // The sound library stays open across both modules, so its call log gathers the calls of both
  // runs and is printed once at the end.
  void* sound = dlopen(ZELVAR_SOUND_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (sound == nullptr) {
    std::fprintf(stderr, "zelvar-demo: %s\n", dlerror());
    return 1;
  }
  int failures = 0;
  // failures counts the modules that failed, and any failure makes the exit status 1.
  for (const char* name : {"Zelvar.so", "Zelvar1024.so"}) {
    failures += Fly(std::string(ZELVAR_MODULE_DIR) + "/" + name);
  }
  const auto count = reinterpret_cast<SoundStandInCallCountFn>(
      dlsym(sound, "SoundStandInCallCount"));
  const auto describe = reinterpret_cast<SoundStandInDescribeCallFn>(
      dlsym(sound, "SoundStandInDescribeCall"));
  std::printf("sound library calls:\n");
  for (int i = 0; i < count(); ++i) {
    char line[320];
    describe(i, line, sizeof line);
    std::printf("  %s\n", line);
  }
  dlclose(sound);
  return failures == 0 ? 0 : 1;
}
