// flight-host: flies vessel modules headless. Loads the sound library and
// the modules a scenario names, flies the scenario with the host's physics,
// prints progress and a summary, and writes telemetry, a plot and a replay
// page for the browser.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "flight_host/flight_error.h"
#include "flight_host/flight_run.h"
#include "flight_host/installation.h"
#include "flight_host/live/live_flight.h"
#include "flight_host/live/server.h"
#include "flight_host/outputs/plot.h"
#include "flight_host/scenario/default_scenario.h"
#include "host/hosting/output_file.h"

namespace {

// Set to 1 just before the flight starts and back to 0 when it returns or throws. The atexit
// handler reads it to tell a module's exit() mid-flight from main returning.
volatile std::sig_atomic_t g_flying = 0;
// Counts the signals of a live flight: the first asks for the end of the flight, and any later one
// ends the process. The static_assert makes sure the handler's fetch_add never takes a lock.
std::atomic<int> g_live_signals{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Ctrl-C, a kill or the terminal closing: what the run was writing goes,
// gnuplot with it, then the signal ends the process as it would have.
extern "C" void OnTerminatingSignal(int signal) {
  flight_host::StopPlotting();
  hosting::RemoveUncommittedOutputs();
  // Restoring the default action before raising the signal again makes the process end with that
  // signal's own status, instead of entering this handler again.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A module that calls exit() mid-flight ends the process without the
// flight's outputs: that is a failure, not the success exit(0) would say.
extern "C" void OnExitDuringFlight() {
  // Outside a flight, such as when main returns or parsing fails, the handler does nothing, so the
  // normal exit status stands.
  if (g_flying == 0) return;
  hosting::RemoveUncommittedOutputs();
  static const char kMessage[] =
      "flight-host: the process was ended from inside a module (exit) before "
      "the flight finished\n";
  std::fputs(kMessage, stderr);
  std::fflush(stderr);
  // _Exit skips the remaining atexit handlers and static destructors and ends at once with status
  // 1.
  std::_Exit(1);
}

// In a live flight Ctrl-C is the pilot's End flight: the outputs are
// written, as the page's button writes them. A second one stops at once,
// for a flight that does not end (a module stuck in a callback).
extern "C" void OnLiveSignal(int signal) {
  // fetch_add returns the count before this signal: 0 for the first one, which only requests the
  // end, and 1 or more for any later one, which takes the terminating path.
  if (g_live_signals.fetch_add(1) > 0) return OnTerminatingSignal(signal);
  flight_host::RequestLiveFlightEnd();
}

// Any byte below 0x20 or equal to 0x7F counts. The cast to unsigned char keeps bytes at or above
// 0x80, as in UTF-8 names, from reading as negative: "run\n" is rejected, "vol-é" is not.
bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Flies vessel modules headless: loads them through their exported entry "
      "points, flies a scenario with a 6-degree-of-freedom physics host and "
      "writes telemetry (CSV), a plot and a replay page for the browser.\n"
      "Without a scenario file it flies the built-in circuit of the Zelvar."};
  // Given argv[0], or an empty path when argc is 0. The module folder and sound library it finds
  // become defaults that --modules and --sound may replace.
  const flight_host::Installation installed =
      flight_host::FindInstallation(argc > 0 ? argv[0] : "");
  std::string scenario_path;
  flight_host::FlightOptions options;
  options.module_dir = installed.module_dir;
  options.sound_library = installed.sound_library;
  bool no_sound = false, no_telemetry = false, no_plot = false,
       no_replay = false, quiet = false, print_default = false;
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
                 "<prefix>-<vessel>.csv and .png for several vessels; a "
                 "folder (ending in /) means <folder>/flight")
      ->capture_default_str();
  app.add_flag("--no-telemetry", no_telemetry,
               "write no telemetry (and so no plot)");
  app.add_flag("--no-plot", no_plot, "write no plot");
  app.add_flag("--no-replay", no_replay,
               "write no browser replay (<prefix>.html)");
  app.add_option("--trace", options.trace_vessel,
                 "print every host call this vessel makes (a long flight "
                 "makes millions: redirect it to a file, or give a window)");
  app.add_option("--trace-from", options.trace_from_s,
                 "trace only calls at or after this simulated time, s")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--trace-until", options.trace_until_s,
                 "trace only calls at or before this simulated time, s")
      ->check(CLI::NonNegativeNumber);
  bool live = false;
  flight_host::LiveOptions live_options;
  app.add_flag("--live", live,
               "fly in real time from a browser page this program serves "
               "(the Zelvar on the runway, or the scenario given)");
  app.add_option("--listen", live_options.address,
                 "address the live page is served on; off loopback, only a "
                 "page opened at the address printed, with its token, flies")
      ->capture_default_str();
  app.add_option("--port", live_options.port,
                 "port the live page is served on (0: any free one)")
      ->capture_default_str();
  app.add_option("--sound-files", live_options.sound_files,
                 "a folder with Sound/Zelvar/*.wav to play in the live page "
                 "instead of our own sounds");
  app.add_flag("--quiet", quiet, "print errors only");
  app.add_flag("--print-default-scenario", print_default,
               "print the built-in circuit scenario and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help or the error and returns its code. Help gives 0, which is kept; any
    // parse error becomes 2, the status used below for other usage and scenario errors.
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }

  if (print_default) {
    std::fputs(flight_host::kDefaultScenario, stdout);
    return 0;
  }
  // The prefix is checked as typed, before OutputPrefix turns it into file names.
  if (HasControlCharacter(options.output_prefix)) {
    std::fprintf(stderr,
                 "flight-host: --out: a control character has no place in "
                 "an output name\n");
    return 2;
  }
  options.output_prefix = flight_host::OutputPrefix(options.output_prefix);
  if (no_sound) options.sound_library.clear();
  options.telemetry = !no_telemetry;
  // The plot is drawn from the telemetry, so --no-telemetry also turns the plot off.
  options.plot = !no_plot && !no_telemetry;
  options.replay = !no_replay;
  if (quiet) options.progress = nullptr;

  // In a live flight all three signals go to OnLiveSignal, so SIGTERM and SIGHUP also write the
  // outputs first. Otherwise each one removes what is unfinished and ends the process.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal, live ? OnLiveSignal : OnTerminatingSignal);
  }
  // Registered once, the handler runs on every exit() and on main's return, but acts only while
  // g_flying is 1.
  std::atexit(OnExitDuringFlight);
  try {
    // A given scenario file wins. Without one, --live flies the built-in live scenario and a plain
    // run flies the built-in circuit. The second argument labels the built-in text.
    const flight_host::Scenario scenario =
        !scenario_path.empty() ? flight_host::LoadScenarioFile(scenario_path)
        : live ? flight_host::ParseScenario(flight_host::kLiveScenario,
                                            "<built-in live flight>")
               : flight_host::ParseScenario(flight_host::kDefaultScenario,
                                            "<built-in circuit>");
    // Raised only after the scenario is read, and lowered by every catch below, so an exit after
    // an error is not reported as a module's exit.
    g_flying = 1;
    if (live) {
      flight_host::FlyLive(scenario, options, live_options);
    } else {
      flight_host::Fly(scenario, options);
    }
    g_flying = 0;
  } catch (const flight_host::live::BindError& error) {
    g_flying = 0;
    std::fprintf(stderr, "flight-host: cannot serve the live page: %s\n",
                 error.what());
    return 2;
  } catch (const flight_host::ScenarioError& error) {
    g_flying = 0;
    std::fprintf(stderr, "flight-host: scenario error: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    g_flying = 0;
    std::fprintf(stderr, "flight-host: %s\n", error.what());
    return 1;
  }
  return 0;
}
