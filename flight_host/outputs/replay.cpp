/*
 * Builds the replay page's data as JSON and writes the page. A ReplayTrack holds its vessel's
 * definition as JSON text from construction. Sample takes a sample whenever its SampleClock says
 * one is due, and Finish adds a last one if time has moved on. Each sample appends the time, every
 * replay column read from the source, and every animation state, the last two narrowed to float.
 * Mark and Mesh append ready-made JSON objects to strings. WriteReplayPage splits the compiled-in
 * template and writes its first part. It then writes WriteFlightData, with each track's WriteJson
 * streamed into the same file, and ends with the script and the rest of the template.
 */
#include "flight_host/outputs/replay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/json_string.h"
#include "flight_host/flight_error.h"
#include "flight_host/outputs/number_text.h"
#include "flight_host/outputs/replay_assets.h"
#include "host/hosting/output_file.h"

namespace flight_host {
namespace {

// Radians to degrees, for every field the page reads as "_deg".
constexpr double kDeg = 180.0 / M_PI;

// Keeps SampleColumns' order, so an index here matches both columns_ and the names WriteJson
// writes.
std::vector<const Column*> ReplayColumns() {
  std::vector<const Column*> columns;
  for (const Column& c : SampleColumns()) {
    if (c.output & Column::kReplay) columns.push_back(&c);
  }
  return columns;
}

// Samples are kept in single precision, half the memory of a long flight,
// and finer than the page shows; a module's animation state may be any
// double, so it is brought into float's range first (a cast from beyond it
// would be undefined).
float Stored(double value) {
  // Infinities clamp too: a state of +inf is stored as the largest float, not as inf.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

const std::vector<const Column*>& Columns() {
  // Built on first use and shared, so the constructor, Take and WriteJson all index the same list.
  static const std::vector<const Column*> kColumns = ReplayColumns();
  return kColumns;
}

// Fixed decimals with trailing zeros dropped; null for what JSON cannot
// hold (the flight stops on non-finite state, but a page must still parse).
void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[kMaxNumberText];
  // Decimals are capped at 9, so a request for 12 writes 9.
  out.append(text, WriteNumber(text, value, std::min(decimals, 9)));
}

std::string Vector(const Vector3d& v) {
  std::string out = "[";
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out += ',';
    AppendNumber(out, v[i], 7);
  }
  return out + "]";
}

// Any other kind value is written as "none".
const char* KindName(AnimationComponent::Kind kind) {
  switch (kind) {
    case AnimationComponent::kRotation:
      return "rotation";
    case AnimationComponent::kTranslation:
      return "translation";
    case AnimationComponent::kScaling:
      return "scaling";
    default:
      return "none";
  }
}

std::string Animations(const Description& d) {
  // One bucket per initial state. Components land in their animation's bucket. For example,
  // components with animations 1, 0, 1 give bucket 0 index 1, and bucket 1 indices 0 and 2.
  std::vector<std::string> components(d.initial_animations.size());
  // Listed by animation; "index" is the order the module added them in,
  // which "parent" counts in.
  for (std::size_t i = 0; i < d.components.size(); ++i) {
    const AnimationComponent& c = d.components[i];
    // A component naming an animation with no initial state is dropped from the output.
    if (c.animation >= components.size()) continue;
    std::string& out = components[c.animation];
    out += out.empty() ? "" : ",";
    out += "{\"index\":" + std::to_string(i) + ",\"kind\":\"";
    out += KindName(c.kind);
    out += "\",\"mesh\":" + std::to_string(c.mesh) + ",\"groups\":[";
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
      out += (g > 0 ? "," : "") + std::to_string(c.groups[g]);
    }
    out += "],\"first\":";
    AppendNumber(out, c.first_state, 6);
    out += ",\"last\":";
    AppendNumber(out, c.last_state, 6);
    out += ",\"reference\":" + Vector(c.reference);
    out += ",\"vector\":" + Vector(c.vector);
    out += ",\"angle_deg\":";
    // Stored in radians, written in degrees with four decimals.
    AppendNumber(out, c.angle_rad * kDeg, 4);
    out += ",\"parent\":" + std::to_string(c.parent) + "}";
  }
  // Every animation gets an object, even one with no components, whose list is then empty.
  std::string out = "[";
  for (std::size_t i = 0; i < components.size(); ++i) {
    out += i > 0 ? "," : "";
    out += "{\"initial\":";
    AppendNumber(out, d.initial_animations[i], 6);
    out += ",\"components\":[" + components[i] + "]}";
  }
  return out + "]";
}

