/*
 * Parses a scenario's TOML text into a Scenario: simulation settings, a World of airfields, and
 * one VesselPlan for each [[vessel]] with its start place, key names and timeline of events. Every
 * table is read through a TableReader, which rejects unknown keys and wrongly typed values and
 * turns each problem into a ScenarioError that begins with the file and line. The world is read
 * before the vessels because vessel starts, conditions and landings name its runways and parking
 * spots. Reading stops at the first error.
 */
#include "flight_host/scenario/scenario.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace flight_host {
namespace {

// Reads one TOML table, rejecting keys it does not know, with every error
// naming the file and the line.
class TableReader {
 public:
  // Every key is checked when the reader is built, so a misspelt key fails at once instead of
  // being ignored. The message lists the allowed keys in the order the caller gave them.
  TableReader(const toml::table& table, const std::string& file,
              std::initializer_list<const char*> allowed)
      : table_(table), file_(file) {
    const std::set<std::string> known(allowed.begin(), allowed.end());
    for (const auto& [key, node] : table_) {
      if (known.count(std::string(key.str())) == 0) {
        std::string keys;
        for (const char* k : allowed)
          keys += (keys.empty() ? "" : ", ") + std::string(k);
        Fail(node, "unknown key '" + std::string(key.str()) +
                       "'; allowed here: " + keys);
      }
    }
  }

  // The line is the node's own source line, so the message points at the offending value rather
  // than at the start of its table.
  [[noreturn]] void Fail(const toml::node& node,
                         const std::string& problem) const {
    throw ScenarioError(file_ + ":" + std::to_string(node.source().begin.line) +
                        ": " + problem);
  }
  // Used for problems with the table as a whole, such as a required key that is missing; the
  // message points at the table's first line.
  [[noreturn]] void FailHere(const std::string& problem) const {
    Fail(table_, problem);
  }

  // Null when the key is absent, which every reader below treats as "not given".
  const toml::node* Node(const char* key) const { return table_.get(key); }
  int Line() const { return static_cast<int>(table_.source().begin.line); }

  // A finite number within [low, high], if present.
  std::optional<double> Number(const char* key, double low = -1e12,
                               double high = 1e12) const {
    const toml::node* node = Node(key);
    if (node == nullptr) return std::nullopt;
    // value<double> also converts a TOML integer, so altitude = 500 and altitude = 500.0 read
    // alike. is_number then rejects anything that is neither an integer nor a float.
    std::optional<double> value = node->value<double>();
    if (!value || !(node->is_number())) {
      Fail(*node, "'" + std::string(key) + "' must be a number");
    }
    // The range includes both ends. NaN and infinity, which TOML can write as nan and inf, also
    // fail here.
    if (!std::isfinite(*value) || *value < low || *value > high) {
      std::ostringstream range;
      range << "'" << key << "' must lie between " << low << " and " << high;
      Fail(*node, range.str());
    }
    return value;
  }

  // Like Number, Bool, String and Table return nothing when the key is absent and fail only when a
  // value is present but has the wrong type.
  std::optional<bool> Bool(const char* key) const {
    const toml::node* node = Node(key);
    if (node == nullptr) return std::nullopt;
    if (!node->is_boolean()) {
      Fail(*node, "'" + std::string(key) + "' must be true or false");
    }
    return node->value<bool>();
  }

  std::optional<std::string> String(const char* key) const {
    const toml::node* node = Node(key);
    if (node == nullptr) return std::nullopt;
    if (!node->is_string()) {
      Fail(*node, "'" + std::string(key) + "' must be a string");
    }
    return node->value<std::string>();
  }

  const toml::table* Table(const char* key) const {
    const toml::node* node = Node(key);
    if (node == nullptr) return nullptr;
    if (!node->is_table()) {
      Fail(*node, "'" + std::string(key) + "' must be a table");
    }
    return node->as_table();
  }

