/*
 * Runs one scenario flight from start to end. FlightRun installs the host back end (the recording
 * tracer when a vessel is traced) and loads each distinct module once. It then creates one Craft
 * per scenario vessel, calling class caps, placement and post-creation in that order. Each frame
 * runs the due timeline events, then the autopilot, the physics advance and clbkPostStep for every
 * unfinished craft; Observe turns the readings into milestones, summary extremes, telemetry rows
 * and replay samples. After every module callback, AfterCallback drains the tracer's and sound
 * library's new calls and credits them to the craft just called. At the end it writes final
 * samples, destroys the vessels, then writes plots, the replay page and the printed summaries.
 */
#include "flight_host/flight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <memory>

#include "flight_host/autopilot.h"
#include "flight_host/dynamics.h"
#include "flight_host/module_library.h"
#include "flight_host/physics_backend.h"
#include "flight_host/placement.h"
#include "flight_host/plot.h"
#include "flight_host/replay.h"
#include "flight_host/telemetry.h"
#include "flight_host/triggers.h"
#include "host/recorder/recording_backend.h"

namespace flight_host {
namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kStartMjd = 51544.5;
// Airspeed below which a vessel on the ground after touchdown counts as stopped.
constexpr double kStoppedSpeed = 0.1;    // m/s
// Liftoff is dated back to when contact was lost, but only counted once the vessel has stayed off
// the ground this long, so a short bounce does not count.
constexpr double kLiftoffConfirm = 2.0;  // s airborne before it counts

// Replaces every byte that std::isalnum rejects with '_', so "Glider 1" becomes "Glider_1";
// different names can map to the same result.
std::string FileSafe(const std::string& name) {
  std::string safe;
  for (char c : name)
    safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return safe;
}

// Installs a back end for the life of the flight.
class InstalledBackend {
 public:
  explicit InstalledBackend(orbiter_host::HostBackend& backend) {
    orbiter_host::InstallHostBackend(&backend);
  }
  // Uninstalling in the destructor removes the back end even when Run throws, before the physics
  // it points at goes away with FlightRun.
  ~InstalledBackend() { orbiter_host::InstallHostBackend(nullptr); }
};

// Per-vessel state of one flight: the plan and module it came from (not owned), the body owned by
// physics_, the module's vessel object, and what Observe accumulates across frames for milestones
// and outputs.
struct Craft {
  const VesselSpec* plan = nullptr;
  const VesselModule* module = nullptr;
  SimulatedVessel* body = nullptr;
  VESSEL2* vessel = nullptr;
  Autopilot autopilot;
  // Index of the first timeline event not yet run; events run strictly in order.
  std::size_t next_event = 0;
  // Time the previous event ran; an event's after_s delay counts from here.
  double last_event_s = 0.0;
  // Last phase name set by the timeline, shown in progress lines.
  std::string phase;
  // Set by an end event; an ended craft gets no more events, physics or post-steps, and the flight
  // stops once every craft has ended.
  bool ended = false;
  std::unique_ptr<TelemetryWriter> telemetry;
  std::unique_ptr<ReplayTrack> replay;
  // Next time a telemetry row is due; it advances by one telemetry period per row written.
  double next_sample_s = 0.0;
  double next_progress_s = 0.0;
  VesselSummary summary;
  // Milestones.
  double distance_m = 0.0;
  // Ground contact as of the previous Observe, so the frame where contact changes can be detected.
  bool on_ground = false;
  bool rolled = false;  // has been on the ground and moving
  // When contact was last lost, and the distance then; a confirmed liftoff takes both.
  std::optional<double> airborne_since_s;
  double airborne_distance_m = 0.0;
  // Previous frame's readings; touchdown reports these, the values just before contact.
  double last_vertical_speed = 0.0;
  double last_airspeed = 0.0;
  double touchdown_distance_m = 0.0;
  // Largest MaxThrust seen; it gates the envelope milestone and scales the plot's thrust axis.
  double max_ceiling_n = 0.0;
  bool envelope_reached = false;
  std::optional<double> gear_state;  // the animation the scenario calls "gear"
  std::vector<MESHHANDLE> meshes;    // as last seen, for the replay
  // Filled as the module loads waves, so a later play call can be named by its file.
  std::map<std::string, std::string> wave_files;  // "id, wave" -> file

