/*
 * Runs a flight in three stages. Start checks the output names and the trace vessel, installs the
 * host back end, loads the modules and creates each VesselInFlight. Frame repeats while time
 * remains and any vessel is unfinished. Finish writes the final samples, destroys the vessels and
 * commits the outputs only once all are complete. After each module callback, AfterCallback
 * reports traced host calls, turns sound calls into cues and credits an unnoted change of time
 * acceleration to the module. Key, EnterCockpit, TakeControls and RequestTimeAcceleration act on a
 * vessel by index, and Mark forwards every replay mark to on_mark_.
 */
#include "flight_host/flight_run.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "flight_host/flight_error.h"
#include "flight_host/flight_run.h"
#include "flight_host/outputs/plot.h"
#include "flight_host/outputs/terminal_text.h"
#include "flight_host/physics/crash.h"
#include "flight_host/physics/dynamics.h"
#include "flight_host/physics/physics_backend.h"
#include "flight_host/scenario/placement.h"
#include "flight_host/vessel_in_flight.h"
#include "host/hosting/sound_library.h"
#include "host/hosting/vessel_module.h"
#include "host/recorder/tracing_backend.h"

namespace flight_host {
namespace {

constexpr double kStartMjd = 51544.5;

// This is the same mapping CheckOutputNames uses to find names that would clash in file paths.
std::string FileSafe(const std::string& name) {
  std::string safe;
  for (char c : name)
    safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return safe;
}

}  // namespace

void FlightRun::Print(const char* format, ...) {
  if (options_.progress == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(options_.progress, format, args);
  va_end(args);
}

// One progress line about a vessel; names and texts from the scenario or
// the module are shown with their control characters visible.
void FlightRun::Line(const VesselInFlight& v, const std::string& text) {
  // Stamps the line with the current t_s_, so an event timed otherwise must be printed directly.
  Print("  t %7.1f s  %-10s %s\n", t_s_, VisibleText(v.name()).c_str(),
        VisibleText(text).c_str());
}

std::string FlightRun::OutputPath(const VesselInFlight& v,
                                  const char* extension) const {
  // One vessel writes to the bare prefix, e.g. out/flight.csv; several add the file-safe name,
  // e.g. out/flight-Glider_1.csv.
  if (vessels_.size() == 1) return options_.output_prefix + extension;
  return options_.output_prefix + "-" + FileSafe(v.name()) + extension;
}

// True while any vessel has not finished, by end event, crash or taken controls.
bool FlightRun::flying() const {
  return std::any_of(vessels_.begin(), vessels_.end(),
                     [](const auto& v) { return !v->finished; });
}

void FlightRun::LoadModules() {
  if (!options_.sound_library.empty()) {
    sound_ = std::make_unique<hosting::SoundLibrary>(options_.sound_library);
  }
  for (const VesselPlan& v : scenario_.vessels) {
    const std::string path =
        ResolveModulePath(v.module, scenario_.file, options_.module_dir);
    // Each resolved path loads once; vessels sharing a module share the object.
    if (modules_.count(path) == 0) {
      modules_[path] = std::make_unique<hosting::VesselModule>(path);
      Print("loaded %s, module version %d\n", VisibleText(path).c_str(),
            modules_[path]->version());
    }
  }
  // Calls made while loading are reported with no vessel; their sound calls are skipped.
  AfterCallback(nullptr);
}

// Sound calls and traced host calls made during the last callback belong to
// the vessel that was called.
void FlightRun::AfterCallback(VesselInFlight* v) {
  // A time acceleration that differs from the last noted one is credited to the module whose
  // callback just ran.
  if (physics_.time_acceleration() != noted_time_acceleration_) {
    NoteTimeAcceleration(TimeAccelerationSetBy::kModule);
  }
  if (tracer_ != nullptr) {
    // Prints only for the traced vessel, or outside any vessel callback, and only within the trace
    // window: with 10 to 20 s, a call at 15 s prints and one at 25 s does not. The tracer is
    // cleared either way.
    const bool traced = (v == nullptr || v->name() == options_.trace_vessel) &&
                        t_s_ >= options_.trace_from_s &&
                        t_s_ <= options_.trace_until_s;
    if (traced) {
      for (const std::string& call : tracer_->Texts()) {
        Print("  [%8.3f] %s\n", t_s_, VisibleText(call).c_str());
      }
    }
    tracer_->Clear();
  }
  if (sound_ == nullptr) return;
  for (const hosting::SoundCall& call : sound_->NewCalls()) {
    if (v == nullptr) continue;
    const std::optional<std::string> cue = v->sound_cues.Read(call.data);
    // Only calls that the vessel's cue reader turns into a cue are counted, marked and printed.
    if (!cue) continue;
    ++v->summary.cues[*cue];
    Mark(*v, t_s_, "sound", *cue);
    Line(*v, "sound  " + *cue + "  (" + call.text + ")");
  }
}

// Everything else a vessel's module asked of the sound library, since the
// last report, in one line.
void FlightRun::ReportSoundSetup(VesselInFlight& v) {
  const std::string setup = v.sound_cues.TakeSetup();
  // Called once per vessel, after post-creation.
  if (!setup.empty()) Line(v, "sound library set up: " + setup);
}

// Every body is added before any module vessel is created, so the focus can be set to the first;
// then each vessel gets class caps, is placed against the vessels before it and is post-created.
void FlightRun::CreateVessels() {
  for (const VesselPlan& plan : scenario_.vessels) {
    const hosting::VesselModule& module = *modules_.at(
        ResolveModulePath(plan.module, scenario_.file, options_.module_dir));
    vessels_.push_back(std::make_unique<VesselInFlight>(
        plan, module, physics_.AddVessel(plan.name)));
  }
  physics_.set_focus(&vessels_.front()->sim);
  for (std::size_t i = 0; i < vessels_.size(); ++i) {
    VesselInFlight& v = *vessels_[i];
    v.object =
        v.module.Create(PhysicsBackend::HandleOf(v.sim), v.plan.flight_model);
    v.object->clbkSetClassCaps(nullptr);
    std::vector<PlacedVessel> placed;
    for (std::size_t j = 0; j < i; ++j) {
      placed.push_back({&vessels_[j]->sim, &vessels_[j]->plan});
    }
    PlaceVessel(v.sim, v.plan, placed, scenario_.file);
    v.object->clbkPostCreation();
    AfterCallback(&v);
    ReportSoundSetup(v);
    // The animations are defined by now, as the telemetry's columns are.
    const auto gear = v.plan.animation_names.find("gear");
    // A gear index out of range, including a negative one through the unsigned cast, leaves
    // gear_animation empty, and no gear state is tracked.
    if (gear != v.plan.animation_names.end() &&
        static_cast<std::size_t>(gear->second) <
            v.sim.description.animations.size()) {
      v.gear_animation = static_cast<std::size_t>(gear->second);
    }
    v.summary.name = v.name();
    v.summary.module_path = v.module.path();
    v.summary.module_version = v.module.version();
    // Outputs open only after the animation count is known.
    OpenOutputs(v);
    Print("%s: a %s vessel from %s, %s\n", VisibleText(v.name()).c_str(),
          v.plan.in_flight ? "flying" : "resting",
          VisibleText(v.module.path()).c_str(),
          VisibleText(v.plan.place).c_str());
  }
}

// The animation count fixes the telemetry's columns: after the class
// capabilities.
void FlightRun::OpenOutputs(VesselInFlight& v) {
  if (options_.telemetry) {
    // Telemetry and replay are each optional; later code checks the pointers before use.
    v.telemetry = std::make_unique<TelemetryWriter>(
        OutputPath(v, ".csv"), v.sim.description.animations.size(),
        scenario_.telemetry_rate_hz);
  }
  if (options_.replay) {
    v.replay = std::make_unique<ReplayTrack>(v.sim, v.module.path(),
                                             v.module.version());
  }
}

// The frame, in the host's order: what the pilots do (their timelines and
// autopilots), the physics advance and its check, the module's post-step,
// then what the flight records of it.
void FlightRun::Frame() {
  // Events may change the acceleration; a change starts a new segment so t stays a product: a
  // change at 100 s to warp 10 at 50 Hz gives dt 0.2 s and t = 100 + n × 0.2.
  for (auto& v : vessels_) RunPilotEvents(*v);
  if (physics_.time_acceleration() != segment_time_acceleration_) {
    segment_time_acceleration_ = physics_.time_acceleration();
    segment_start_s_ = t_s_;
    segment_frames_ = 0;
  }
  const double dt = segment_time_acceleration_ / scenario_.frame_rate_hz;
  for (auto& v : vessels_) {
    if (v->finished) continue;
    v->autopilot.Fly(v->sim, dt);
    AdvancePhysics(*v, dt);
    // The check is stamped with the time this step ends at, one frame past the current count.
    CheckFinite(
        *v, segment_start_s_ + static_cast<double>(segment_frames_ + 1) * dt);
  }
  ++segment_frames_;
  ++frames_;
  t_s_ = segment_start_s_ + static_cast<double>(segment_frames_) * dt;
  for (auto& v : vessels_) {
    if (v->finished) continue;
    // A vessel wrecked during the advance is finished without a post-step or record.
    if (v->sim.crash) {
      Crashed(*v);
      continue;
    }
    PostStep(*v, dt);
    Record(*v);
  }
}

void FlightRun::RunPilotEvents(VesselInFlight& v) {
  if (v.finished) return;
  // Runs the events TakeDue returns in that order; a finished vessel runs none.
  for (const Event* e : v.timeline.TakeDue(t_s_, v.sim)) Act(v, *e);
}

void FlightRun::Act(VesselInFlight& v, const Event& e) {
  Controls& controls = v.sim.controls;
  if (!e.phase.empty()) {
    Mark(v, t_s_, "phase", e.phase);
    Progress(v);
  }
  for (DWORD key : e.keys) {
    // Each key is a press then a release, both through Key, which reports them to the module.
    Key(VesselIndex(v), key, true);
    Key(VesselIndex(v), key, false);
  }
  // A manual surface releases the autopilot channel that would fight it; aileron and rudder share
  // the lateral channel.
  if (e.throttle) {
    v.autopilot.ReleaseSpeed();
    controls.throttle = *e.throttle;
  }
  if (e.elevator) {
    v.autopilot.ReleaseVertical();
    controls.elevator = *e.elevator;
  }
  if (e.aileron) {
    v.autopilot.ReleaseLateral();
    controls.aileron = *e.aileron;
  }
  if (e.rudder) {
    v.autopilot.ReleaseLateral();
    controls.rudder = *e.rudder;
  }
  if (e.elevator_trim) controls.elevator_trim = *e.elevator_trim;
  if (e.brakes) controls.brakes = *e.brakes;
  if (e.time_acceleration) {
    physics_.set_time_acceleration(*e.time_acceleration);
    // Crediting the timeline here keeps AfterCallback from crediting the change to the next module
    // callback.
    NoteTimeAcceleration(TimeAccelerationSetBy::kTimeline);
  }
  if (e.cockpit) EnterCockpit(VesselIndex(v));
  // The autopilot command is applied after any channel releases above.
  if (e.autopilot) v.autopilot.Apply(*e.autopilot);
  if (e.end) v.finished = true;
}

void FlightRun::AdvancePhysics(VesselInFlight& v, double dt) {
  Advance(v.sim, dt);
  AfterCallback(&v);
  // Distance uses the ground speed after the advance.
  v.distance_m += v.sim.readings.ground_speed_mps * dt;
}

void FlightRun::CheckFinite(const VesselInFlight& v, double t_s) const {
  if (const char* quantity = NonFiniteQuantity(v.sim)) {
    char text[96];
    // The message reads like "the <quantity> of vessel 'A' is not finite at step 12 (t = 0.240
    // s)".
    std::snprintf(text, sizeof text, "at step %ld (t = %.3f s)", frames_ + 1,
                  t_s);
    throw FlightError(std::string("the ") + quantity + " of vessel '" +
                      VisibleText(v.name()) + "' is not finite " + text);
  }
}

void FlightRun::PostStep(VesselInFlight& v, double dt) {
  // The date argument is kStartMjd advanced by t_s_ in days.
  v.object->clbkPostStep(t_s_, dt, kStartMjd + t_s_ / 86400.0);
  AfterCallback(&v);
}

// The ground wrecked the vessel during the advance: it stays where and as it
// struck, and its flight ends there; the others fly on. Its last state goes
// to the telemetry and the replay when the flight finishes.
void FlightRun::Crashed(VesselInFlight& v) {
  const Crash& crash = *v.sim.crash;
  // The body returns to its state at impact and its readings are recomputed, so the extremes and
  // final samples show the vessel as it struck.
  v.sim.body = crash.body;
  UpdateReadings(v.sim);
  v.finished = true;
  // end_time_s becomes the crash time, and Finish writes the vessel's last rows at it.
  NoteExtremes(v);
  CrashReport report;
  report.t_s = t_s_;
  report.speed_mps = crash.speed_mps;
  report.sink_mps = crash.sink_mps;
  report.touched = crash.touched;
  report.cause = CauseText(crash.cause);
  report.position = crash.body.position;
  v.summary.crash = report;
  const std::string figures = CrashFigures(report);
  Line(v, "crashed: " + figures);
  Mark(v, t_s_, "crash", figures);
}

// The summary's extremes and the time its record reaches.
void FlightRun::NoteExtremes(VesselInFlight& v) {
  const SimulatedVessel& sim = v.sim;
  const Readings& r = sim.readings;
  VesselSummary& s = v.summary;
  s.max_altitude_m = std::max(s.max_altitude_m, r.altitude_m);
  s.max_airspeed_mps = std::max(s.max_airspeed_mps, r.airspeed_mps);
  s.fuel_used_kg = sim.propellant_used_kg;
  // Finish writes each vessel's final telemetry row and replay state at this time.
  s.end_time_s = t_s_;
  s.max_thrust_n = std::max(s.max_thrust_n, sim.MaxThrust());
}

// Milestones, the summary's extremes, the mesh swaps, telemetry, replay and
// the periodic progress line.
void FlightRun::Record(VesselInFlight& v) {
  const SimulatedVessel& sim = v.sim;
  const Readings& r = sim.readings;
  VesselSummary& s = v.summary;
  // The readings used here are those after the post-step.
  NoteExtremes(v);

  FlightState state;
  state.t_s = t_s_;
  state.ground_contact = r.ground_contact;
  state.airspeed_mps = r.airspeed_mps;
  state.vertical_speed_mps = r.vertical_speed_mps;
  state.altitude_m = r.altitude_m;
  state.distance_m = v.distance_m;
  state.max_thrust_n = sim.MaxThrust();
  state.position = sim.body.position;
  // Gear state is passed only when the gear animation was found at creation.
  if (v.gear_animation) {
    state.gear_state = sim.description.animations[*v.gear_animation];
  }
  // Milestones carry their own time, which can differ from t_s_, so they print with m.t_s instead
  // of through Line.
  for (const Milestone& m : v.milestones.Observe(state)) {
    Print("  t %7.1f s  %-10s %s%s\n", m.t_s, VisibleText(v.name()).c_str(),
          m.label.c_str(), m.details.c_str());
    Mark(v, m.t_s, "milestone", m.label);
  }
  // The summary holds the findings as they stand after every record.
  s.milestones = v.milestones.findings();

  const std::vector<MESHHANDLE>& meshes = sim.description.meshes;
  // Mesh swaps are tracked only for the replay; a slot is reported when it is new or its handle
  // differs.
  if (v.replay) {
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      if (i >= v.meshes.size() || v.meshes[i] != meshes[i]) {
        v.replay->Mesh(t_s_, i, physics_.MeshName(meshes[i]));
      }
    }
    v.meshes = meshes;
  }
  const SampleSource source{sim, v.distance_m};
  if (v.telemetry) v.telemetry->Sample(t_s_, source);
  if (v.replay) v.replay->Sample(t_s_, source);
  // A non-positive interval turns off periodic lines; the tolerance keeps rounding from skipping a
  // due line.
  if (scenario_.progress_interval_s > 0.0 && t_s_ + 1e-9 >= v.next_progress_s) {
    Progress(v);
    v.next_progress_s += scenario_.progress_interval_s;
  }
}

void FlightRun::Progress(const VesselInFlight& v) {
  const SimulatedVessel& sim = v.sim;
  const Readings& r = sim.readings;
  std::string animations;
  for (const auto& [name, number] : v.plan.animation_names) {
    char text[48];
    // A negative or out-of-range animation index shows as 0.00.
    const double state =
        static_cast<std::size_t>(number) < sim.description.animations.size()
            ? sim.description.animations[number]
            : 0.0;
    std::snprintf(text, sizeof text, " %.2f", state);
    animations += "  " + name + text;
  }
  char text[200];
  // snprintf truncates a line longer than the buffer.
  std::snprintf(text, sizeof text,
                "%-16s airspeed %6.1f m/s  altitude %6.0f m%s  thrust %6.0f N  "
                "fuel %5.0f kg",
                VisibleText(v.timeline.phase()).c_str(), r.airspeed_mps,
                r.altitude_m, VisibleText(animations).c_str(),
                sim.ThrustLevel() * sim.MaxThrust(), sim.FuelMass());
  Line(v, text);
}

void FlightRun::CheckOutputNames() const {
  // With several vessels each writes files of its own name: two names that
  // read alike once made file-safe would write into one file.
  std::map<std::string, std::string> file_names;
  for (const VesselPlan& plan : scenario_.vessels) {
    // "Glider 1" and "Glider-1" both become Glider_1 and are rejected, as are exact duplicates; a
    // single vessel adds no name to its paths, so nothing can clash.
    const auto [other, fresh] =
        file_names.emplace(FileSafe(plan.name), plan.name);
    if (!fresh && scenario_.vessels.size() > 1) {
      throw ScenarioError(
          scenario_.file + ": vessels '" + VisibleText(other->second) +
          "' and '" + VisibleText(plan.name) +
          "' would write the same output files (" + other->first +
          "); give them names that differ "
          "in their letters or digits");
    }
  }
}

void FlightRun::Start() {
  CheckOutputNames();
  // An unknown trace vessel fails before anything is installed or loaded.
  if (!options_.trace_vessel.empty()) {
    const bool known = std::any_of(
        scenario_.vessels.begin(), scenario_.vessels.end(),
        [&](const VesselPlan& v) { return v.name == options_.trace_vessel; });
    if (!known) {
      throw FlightError("--trace: the scenario has no vessel named '" +
                        VisibleText(options_.trace_vessel) + "'");
    }
    tracer_ = std::make_unique<orbiter_host::TracingBackend>(physics_);
  }
  // The back end is in place before any module loads: a module registers
  // with the host as it loads.
  orbiter_host::InstallHostBackend(
      tracer_ != nullptr
          ? static_cast<orbiter_host::HostBackend*>(tracer_.get())
          : &physics_);
  // Lets the destructor uninstall only a back end this run installed.
  installed_ = true;
  physics_.set_time_acceleration(scenario_.time_acceleration);
  // The first segment starts at t = 0 with the scenario's acceleration.
  segment_time_acceleration_ = physics_.time_acceleration();
  NoteTimeAcceleration(TimeAccelerationSetBy::kScenario);
  LoadModules();
  CreateVessels();
  // The first record at t = 0 seeds the milestones, telemetry and replay.
  for (auto& v : vessels_) Record(*v);
}

FlightRun::~FlightRun() {
  // The vessels leave before their modules, and the back end after both.
  vessels_.clear();
  modules_.clear();
  if (installed_) orbiter_host::InstallHostBackend(nullptr);
}

FlightResult FlightRun::Run() {
  Start();
  while (t_s_ < scenario_.duration_s && flying()) Frame();
  return Finish();
}

void FlightRun::Mark(VesselInFlight& v, double t_s, const std::string& kind,
                     const std::string& label) {
  if (v.replay) v.replay->Mark(t_s, kind, label);
  // on_mark_ gets every mark with the vessel's index, whether or not a replay is kept.
  if (on_mark_) on_mark_(VesselIndex(v), t_s, kind, label);
}

std::size_t FlightRun::VesselIndex(const VesselInFlight& v) const {
  for (std::size_t i = 0; i < vessels_.size(); ++i) {
    if (vessels_[i].get() == &v) return i;
  }
  // A vessel not in the list maps to 0.
  return 0;
}

void FlightRun::TakeControls(std::size_t index) {
  VesselInFlight& v = *vessels_.at(index);
  // The notice prints only while the timeline has not yet ended; the autopilot is switched off
  // after it.
  if (!v.timeline.ended()) Line(v, "the pilot has the controls");
  v.timeline.End();
  AutopilotCommand off;
  off.off = true;
  v.autopilot.Apply(off);
}

int FlightRun::Key(std::size_t index, DWORD code, bool down) {
  VesselInFlight& v = *vessels_.at(index);
  // Once the module object is gone after Finish, keys are ignored and report 0.
  if (v.object == nullptr) return 0;
  // Entry code & 0xFF holds 0x80 while the key is down and 0 once released.
  key_state_[code & 0xFF] = down ? static_cast<char>(0x80) : 0;
  const int consumed =
      v.object->clbkConsumeBufferedKey(code, down, key_state_.data());
  AfterCallback(&v);
  // Only the press is reported, with the key's scenario purpose when it has one.
  if (down) {
    const auto purpose = v.plan.key_names.find(code);
    Line(v,
         KeyName(code) +
             (purpose != v.plan.key_names.end() ? " (" + purpose->second + ")"
                                                : std::string()) +
             (consumed ? " pressed" : " pressed, not taken by the module"));
  }
  return consumed;
}

void FlightRun::EnterCockpit(std::size_t index) {
  VesselInFlight& v = *vessels_.at(index);
  const bool loaded = v.object->clbkLoadVC(0);
  AfterCallback(&v);
  // The line depends on whether the module loaded the cockpit.
  Line(v, loaded ? "virtual cockpit entered" : "virtual cockpit not supported");
}

void FlightRun::RequestTimeAcceleration(double acceleration) {
  physics_.set_time_acceleration(acceleration);
  // Crediting the pilot keeps AfterCallback from crediting the change to a module; a new segment
  // starts at the next frame.
  NoteTimeAcceleration(TimeAccelerationSetBy::kPilot);
}

void FlightRun::NoteTimeAcceleration(TimeAccelerationSetBy by) {
  // AfterCallback compares against this value to spot a change a module makes.
  noted_time_acceleration_ = physics_.time_acceleration();
  time_acceleration_set_by_ = by;
}

double FlightRun::time_acceleration() const {
  return physics_.time_acceleration();
}

const std::string& FlightRun::MeshName(MESHHANDLE mesh) const {
  return physics_.MeshName(mesh);
}

FlightResult FlightRun::Finish() {
  FlightResult result;
  result.sim_time_s = t_s_;
  result.frames = frames_;
  Print("\nflight over after %.1f s of simulated time, %ld frames\n", t_s_,
        frames_);
  Finish(result);
  return result;
}

void FlightRun::Finish(FlightResult& result) {
  // The last state of each vessel, at the time its flight ended.
  for (auto& v : vessels_) {
    const SampleSource source{v->sim, v->distance_m};
    if (v->telemetry) {
      // Final rows use end_time_s, the crash time for a crashed vessel; a crash also adds a note
      // with its figures.
      v->telemetry->Finish(v->summary.end_time_s, source);
      if (v->summary.crash) {
        char when[48];
        std::snprintf(when, sizeof when,
                      "crashed at %.4f s: ", v->summary.crash->t_s);
        v->telemetry->Note(when + CrashFigures(*v->summary.crash));
      }
    }
    if (v->replay) v->replay->Finish(v->summary.end_time_s, source);
  }
  // The vessels leave the simulation before their modules are unloaded.
  for (auto& v : vessels_) {
    v->module.Destroy(v->object);
    v->object = nullptr;
    // Calls made while a vessel is destroyed are still credited to it.
    AfterCallback(v.get());
  }
  // Every output complete under its temporary name before any takes its
  // final one, so that a failure leaves the last flight's files as they
  // were.
  std::vector<std::unique_ptr<hosting::OutputFile>> finished;
  for (auto& v : vessels_) {
    if (!v->telemetry) continue;
    // The telemetry is closed first so the plot can read its temporary file.
    v->telemetry->file().Close();
    if (options_.plot) {
      PlotRequest plot;
      plot.csv_path = v->telemetry->file().temporary_path();
      plot.image_path = OutputPath(*v, ".png");
      plot.title =
          (scenario_.title.empty() ? std::string("flight") : scenario_.title) +
          " - " + v->name();
      plot.animations = v->plan.animation_names;
      // The thrust scale is never below 1 N.
      plot.thrust_scale_n = std::max(1.0, v->summary.max_thrust_n);
      plot.world = scenario_.world;
      plot.crash = v->summary.crash;
      finished.push_back(PlotFlight(plot));
      v->summary.plot_path = plot.image_path;
    }
    v->summary.csv_path = v->telemetry->path();
  }
  if (options_.replay) {
    std::vector<const ReplayTrack*> tracks;
    for (auto& v : vessels_) tracks.push_back(v->replay.get());
    result.replay_path = options_.output_prefix + ".html";
    finished.push_back(
        WriteReplayPage(result.replay_path,
                        scenario_.title.empty() ? "flight" : scenario_.title,
                        tracks, scenario_.world));
  }
  // Nothing is committed until every output has been produced; telemetry commits first, then plots
  // and replay.
  for (auto& v : vessels_) {
    if (v->telemetry) v->telemetry->file().Commit();
  }
  for (auto& file : finished) file->Commit();
  for (auto& v : vessels_) {
    PrintSummary(options_.progress, v->summary, scenario_.world);
    result.vessels.push_back(v->summary);
  }
  if (!result.replay_path.empty()) {
    Print("\nreplay            %s\n", VisibleText(result.replay_path).c_str());
  }
}

std::string ResolveModulePath(const std::string& module,
                              const std::string& scenario_file,
                              const std::string& module_dir) {
  namespace fs = std::filesystem;
  // "glider" in module dir "mods" becomes mods/glider.so; "./m/g.so" in scenario "s/a.scn" becomes
  // s/./m/g.so.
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

std::string OutputPrefix(const std::string& out) {
  namespace fs = std::filesystem;
  std::error_code error;
  // An empty value, one ending in '/', or an existing folder becomes <folder>/flight: "out/" gives
  // out/flight, "" gives ./flight. An error while checking counts as not a folder, and the value
  // is used as the prefix.
  if (out.empty() || out.back() == '/' || fs::is_directory(out, error)) {
    return (fs::path(out.empty() ? "." : out) / "flight").string();
  }
  return out;
}

FlightResult Fly(const Scenario& scenario, const FlightOptions& options) {
  FlightRun run(scenario, options);
  return run.Run();
}

}  // namespace flight_host
