// live-demo-server: the live page served by the live server, flown by a toy
// in place of the flight host, for the page's browser tests and for
// measuring the server. It publishes states of the vessels of a flight
// message at a fixed rate (the built-in circuit's airfield and module keys
// where the message has none), echoes the pilot's inputs in them, and does what
// the Zelvar's keys do to its gear and canopy, with their sounds. It prints
// the page's address, then each input as one JSON line, and stops after
// --seconds or when the flight ends.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "flight_host/live/flight_message.h"
#include "flight_host/live/live_page.h"
#include "flight_host/live/server.h"
#include "flight_host/scenario/default_scenario.h"
#include "flight_host/scenario/scenario.h"

namespace {

using nlohmann::json;
namespace live = flight_host::live;

// Reads the whole file in binary mode, so WAV bytes and JSON text come back unchanged by newline
// translation; a file that cannot be opened throws a runtime_error naming the path, which main's
// catch prints before exiting with code 1.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The animation whose first component moves `group` of `mesh`, or -1.
int AnimationMoving(const json& vessel, int mesh, int group) {
  const json& animations = vessel["animations"];
  // Walks the animations in order and returns the index of the first one holding a component that
  // matches both `mesh` and the first of its groups, so a later animation on the same group is
  // never chosen.
  for (std::size_t a = 0; a < animations.size(); ++a) {
    for (const json& c : animations[a]["components"]) {
      // The empty check comes first so that groups[0] is only read when the component has at least
      // one group.
      if (c["mesh"] == mesh && !c["groups"].empty() &&
          c["groups"][0] == group) {
        return static_cast<int>(a);
      }
    }
  }
  // With no match the caller still moves the part and sends its sound, but writes its position
  // into no animation slot.
  return -1;
}

// A moving part the keys toggle, as the module's gear and canopy.
struct Part {
  // Index into the published animation states, or -1 when the vessel has no animation for this
  // part.
  int animation = -1;
  // Travel from 0 to 1; it starts at 0, and a press sends it towards whichever end is farther.
  double position = 0.0;
  // -1, 0 or +1: the way the part is moving, with 0 once it has reached either end.
  int direction = 0;
  // The file name sent as the label of a sound mark each time the part's key is pressed.
  std::string sound;
};

// The toy's whole state; a restart replaces it with a fresh Toy{}. `requested` starts at 1.0 so
// time runs at normal speed until a page asks otherwise, and inputs, last_key and last_down are
// echoed in every state so a test can see which of its inputs have arrived.
struct Toy {
  double t = 0.0, east = 0.0, north = 0.0, heading = 0.0, airspeed = 0.0;
  double elevator = 0.0, aileron = 0.0, rudder = 0.0, throttle = 0.0,
         brakes = 0.0, elevator_trim = 0.0;
  double requested = 1.0;
  bool paused = false;
  int inputs = 0, last_key = 0;
  bool last_down = false;
};

}  // namespace

