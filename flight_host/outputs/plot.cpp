#include "flight_host/outputs/plot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "flight_host/flight_error.h"
#include "host/hosting/output_file.h"

extern char** environ;

namespace flight_host {
namespace {

// The gnuplot drawing now, 0 for none: where a signal handler finds it.
std::atomic<pid_t> g_plotting{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

std::string Quoted(const std::string& text) { return GnuplotString(text); }

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// What the two ends of an animation mean to a pilot, where its name says.
std::string StateTics(const std::string& name) {
  if (name == "gear") return "('down' 0, 'up' 1)";
  if (name == "canopy") return "('closed' 0, 'open' 1)";
  return "('0' 0, '1' 1)";
}

// The runways as filled rectangles on the ground track's map, and a map
// range that shows all of them however short the track.
std::string Runways(const World& world) {
  std::string s;
  int object = 1;
  double west = 1e300, east = -1e300, south = 1e300, north = -1e300;
  for (const Runway& r : world.runways) {
    const Vector3d corners[] = {r.PointAt(0.0, -0.5 * r.width_m),
                                r.PointAt(r.length_m, -0.5 * r.width_m),
                                r.PointAt(r.length_m, 0.5 * r.width_m),
                                r.PointAt(0.0, 0.5 * r.width_m)};
    s += "set object " + std::to_string(object++) + " polygon from ";
    for (int i = 0; i <= 4; ++i) {
      const Vector3d& c = corners[i % 4];
      s += (i > 0 ? " to " : "") + Number(c.x()) + "," + Number(c.z());
      west = std::min(west, c.x());
      east = std::max(east, c.x());
      south = std::min(south, c.z());
      north = std::max(north, c.z());
    }
    s += " fillcolor rgb '#888888' fillstyle solid 1.0 border lc rgb "
         "'#444444' behind\n";
  }
  if (!world.runways.empty()) {
    const double margin = 200.0;
    s += "set xrange [*<" + Number(west - margin) + ":" +
         Number(east + margin) + "<*]\n";
    s += "set yrange [*<" + Number(south - margin) + ":" +
         Number(north + margin) + "<*]\n";
  }
  return s;
}

// A crash's time as a dashed line across every time panel; named on the
// first, below its key.
constexpr const char* kCrashColour = "'#d62728'";

std::string CrashOnTimeAxes(const CrashReport& crash) {
  const std::string t = Number(crash.t_s);
  return "set arrow 100 from " + t + ", graph 0 to " + t +
         ", graph 1 nohead dt 2 lw 1.5 lc rgb " + kCrashColour + " front\n";
}

std::string CrashNamed(const CrashReport& crash) {
  char when[32];
  std::snprintf(when, sizeof when, "crashed %.1f s", crash.t_s);
  return "set label 100 " + Quoted(when) + " at " + Number(crash.t_s) +
         ", graph 0.5 right offset -0.5,0 tc rgb " + kCrashColour + " front\n";
}

std::string CrashOnMap(const CrashReport& crash) {
  return "unset arrow 100\nset label 101 'crash' at " +
         Number(crash.position.x()) + "," + Number(crash.position.z()) +
         " point pt 2 ps 2 lw 2 lc rgb " + kCrashColour +
         " offset 1,0.5 tc rgb " + kCrashColour + " front\n";
}

std::string Script(const PlotRequest& r, const std::string& output) {
  const bool svg = std::filesystem::path(r.image_path).extension() == ".svg";
  std::string s;
  s += svg ? "set terminal svg size 1400,1050 dynamic font 'Sans,11'\n"
           : "set terminal pngcairo size 1400,1050 font 'Sans,10'\n";
  s += "set output " + Quoted(output) + "\n";
  s += "set datafile separator ','\n";
  s += "set grid\nset key right top\n";
  s += "data = " + Quoted(r.csv_path) + "\n";
  s += "set multiplot layout 3,2 title " + Quoted(r.title) + "\n";
  s += "set lmargin 11\nset rmargin 9\n";
  s += "set xlabel 'simulated time, s'\nset autoscale xfix\n";
  if (r.crash) s += CrashOnTimeAxes(*r.crash);

  s += "set ylabel 'altitude, m'\n";
  if (r.crash) s += CrashNamed(*r.crash);
  s += "plot data using 't_s':'altitude_m' with lines lw 2 lc rgb '#1f77b4' "
       "title 'altitude'\n";
  s += "unset label 100\n";

  s += "set ylabel 'airspeed, m/s'\n";
  s += "plot data using 't_s':'airspeed_mps' with lines lw 2 lc rgb '#d62728' "
       "title 'airspeed'\n";

  // Bank as the host answers it: positive with the left wing down.
  s += "set ylabel 'heading, deg'\nset yrange [0:360]\nset ytics 0,90,360\n";
  s += "set y2label 'bank, deg (+ left wing down)'\nset y2tics\nset ytics "
       "nomirror\n";
  // Points, not lines: a heading through north jumps from 360 to 0.
  s += "plot data using 't_s':'heading_deg' with points pt 7 ps 0.2 lc rgb "
       "'#17becf' title 'heading', data using 't_s':'bank_deg' axes x1y2 with "
       "lines "
       "lw 1 lc rgb '#e377c2' title 'bank'\n";
  s += "unset y2label\nunset y2tics\nset ytics mirror\nset autoscale y\n"
       "set ytics autofreq\n";

  s += "set ylabel 'fraction'\nset yrange [-0.05:1.05]\n";
  s += "plot data using 't_s':(column('thrust_max_n')/" +
       Number(r.thrust_scale_n) +
       ") with lines lw 2 lc rgb '#2ca02c' title 'thrust ceiling (of " +
       Number(r.thrust_scale_n) +
       " N)', data using 't_s':'thrust_level' with lines lw 1 lc rgb "
       "'#98df8a' title 'throttle'\n";

  // One strip per named animation, its ends labelled as a pilot says them.
  const char* colours[] = {"#9467bd", "#ff7f0e", "#8c564b", "#7f7f7f"};
  std::string states;
  std::size_t i = 0;
  std::string tics;
  for (const auto& [name, number] : r.animations) {
    const double base = 1.5 * static_cast<double>(i);
    states += std::string(states.empty() ? "plot " : ", ") +
              "data using 't_s':(column('anim_" + std::to_string(number) +
              "') + " + Number(base) + ") with lines lw 2 lc rgb '" +
              colours[i % 4] + "' title " +
              Quoted(name + " (anim " + std::to_string(number) + ")");
    std::string t = StateTics(name);
    t = t.substr(1, t.size() - 2);  // "'down' 0, 'up' 1"
    const auto shift = [&](const std::string& pair) {
      const std::size_t space = pair.rfind(' ');
      return pair.substr(0, space) + " " +
             Number(std::stod(pair.substr(space + 1)) + base);
    };
    const std::size_t comma = t.find(", ");
    tics += std::string(tics.empty() ? "" : ", ") + shift(t.substr(0, comma)) +
            ", " + shift(t.substr(comma + 2));
    ++i;
  }
  if (states.empty()) states = "plot data using 't_s':(0) notitle";
  s += "unset ylabel\nset yrange [-0.1:" +
       Number(1.5 * std::max<double>(i, 1) - 0.4) + "]\n";
  if (!tics.empty()) s += "set ytics (" + tics + ")\n";
  s += states + "\n";
  s += "set ytics autofreq\nset autoscale y\n";

  s += "set xlabel 'east, m'\nset ylabel 'north, m'\nset size ratio -1\n"
       "set autoscale x\nset key outside below center\n";
  s += Runways(r.world);
  if (r.crash) s += CrashOnMap(*r.crash);
  s += "plot data using 'east_m':'north_m' with lines lw 2 lc rgb '#1f77b4' "
       "title 'ground track (runways in grey)'\n";
  s += "unset multiplot\n";
  return s;
}

}  // namespace

std::string GnuplotString(const std::string& text) {
  // In single quotes only a quote is special, written twice; a line break
  // would end the command, so no control character may stay.
  std::string quoted = "'";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      quoted += ' ';
      continue;
    }
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

void StopPlotting() {
  const pid_t child = g_plotting.exchange(0);
  if (child <= 0) return;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

std::unique_ptr<hosting::OutputFile> PlotFlight(const PlotRequest& request) {
  auto owned_image = std::make_unique<hosting::OutputFile>(request.image_path);
  hosting::OutputFile& image = *owned_image;
  image.CloseForTool();
  hosting::OutputFile script(request.image_path + ".gp");
  const std::string text = Script(request, image.temporary_path());
  std::fputs(text.c_str(), script.stream());
  script.CloseForTool();

  // gnuplot's remarks (a flat line's "empty range" warnings) are kept
  // aside and shown only when it fails.
  hosting::OutputFile remarks(request.image_path + ".log");
  remarks.CloseForTool();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 2, remarks.temporary_path().c_str(), O_WRONLY | O_TRUNC, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  // gnuplot holds none of the host's files and connections: at the
  // process's limit of open files it still has room for its own.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  // A process group of its own: the terminal's Ctrl-C, which a live flight
  // takes as End flight, must not kill the plot End flight is drawing.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const std::string script_path = script.temporary_path();
  char* argv[] = {const_cast<char*>("gnuplot"),
                  const_cast<char*>(script_path.c_str()), nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawnp(&child, "gnuplot", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    throw FlightError(request.image_path +
                      ": cannot run gnuplot (is it installed?)");
  }
  g_plotting = child;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  g_plotting = 0;
  std::error_code error;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::filesystem::file_size(image.temporary_path(), error) == 0) {
    std::ifstream log(remarks.temporary_path());
    std::string first, line;
    while (first.empty() && std::getline(log, line)) first = line;
    throw FlightError(request.image_path + ": gnuplot failed to draw the plot" +
                      (first.empty() ? "" : ": " + first));
  }
  return owned_image;
}

}  // namespace flight_host
