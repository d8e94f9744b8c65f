// Flies a scenario: loads the sound library and the vessel modules, creates
// the vessels and drives them in the host's order - class capabilities,
// post-creation, then frame by frame - and writes telemetry, plots and the
// replay. Fly() runs one FlightRun to the end of a scenario; a live flight
// drives the same run at the pace of the clock with a pilot's hands on the
// controls.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flight_host/outputs/summary.h"
#include "flight_host/physics/physics_backend.h"
#include "flight_host/scenario/scenario.h"
#include "flight_host/vessel_in_flight.h"
#include "host/hosting/sound_library.h"
#include "host/hosting/vessel_module.h"
#include "host/recorder/tracing_backend.h"

namespace flight_host {

struct FlightOptions {
  std::string module_dir;     // where modules named without a path are found
  std::string sound_library;  // loaded first; empty for none
  // Telemetry goes to <prefix>.csv and the plot to <prefix>.png; with
  // several vessels, to <prefix>-<vessel>.csv and .png. A prefix naming a
  // folder ("out/" or an existing folder) means <folder>/flight.
  std::string output_prefix = "out/flight";
  bool telemetry = true;
  bool plot = true;  // needs the telemetry
  // The browser replay of every vessel's flight goes to <prefix>.html.
  bool replay = true;
  std::string trace_vessel;      // prints this vessel's host calls
  double trace_from_s = 0.0;     // ... made at or after this time
  double trace_until_s = 1e300;  // ... and at or before this one
  std::FILE* progress = stdout;  // progress and summary; null for none
};

struct FlightResult {
  std::vector<VesselSummary> vessels;
  double sim_time_s = 0.0;
  long frames = 0;
  std::string replay_path;  // empty without a replay
};

// Throws FlightError (non-finite state, bad output), hosting::LoadError
// (bad module), hosting::OutputError or ScenarioError; a flight that throws
// leaves no output files behind, and one that ends writes all its outputs
// or none.
FlightResult Fly(const Scenario& scenario, const FlightOptions& options);

// Where a vessel's module is: a path as given, or a name in `module_dir`.
std::string ResolveModulePath(const std::string& module,
                              const std::string& scenario_file,
                              const std::string& module_dir);

// The output prefix a user's --out means: a folder means <folder>/flight.
std::string OutputPrefix(const std::string& out);

// One flight from start to outputs, frame by frame.
class FlightRun {
 public:
  FlightRun(const Scenario& scenario, const FlightOptions& options)
      : scenario_(scenario), options_(options) {}
  ~FlightRun();
  FlightRun(const FlightRun&) = delete;
  FlightRun& operator=(const FlightRun&) = delete;

  // Start(), frames to the scenario's end, Finish().
  FlightResult Run();

  // Installs the host back end (for the life of the run), loads the
  // modules and creates the vessels in the host's order. Throws as Fly().
  void Start();
  // One frame: the pilots' events and autopilots, the physics advance and
  // its check, the module's post-step, then what the flight records. A
  // vessel the ground wrecked in the advance ends its flight there.
  void Frame();
  // True while a vessel's flight goes on.
  bool flying() const;
  // The last state, then every output written together; the summary.
  FlightResult Finish();

  // For a pilot at the controls, between frames, on the thread that runs
  // them (the module is called from that thread only).
  std::size_t vessel_count() const { return vessels_.size(); }
  const VesselInFlight& vessel(std::size_t index) const {
    return *vessels_.at(index);
  }
  Controls& controls(std::size_t index) {
    return vessels_.at(index)->sim.controls;
  }
  // The pilot takes over vessel `index`: its timeline and autopilot stop.
  void TakeControls(std::size_t index);
  // A key down or up, offered to the module as a host does; true when the
  // module consumed it.
  int Key(std::size_t index, DWORD code, bool down);
  // The virtual cockpit: the module places the cockpit camera.
  void EnterCockpit(std::size_t index);
  // The host's own path: the module may hold it down in its post-step.
  void RequestTimeAcceleration(double acceleration);
  double time_acceleration() const;
  // Who set the time acceleration flown now: the scenario at the start, the
  // pilot's request, a timeline event, or a module from a callback (its cap).
  enum class TimeAccelerationSetBy { kScenario, kPilot, kTimeline, kModule };
  TimeAccelerationSetBy time_acceleration_set_by() const {
    return time_acceleration_set_by_;
  }
  double time_s() const { return t_s_; }
  const std::string& MeshName(MESHHANDLE mesh) const;
  // Called with every mark the flight makes (a milestone, a phase, a sound).
  using MarkListener =
      std::function<void(std::size_t vessel, double t_s,
                         const std::string& kind, const std::string& label)>;
  void set_mark_listener(MarkListener listener) {
    on_mark_ = std::move(listener);
  }

 private:
  // Setting up, in the host's order.
  void CheckOutputNames() const;
  void LoadModules();
  void CreateVessels();
  void OpenOutputs(VesselInFlight& v);

  // One frame's steps.
  void RunPilotEvents(VesselInFlight& v);
  void AdvancePhysics(VesselInFlight& v, double dt);
  void CheckFinite(const VesselInFlight& v, double t_s) const;
  void PostStep(VesselInFlight& v, double dt);
  void Crashed(VesselInFlight& v);
  void Record(VesselInFlight& v);
  void NoteExtremes(VesselInFlight& v);

  // What a frame's steps share.
  void Act(VesselInFlight& v, const Event& e);
  void AfterCallback(VesselInFlight* v);
  void ReportSoundSetup(VesselInFlight& v);
  void Mark(VesselInFlight& v, double t_s, const std::string& kind,
            const std::string& label);
  std::size_t VesselIndex(const VesselInFlight& v) const;
  void Progress(const VesselInFlight& v);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Line(const VesselInFlight& v, const std::string& text);
  std::string OutputPath(const VesselInFlight& v, const char* extension) const;
  void Finish(FlightResult& result);
  void NoteTimeAcceleration(TimeAccelerationSetBy by);

  const Scenario& scenario_;
  const FlightOptions& options_;
  PhysicsBackend physics_;
  std::unique_ptr<orbiter_host::TracingBackend> tracer_;
  bool installed_ = false;
  std::unique_ptr<hosting::SoundLibrary> sound_;
  std::map<std::string, std::unique_ptr<hosting::VesselModule>> modules_;
  std::vector<std::unique_ptr<VesselInFlight>> vessels_;
  std::array<char, 256> key_state_{};
  MarkListener on_mark_;
  double t_s_ = 0.0;
  long frames_ = 0;
  // Time counts frames since the last change of time acceleration, so that
  // it does not drift by rounding.
  double segment_start_s_ = 0.0;
  long segment_frames_ = 0;
  double segment_time_acceleration_ = 1.0;
  // The acceleration as last set through the host, and by whom: a callback
  // that leaves it otherwise is a module's doing.
  double noted_time_acceleration_ = 1.0;
  TimeAccelerationSetBy time_acceleration_set_by_ =
      TimeAccelerationSetBy::kScenario;
};

}  // namespace flight_host