// Each mesh slot's attachment point, in the order the host numbers them.
std::string MeshOffsets(const Description& d) {
  std::string out = "[";
  for (std::size_t i = 0; i < d.mesh_offsets.size(); ++i) {
    out += (i > 0 ? "," : "") + Vector(d.mesh_offsets[i]);
  }
  return out + "]";
}

}  // namespace

// Distances have two decimals and headings four, in degrees. Names pass through JsonString. An
// empty world gives {"runways":[],"parking":[]}.
std::string WorldJson(const World& world) {
  std::string out = "{\"runways\":[";
  for (std::size_t i = 0; i < world.runways.size(); ++i) {
    const Runway& r = world.runways[i];
    out += i > 0 ? ",{" : "{";
    out += "\"airfield\":" + JsonString(r.airfield) +
           ",\"name\":" + JsonString(r.name) + ",\"threshold_east_m\":";
    AppendNumber(out, r.threshold_east_m, 2);
    out += ",\"threshold_north_m\":";
    AppendNumber(out, r.threshold_north_m, 2);
    out += ",\"heading_deg\":";
    AppendNumber(out, r.heading_rad * kDeg, 4);
    out += ",\"length_m\":";
    AppendNumber(out, r.length_m, 2);
    out += ",\"width_m\":";
    AppendNumber(out, r.width_m, 2);
    out += "}";
  }
  out += "],\"parking\":[";
  for (std::size_t i = 0; i < world.parking.size(); ++i) {
    const ParkingSpot& p = world.parking[i];
    out += i > 0 ? ",{" : "{";
    out += "\"airfield\":" + JsonString(p.airfield) +
           ",\"name\":" + JsonString(p.name) + ",\"east_m\":";
    AppendNumber(out, p.east_m, 2);
    out += ",\"north_m\":";
    AppendNumber(out, p.north_m, 2);
    out += ",\"heading_deg\":";
    AppendNumber(out, p.heading_rad * kDeg, 4);
    out += "}";
  }
  return out + "]}";
}

namespace {}  // namespace

// Sizes one float list per replay column and per animation the description has now. Take fills
// exactly these, so animations added later are never sampled.
ReplayTrack::ReplayTrack(const SimulatedVessel& vessel,
                         const std::string& module_path, int module_version)
    : columns_(Columns().size()),
      animations_(vessel.description.animations.size()),
      clock_(kReplayRateHz) {
  definition_ = DefinitionFields(vessel, module_path, module_version);
}

std::string DefinitionFields(const SimulatedVessel& vessel,
                             const std::string& module_path,
                             int module_version) {
  // Bare fields with no braces. WriteJson opens the vessel's object around them.
  return "\"name\":" + JsonString(vessel.name) +
         ",\"module\":" + JsonString(module_path) +
         ",\"module_version\":" + std::to_string(module_version) +
         ",\"animations\":" + Animations(vessel.description) +
         ",\"mesh_offsets\":" + MeshOffsets(vessel.description);
}

std::string CameraJson(const Vector3d& offset, const Vector3d& direction,
                       const std::array<double, 4>& range) {
  std::string out =
      "{\"offset_m\":" + Vector(offset) + ",\"direction\":" + Vector(direction);
  // The four range entries are named in order: left, right, up, down.
  const char* limits[] = {"left_rad", "right_rad", "up_rad", "down_rad"};
  for (std::size_t i = 0; i < range.size(); ++i) {
    out += ",\"";
    out += limits[i];
    out += "\":";
    AppendNumber(out, range[i], 6);
  }
  return out + "}";
}

std::string CameraJson(const Description& d) {
  return CameraJson(d.camera_offset, d.camera_direction, d.camera_range);
}

void ReplayTrack::Sample(double t_s, const SampleSource& source) {
  // At 10 Hz, frames at 0.0, 0.05 and 0.1 s give samples at 0.0 and 0.1 only.
  if (clock_.Due(t_s)) Take(t_s, source);
}

void ReplayTrack::Finish(double t_s, const SampleSource& source) {
  // last_sample_s_ starts at -1, so a Finish at 0 s with nothing taken still records one sample. A
  // Finish at the last sample's time adds no duplicate.
  if (t_s > last_sample_s_) Take(t_s, source);
}

