/*
 * Runs a live flight: a server is built with the page and the sounds, then each pass of the outer
 * loop starts a fresh FlightRun, puts the pilot in the cockpit and announces the flight. The inner
 * loop is paced by the clock. Each turn it moves the server's inputs into one pending queue, which
 * outlives restarts, and applies them in order. It flies a frame only when unpaused, piloted and
 * flying, and publishes a state on a 60 Hz beat. The run's marks go out as events as they happen.
 * A Restart builds a new run; an End or an end request finishes the run, sends the output paths to
 * the pages and returns the result.
 */
#include "flight_host/live/live_flight.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "flight_host/flight_error.h"
#include "flight_host/flight_run.h"
#include "flight_host/live/flight_message.h"
#include "flight_host/live/live_page.h"
#include "flight_host/live/pilot_inputs.h"
#include "flight_host/live/server.h"
#include "flight_host/outputs/columns.h"
#include "flight_host/outputs/replay.h"

namespace flight_host {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Written by RequestLiveFlightEnd, possibly from a signal handler, and read by the flight loop
// every turn. Atomic so that write is seen. It lives in this file's anonymous namespace and
// nothing here clears it, so it also ends a flight that a pending restart would have begun.
std::atomic<bool> g_end_requested{false};

// States go to the pages at about the rate a screen shows them.
constexpr double kPublishRateHz = 60.0;

// Starts from the compiled-in sounds and overlays every .wav in folder/Sound/Zelvar by file name.
// A file named like an embedded sound replaces it, and a new name adds one. Files with other
// extensions are skipped. Iteration errors land in `error` instead of throwing.
std::map<std::string, std::string> Sounds(const LiveOptions& live) {
  std::map<std::string, std::string> sounds = live::EmbeddedSounds();
  if (live.sound_files.empty()) return sounds;
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(live.sound_files) / "Sound" / "Zelvar";
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw FlightError("--sound-files: " + folder.string() +
                      " is not a folder (the sounds go in Sound/Zelvar/)");
  }
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".wav") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    sounds[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return sounds;
}

// A scenario without a title is a live flight to the pilot.
std::string LiveTitle(const Scenario& scenario) {
  return scenario.title.empty() ? "Live flight" : scenario.title;
}

// The flight as the replay page reads it, with each vessel's camera and
// keys.
std::string FlightMessage(const FlightRun& run, const Scenario& scenario) {
  return live::FlightMessage(
      LiveTitle(scenario), scenario.world, [&run](std::string& text) {
        for (std::size_t i = 0; i < run.vessel_count(); ++i) {
          const VesselInFlight& v = run.vessel(i);
          text += (i > 0 ? ",{" : "{") +
                  DefinitionFields(v.sim, v.module.path(), v.module.version()) +
                  ",\"camera\":" + CameraJson(v.sim.description) +
                  ",\"keys\":" + live::ModuleKeysJson(v.plan.key_names) + "}";
        }
      });
}

// JSON has no NaN or infinity, so a non-finite reading becomes null instead of making the dump
// fail.
nlohmann::json Number(double value) {
  return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
}

const char* SetByName(FlightRun::TimeAccelerationSetBy by) {
  switch (by) {
    case FlightRun::TimeAccelerationSetBy::kScenario:
      return "scenario";
    case FlightRun::TimeAccelerationSetBy::kPilot:
      return "pilot";
    case FlightRun::TimeAccelerationSetBy::kTimeline:
      return "timeline";
    case FlightRun::TimeAccelerationSetBy::kModule:
      return "module";
  }
  // Reached only if `by` holds a value outside the four handled cases.
  return "scenario";
}

// The run does not hold `paused` or `requested`, so the caller passes them in from the input
// handler. The replace handler turns invalid UTF-8 in a vessel or mesh name into a replacement
// character instead of throwing.
std::string StateMessage(const FlightRun& run, bool paused, double requested) {
  nlohmann::json vessels = nlohmann::json::array();
  for (std::size_t i = 0; i < run.vessel_count(); ++i) {
    const VesselInFlight& v = run.vessel(i);
    const SampleSource source{v.sim, v.distance_m};
    nlohmann::json sample = {{"t_s", run.time_s()},
                             {"throttle", v.sim.controls.throttle},
                             {"elevator_trim", v.sim.controls.elevator_trim}};
    for (const Column& c : SampleColumns())
      sample[c.name] = Number(c.read(source));
    nlohmann::json animations = nlohmann::json::array();
    for (double state : v.sim.description.animations) {
      animations.push_back(Number(state));
    }
    nlohmann::json meshes = nlohmann::json::array();
    for (MESHHANDLE mesh : v.sim.description.meshes) {
      meshes.push_back(run.MeshName(mesh));
    }
    vessels.push_back({{"name", v.name()},
                       {"sample", std::move(sample)},
                       {"animations", std::move(animations)},
                       {"meshes", std::move(meshes)}});
  }
  const nlohmann::json state = {
      {"type", "state"},
      {"t", run.time_s()},
      {"paused", paused},
      {"time_acceleration", run.time_acceleration()},
      {"requested_time_acceleration", requested},
      {"time_acceleration_set_by", SetByName(run.time_acceleration_set_by())},
      {"vessels", std::move(vessels)}};
  return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

const char kLiveScenario[] = R"([simulation]
frame_rate = 60
duration = 1e7
telemetry_rate = 10
progress_interval = 0

[[vessel]]
name = "Zelvar"
module = "Zelvar"
animations = { gear = 1, canopy = 16 }
keys = { G = "gear", 0 = "canopy", J = "refuel" }
)";

