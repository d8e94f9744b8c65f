// One flight from start to outputs, frame by frame: what Fly() runs to the
// end of a scenario, and what a live flight drives at the pace of the clock
// with a pilot's hands on the controls.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flight_host/flight.h"
#include "flight_host/physics_backend.h"
#include "flight_host/vessel_in_flight.h"
#include "host/hosting/sound_library.h"
#include "host/hosting/vessel_module.h"
#include "host/recorder/tracing_backend.h"

namespace flight_host {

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
  // its check, the module's post-step, then what the flight records.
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
  void RequestTimeAcceleration(double warp);
  double time_acceleration() const;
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
  void Record(VesselInFlight& v);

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
  double warp_ = 1.0;
};

}  // namespace flight_host
