// flight-host: flies vessel modules headless. Loads the sound library and
// the modules a scenario names, flies the scenario with the host's physics,
// prints progress and a summary, and writes telemetry, a plot and a replay
// page for the browser.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "flight_host/default_scenario.h"
#include "flight_host/flight.h"
#include "flight_host/module_library.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Flies vessel modules headless: loads them through their exported entry "
      "points, flies a scenario with a 6-degree-of-freedom physics host and "
      "writes telemetry (CSV), a plot and a replay page for the browser.\n"
      "Without a scenario file it flies the built-in circuit of the Zelvar."};
  std::string scenario_path;
  flight_host::FlightOptions options;
  options.module_dir = FLIGHT_HOST_MODULE_DIR;
  options.sound_library = FLIGHT_HOST_SOUND_LIBRARY;
  bool no_sound = false, no_plot = false, no_replay = false, quiet = false,
       print_default = false;
  app.add_option("scenario", scenario_path,
                 "scenario file (TOML); the built-in circuit if omitted");
  app.add_option("--modules", options.module_dir,
                 "folder of the modules a scenario names without a path")
      ->capture_default_str();
  app.add_option("--sound", options.sound_library,
                 "sound library to load before the modules")
      ->capture_default_str();
  app.add_flag("--no-sound", no_sound, "fly without the sound library");
  app.add_option("--out", options.output_prefix,
                 "output prefix: <prefix>.csv, .png and .html, or "
                 "<prefix>-<vessel>.csv and .png for several vessels")
      ->capture_default_str();
  app.add_flag("--no-plot", no_plot, "write no plot");
  app.add_flag("--no-replay", no_replay,
               "write no browser replay (<prefix>.html)");
  app.add_option("--trace", options.trace_vessel,
                 "print every host call this vessel makes");
  app.add_flag("--quiet", quiet, "print errors only");
  app.add_flag("--print-default-scenario", print_default,
               "print the built-in circuit scenario and exit");
  CLI11_PARSE(app, argc, argv);

  if (print_default) {
    std::fputs(flight_host::kDefaultScenario, stdout);
    return 0;
  }
  if (no_sound) options.sound_library.clear();
  options.plot = !no_plot;
  options.replay = !no_replay;
  if (quiet) options.progress = nullptr;
  try {
    const flight_host::Scenario scenario =
        scenario_path.empty()
            ? flight_host::ParseScenario(flight_host::kDefaultScenario,
                                         "<built-in circuit>")
            : flight_host::LoadScenarioFile(scenario_path);
    flight_host::Fly(scenario, options);
  } catch (const flight_host::ScenarioError& error) {
    std::fprintf(stderr, "flight-host: scenario error: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "flight-host: %s\n", error.what());
    return 1;
  }
  return 0;
}