  // Readers for nested tables take this name, so their errors name the same file.
  const std::string& file() const { return file_; }

 private:
  // Both members are references, so a reader must not outlive the table it reads or the file-name
  // string it was given.
  const toml::table& table_;
  const std::string& file_;
};

// Scenario angles are in degrees: multiply by this to get radians, and divide to go back.
constexpr double kDeg = M_PI / 180.0;

// A list of tables ([[key]]), empty when the key is absent.
std::vector<const toml::table*> Tables(const TableReader& r, const char* key) {
  std::vector<const toml::table*> tables;
  const toml::node* node = r.Node(key);
  if (node == nullptr) return tables;
  const toml::array* list = node->as_array();
  // A single table under the key, such as key = { .. }, is not an array and fails with the list
  // message.
  if (list == nullptr) {
    r.Fail(*node, "'" + std::string(key) + "' must be a list of tables");
  }
  for (const toml::node& item : *list) {
    if (!item.is_table())
      r.Fail(item, "'" + std::string(key) + "' must be a list of tables");
    tables.push_back(item.as_table());
  }
  return tables;
}

// The error points at the table, not the key, because a missing key has no node to point at. An
// empty string counts as missing.
std::string NonEmptyString(const TableReader& r, const char* key,
                           const char* what) {
  const std::optional<std::string> value = r.String(key);
  if (!value || value->empty()) {
    r.FailHere(std::string(what) + " needs a '" + key + "'");
  }
  return *value;
}

// A point on the ground: { east = <m>, north = <m> }.
std::optional<Vector3d> ReadPoint(const TableReader& r, const char* key) {
  const toml::table* table = r.Table(key);
  if (table == nullptr) return std::nullopt;
  // The point's own reader allows only east and north, so any other key inside the point fails.
  const TableReader p(*table, r.file(), {"east", "north"});
  const std::optional<double> east = p.Number("east");
  const std::optional<double> north = p.Number("north");
  // A missing coordinate, as in { east = 10 }, fails at the point's key.
  if (!east || !north) {
    r.Fail(*r.Node(key), "'" + std::string(key) + "' needs 'east' and 'north'");
  }
  // Ground points sit at height 0.
  return Vector3d(*east, 0.0, *north);
}

double Heading(const TableReader& r, const char* key, double fallback_deg) {
  // A heading of 360 is accepted as well as 0.
  return r.Number(key, 0.0, 360.0).value_or(fallback_deg);
}

const Runway& FindRunway(const TableReader& r, const char* key,
                         const World& world) {
  // Precondition: the key is present. String throws if its value is not a string, so each caller
  // makes sure the key exists before calling.
  const std::string name = *r.String(key);
  const Runway* runway = world.FindRunway(name);
  if (runway == nullptr) {
    // The message lists every runway, so a misspelt name is easy to spot.
    r.Fail(*r.Node(key),
           "no runway '" + name + "'; the runways are: " + world.RunwayNames());
  }
  return *runway;
}

// A point named by `key`: a runway's threshold, moved `along` its
// centreline (negative: before the threshold) and `right` of it, or
// { east, north }. Null when the key is absent.
std::optional<Vector3d> ReadPlace(const TableReader& r, const char* key,
                                  const World& world) {
  // along and right are read from the same table as the key, not from a nested one. fly_to = "Home
  // 09" with along = -2000 gives the point 2000 m before the threshold on the centreline.
  const toml::node* node = r.Node(key);
  const std::optional<double> along = r.Number("along");
  const std::optional<double> right = r.Number("right");
  if (node == nullptr) {
    // Offsets without a runway name are an error, not ignored.
    if (along || right) {
      r.Fail(*r.Node(along ? "along" : "right"),
             "'along' and 'right' go with '" + std::string(key) +
                 "' naming a runway");
    }
    return std::nullopt;
  }
  // A string names a runway, and a missing offset counts as 0, so a bare name gives the centre of
  // the threshold.
  if (node->is_string()) {
    return FindRunway(r, key, world)
        .PointAt(along.value_or(0.0), right.value_or(0.0));
  }
  if (!node->is_table()) {
    r.Fail(*node, "'" + std::string(key) +
                      "' must be a runway's name or { east = .., north = .. }");
  }
  // A table is an absolute point, so offsets cannot apply to it.
  if (along || right) {
    r.Fail(*r.Node(along ? "along" : "right"), "'along' and 'right' go with '" +
                                                   std::string(key) +
                                                   "' naming a runway");
  }
  return ReadPoint(r, key);
}

World ReadWorld(const TableReader& root) {
  const std::vector<const toml::table*> airfields = Tables(root, "airfield");
  // A scenario with no [[airfield]] gets DefaultWorld. Once any airfield is declared, only the
  // declared runways exist, so an airfield with no runway adds none.
  if (airfields.empty()) return DefaultWorld();
  World world;
  // Names are stored with a "runway " or "parking " prefix. A runway and a parking spot may
  // therefore share a full name, but two of the same kind may not, even when they come from two
  // airfield tables with the same name.
  std::set<std::string> names;
  const std::string& file = root.file();
  for (const toml::table* table : airfields) {
    const TableReader a(*table, file, {"name", "runway", "parking"});
    const std::string airfield = NonEmptyString(a, "name", "an airfield");
    for (const toml::table* rt : Tables(a, "runway")) {
      const TableReader r(*rt, file,
                          {"name", "threshold", "heading", "length", "width"});
      Runway runway;
      runway.airfield = airfield;
      runway.name = NonEmptyString(r, "name", "a runway");
      // A runway needs a threshold and a heading. Length and width fall back to 2400 m by 30 m.
      const std::optional<Vector3d> threshold = ReadPoint(r, "threshold");
      if (!threshold) r.FailHere("a runway needs a 'threshold'");
      runway.threshold_east_m = threshold->x();
      runway.threshold_north_m = threshold->z();
      const std::optional<double> heading = r.Number("heading", 0.0, 360.0);
      if (!heading) r.FailHere("a runway needs a 'heading'");
      // Degrees become radians, so a heading of 90 is pi/2, which is east.
      runway.heading_rad = *heading * kDeg;
      runway.length_m = r.Number("length", 10.0, 100000.0).value_or(2400.0);
      runway.width_m = r.Number("width", 1.0, 1000.0).value_or(30.0);
      if (!names.insert("runway " + runway.FullName()).second) {
        r.FailHere("two runways are named '" + runway.FullName() + "'");
      }
      world.runways.push_back(runway);
    }
    for (const toml::table* pt : Tables(a, "parking")) {
      const TableReader p(*pt, file, {"name", "position", "heading"});
      ParkingSpot spot;
      spot.airfield = airfield;
      spot.name = NonEmptyString(p, "name", "a parking spot");
      const std::optional<Vector3d> position = ReadPoint(p, "position");
      if (!position) p.FailHere("a parking spot needs a 'position'");
      spot.east_m = position->x();
      spot.north_m = position->z();
      // A parking spot without a heading faces north (0).
      spot.heading_rad = Heading(p, "heading", 0.0) * kDeg;
      if (!names.insert("parking " + spot.FullName()).second) {
        p.FailHere("two parking spots are named '" + spot.FullName() + "'");
      }
      world.parking.push_back(spot);
    }
  }
  return world;
}

Conditions ReadConditions(const toml::table& table, const std::string& file,
                          const World& world) {
  const TableReader r(
      table, file,
      {"airspeed_above", "airspeed_below", "altitude_above", "altitude_below",
       "on_ground", "stopped", "heading", "track", "tolerance", "distance_to",
       "along", "right", "within", "beyond"});
  // Each condition field stays empty when its key is absent. The checks below tie together keys
  // that only make sense together.
  Conditions c;
  c.airspeed_above = r.Number("airspeed_above");
  c.airspeed_below = r.Number("airspeed_below");
  c.altitude_above = r.Number("altitude_above");
  c.altitude_below = r.Number("altitude_below");
  c.on_ground = r.Bool("on_ground");
  c.stopped = r.Bool("stopped");
  c.heading_deg = r.Number("heading", 0.0, 360.0);
  c.track_deg = r.Number("track", 0.0, 360.0);
  // A tolerance on its own would compare against nothing, so it needs a heading or a track.
  if (const std::optional<double> tolerance =
          r.Number("tolerance", 0.0, 180.0)) {
    if (!c.heading_deg && !c.track_deg) {
      r.Fail(*r.Node("tolerance"),
             "'tolerance' goes with 'heading' or 'track'");
    }
    c.tolerance_deg = *tolerance;
  }
  // distance_to takes its along and right keys from this same table, which is why they are in this
  // table's allowed list.
  c.distance_from = ReadPlace(r, "distance_to", world);
  c.within_m = r.Number("within", 0.0, 1e9);
  c.beyond_m = r.Number("beyond", 0.0, 1e9);
  // A distance reference with neither within nor beyond fails, and so does either bound without a
  // reference. Both bounds together are allowed.
  if (c.distance_from && !c.within_m && !c.beyond_m) {
    r.Fail(*r.Node("distance_to"), "'distance_to' needs 'within' or 'beyond'");
  }
  if (!c.distance_from && (c.within_m || c.beyond_m)) {
    r.Fail(*r.Node(c.within_m ? "within" : "beyond"),
           "'within' and 'beyond' need a 'distance_to'");
  }
  return c;
}

AutopilotCommand ReadAutopilot(const toml::node& node, const std::string& file,
                               const World& world) {
  AutopilotCommand command;
  // autopilot = "off" sets only the off flag. Any other string, or any value that is not a table,
  // fails with the same message.
  if (node.is_string()) {
    if (node.value<std::string>() != "off") {
      throw ScenarioError(file + ":" +
                          std::to_string(node.source().begin.line) +
                          ": 'autopilot' must be \"off\" or a table");
    }
    command.off = true;
    return command;
  }
  if (!node.is_table()) {
    throw ScenarioError(file + ":" + std::to_string(node.source().begin.line) +
                        ": 'autopilot' must be \"off\" or a table");
  }
  // approach and land are not keys of this table; ReadEvent reads them as keys of the event
  // itself.
  const TableReader r(
      *node.as_table(), file,
      {"off", "pitch", "climb_rate", "altitude", "heading", "bank", "track",
       "fly_to", "along", "right", "airspeed"});
  command.off = r.Bool("off").value_or(false);
  command.pitch_deg = r.Number("pitch", -90.0, 90.0);
  command.climb_rate_mps = r.Number("climb_rate", -200.0, 200.0);
  command.altitude_m = r.Number("altitude", -1000.0, 100000.0);
  command.heading_deg = r.Number("heading", 0.0, 360.0);
  command.bank_deg = r.Number("bank", -80.0, 80.0);
  command.track_deg = r.Number("track", 0.0, 360.0);
  command.fly_to = ReadPlace(r, "fly_to", world);
  command.airspeed_mps = r.Number("airspeed", 0.0, 10000.0);
  // Each has_value() counts as 0 or 1, so pitch and altitude together sum to 2 and fail. Setting
  // none is allowed and leaves that channel's mode as it was.
  const int vertical = command.pitch_deg.has_value() +
                       command.climb_rate_mps.has_value() +
                       command.altitude_m.has_value();
  if (vertical > 1) {
    r.FailHere("'autopilot' holds one of pitch, climb_rate and altitude");
  }
  const int lateral =
      command.heading_deg.has_value() + command.bank_deg.has_value() +
      command.track_deg.has_value() + command.fly_to.has_value();
  if (lateral > 1) {
    r.FailHere("'autopilot' holds one of heading, bank, track and fly_to");
  }
  return command;
}

AutopilotCommand ReadApproach(const toml::table& table,
                              const std::string& file) {
  const TableReader r(table, file,
                      {"airspeed", "descent_rate", "flare_height"});
  // An empty approach table still sets approach and takes the defaults: 60 m/s, a descent of 3 m/s
  // and a flare height of 12 m.
  AutopilotCommand command;
  command.approach = true;
  command.approach_airspeed_mps =
      r.Number("airspeed", 1.0, 10000.0).value_or(60.0);
  command.descent_rate_mps = r.Number("descent_rate", 0.1, 100.0).value_or(3.0);
  command.flare_height_m = r.Number("flare_height", 0.0, 1000.0).value_or(12.0);
  return command;
}

AutopilotCommand ReadLanding(const TableReader& event, const toml::table& table,
                             const World& world) {
  // The file name comes from the event's reader.
  const TableReader r(
      table, event.file(),
      {"runway", "airspeed", "glide_slope", "aim", "flare_height"});
  // Checked first so that FindRunway's precondition holds; a runway that is not a string fails
  // inside String.
  if (!r.String("runway")) r.FailHere("'land' needs a 'runway'");
  AutopilotCommand command;
  Landing landing;
  landing.runway = FindRunway(r, "runway", world);
  landing.glide_slope_deg = r.Number("glide_slope", 0.5, 15.0).value_or(3.0);
  // The upper limit of aim is the chosen runway's length, which is why the runway is read first.
  // On a 2400 m runway aim may be 0 to 2400, with 300 as the default.
  landing.aim_m = r.Number("aim", 0.0, landing.runway.length_m).value_or(300.0);
  command.land = landing;
  // Landing defaults differ from approach defaults: 65 m/s and a 15 m flare, with a 3° glide
  // slope.
  command.approach_airspeed_mps =
      r.Number("airspeed", 1.0, 10000.0).value_or(65.0);
  command.flare_height_m = r.Number("flare_height", 0.0, 1000.0).value_or(15.0);
  return command;
}

std::vector<DWORD> ReadKeys(const TableReader& r) {
  // key and keys may both appear. The single key comes first, then the list in order, and
  // duplicates are kept.
  std::vector<DWORD> keys;
  auto add = [&](const toml::node& node) {
    const std::optional<std::string> name = node.value<std::string>();
    const std::optional<DWORD> code =
        name ? KeyCode(*name) : std::optional<DWORD>{};
    // A value that is not a string has no name, so key = 34 fails as well; a number must be
    // written as a string, "34".
    if (!node.is_string() || !code) {
      r.Fail(node,
             "unknown key name; use a letter, a digit or a scan code "
             "such as \"0x22\"");
    }
    keys.push_back(*code);
  };
  if (const toml::node* key = r.Node("key")) add(*key);
  if (const toml::node* list = r.Node("keys")) {
    if (!list->is_array()) r.Fail(*list, "'keys' must be a list of key names");
    for (const toml::node& key : *list->as_array()) add(key);
  }
  return keys;
}

Event ReadEvent(const toml::table& table, const std::string& file,
                const World& world) {
  const TableReader r(
      table, file,
      {"at", "after", "when", "phase", "key", "keys", "throttle", "elevator",
       "aileron", "rudder", "elevator_trim", "brakes", "time_acceleration",
       "cockpit", "autopilot", "approach", "land", "end"});
  Event e;
  e.line = r.Line();
  // at and after are each optional, and this reader neither requires one nor forbids both.
  e.at_s = r.Number("at", 0.0, 1e7);
  e.after_s = r.Number("after", 0.0, 1e7);
  if (const toml::table* when = r.Table("when")) {
    e.when = ReadConditions(*when, file, world);
  }
  e.phase = r.String("phase").value_or("");
  e.keys = ReadKeys(r);
  e.throttle = r.Number("throttle", 0.0, 1.0);
  e.elevator = r.Number("elevator", -1.0, 1.0);
  e.aileron = r.Number("aileron", -1.0, 1.0);
  e.rudder = r.Number("rudder", -1.0, 1.0);
  e.elevator_trim = r.Number("elevator_trim", -1.0, 1.0);
  e.brakes = r.Number("brakes", 0.0, 1.0);
  e.time_acceleration = r.Number("time_acceleration", 0.1, 100000.0);
  // cockpit and end default to false.
  e.cockpit = r.Bool("cockpit").value_or(false);
  e.end = r.Bool("end").value_or(false);
  // autopilot, approach and land all fill e.autopilot, so at most one of them may appear; set
  // records that one has been read.
  bool set = false;  // one of the autopilot keys was read
  if (const toml::node* autopilot = r.Node("autopilot")) {
    e.autopilot = ReadAutopilot(*autopilot, file, world);
    set = true;
  }
  // The keys are checked in the order autopilot, approach, land. With approach and land together,
  // the approach is read and the error points at land.
  for (const char* key : {"approach", "land"}) {
    const toml::table* table = r.Table(key);
    if (table == nullptr) continue;
    if (set) {
      r.Fail(*r.Node(key),
             "an event sets only one of 'autopilot', "
             "'approach' and 'land'");
    }
    e.autopilot = std::string(key) == "land" ? ReadLanding(r, *table, world)
                                             : ReadApproach(*table, file);
    set = true;
  }
  return e;
}

// Where a vessel starts: on a runway (the first, 150 m past its threshold,
// if none is named), on a parking spot, or in flight.
void ReadStart(const TableReader& r, const World& world, VesselPlan& v) {
  // start defaults to "runway", a ground start; only "runway" and "flight" are accepted.
  const std::string start = r.String("start").value_or("runway");
  if (start != "runway" && start != "flight") {
    r.Fail(*r.Node("start"), "'start' must be \"runway\" or \"flight\"");
  }
  v.in_flight = start == "flight";
  const toml::node* parking = r.Node("parking");
  const toml::node* runway = r.Node("runway");
  const toml::node* position = r.Node("position");
  // A parking start rules out a runway, a position and a flight start; the message names the first
  // clash in that order.
  if (parking && (runway || position || v.in_flight)) {
    r.Fail(*parking, std::string("a vessel on a parking spot names no ") +
                         (runway     ? "'runway'"
                          : position ? "'position'"
                                     : "flight start"));
  }
  if (runway && position) {
    r.Fail(*position,
           "a vessel starts on a 'runway' or at a 'position', "
           "not both");
  }
  // A position start is for flight only, because a ground start must be on a runway or a parking
  // spot.
  if (position && !v.in_flight) {
    r.Fail(*position,
           "'position' is for a vessel that starts in flight; on "
           "the ground name a 'runway' or a 'parking' spot");
  }
  // The fallback heading stays 90 (east) for in-flight starts at a position or with no place. The
  // parking and runway branches replace it with their place's heading before the heading key may
  // override it.
  double heading_deg = 90.0;
  if (parking) {
    const std::optional<std::string> name = r.String("parking");
    const ParkingSpot* spot = world.FindParking(*name);
    if (spot == nullptr) {
      r.Fail(*parking, "no parking spot '" + *name +
                           "'; the parking spots are: " + world.ParkingNames());
    }
    if (r.Node("along") || r.Node("right")) {
      r.Fail(*r.Node(r.Node("along") ? "along" : "right"),
             "'along' and 'right' go with a 'runway'");
    }
    v.place = "parking " + spot->FullName();
    v.east_m = spot->east_m;
    v.north_m = spot->north_m;
    // Radians go back to degrees so that the fallback passed to Heading is in the same units as
    // the key.
    heading_deg = spot->heading_rad / kDeg;
  } else if (position) {
    // Offsets belong to a runway, so they are rejected next to a position.
    if (r.Node("along") || r.Node("right")) {
      r.Fail(*r.Node(r.Node("along") ? "along" : "right"),
             "'along' and 'right' go with a 'runway'");
    }
    const Vector3d point = *ReadPoint(r, "position");
    v.place = "in flight";
    v.east_m = point.x();
    v.north_m = point.z();
  } else if (runway || !v.in_flight) {
    // This branch takes every ground start without a parking spot, and every in-flight start that
    // names a runway.
    if (world.runways.empty()) {
      r.FailHere(
          "a vessel that starts on the ground needs a 'runway' or a "
          "'parking' spot, and this scenario has no runway");
    }
    // An unnamed runway means the world's first runway with a default of 150 m along it, while a
    // named runway defaults to its threshold. In DefaultWorld this puts an unnamed ground start at
    // the origin: -150 + 150 = 0 east.
    const Runway& place =
        runway ? FindRunway(r, "runway", world) : world.runways.front();
    const double along =
        r.Number("along", -1e6, 1e6).value_or(runway ? 0.0 : 150.0);
    const Vector3d point =
        place.PointAt(along, r.Number("right").value_or(0.0));
    // For example "runway Home 09", or "in flight over runway Home 09" for a flight start.
    v.place =
        (v.in_flight ? "in flight over runway " : "runway ") + place.FullName();
    v.east_m = point.x();
    v.north_m = point.z();
    heading_deg = place.heading_rad / kDeg;
  } else {
    // An in-flight start with neither a runway nor a position sets no east or north here, so the
    // plan keeps the values it was created with.
    if (r.Node("along") || r.Node("right")) {
      r.Fail(*r.Node(r.Node("along") ? "along" : "right"),
             "'along' and 'right' go with a 'runway'");
    }
    v.place = "in flight";
  }
  // The heading key, from 0 to 360 degrees, overrides the heading of the place.
  v.heading_deg = Heading(r, "heading", heading_deg);
}

VesselPlan ReadVessel(const toml::table& table, const std::string& file,
                      int index, const World& world) {
  const TableReader r(table, file,
                      {"name", "module", "start", "runway", "parking", "along",
                       "right", "position", "altitude", "airspeed", "heading",
                       "flight_model", "animations", "keys", "event"});
  VesselPlan v;
  v.line = r.Line();
  // Default names count from 1 by position in the file, so a third vessel without a name is
  // "vessel3".
  v.name = r.String("name").value_or("vessel" + std::to_string(index + 1));
  const std::optional<std::string> module = r.String("module");
  if (!module || module->empty()) r.FailHere("a vessel needs a 'module'");
  v.module = *module;
  // The start is read before the altitude so that the in-flight check below sees in_flight already
  // set.
  ReadStart(r, world, v);
  v.altitude_m = r.Number("altitude", 0.0, 100000.0).value_or(0.0);
  v.airspeed_mps = r.Number("airspeed", 0.0, 10000.0).value_or(0.0);
  v.flight_model = static_cast<int>(r.Number("flight_model", 0, 1).value_or(1));
  // A flight start that gives no altitude gets the default of 0 and fails here, since flight needs
  // an altitude above 0.
  if (v.in_flight && v.altitude_m <= 0.0) {
    r.FailHere("a vessel that starts in flight needs an 'altitude' above 0");
  }
  if (const toml::table* names = r.Table("animations")) {
    for (const auto& [key, node] : *names) {
      const std::optional<int64_t> number = node.value<int64_t>();
      // The type check comes first, so *number is only read for an integer. A mapping such as gear
      // = 1 names animation 1.
      if (!node.is_integer() || *number < 0) {
        r.Fail(node, "animation numbers are whole numbers from 0");
      }
      v.animation_names[std::string(key.str())] = static_cast<int>(*number);
    }
  }
  if (const toml::table* keys = r.Table("keys")) {
    for (const auto& [key, node] : *keys) {
      // Each entry's key is a key name and its value is the label, as in G = "gear". Two names for
      // the same code keep the later label.
      const std::optional<DWORD> code = KeyCode(std::string(key.str()));
      if (!code) {
        r.Fail(node,
               "unknown key name '" + std::string(key.str()) +
                   "'; use a letter, a digit or a scan code such as \"0x22\"");
      }
      if (!node.is_string()) r.Fail(node, "a key's name must be a string");
      v.key_names[*code] = *node.value<std::string>();
    }
  }
  // [[vessel.event]] entries join the timeline in file order.
  if (const toml::node* events = r.Node("event")) {
    const toml::array* list = events->as_array();
    if (list == nullptr) r.Fail(*events, "'event' must be [[vessel.event]]");
    for (const toml::node& event : *list) {
      if (!event.is_table()) r.Fail(event, "an event must be a table");
      v.timeline.push_back(ReadEvent(*event.as_table(), file, world));
    }
  }
  return v;
}

}  // namespace