void ReplayTrack::Take(double t_s, const SampleSource& source) {
  last_sample_s_ = t_s;
  const Description& description = source.vessel.description;
  // Overwritten on every sample, so the page gets the camera as last placed.
  camera_offset_ = description.camera_offset;
  camera_direction_ = description.camera_direction;
  camera_range_ = description.camera_range;
  times_.push_back(t_s);
  for (std::size_t i = 0; i < Columns().size(); ++i) {
    columns_[i].push_back(Stored(Columns()[i]->read(source)));
  }
  const std::vector<double>& states = source.vessel.description.animations;
  for (std::size_t i = 0; i < animations_.size(); ++i) {
    // Animations missing from the vessel's current states are recorded as 0.
    animations_[i].push_back(Stored(i < states.size() ? states[i] : 0.0));
  }
}

void ReplayTrack::Mark(double t_s, const std::string& kind,
                       const std::string& label) {
  // Objects are kept comma separated with no brackets; WriteJson adds them. Time has three
  // decimals, to the millisecond.
  marks_ += marks_.empty() ? "{\"t\":" : ",{\"t\":";
  AppendNumber(marks_, t_s, 3);
  marks_ +=
      ",\"kind\":" + JsonString(kind) + ",\"label\":" + JsonString(label) + "}";
}

void ReplayTrack::Mesh(double t_s, std::size_t index, const std::string& name) {
  meshes_ += meshes_.empty() ? "{\"t\":" : ",{\"t\":";
  AppendNumber(meshes_, t_s, 3);
  meshes_ += ",\"index\":" + std::to_string(index) +
             ",\"name\":" + JsonString(name) + "}";
}

void ReplayTrack::WriteJson(std::FILE* out) const {
  // Written in pieces as it is made: a long flight's data is tens of
  // megabytes, and a copy of it in memory would double the host's peak.
  std::string text = "{" + definition_ + ",\"samples\":{\"t_s\":[";
  const auto flush = [&](bool always) {
    // The buffer is written out once it reaches 64 KiB. flush(true) at the end writes whatever
    // remains, even if empty.
    if (!always && text.size() < (1u << 16)) return;
    std::fwrite(text.data(), 1, text.size(), out);
    text.clear();
  };
  // Generic, so the same loop writes the double times and the float columns.
  const auto list = [&](const auto& values, int decimals) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text += ',';
      AppendNumber(text, values[i], decimals);
      flush(false);
    }
  };
  list(times_, kReplayTimeDecimals);
  text += "]";
  for (std::size_t i = 0; i < Columns().size(); ++i) {
    text += ",\"";
    text += Columns()[i]->name;
    text += "\":[";
    list(columns_[i], Columns()[i]->replay_decimals);
    text += "]";
  }
  text += "},\"animation_states\":[";
  for (std::size_t i = 0; i < animations_.size(); ++i) {
    text += i > 0 ? ",[" : "[";
    list(animations_[i], kReplayAnimationDecimals);
    text += "]";
  }
  text += "],\"marks\":[" + marks_ + "],\"meshes\":[" + meshes_ + "]";
  text += ",\"camera\":" +
          CameraJson(camera_offset_, camera_direction_, camera_range_) + "}";
  flush(true);
}

void WriteFlightData(const std::function<void(std::string_view)>& put,
                     const std::string& title,
                     const std::function<void()>& write_vessels,
                     const World& world, std::string_view more) {
  // The focus vessel is always 0, the first track.
  put("{\"title\":" + JsonString(title) + ",\"vessels\":[");
  write_vessels();
  put("],\"focus_vessel\":0,\"world\":" + WorldJson(world));
  // `more` follows the world directly, so each of its fields must bring its own leading comma.
  put(more);
  put("}");
}

std::unique_ptr<hosting::OutputFile> WriteReplayPage(
    const std::string& path, const std::string& title,
    const std::vector<const ReplayTrack*>& tracks, const World& world) {
  // The template is checked before the file is opened, so a damaged template leaves no file
  // behind.
  const std::optional<PageTemplate> page = ReplayPageTemplate();
  if (!page) throw FlightError(path + ": the replay page template is damaged");
  auto file = std::make_unique<hosting::OutputFile>(path);
  // An empty view may hold no pointer at all, which fwrite must not get.
  auto put = [&file](std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file->stream());
  };
  put(page->before_data);
  WriteFlightData(
      put, title,
      [&] {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
          if (i > 0) put(",");
          // WriteJson writes to the same stream that `put` uses, so its output lands between the
          // separating commas in order.
          tracks[i]->WriteJson(file->stream());
        }
      },
      world);
  put(page->before_script);
  put(kReplayScript);
  put(page->after_script);
  // Closed here, so every write has reached the file before the caller gets it.
  file->Close();
  return file;
}

}  // namespace flight_host
