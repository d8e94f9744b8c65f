/*
 * Formats a vessel's flight summary for the terminal: its milestones, where touchdown, stop and
 * any crash lay relative to the nearest runway, the propellant used, the sounds heard and the
 * output paths. Missing milestones print as "-", and names from outside pass through VisibleText.
 */
#include "flight_host/outputs/summary.h"

#include <cmath>
#include <limits>

#include "flight_host/outputs/terminal_text.h"

namespace flight_host {
namespace {

std::string Value(const std::optional<double>& v, const char* format) {
  // Starts as "-", so an absent value prints a dash.
  char text[64] = "-";
  if (v) std::snprintf(text, sizeof text, format, *v);
  return text;
}

}  // namespace

std::string RunwayPosition(const World& world, const Vector3d& position) {
  // Nearest means the smallest sideways distance from a centreline only, so a runway far beyond
  // its ends can still win. On a tie the earlier runway is kept. With no runways, the result is
  // "".
  const Runway* nearest = nullptr;
  double nearest_offset = std::numeric_limits<double>::infinity();
  for (const Runway& r : world.runways) {
    const double offset = std::fabs(r.OffsetRight(position));
    if (offset < nearest_offset) {
      nearest_offset = offset;
      nearest = &r;
    }
  }
  if (nearest == nullptr) return "";
  const double past = nearest->DistancePast(position);
  const double right = nearest->OffsetRight(position);
  char text[200];
  // A DistancePast of -120 and an OffsetRight of -3.4 read as "120 m short of the threshold of
  // ..., 3.4 m left of the centreline". Output past 199 characters is cut off.
  std::snprintf(
      text, sizeof text,
      "%.0f m %s the threshold of %s, %.1f m %s of the centreline, "
      "%s",
      std::fabs(past), past >= 0.0 ? "past" : "short of",
      VisibleText(nearest->FullName()).c_str(), std::fabs(right),
      right >= 0.0 ? "right" : "left",
      nearest->Contains(position) ? "on the runway" : "off the runway");
  return text;
}

std::string CrashFigures(const CrashReport& c) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f m/s, sinking %.1f m/s; touched ",
                c.speed_mps, c.sink_mps);
  // Only the numbers go through the fixed buffer. `touched` and `cause` are appended as strings at
  // any length.
  return text + c.touched + "; " + c.cause;
}

void PrintSummary(std::FILE* out, const VesselSummary& s, const World& world) {
  // A null stream prints nothing.
  if (out == nullptr) return;
  const Findings& m = s.milestones;
  std::fprintf(out, "\n%s (%s, version %d)\n", VisibleText(s.name).c_str(),
               VisibleText(s.module_path).c_str(), s.module_version);
  std::fprintf(out, "  liftoff          %s after %s\n",
               Value(m.liftoff_time_s, "%.1f s").c_str(),
               Value(m.liftoff_distance_m, "%.0f m").c_str());
  std::fprintf(out, "  highest          %.0f m\n", s.max_altitude_m);
  std::fprintf(out, "  fastest          %.1f m/s\n", s.max_airspeed_mps);
  std::fprintf(out, "  touchdown        %s at %s, sinking %s\n",
               Value(m.touchdown_time_s, "%.1f s").c_str(),
               Value(m.touchdown_speed_mps, "%.1f m/s").c_str(),
               Value(m.touchdown_sink_mps, "%.2f m/s").c_str());
  if (m.touchdown_position) {
    const std::string where = RunwayPosition(world, *m.touchdown_position);
    if (!where.empty())
      std::fprintf(out, "    where          %s\n", where.c_str());
  }
  std::fprintf(out, "  stopped          %s, %s after touchdown\n",
               Value(m.stop_time_s, "%.1f s").c_str(),
               Value(m.stop_distance_m, "%.0f m").c_str());
  if (m.stop_position) {
    const std::string where = RunwayPosition(world, *m.stop_position);
    if (!where.empty())
      std::fprintf(out, "    where          %s\n", where.c_str());
  }
  if (s.crash) {
    const CrashReport& c = *s.crash;
    std::fprintf(out,
                 "  crashed          %.1f s at %.1f m/s, sinking %.1f m/s\n",
                 c.t_s, c.speed_mps, c.sink_mps);
    std::fprintf(out, "    touched        %s\n", c.touched.c_str());
    std::fprintf(out, "    why            %s\n", c.cause.c_str());
    const std::string where = RunwayPosition(world, c.position);
    if (!where.empty())
      std::fprintf(out, "    where          %s\n", where.c_str());
  }
  std::fprintf(out, "  propellant used  %.0f kg\n", s.fuel_used_kg);
  std::string cues;
  for (const auto& [cue, count] : s.cues) {
    // Each cue is listed with its count, comma separated. With none, "none" is printed.
    cues += (cues.empty() ? "" : ", ") + cue + " x" + std::to_string(count);
  }
  std::fprintf(out, "  sounds heard     %s\n",
               cues.empty() ? "none" : VisibleText(cues).c_str());
  if (!s.csv_path.empty())
    std::fprintf(out, "  telemetry        %s\n",
                 VisibleText(s.csv_path).c_str());
  if (!s.plot_path.empty())
    std::fprintf(out, "  plot             %s\n",
                 VisibleText(s.plot_path).c_str());
}

}  // namespace flight_host
