// One vessel as a flight flies it: what the scenario planned for it, the
// host's simulation of it, the module's object for it, and what the flight
// keeps of it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "flight_host/outputs/milestones.h"
#include "flight_host/outputs/replay.h"
#include "flight_host/outputs/sound_cues.h"
#include "flight_host/outputs/summary.h"
#include "flight_host/outputs/telemetry.h"
#include "flight_host/physics/simulated_vessel.h"
#include "flight_host/pilot/autopilot.h"
#include "flight_host/scenario/scenario.h"
#include "flight_host/scenario/timeline.h"
#include "host/hosting/vessel_module.h"

namespace flight_host {

struct VesselInFlight {
  VesselInFlight(const VesselPlan& plan, const hosting::VesselModule& module,
                 SimulatedVessel& sim)
      : plan(plan),
        module(module),
        sim(sim),
        timeline(plan.timeline),
        milestones(plan.in_flight) {}
  ~VesselInFlight() {
    if (object != nullptr) module.Destroy(object);
  }
  VesselInFlight(const VesselInFlight&) = delete;
  VesselInFlight& operator=(const VesselInFlight&) = delete;

  const std::string& name() const { return plan.name; }

  const VesselPlan& plan;               // what the scenario plans for it
  const hosting::VesselModule& module;  // the module that made it
  SimulatedVessel& sim;                 // the host's physics of it
  VESSEL2* object = nullptr;            // the module's object, called back

  Timeline timeline;
  Autopilot autopilot;
  bool finished = false;    // its flight has ended
  double distance_m = 0.0;  // covered over the ground
  MilestoneDetector milestones;
  SoundCues sound_cues;
  // The animation the scenario names "gear", for the gear's milestones.
  std::optional<std::size_t> gear_animation;
  std::vector<MESHHANDLE> meshes;  // as last seen, for the replay's swaps
  double next_progress_s = 0.0;

  std::unique_ptr<TelemetryWriter> telemetry;  // null without telemetry
  std::unique_ptr<ReplayTrack> replay;         // null without a replay
  VesselSummary summary;
};

}  // namespace flight_host
