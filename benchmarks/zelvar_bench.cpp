// Cost of the module's hot paths, measured through the built module with a
// host back end that answers at once, each beside its floor: the host calls
// the path cannot avoid, made directly with no module logic.
//   BM_VerticalLiftCoeff, BM_HorizontalLiftCoeff  vs  BM_InducedDragCall
//   BM_PostStep                                   vs  BM_PostStepHostCalls
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/hosting/sound_library.h"
#include "host/hosting/vessel_module.h"
#include "host/recorder/recording_backend.h"
#include "orbiter/host_backend.h"

namespace {

// A host with the Zelvar taxiing under power: every answer at once, nothing
// recorded; it keeps the coefficient functions the module hands it.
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
  double GetInducedDrag(double cl, double aspect, double eff) override {
    return orbiter_host::InducedDragCoefficient(cl, aspect, eff);
  }

  AirfoilCoeffFunc wing = nullptr;
  AirfoilCoeffFunc fins = nullptr;
};

OBJHANDLE const kVessel = reinterpret_cast<OBJHANDLE>(0x10);

// The host has the sound library loaded, so the cues reach it; the module
// registers with the host as it loads, so the back end goes in first.
struct LoadedZelvar {
  explicit LoadedZelvar(orbiter_host::HostBackend* backend)
      : sound(SOUND_LIBRARY),
        installed((orbiter_host::InstallHostBackend(backend), true)),
        module(ZELVAR_MODULE),
        zelvar(module.Create(kVessel, 1)) {
    zelvar->clbkSetClassCaps(nullptr);
    zelvar->clbkPostCreation();
  }
  ~LoadedZelvar() {
    module.Destroy(zelvar);
    orbiter_host::InstallHostBackend(nullptr);
  }

  hosting::SoundLibrary sound;
  bool installed;
  hosting::VesselModule module;
  VESSEL2* zelvar;
};

// Angles swept across the whole circle, known to the compiler only at run
// time.
class Angles {
 public:
  double Next() {
    aoa_ = aoa_ > 3.0 ? -3.0 : aoa_ + 0.001;
    return aoa_;
  }

 private:
  double aoa_ = -3.0;
};

void Coefficients(benchmark::State& state, bool wing) {
  BenchHost host;
  LoadedZelvar z(&host);
  AirfoilCoeffFunc f = wing ? host.wing : host.fins;
  Angles angles;
  for (auto _ : state) {
    double cl, cm, cd;
    f(angles.Next(), 0.2, 1e6, &cl, &cm, &cd);
    benchmark::DoNotOptimize(cl);
    benchmark::DoNotOptimize(cm);
    benchmark::DoNotOptimize(cd);
  }
}

void BM_VerticalLiftCoeff(benchmark::State& state) {
  Coefficients(state, true);
}
BENCHMARK(BM_VerticalLiftCoeff);

void BM_HorizontalLiftCoeff(benchmark::State& state) {
  Coefficients(state, false);
}
BENCHMARK(BM_HorizontalLiftCoeff);

// The floor of a coefficient call: its one host call, with the loop's
// angle.
void BM_InducedDragCall(benchmark::State& state) {
  BenchHost host;
  orbiter_host::InstallHostBackend(&host);
  Angles angles;
  for (auto _ : state) {
    benchmark::DoNotOptimize(oapiGetInducedDrag(angles.Next(), 2.266, 0.6));
  }
  orbiter_host::InstallHostBackend(nullptr);
}
BENCHMARK(BM_InducedDragCall);

void BM_PostStep(benchmark::State& state) {
  BenchHost host;
  LoadedZelvar z(&host);
  for (auto _ : state) z.zelvar->clbkPostStep(0.0, 0.02, 0.0);
}
BENCHMARK(BM_PostStep);