  // Destroys the module's vessel unless Run already did; Run nulls the pointer after its own
  // Destroy so the vessel is not destroyed twice.
  ~Craft() {
    if (vessel != nullptr) module->Destroy(vessel);
  }
};

// scenario_ and options_ are held by reference, so both must outlive the run.
class FlightRun {
 public:
  FlightRun(const Scenario& scenario, const FlightOptions& options)
      : scenario_(scenario), options_(options) {}

  FlightResult Run();

 private:
  // printf-style output to options_.progress; it does nothing when that stream is null.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LoadModules();
  void CreateVessels();
  void RunEvents(Craft& c, double t);
  void Act(Craft& c, const Event& e, double t);
  bool Due(const Craft& c, const Event& e, double t) const;
  void Observe(Craft& c, double t);
  void Progress(const Craft& c, double t);
  void AfterCallback(Craft* c, double t);
  void Milestone(Craft& c, double t, const char* label, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void ObserveSystems(Craft& c, double t);
  void Summarise(const Craft& c);
  std::string OutputPath(const Craft& c, const char* extension) const;

  const Scenario& scenario_;
  const FlightOptions& options_;
  PhysicsBackend physics_;
  std::unique_ptr<orbiter_host::RecordingBackend> tracer_;
  std::unique_ptr<SoundLibrary> sound_;
  std::map<std::string, std::unique_ptr<VesselModule>> modules_;
  std::vector<std::unique_ptr<Craft>> crafts_;
  // Key state array handed to the module with every buffered key.
  std::array<char, 256> key_state_{};
};

void FlightRun::Print(const char* format, ...) {
  if (options_.progress == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(options_.progress, format, args);
  va_end(args);
}

std::string FlightRun::OutputPath(const Craft& c, const char* extension) const {
  // With one vessel the files take the bare prefix, e.g. out/flight.csv; with more, the file-safe
  // vessel name is added, e.g. out/flight-Glider_1.csv.
  if (crafts_.size() == 1) return options_.output_prefix + extension;
  return options_.output_prefix + "-" + FileSafe(c.plan->name) + extension;
}

void FlightRun::LoadModules() {
  // An empty path means no sound library, and AfterCallback then reports no sounds.
  if (!options_.sound_library.empty()) {
    sound_ = std::make_unique<SoundLibrary>(options_.sound_library);
  }
  for (const VesselSpec& v : scenario_.vessels) {
    const std::string path =
        ResolveModulePath(v.module, scenario_.file, options_.module_dir);
    // Vessels sharing a module share one loaded VesselModule, keyed by resolved path.
    if (modules_.count(path) == 0) {
      modules_[path] = std::make_unique<VesselModule>(path);
      Print("loaded %s, module version %d\n", path.c_str(),
            modules_[path]->version());
    }
  }
  // Reports the calls made while the modules loaded, with no vessel to credit them to.
  AfterCallback(nullptr, 0.0);
}

// Sound calls and traced host calls made during the last callback belong to
// the vessel that was called.
void FlightRun::AfterCallback(Craft* c, double t) {
  // Traced calls print only for the traced vessel or outside any vessel callback; the tracer is
  // cleared either way so calls do not carry over to the next callback.
  if (tracer_ != nullptr) {
    const bool traced = c == nullptr || c->plan->name == options_.trace_vessel;
    if (traced) {
      for (const std::string& call : tracer_->Texts()) {
        Print("  [%8.3f] %s\n", t, call.c_str());
      }
    }
    tracer_->Clear();
  }
  if (sound_ == nullptr) return;
  for (const std::string& call : sound_->NewCalls()) {
    std::string cue;
    if (c != nullptr) {
      int id = 0, wave = 0;
      char file[256] = "";
      // A load call records which file a module's id and wave number stand for, keeping only the
      // name after the last slash or backslash: a load of "Sound\eng.wav" as (3, 7) maps "3,7" to
      // eng.wav.
      if (std::sscanf(call.c_str(),
                      "LoadVesselWaveOBSound3(%d, %d, \"%255[^\"]\"", &id,
                      &wave, file) == 3) {
        std::string name = file;
        // When there is no slash, npos + 1 wraps to 0 and the name is kept whole.
        name = name.substr(name.find_last_of("\\/") + 1);
        c->wave_files[std::to_string(id) + "," + std::to_string(wave)] = name;
      } else if (std::sscanf(call.c_str(), "PlayVesselWaveOBSound3(%d, %d", &id,
                             &wave) == 2) {
        const auto found =
            c->wave_files.find(std::to_string(id) + "," + std::to_string(wave));
        cue = found != c->wave_files.end() ? found->second
                                           : "wave " + std::to_string(wave);
        ++c->summary.cues[cue];
        c->replay->Mark(t, "sound", cue);
      }
    }
    // Prints only plays that have a cue, plus every call at time zero; other calls, such as later
    // loads, are silent.
    if (!cue.empty() || t == 0.0) {
      Print("  t %7.1f s  %-10s sound  %s%s%s\n", t,
            c != nullptr ? c->plan->name.c_str() : "", call.c_str(),
            cue.empty() ? "" : "  -> ", cue.c_str());
    }
  }
}

// Two passes: every body is added to the physics first, so the focus can be set and each handle
// exists; then each vessel is created, given class caps, placed and post-created.
void FlightRun::CreateVessels() {
  for (const VesselSpec& plan : scenario_.vessels) {
    auto craft = std::make_unique<Craft>();
    craft->plan = &plan;
    // .at throws for an unloaded module; LoadModules resolved this same path for each plan.
    craft->module = modules_
                        .at(ResolveModulePath(plan.module, scenario_.file,
                                              options_.module_dir))
                        .get();
    craft->body = &physics_.AddVessel(plan.name);
    craft->summary.name = plan.name;
    craft->summary.module_path = craft->module->path();
    craft->summary.module_version = craft->module->version();
    crafts_.push_back(std::move(craft));
  }
  physics_.set_focus(crafts_.front()->body);
  for (auto& craft : crafts_) {
    Craft& c = *craft;
    c.vessel = c.module->Create(PhysicsBackend::HandleOf(*c.body),
                                c.plan->flight_model);
    // Class capabilities come before placement and post-creation, in the host's order.
    c.vessel->clbkSetClassCaps(nullptr);
    std::vector<PlacedVessel> placed;
    // Only earlier crafts are passed, so each vessel is placed against those already placed.
    for (auto* other = &crafts_.front(); other != &craft; ++other) {
      placed.push_back({(*other)->body, (*other)->plan});
    }
    PlaceVessel(*c.body, *c.plan, placed, scenario_.file);
    // Seeds contact from placement, so a vessel placed resting registers no liftoff or touchdown
    // at the first Observe.
    c.on_ground = c.body->readings.ground_contact;
    c.vessel->clbkPostCreation();
    AfterCallback(&c, 0.0);
    // The telemetry's columns are sized by the animation count as it stands after creation.
    c.telemetry = std::make_unique<TelemetryWriter>(
        OutputPath(c, ".csv"), c.body->description.animations.size());
    c.summary.csv_path = c.telemetry->path();
    c.replay = std::make_unique<ReplayTrack>(*c.body, c.module->path(),
                                             c.module->version());
    Print("%s: a %s vessel from %s, %s\n", c.plan->name.c_str(),
          c.plan->in_flight ? "flying" : "resting", c.module->path().c_str(),
          c.plan->place.c_str());
  }
}

// An event is due once its absolute time has come, its delay since the previous event has passed,
// and its conditions hold on the current body; a time or delay left unset imposes nothing. E.g.
// after_s 5 with the previous event at 12 s is due from 17 s.
bool FlightRun::Due(const Craft& c, const Event& e, double t) const {
  if (e.at_s && t < *e.at_s) return false;
  if (e.after_s && t < c.last_event_s + *e.after_s) return false;
  return ConditionsHold(e.when, *c.body);
}

void FlightRun::RunEvents(Craft& c, double t) {
  const std::vector<Event>& timeline = c.plan->timeline;
  // Several events can run in one frame when each becomes due in turn, all stamped with the same
  // t; an end event stops the loop.
  while (!c.ended && c.next_event < timeline.size() &&
         Due(c, timeline[c.next_event], t)) {
    const Event& e = timeline[c.next_event++];
    c.last_event_s = t;
    Act(c, e, t);
  }
}

void FlightRun::Act(Craft& c, const Event& e, double t) {
  Controls& controls = c.body->controls;
  if (!e.phase.empty()) {
    c.phase = e.phase;
    c.replay->Mark(t, "phase", e.phase);
    // A phase change prints a progress line at once.
    Progress(c, t);
  }
  for (DWORD key : e.keys) {
    // Each key is a press then a release, with calls reported after each; only the press's result
    // is printed.
    const int consumed =
        c.vessel->clbkConsumeBufferedKey(key, true, key_state_.data());
    AfterCallback(&c, t);
    c.vessel->clbkConsumeBufferedKey(key, false, key_state_.data());
    AfterCallback(&c, t);
    Print("  t %7.1f s  %-10s key 0x%02X %s\n", t, c.plan->name.c_str(),
          static_cast<unsigned>(key), consumed ? "consumed" : "not consumed");
  }
  if (e.throttle) {
    // A manual control releases the autopilot channel that would otherwise overwrite it; aileron
    // and rudder both release the lateral channel.
    c.autopilot.ReleaseSpeed();
    controls.throttle = *e.throttle;
  }
  if (e.elevator) {
    c.autopilot.ReleaseVertical();
    controls.elevator = *e.elevator;
  }
  if (e.aileron) {
    c.autopilot.ReleaseLateral();
    controls.aileron = *e.aileron;
  }
  if (e.rudder) {
    c.autopilot.ReleaseLateral();
    controls.rudder = *e.rudder;
  }
  if (e.elevator_trim) controls.elevator_trim = *e.elevator_trim;
  if (e.brakes) controls.brakes = *e.brakes;
  // Time acceleration is global to the physics, not per craft; Run starts a new frame segment when
  // it changes.
  if (e.time_acceleration) physics_.set_time_acceleration(*e.time_acceleration);
  if (e.cockpit) {
    const bool loaded = c.vessel->clbkLoadVC(0);
    AfterCallback(&c, t);
    Print("  t %7.1f s  %-10s virtual cockpit %s\n", t, c.plan->name.c_str(),
          loaded ? "entered" : "not supported");
  }
  // The autopilot command is applied last, after any channel releases above.
  if (e.autopilot) c.autopilot.Apply(*e.autopilot);
  if (e.end) c.ended = true;
}

void FlightRun::Progress(const Craft& c, double t) {
  const SimulatedVessel& v = *c.body;
  const Readings& r = v.readings;
  std::string animations;
  // A negative or out-of-range animation index shows as 0.00.
  for (const auto& [name, number] : c.plan->animation_names) {
    char text[64];
    const double state =
        static_cast<std::size_t>(number) < v.description.animations.size()
            ? v.description.animations[number]
            : 0.0;
    std::snprintf(text, sizeof text, "  %s %.2f", name.c_str(), state);
    animations += text;
  }
  // Thrust shown is the current level times the maximum thrust.
  Print(
      "  t %7.1f s  %-10s %-16s airspeed %6.1f m/s  altitude %6.0f m%s  "
      "thrust %6.0f N  fuel %5.0f kg\n",
      t, c.plan->name.c_str(), c.phase.c_str(), r.airspeed_mps, r.altitude_m,
      animations.c_str(), v.ThrustLevel() * v.MaxThrust(), v.FuelMass());
}

// Called at t = 0 and after each post-step: updates the extremes, then checks milestones against
// the contact state from the previous call, then writes telemetry, replay and progress.
void FlightRun::Observe(Craft& c, double t) {
  const SimulatedVessel& v = *c.body;
  const Readings& r = v.readings;
  VesselSummary& s = c.summary;
  s.max_altitude_m = std::max(s.max_altitude_m, r.altitude_m);
  s.max_airspeed_mps = std::max(s.max_airspeed_mps, r.airspeed_mps);
  s.fuel_used_kg = v.propellant_used_kg;
  c.max_ceiling_n = std::max(c.max_ceiling_n, v.MaxThrust());
  s.end_time_s = t;
  // Rolling needs ground contact above 1 m/s, so a vessel that hops from rest earns no liftoff.
  if (r.ground_contact && r.airspeed_mps > 1.0) c.rolled = true;

  // Contact just lost: remember when and where, pending confirmation.
  if (!r.ground_contact && c.on_ground) {
    c.airborne_since_s = t;
    c.airborne_distance_m = c.distance_m;
  }
  if (!r.ground_contact && c.airborne_since_s && c.rolled &&
      !s.liftoff_time_s && t - *c.airborne_since_s >= kLiftoffConfirm) {
    s.liftoff_time_s = *c.airborne_since_s;
    s.liftoff_distance_m = c.airborne_distance_m;
    Milestone(c, *s.liftoff_time_s, "liftoff", " after %.0f m",
              *s.liftoff_distance_m);
  }
  // Touchdown needs a confirmed liftoff or a start in flight, and only the first is recorded.
  const bool flew = s.liftoff_time_s.has_value() || c.plan->in_flight;
  if (r.ground_contact && !c.on_ground && flew && !s.touchdown_time_s) {
    s.touchdown_time_s = t;
    // Sink rate is the previous frame's vertical speed negated, so a descent gives a positive
    // figure.
    s.touchdown_sink_mps = -c.last_vertical_speed;
    s.touchdown_speed_mps = c.last_airspeed;
    c.touchdown_distance_m = c.distance_m;
    Milestone(c, t, "touchdown", " at %.1f m/s, sinking %.2f m/s",
              *s.touchdown_speed_mps, *s.touchdown_sink_mps);
  }
  // Stop distance is measured from the touchdown point; only the first stop after touchdown is
  // recorded.
  if (s.touchdown_time_s && !s.stop_time_s && r.ground_contact &&
      r.airspeed_mps < kStoppedSpeed) {
    s.stop_time_s = t;
    s.stop_distance_m = c.distance_m - c.touchdown_distance_m;
    Milestone(c, t, "stop", ", %.0f m after touchdown", *s.stop_distance_m);
  }
  ObserveSystems(c, t);
  // The previous-frame values change only after the checks above that compare against them.
  c.on_ground = r.ground_contact;
  c.last_vertical_speed = r.vertical_speed_mps;
  c.last_airspeed = r.airspeed_mps;

  // The small tolerance keeps rounding from skipping a due row; e.g. at 10 Hz the 0.3 s row is
  // still written if t lands a hair below 0.3.
  if (t + 1e-9 >= c.next_sample_s) {
    c.telemetry->Write(t, v, c.distance_m);
    c.next_sample_s += 1.0 / scenario_.telemetry_rate_hz;
  }
  // The replay samples every frame, unlike the telemetry.
  c.replay->Sample(t, v, c.distance_m);
  // A zero or negative interval turns off periodic progress lines.
  if (scenario_.progress_interval_s > 0.0 && t + 1e-9 >= c.next_progress_s) {
    Progress(c, t);
    c.next_progress_s += scenario_.progress_interval_s;
  }
}

// A milestone goes to the progress lines, with its details, and to the
// replay's marks under its label.
void FlightRun::Milestone(Craft& c, double t, const char* label,
                          const char* format, ...) {
  // vsnprintf truncates details that do not fit the buffer.
  char details[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(details, sizeof details, format, args);
  va_end(args);
  Print("  t %7.1f s  %-10s %s%s\n", t, c.plan->name.c_str(), label, details);
  c.replay->Mark(t, "milestone", label);
}

// For the replay: the mesh in each slot as the module swaps them; the
// gear's travel, if the scenario names the gear animation; and the first
// time the module closes the flight envelope, taking the thrust ceiling away
// while airborne.
void FlightRun::ObserveSystems(Craft& c, double t) {
  const SimulatedVessel& v = *c.body;
  const std::vector<MESHHANDLE>& meshes = v.description.meshes;
  // A slot is reported when it is new or holds a different handle than before; a shorter list
  // reports nothing.
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    if (i >= c.meshes.size() || c.meshes[i] != meshes[i]) {
      c.replay->Mesh(t, i, physics_.MeshName(meshes[i]));
    }
  }
  c.meshes = meshes;
  const auto gear = c.plan->animation_names.find("gear");
  // Gear milestones fire only on reaching 1 from below or 0 from above; the first state seen only
  // seeds gear_state.
  if (gear != c.plan->animation_names.end() && gear->second >= 0 &&
      static_cast<std::size_t>(gear->second) <
          v.description.animations.size()) {
    const double state = v.description.animations[gear->second];
    if (c.gear_state && *c.gear_state < 1.0 && state >= 1.0) {
      // Passing "%s" with an empty string gives empty details while keeping the format checked.
      Milestone(c, t, "gear up", "%s", "");
    } else if (c.gear_state && *c.gear_state > 0.0 && state <= 0.0) {
      Milestone(c, t, "gear down", "%s", "");
    }
    c.gear_state = state;
  }
  // Fires once: some thrust was available earlier, the maximum is now zero, and the vessel is
  // airborne.
  if (!c.envelope_reached && c.max_ceiling_n > 0.0 && v.MaxThrust() == 0.0 &&
      !v.readings.ground_contact) {
    c.envelope_reached = true;
    Milestone(c, t, "envelope reached", " at %.1f m/s, %.0f m",
              v.readings.airspeed_mps, v.readings.altitude_m);
  }
}

// Figures whose milestone never happened print as "-".
void FlightRun::Summarise(const Craft& c) {
  const VesselSummary& s = c.summary;
  auto value = [](const std::optional<double>& v, const char* format) {
    char text[64] = "-";
    if (v) std::snprintf(text, sizeof text, format, *v);
    return std::string(text);
  };
  Print("\n%s (%s, version %d)\n", s.name.c_str(), s.module_path.c_str(),
        s.module_version);
  Print("  liftoff          %s after %s\n",
        value(s.liftoff_time_s, "%.1f s").c_str(),
        value(s.liftoff_distance_m, "%.0f m").c_str());
  Print("  highest          %.0f m\n", s.max_altitude_m);
  Print("  fastest          %.1f m/s\n", s.max_airspeed_mps);
  Print("  touchdown        %s at %s, sinking %s\n",
        value(s.touchdown_time_s, "%.1f s").c_str(),
        value(s.touchdown_speed_mps, "%.1f m/s").c_str(),
        value(s.touchdown_sink_mps, "%.2f m/s").c_str());
  Print("  stopped          %s, %s after touchdown\n",
        value(s.stop_time_s, "%.1f s").c_str(),
        value(s.stop_distance_m, "%.0f m").c_str());
  Print("  propellant used  %.0f kg\n", s.fuel_used_kg);
  std::string cues;
  // Cues follow the map's sorted order with their play counts, e.g. "eng.wav x3, gear.wav x1".
  for (const auto& [cue, count] : s.cues) {
    cues += (cues.empty() ? "" : ", ") + cue + " x" + std::to_string(count);
  }
  Print("  sounds heard     %s\n", cues.empty() ? "none" : cues.c_str());
  Print("  telemetry        %s\n", s.csv_path.c_str());
  if (!s.plot_path.empty())
    Print("  plot             %s\n", s.plot_path.c_str());
}

FlightResult FlightRun::Run() {
  // An unknown trace vessel is an error before anything is installed or loaded.
  if (!options_.trace_vessel.empty()) {
    bool known = false;
    for (const VesselSpec& v : scenario_.vessels) {
      known = known || v.name == options_.trace_vessel;
    }
    if (!known) {
      throw FlightError("--trace: the scenario has no vessel named '" +
                        options_.trace_vessel + "'");
    }
    // The tracer wraps the physics back end and is installed in its place, so module host calls
    // are recorded.
    tracer_ = std::make_unique<orbiter_host::RecordingBackend>(&physics_);
  }
  orbiter_host::HostBackend& backend =
      tracer_ != nullptr ? static_cast<orbiter_host::HostBackend&>(*tracer_)
                         : physics_;
  // Installed before any module loads and removed when Run returns or throws.
  InstalledBackend installed(backend);
  physics_.set_time_acceleration(scenario_.time_acceleration);
  LoadModules();
  CreateVessels();

  FlightResult result;
  double t = 0.0;
  // Observing at t = 0 seeds the contact state, the first telemetry row and the first progress
  // line.
  for (auto& c : crafts_) Observe(*c, t);
  auto flying = [&] {
    return std::any_of(crafts_.begin(), crafts_.end(),
                       [](const auto& c) { return !c->ended; });
  };
  // Time counts frames since the last change of time acceleration, so that
  // it does not drift by rounding.
  double segment_start = 0.0;
  long segment_frames = 0;
  // The acceleration the current segment's frames use.
  double warp = physics_.time_acceleration();
  // The flight ends at the scenario duration or when every craft has ended, whichever comes first.
  while (t < scenario_.duration_s && flying()) {
    for (auto& c : crafts_) RunEvents(*c, t);
    // An event that changed the acceleration this frame starts a new segment at the current t.
    if (physics_.time_acceleration() != warp) {
      warp = physics_.time_acceleration();
      segment_start = t;
      segment_frames = 0;
    }
    // Frame length in simulated seconds: warp 10 at 50 frames per second gives 0.2 s.
    const double dt = warp / scenario_.frame_rate_hz;
    for (auto& c : crafts_) {
      if (c->ended) continue;
      // The autopilot sets the controls before the advance applies them.
      c->autopilot.Fly(*c->body, dt);
      Advance(*c->body, dt);
      AfterCallback(c.get(), t);
      // A non-finite state ends the whole flight with an error naming the step and the time it
      // would have reached.
      if (const char* quantity = NonFiniteQuantity(*c->body)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the %s of vessel '%s' is not finite "
                      "at step %ld (t = %.3f s)",
                      quantity, c->plan->name.c_str(), result.frames + 1,
                      t + dt);
        throw FlightError(text);
      }
      // Distance uses the ground speed after the advance.
      c->distance_m += c->body->readings.ground_speed_mps * dt;
    }
    ++segment_frames;
    // t is a product from the segment start rather than a running sum: after a change at 100 s
    // with dt 0.2, the third frame gives 100 + 3 × 0.2.
    t = segment_start + static_cast<double>(segment_frames) * dt;
    ++result.frames;
    for (auto& c : crafts_) {
      if (c->ended) continue;
      // The date passed is kStartMjd plus t converted to days.
      c->vessel->clbkPostStep(t, dt, kStartMjd + t / 86400.0);
      AfterCallback(c.get(), t);
      Observe(*c, t);
    }
  }
  result.sim_time_s = t;
  Print("\nflight over after %.1f s of simulated time, %ld frames\n", t,
        result.frames);

  // The last state of each vessel, at the time its flight ended.
  for (auto& c : crafts_) {
    // A craft that ended early gets its final row at its last Observe time, not the flight's end.
    c->telemetry->Write(c->summary.end_time_s, *c->body, c->distance_m);
    c->telemetry->Commit();
    c->replay->Finish(c->summary.end_time_s, *c->body, c->distance_m);
  }
  // The vessels leave the simulation before their modules are unloaded.
  for (auto& c : crafts_) {
    // The pointer is nulled so ~Craft does not destroy the vessel again; calls made during
    // destruction are still reported.
    c->module->Destroy(c->vessel);
    c->vessel = nullptr;
    AfterCallback(c.get(), t);
  }
  // Plots read the telemetry CSV, so they come after its Commit.
  if (options_.plot) {
    for (auto& c : crafts_) {
      PlotRequest plot;
      plot.csv_path = c->summary.csv_path;
      plot.image_path = OutputPath(*c, ".png");
      plot.title =
          (scenario_.title.empty() ? std::string("flight") : scenario_.title) +
          " - " + c->plan->name;
      plot.animations = c->plan->animation_names;
      // The thrust scale is never below 1 N, even for a vessel that never had thrust.
      plot.thrust_scale_n = std::max(1.0, c->max_ceiling_n);
      PlotFlight(plot);
      c->summary.plot_path = plot.image_path;
    }
  }
  if (options_.replay) {
    std::vector<const ReplayTrack*> tracks;
    for (auto& c : crafts_) tracks.push_back(c->replay.get());
    // One replay page holds every craft, always at the bare prefix.
    result.replay_path = options_.output_prefix + ".html";
    WriteReplayPage(result.replay_path,
                    scenario_.title.empty() ? "flight" : scenario_.title,
                    tracks);
  }
  for (auto& c : crafts_) {
    Summarise(*c);
    result.vessels.push_back(c->summary);
  }
  if (!result.replay_path.empty()) {
    Print("\nreplay            %s\n", result.replay_path.c_str());
  }
  return result;
}

}  // namespace

// A name without '/' is looked up in module_dir, with .so added when it has no extension: glider
// becomes mods/glider.so. A path with '/' is used as given, or relative to the scenario file's
// folder; a scenario file name starting with '<' gives no folder.
std::string ResolveModulePath(const std::string& module,
                              const std::string& scenario_file,
                              const std::string& module_dir) {
  namespace fs = std::filesystem;
  if (module.find('/') == std::string::npos) {
    fs::path path = fs::path(module_dir) / module;
    if (!path.has_extension()) path += ".so";
    return path.string();
  }
  fs::path path(module);
  if (path.is_relative() && !scenario_file.empty() &&
      scenario_file.front() != '<') {
    path = fs::path(scenario_file).parent_path() / path;
  }
  return path.string();
}

FlightResult Fly(const Scenario& scenario, const FlightOptions& options) {
  FlightRun run(scenario, options);
  return run.Run();
}

}  // namespace flight_host