void RequestLiveFlightEnd() { g_end_requested = true; }

FlightResult FlyLive(const Scenario& scenario, const FlightOptions& options,
                     const LiveOptions& live) {
  live::ServerOptions server_options;
  server_options.address = live.address;
  server_options.port = live.port;
  server_options.page_html = live::LivePage(LiveTitle(scenario));
  server_options.sounds = Sounds(live);
  live::Server server(std::move(server_options));
  // With no progress stream the address still reaches the person, on stdout.
  std::FILE* out = options.progress != nullptr ? options.progress : stdout;
  std::fprintf(out, "live flight: open %s in a browser to fly\n",
               server.Url().c_str());
  std::fflush(out);

  // At 60 Hz this gives about 16.7 ms per frame. Publishing keeps its own fixed 60 Hz beat
  // whatever the scenario's frame rate is.
  const Seconds frame_period(1.0 / scenario.frame_rate_hz);
  const Seconds publish_period(1.0 / kPublishRateHz);
  // Declared outside the restart loop, so inputs that follow a Restart survive into the next run.
  std::deque<live::PilotInput> pending;
  for (;;) {
    FlightRun run(scenario, options);
    run.Start();
    // The pilot sits in the cockpit: the module places its camera there.
    run.EnterCockpit(0);
    // SetFlight also clears the server's event history, so pages that join later see only this
    // run's marks.
    server.SetFlight(FlightMessage(run, scenario));
    run.set_mark_listener([&server](std::size_t vessel, double t_s,
                                    const std::string& kind,
                                    const std::string& label) {
      server.Send(nlohmann::json{
          {"type", "mark"},
          {"vessel", vessel},
          {"t", t_s},
          {"kind", kind},
          {"label",
           label}}.dump(-1, ' ', false,
                        nlohmann::json::error_handler_t::replace));
    });
    // Built per run, so pause, end and restart start false and the requested acceleration starts
    // unset.
    live::PilotInputHandler inputs(run);
    Clock::time_point next_frame = Clock::now();
    Clock::time_point next_publish = next_frame;
    for (;;) {
      for (live::PilotInput& input : server.TakeInputs()) {
        pending.push_back(std::move(input));
      }
      // Inputs in the order they came: an End before a Restart ends this
      // flight, and whatever follows a Restart goes to the next one.
      inputs.Apply(pending);
      // Checked before Frame, so no frame flies once End or Restart has been applied.
      if (inputs.end() || inputs.restart()) break;
      if (g_end_requested) break;
      // The flight waits while paused and while no page flies it.
      if (!inputs.paused() && server.HasPilot() && run.flying()) run.Frame();
      const Clock::time_point now = Clock::now();
      // Publish replaces the server's latest state, and each page is sent only the newest. A slow
      // page therefore skips states instead of queueing them.
      if (now >= next_publish) {
        server.Publish(std::make_shared<const std::string>(StateMessage(
            run, inputs.paused(), inputs.requested_time_acceleration())));
        // On a fixed beat: timed from now, the jitter of a frame's work
        // would skip every other frame's state.
        next_publish +=
            std::chrono::duration_cast<Clock::duration>(publish_period);
        // Still behind after one step (say a 50 ms frame, three periods late): the beat restarts
        // from now instead of publishing several states back to back.
        if (now >= next_publish) {
          next_publish =
              now + std::chrono::duration_cast<Clock::duration>(publish_period);
        }
      }
      // Frames advance by a fixed period, so at 60 Hz next_frame moves 16.7 ms per turn however
      // long the frame itself took.
      next_frame += std::chrono::duration_cast<Clock::duration>(frame_period);
      // After a stall (a slow frame, a suspended process) the clock starts
      // afresh rather than racing to catch up.
      if (now - next_frame > std::chrono::milliseconds(250)) next_frame = now;
      std::this_thread::sleep_until(next_frame);
    }
    // A restart with an end already requested still finishes the run and writes its outputs.
    if (inputs.restart() && !g_end_requested) {
      std::fprintf(out, "live flight: restarted\n");
      continue;  // the run's unfinished outputs go with it
    }
    FlightResult result = run.Finish();
    // Absolute, so that the page can link them (file://).
    nlohmann::json outputs = nlohmann::json::array();
    // Empty paths are outputs not written. If absolute() fails, the path goes out as given.
    const auto add = [&outputs](const std::string& path) {
      if (path.empty()) return;
      std::error_code error;
      const std::filesystem::path absolute =
          std::filesystem::absolute(path, error);
      outputs.push_back(error ? path : absolute.lexically_normal().string());
    };
    for (const VesselSummary& s : result.vessels) {
      add(s.csv_path);
      add(s.plot_path);
    }
    add(result.replay_path);
    server.Send(nlohmann::json{{"type", "ended"}, {"outputs", outputs}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Long enough for the pages to hear that the flight ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Returning destroys the server, which stops its network thread; the comment in Server's
    // destructor says the pages' sockets close with it.
    return result;
  }
}

}  // namespace flight_host
