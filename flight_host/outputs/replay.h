// The flight's replay in a browser: each vessel's state sampled through the
// flight, the marks of what happened when, and the page that plays them
// back (3D view, cockpit panel, time line), written as one file that needs
// no network.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flight_host/outputs/columns.h"
#include "flight_host/outputs/sample_clock.h"
#include "flight_host/physics/simulated_vessel.h"
#include "flight_host/scenario/runway.h"
#include "host/hosting/output_file.h"

namespace flight_host {

// Samples per simulated second: smooth for everything but the propeller,
// which turns faster than any sampling short of every frame would show.
constexpr double kReplayRateHz = 10.0;

class ReplayTrack {
 public:
  // Call after the class capabilities, when the animations are defined.
  ReplayTrack(const SimulatedVessel& vessel, const std::string& module_path,
              int module_version);

  // Takes a sample if one is due at `t_s`; Finish() takes the last one.
  void Sample(double t_s, const SampleSource& source);
  void Finish(double t_s, const SampleSource& source);
  // kind: "milestone", "phase", "sound" or "crash" (its label the figures).
  void Mark(double t_s, const std::string& kind, const std::string& label);
  // The mesh at `index` is now the template `name` (a module swaps meshes
  // to show a part another way, a spinning propeller blurred).
  void Mesh(double t_s, std::size_t index, const std::string& name);

  // The vessel's part of the page's data, as a JSON object.
  void WriteJson(std::FILE* out) const;

 private:
  void Take(double t_s, const SampleSource& source);

  std::string definition_;  // name, module and animations, as JSON
  std::vector<double> times_;
  std::vector<std::vector<float>> columns_;     // one per replay column
  std::vector<std::vector<float>> animations_;  // one per animation
  std::string marks_;                           // JSON objects, comma separated
  std::string meshes_;                          // JSON objects, comma separated
  // The cockpit camera as the module last placed it (it places it again
  // when it loads its virtual cockpit).
  Vector3d camera_offset_ = Vector3d::Zero();
  Vector3d camera_direction_ = Vector3d::UnitZ();
  std::array<double, 4> camera_range_ = {0.0, 0.0, 0.0, 0.0};
  SampleClock clock_;
  double last_sample_s_ = -1.0;
};

// Writes the page into a temporary file that is renamed into place when
// the caller commits it, with the world's runways and parking spots. The
// first track is the host's focus vessel, whose heading oapiGetFocusHeading
// answers. Throws FlightError or hosting::OutputError if it cannot be
// written.
std::unique_ptr<hosting::OutputFile> WriteReplayPage(
    const std::string& path, const std::string& title,
    const std::vector<const ReplayTrack*>& tracks, const World& world);

// The flight as the replay and the live page read it: its title, its
// vessels (`write_vessels` puts their JSON objects, comma separated), the
// host's focus vessel (the first) and the world's runways and parking
// spots, then `more`: further fields, each led by a comma.
void WriteFlightData(const std::function<void(std::string_view)>& put,
                     const std::string& title,
                     const std::function<void()>& write_vessels,
                     const World& world, std::string_view more = {});

// A vessel's definition as the page reads it, without its samples: the
// fields "name", "module", "module_version", "animations" (every
// component's transform) and "mesh_offsets" (where each mesh slot is
// attached), to go inside a JSON object.
std::string DefinitionFields(const SimulatedVessel& vessel,
                             const std::string& module_path,
                             int module_version);
// Where the module places the cockpit camera, as a JSON object: its eye
// point and direction in the vessel frame and its turning limits.
std::string CameraJson(const Vector3d& offset, const Vector3d& direction,
                       const std::array<double, 4>& range);
std::string CameraJson(const Description& description);
// The runways and parking spots, as a JSON object.
std::string WorldJson(const World& world);

}  // namespace flight_host
