// Cost of the module's hot paths, measured through the built module with a
// host back end that answers at once: a whole step, a key press, and the
// two airfoil coefficient functions the host calls while computing forces.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "orbiter/host_backend.h"

namespace {

// A host in steady taxiing flight that keeps the coefficient functions the
// module hands it.
class BenchHost final : public orbiter_host::HostBackend {
 public:
  AIRFOILHANDLE CreateAirfoil(OBJHANDLE, AIRFOIL_ORIENTATION orientation,
                              const VECTOR3&, AirfoilCoeffFunc f, double,
                              double, double) override {
    (orientation == LIFT_VERTICAL ? wing : fins) = f;
    return nullptr;
  }
  double GetAirspeed(OBJHANDLE) override { return 30.0; }
  double GetAltitude(OBJHANDLE) override { return 250.0; }
  bool GroundContact(OBJHANDLE) override { return true; }
  double GetThrusterLevel(OBJHANDLE, THRUSTER_HANDLE) override { return 0.6; }
  double GetControlSurfaceLevel(OBJHANDLE, AIRCTRL_TYPE) override {
    return 0.2;
  }

  AirfoilCoeffFunc wing = nullptr;
  AirfoilCoeffFunc fins = nullptr;
};

// The host has the sound library loaded, so the cues reach it.
struct LoadedZelvar {
  LoadedZelvar() {
    sound = dlopen(SOUND_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    orbiter_host::InstallHostBackend(&host);
    module = dlopen(ZELVAR_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::exit(1);
    }
    auto init =
        reinterpret_cast<VESSEL* (*)(OBJHANDLE, int)>(dlsym(module, "ovcInit"));
    exit = reinterpret_cast<void (*)(VESSEL*)>(dlsym(module, "ovcExit"));
    zelvar = static_cast<VESSEL2*>(init(reinterpret_cast<OBJHANDLE>(0x10), 1));
    zelvar->clbkSetClassCaps(nullptr);
    zelvar->clbkPostCreation();
  }
  ~LoadedZelvar() {
    exit(zelvar);
    dlclose(module);
    orbiter_host::InstallHostBackend(nullptr);
    if (sound != nullptr) dlclose(sound);
  }

  BenchHost host;
  void* sound = nullptr;
  void* module = nullptr;
  void (*exit)(VESSEL*) = nullptr;
  VESSEL2* zelvar = nullptr;
};

void BM_PostStep(benchmark::State& state) {
  LoadedZelvar z;
  for (auto _ : state) z.zelvar->clbkPostStep(0.0, 0.02, 0.0);
}
BENCHMARK(BM_PostStep);

void BM_GearKeyThenStep(benchmark::State& state) {
  LoadedZelvar z;
  char keys[256] = {};
  for (auto _ : state) {
    z.zelvar->clbkConsumeBufferedKey(OAPI_KEY_G, true, keys);
    z.zelvar->clbkPostStep(0.0, 0.02, 0.0);
  }
}
BENCHMARK(BM_GearKeyThenStep);

void BM_Coefficients(benchmark::State& state) {
  LoadedZelvar z;
  AirfoilCoeffFunc f = state.range(0) == 0 ? z.host.wing : z.host.fins;
  double aoa = -3.0;
  for (auto _ : state) {
    double cl, cm, cd;
    f(aoa, 0.2, 1e6, &cl, &cm, &cd);
    benchmark::DoNotOptimize(cl + cm + cd);
    aoa = aoa > 3.0 ? -3.0 : aoa + 0.001;
  }
}
BENCHMARK(BM_Coefficients)->Arg(0)->Arg(1)->ArgName("fins");

}  // namespace

BENCHMARK_MAIN();