// Parses the options, builds the flight message, starts the server and then loops at `rate_hz`:
// drain and echo the inputs, advance the toy, publish one state. A BindError exits with 2, any
// other exception with 1, and a timeout or an ended flight with 0.
int main(int argc, char** argv) {
  CLI::App app{"Serves the live page with a toy flight, for tests."};
  live::ServerOptions options;
  // Port 0 lets the system choose a free port; the address printed below tells the caller which
  // one it got.
  options.port = 0;
  std::string flight_path, sounds_dir;
  double rate_hz = 60.0, seconds = 300.0;
  app.add_option("--listen", options.address, "address to listen on");
  app.add_option("--max-pages", options.max_pages, "pages connected at once");
  app.add_option("--port", options.port, "port; 0 for any free one");
  app.add_option("--flight", flight_path,
                 "a flight message's JSON: {\"vessels\":[definitions]}");
  app.add_option("--sounds", sounds_dir, "a folder of WAVs to serve");
  // The range keeps the rate at 1 or more, so the step 1.0 / rate_hz stays finite and at most one
  // second.
  app.add_option("--rate", rate_hz, "states a second")
      ->check(CLI::Range(1, 1000));
  app.add_option("--seconds", seconds, "stop after this long");
  CLI11_PARSE(app, argc, argv);

  try {
    // The default flight is one vessel with no animations, so neither gear nor canopy finds an
    // animation, and their keys only send sound marks.
    json flight = {{"vessels", json::array({{{"name", "Toy"},
                                             {"module", "toy"},
                                             {"module_version", 0},
                                             {"animations", json::array()}}})}};
    // A flight file replaces the default entirely; the first of its vessels is the one animated
    // and published in every state.
    if (!flight_path.empty()) flight = json::parse(ReadFile(flight_path));
    if (!flight.contains("title")) flight["title"] = "Live demo";
    // The built-in scenario, parsed under the name "circuit", supplies the world and the key names
    // that are given to vessels that bring none.
    const flight_host::Scenario circuit =
        flight_host::ParseScenario(flight_host::kDefaultScenario, "circuit");
    const std::string flight_message = live::FlightMessage(
        flight["title"].get<std::string>(), circuit.world,
        [&](std::string& text) {
          // Vessel i without "keys" takes the key names of the circuit's vessel i; vessels beyond
          // the circuit's count are written as they are.
          for (std::size_t i = 0; i < flight["vessels"].size(); ++i) {
            json vessel = flight["vessels"][i];
            if (!vessel.contains("keys") && i < circuit.vessels.size()) {
              vessel["keys"] = json::parse(
                  live::ModuleKeysJson(circuit.vessels[i].key_names));
            }
            // A comma goes before every vessel but the first, so the text forms the body of a JSON
            // list.
            text += (i > 0 ? "," : "") + vessel.dump();
          }
        });
    options.page_html = live::LivePage(flight["title"].get<std::string>());
    options.sounds = live::EmbeddedSounds();
    // WAVs from --sounds are added under their file names, replacing an embedded sound that has
    // the same name.
    if (!sounds_dir.empty()) {
      for (const auto& entry :
           std::filesystem::directory_iterator(sounds_dir)) {
        if (entry.path().extension() == ".wav") {
          options.sounds[entry.path().filename().string()] =
              ReadFile(entry.path().string());
        }
      }
    }
    live::Server server(options);
    std::printf("live page at %s\n", server.Url().c_str());
    // Flushed at once so a process reading stdout gets the address before anything else, even when
    // stdout is a pipe.
    std::fflush(stdout);

    const json& vessel = flight["vessels"][0];
    std::vector<double> animations;
    // Each animation starts at its "initial" value, or at 0.0 when the definition gives none.
    for (const json& a : vessel["animations"]) {
      animations.push_back(a.value("initial", 0.0));
    }
    Part gear{AnimationMoving(vessel, 0, 16), 0.0, 0, "Zelvar-Gear.wav"};
    Part canopy{AnimationMoving(vessel, 0, 0), 0.0, 0, "Zelvar-Canopy.wav"};
    Toy toy;
    // Set before the loop so that every page, whenever it connects, receives the flight message
    // before any state.
    server.SetFlight(flight_message);

    // `next` is a schedule that moves on by exactly one step each frame, so sleep_until holds the
    // rate however long a frame's work takes; `stop` is the wall-clock deadline from --seconds.
    const auto step = std::chrono::duration<double>(1.0 / rate_hz);
    const auto stop = std::chrono::steady_clock::now() +
                      std::chrono::duration<double>(seconds);
    auto next = std::chrono::steady_clock::now();
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < stop) {
      // Every input queued since the last frame is counted, applied and echoed to stdout as one
      // JSON line.
      for (const live::PilotInput& input : server.TakeInputs()) {
        ++toy.inputs;
        json echo;
        if (const auto* key = std::get_if<live::KeyInput>(&input)) {
          echo = {{"input", "key"}, {"code", key->code}, {"down", key->down}};
          toy.last_key = key->code;
          toy.last_down = key->down;
          for (Part* part : {&gear, &canopy}) {
            // The gear answers only to code 0x22 and the canopy only to 0x0B, and only on key
            // down; a release is echoed but moves nothing.
            const int code = part == &gear ? 0x22 : 0x0B;
            if (!key->down || key->code != code) continue;
            // The direction comes from the position alone: at 0.3 the part heads for 1, at 0.7 for
            // 0, even if it was already travelling that way.
            part->direction = part->position > 0.5 ? -1 : 1;
            // Each press sends a sound mark stamped with the toy's current time, and it is sent
            // even when the part has no animation.
            server.Send(json{{"type", "mark"},
                             {"vessel", 0},
                             {"t", toy.t},
                             {"kind", "sound"},
                             {"label", part->sound}}
                            .dump());
          }
        } else if (const auto* c = std::get_if<live::ControlsInput>(&input)) {
          echo = {{"input", "controls"}};
          const auto take = [&echo](const char* name,
                                    const std::optional<double>& value,
                                    double& into) {
            // Only fields present in the message are copied, into the toy and the echo together;
            // for example {"throttle":1} changes the throttle and leaves the other controls as
            // they were.
            if (value) echo[name] = into = *value;
          };
          take("elevator", c->elevator, toy.elevator);
          take("aileron", c->aileron, toy.aileron);
          take("rudder", c->rudder, toy.rudder);
          take("throttle", c->throttle, toy.throttle);
          take("brakes", c->brakes, toy.brakes);
          take("elevator_trim", c->elevator_trim, toy.elevator_trim);
        } else if (const auto* a =
                       std::get_if<live::TimeAccelerationInput>(&input)) {
          echo = {{"input", "time_acceleration"}, {"value", a->value}};
          toy.requested = a->value;
        } else if (const auto* p = std::get_if<live::PauseInput>(&input)) {
          echo = {{"input", "pause"}, {"paused", p->paused}};
          toy.paused = p->paused;
        } else if (std::holds_alternative<live::RestartInput>(input)) {
          echo = {{"input", "restart"}};
          // Resets motion, controls and counters, including the input count, then sends the flight
          // message again; the gear and canopy keep their positions.
          toy = Toy{};
          server.SetFlight(flight_message);
        } else if (std::holds_alternative<live::EndFlightInput>(input)) {
          echo = {{"input", "end"}};
          // The fixed outputs list gives pages an "ended" message to show; `ended` ends the loop
          // once this frame has been published, and the rest of this batch of inputs is still
          // handled.
          server.Send(
              R"({"type":"ended","outputs":["/tmp/live demo/#1.csv"]})");
          ended = true;
        }
        std::printf("%s\n", echo.dump().c_str());
      }
      std::fflush(stdout);

      // The module caps time acceleration at 10, as the Zelvar's does.
      const double acceleration = std::min(toy.requested, 10.0);
      // Time advances only while unpaused and while some page is the pilot; otherwise dt is 0 and
      // the same state keeps being published.
      const bool flying = !toy.paused && server.HasPilot();
      // For example, at 60 Hz with 4 requested, dt is 4/60 ≈ 0.067 s of toy time per frame.
      const double dt = flying ? step.count() * acceleration : 0.0;
      toy.t += dt;
      // Throttle accelerates at up to 8 m/s², drag takes 0.02 of the speed, and the brakes act
      // only while moving; at full throttle from rest a 60 Hz frame adds 8/60 ≈ 0.13 m/s.
      toy.airspeed += (toy.throttle * 8.0 - 0.02 * toy.airspeed -
                       toy.brakes * 3.0 * (toy.airspeed > 0)) *
                      dt;
      // The clamp stops the brakes from driving the speed below zero.
      toy.airspeed = std::max(0.0, toy.airspeed);
      // Heading is kept in degrees, turning 10°/s at full aileron plus 5°/s at full rudder; the
      // sine goes to east and the cosine to north, so a heading of 0 is due north.
      toy.heading += (toy.aileron * 10.0 + toy.rudder * 5.0) * dt;
      const double heading_rad = toy.heading * M_PI / 180.0;
      toy.east += std::sin(heading_rad) * toy.airspeed * dt;
      toy.north += std::cos(heading_rad) * toy.airspeed * dt;
      for (Part* part : {&gear, &canopy}) {
        // Parts travel 0.15 per second of toy time, so a full swing takes about 6.7 s; reaching
        // either end stops the part.
        part->position =
            std::clamp(part->position + part->direction * 0.15 * dt, 0.0, 1.0);
        if (part->position <= 0.0 || part->position >= 1.0) part->direction = 0;
        if (part->animation >= 0) animations[part->animation] = part->position;
      }
      json sample = {{"t_s", toy.t},
                     {"east_m", toy.east},
                     {"north_m", toy.north},
                     {"up_m", 0.0},
                     {"altitude_m", 1.2},
                     {"pitch_deg", toy.elevator * 10.0},
                     {"bank_deg", toy.aileron * 20.0},
                     {"heading_deg", std::fmod(toy.heading + 360.0, 360.0)},
                     {"airspeed_mps", toy.airspeed},
                     {"vertical_speed_mps", 0.0},
                     {"ground_contact", 1},
                     {"thrust_level", toy.throttle},
                     {"thrust_max_n", 300000},
                     {"fuel_kg", 10000},
                     {"distance_m", 0.0},
                     {"throttle", toy.throttle},
                     {"elevator", toy.elevator},
                     {"aileron", toy.aileron},
                     {"rudder", toy.rudder},
                     {"brakes", toy.brakes},
                     {"elevator_trim", toy.elevator_trim}};
      // When the request exceeds the cap of 10 the module is named as the one setting the rate:
      // for example, 20 requested gives 10 applied, set by "module".
      json state = {{"type", "state"},
                    {"t", toy.t},
                    {"paused", toy.paused},
                    {"time_acceleration", acceleration},
                    {"requested_time_acceleration", toy.requested},
                    {"time_acceleration_set_by",
                     toy.requested > acceleration ? "module" : "pilot"},
                    {"echo",
                     {{"inputs", toy.inputs},
                      {"last_key", toy.last_key},
                      {"last_down", toy.last_down}}},
                    {"vessels", json::array({{{"name", vessel["name"]},
                                              {"sample", sample},
                                              {"animations", animations},
                                              {"meshes", json::array()}}})}};
      // The state is serialized once and published as a shared string, so every page is sent the
      // same buffer.
      server.Publish(std::make_shared<const std::string>(state.dump()));
      next +=
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
      std::this_thread::sleep_until(next);
    }
    // The pages get the end before the server closes them.
    if (ended) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  } catch (const live::BindError& error) {
    // A BindError gets its own exit code, 2, so a caller can tell an unusable address from the
    // other failures, which exit with 1.
    std::fprintf(stderr, "live-demo-server: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "live-demo-server: %s\n", error.what());
    return 1;
  }
  return 0;
}