// The host calls one taxiing step makes, in its order, with the values it
// passes, and nothing else.
void StepHostCalls(const VESSEL& v, THRUSTER_HANDLE th, MESHHANDLE blurred,
                   UINT anim_base) {
  static const VECTOR3 kNose = {0.0, -1.594001, 3.712145};
  static const VECTOR3 kLeft = {-1.276879, -1.780029, -0.3925317};
  static const VECTOR3 kRight = {1.276879, -1.780029, -0.3925317};
  static const VECTOR3 kBlurredOffset = {-0.01903685, 0.1247745, -2.85};
  double heading = 0.0;
  benchmark::DoNotOptimize(oapiGetTimeAcceleration());
  benchmark::DoNotOptimize(v.GetAirspeed());
  benchmark::DoNotOptimize(v.GetAirspeed());
  benchmark::DoNotOptimize(v.GetAltitude());
  benchmark::DoNotOptimize(v.GetAirspeed());
  benchmark::DoNotOptimize(v.GetAltitude());
  v.SetCW(0.3, 0.3, 0.67, 0.92);
  v.SetThrusterMax0(th, 300000.0);
  benchmark::DoNotOptimize(v.GroundContact());
  benchmark::DoNotOptimize(v.GetControlSurfaceLevel(AIRCTRL_RUDDER));
  benchmark::DoNotOptimize(v.GetAirspeed());
  benchmark::DoNotOptimize(oapiGetTimeAcceleration());
  v.AddForce({1998000.0, 0.0, 0.0}, {0.0, 0.0, 0.75});
  v.AddForce({-1998000.0, 0.0, 0.0}, {0.0, 0.0, -0.75});
  v.SetTouchdownPoints(kNose, kLeft, kRight);
  benchmark::DoNotOptimize(v.GroundContact());
  v.SetAnimation(anim_base + 0, 0.1);
  benchmark::DoNotOptimize(v.GroundContact());
  benchmark::DoNotOptimize(v.GroundContact());
  benchmark::DoNotOptimize(v.GetControlSurfaceLevel(AIRCTRL_RUDDER));
  v.SetAnimation(anim_base + 17, 0.6);
  benchmark::DoNotOptimize(v.GroundContact());
  const UINT index = v.InsertMesh(blurred, 2, &kBlurredOffset);
  v.SetMeshVisibilityMode(index, MESHVIS_ALWAYS);
  benchmark::DoNotOptimize(v.GetThrusterLevel(th));
  benchmark::DoNotOptimize(v.GetThrusterLevel(th));
  benchmark::DoNotOptimize(v.GetAirspeed());
  v.SetAnimation(anim_base + 6, 0.5);
  benchmark::DoNotOptimize(v.GetThrusterLevel(th));
  v.SetAnimation(anim_base + 7, 1.0);
  benchmark::DoNotOptimize(v.GetPitch());
  v.SetAnimation(anim_base + 8, 0.5);
  oapiGetFocusHeading(&heading);
  v.SetAnimation(anim_base + 9, heading * 0.16 + 0.001);
  benchmark::DoNotOptimize(v.GetBank());
  v.SetAnimation(anim_base + 15, 0.5);
  benchmark::DoNotOptimize(v.GetPitch());
  v.SetAnimation(anim_base + 14, 0.5);
  benchmark::DoNotOptimize(v.GetThrusterLevel(th));
  v.SetAnimation(anim_base + 10, 0.6);
  benchmark::DoNotOptimize(v.GetAirspeed());
  v.SetAnimation(anim_base + 11, 0.86);
  benchmark::DoNotOptimize(v.GetAltitude());
  v.SetAnimation(anim_base + 12, 0.5);
  v.SetAnimation(anim_base + 13, 0.25);
}

// The names of the host calls in `texts`, in order ("SetCW(...)" -> "SetCW").
std::vector<std::string> CallNames(const std::vector<std::string>& texts) {
  std::vector<std::string> names;
  for (const std::string& text : texts) {
    names.push_back(text.substr(0, text.find('(')));
  }
  return names;
}

// The floor must make exactly the calls the step makes: compared once,
// through a recording host, before timing.
void ExpectSameCallsAsAStep() {
  BenchHost answers;
  orbiter_host::RecordingBackend recorder(&answers);
  LoadedZelvar z(&recorder);
  z.zelvar->clbkPostStep(0.0, 0.02, 0.0);  // the first step differs
  recorder.Clear();
  z.zelvar->clbkPostStep(0.0, 0.02, 0.0);
  const std::vector<std::string> step = CallNames(recorder.Texts());
  recorder.Clear();
  StepHostCalls(*z.zelvar, nullptr, nullptr, 0);
  const std::vector<std::string> floor = CallNames(recorder.Texts());
  if (step != floor) {
    std::fprintf(stderr,
                 "BM_PostStepHostCalls makes other calls than a step:\n");
    for (std::size_t i = 0; i < std::max(step.size(), floor.size()); ++i) {
      std::fprintf(stderr, "  %-28s %s\n",
                   i < step.size() ? step[i].c_str() : "-",
                   i < floor.size() ? floor[i].c_str() : "-");
    }
    std::exit(1);
  }
}

void BM_PostStepHostCalls(benchmark::State& state) {
  ExpectSameCallsAsAStep();
  BenchHost host;
  orbiter_host::InstallHostBackend(&host);
  VESSEL2 vessel(kVessel, 1);
  const auto th = reinterpret_cast<THRUSTER_HANDLE>(0x20);
  const auto blurred = reinterpret_cast<MESHHANDLE>(0x30);
  for (auto _ : state) StepHostCalls(vessel, th, blurred, 0);
  orbiter_host::InstallHostBackend(nullptr);
}
BENCHMARK(BM_PostStepHostCalls);

void BM_GearKeyThenStep(benchmark::State& state) {
  BenchHost host;
  LoadedZelvar z(&host);
  char keys[256] = {};
  for (auto _ : state) {
    z.zelvar->clbkConsumeBufferedKey(OAPI_KEY_G, true, keys);
    z.zelvar->clbkPostStep(0.0, 0.02, 0.0);
  }
}
BENCHMARK(BM_GearKeyThenStep);

// The console report, then each path against its floor, by CPU time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        cpu_ns_[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const struct {
      const char* path;
      const char* floor;
      double target;
    } pairs[] = {{"BM_VerticalLiftCoeff", "BM_InducedDragCall", 2.0},
                 {"BM_HorizontalLiftCoeff", "BM_InducedDragCall", 2.0},
                 {"BM_PostStep", "BM_PostStepHostCalls", 1.5}};
    for (const auto& p : pairs) {
      const auto path = cpu_ns_.find(p.path);
      const auto floor = cpu_ns_.find(p.floor);
      if (path == cpu_ns_.end() || floor == cpu_ns_.end()) continue;
      std::printf("%-24s %5.2f x %s (target at most %.1f)\n", p.path,
                  path->second / floor->second, p.floor, p.target);
    }
  }

 private:
  std::map<std::string, double> cpu_ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
