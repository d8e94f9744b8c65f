/*
 * Turns a flight's telemetry CSV into a three-panel chart by writing a gnuplot script and running
 * gnuplot on it. Script builds the script text from a PlotRequest, and GnuplotString quotes every
 * free-text string that goes into it. PlotFlight writes the script beside the image, starts
 * gnuplot, waits for it, and checks both the exit status and that the image is non-empty before it
 * hands the image file to the caller.
 */
#include "flight_host/plot.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "flight_host/flight_error.h"
#include "host/hosting/output_file.h"

extern char** environ;

namespace flight_host {
namespace {

std::string Quoted(const std::string& text) { return GnuplotString(text); }

std::string Script(const PlotRequest& r, const std::string& output) {
  // The terminal follows the image's extension: exactly ".svg" gives SVG, and any other extension
  // gives PNG.
  const bool svg = std::filesystem::path(r.image_path).extension() == ".svg";
  std::string s;
  s += svg ? "set terminal svg size 1100,900 dynamic font 'Sans,11'\n"
           : "set terminal pngcairo size 1100,900 font 'Sans,10'\n";
  s += "set output " + Quoted(output) + "\n";
  s += "set datafile separator ','\n";
  s += "set key autotitle columnhead\n";
  s += "set grid\nset key right top\n";
  s += "data = " + Quoted(r.csv_path) + "\n";
  // The three stacked panels share the time column 't_s': altitude, then airspeed, then the states
  // from 0 to 1.
  s += "set multiplot layout 3,1 title " + Quoted(r.title) + "\n";
  s += "set lmargin 10\nset rmargin 4\n";
  s += "set ylabel 'altitude, m'\nunset xlabel\n";
  s += "plot data using 't_s':'altitude_m' with lines lw 2 lc rgb '#1f77b4' "
       "title 'altitude'\n";
  s += "set ylabel 'airspeed, m/s'\n";
  s += "plot data using 't_s':'airspeed_mps' with lines lw 2 lc rgb '#d62728' "
       "title 'airspeed'\n";
  s += "set ylabel 'state (0 to 1)'\nset xlabel 'simulated time, s'\n";
  s += "set key right center\n";
  s += "set yrange [-0.05:1.05]\n";
  char scale[64];
  // %.17g prints the scale so that it reads back as the same double. The same text both divides
  // the ceiling and labels it, so with a scale of 50000 the curve is thrust_max_n/50000 and the
  // key reads "of 50000 N".
  std::snprintf(scale, sizeof scale, "%.17g", r.thrust_scale_n);
  std::string plots = "plot data using 't_s':(column('thrust_max_n')/" +
                      std::string(scale) +
                      ") with lines lw 2 lc rgb '#2ca02c' title "
                      "'thrust ceiling (of " +
                      std::string(scale) +
                      " N)', "
                      "data using 't_s':'thrust_level' with lines lw 1 lc "
                      "rgb '#98df8a' title 'throttle'";
  // Animation curves take colours in the map's name order and cycle after six, so a seventh
  // animation repeats the first colour.
  const char* colours[] = {"#9467bd", "#ff7f0e", "#8c564b",
                           "#e377c2", "#7f7f7f", "#17becf"};
  std::size_t i = 0;
  for (const auto& [name, number] : r.animations) {
    plots += ", data using 't_s':'anim_" + std::to_string(number) +
             "' with lines lw 2 lc rgb '" + colours[i++ % 6] + "' title " +
             Quoted(name + " (anim " + std::to_string(number) + ")");
  }
  s += plots + "\n";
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
    // Control bytes and DEL become spaces, so a tab in a title becomes a space.
    if (byte < 0x20 || byte == 0x7F) {
      quoted += ' ';
      continue;
    }
    quoted += c;
    // The quote is doubled after it is copied, so pilot's becomes 'pilot''s'.
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::unique_ptr<hosting::OutputFile> PlotFlight(const PlotRequest& request) {
  auto owned_image = std::make_unique<hosting::OutputFile>(request.image_path);
  hosting::OutputFile& image = *owned_image;
  // The image is closed for the tool before gnuplot runs, and gnuplot writes to its temporary
  // path, not to image_path itself.
  image.CloseForTool();
  hosting::OutputFile script(request.image_path + ".gp");
  const std::string text = Script(request, image.temporary_path());
  std::fputs(text.c_str(), script.stream());
  // The script is written in full and closed before gnuplot starts, so gnuplot reads all of it.
  script.CloseForTool();

  const std::string script_path = script.temporary_path();
  char* argv[] = {const_cast<char*>("gnuplot"),
                  const_cast<char*>(script_path.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawnp searches PATH for gnuplot and passes this process's environment on. A nonzero
  // return means no child was started.
  if (posix_spawnp(&child, "gnuplot", nullptr, nullptr, argv, environ) != 0) {
    throw FlightError(request.image_path +
                      ": cannot run gnuplot (is it installed?)");
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Success needs a normal exit with status 0 and a non-empty image, because an exit status of 0
  // alone does not prove that anything was drawn.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::filesystem::file_size(image.temporary_path()) == 0) {
    throw FlightError(request.image_path + ": gnuplot failed to draw the plot");
  }
  // Ownership of the image file passes to the caller.
  return owned_image;
}

}  // namespace flight_host