Scenario ParseScenario(const std::string& text, const std::string& file) {
  toml::table root;
  try {
    // A TOML syntax error becomes a ScenarioError that names the line where parsing failed.
    root = toml::parse(text, file);
  } catch (const toml::parse_error& error) {
    throw ScenarioError(file + ":" + std::to_string(error.source().begin.line) +
                        ": " + std::string(error.description()));
  }
  const TableReader r(root, file,
                      {"title", "simulation", "airfield", "vessel"});
  Scenario s;
  s.file = file;
  s.title = r.String("title").value_or("");
  // Without a [simulation] table the Scenario keeps its initial values. With one, each missing key
  // takes the default shown, such as 60 Hz and 1800 s.
  if (const toml::table* sim = r.Table("simulation")) {
    const TableReader sr(*sim, file,
                         {"frame_rate", "time_acceleration", "duration",
                          "telemetry_rate", "progress_interval"});
    s.frame_rate_hz = sr.Number("frame_rate", 1.0, 10000.0).value_or(60.0);
    s.time_acceleration =
        sr.Number("time_acceleration", 0.1, 100000.0).value_or(1.0);
    s.duration_s = sr.Number("duration", 0.0, 1e7).value_or(1800.0);
    s.telemetry_rate_hz =
        sr.Number("telemetry_rate", 0.01, 10000.0).value_or(10.0);
    s.progress_interval_s =
        sr.Number("progress_interval", 0.0, 1e7).value_or(30.0);
  }
  // The world is read first so that vessels can name its runways and parking spots.
  s.world = ReadWorld(r);
  const toml::node* vessels = r.Node("vessel");
  // A missing, non-array or empty vessel list fails at the file's first line, since there may be
  // no node to point at.
  if (vessels == nullptr || !vessels->is_array() ||
      vessels->as_array()->empty()) {
    throw ScenarioError(file + ":1: a scenario needs at least one [[vessel]]");
  }
  std::set<std::string> names;
  for (const toml::node& node : *vessels->as_array()) {
    if (!node.is_table()) r.Fail(node, "a vessel must be a table");
    // The index is the number of vessels read so far, which ReadVessel uses for a default name.
    VesselPlan vessel = ReadVessel(*node.as_table(), file,
                                   static_cast<int>(s.vessels.size()), s.world);
    // Names must be unique, default names included: a first vessel named "vessel2" clashes with a
    // second vessel that has no name.
    if (!names.insert(vessel.name).second) {
      r.Fail(node, "two vessels are named '" + vessel.name + "'");
    }
    s.vessels.push_back(std::move(vessel));
  }
  return s;
}

Scenario LoadScenarioFile(const std::string& path) {
  // Binary mode keeps the bytes unchanged. The whole file is read into memory and parsed, with the
  // path as the file name in messages.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot read the scenario file");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScenario(text.str(), path);
}

}  // namespace flight_host
