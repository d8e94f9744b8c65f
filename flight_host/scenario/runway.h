// Runways as world data: where a vessel can start, where the autopilot lands
// and where a touchdown is judged. The ground is flat at height 0, so a
// runway is a rectangle on it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

struct Runway {
  std::string airfield;  // "Home"
  std::string name;      // "09"; scenarios name it "Home 09"
  // The threshold's centre: metres east (x) and north (z) of the origin.
  double threshold_east_m = 0.0;
  double threshold_north_m = 0.0;
  double heading_rad = 0.0;  // direction of travel, clockwise from north
  double length_m = 2400.0;
  double width_m = 30.0;

  std::string FullName() const { return airfield + " " + name; }

  // Unit vectors in the world frame (x east, y up, z north) along the
  // centreline and to its right.
  Vector3d Along() const {
    return {std::sin(heading_rad), 0.0, std::cos(heading_rad)};
  }
  Vector3d Right() const {
    return {std::cos(heading_rad), 0.0, -std::sin(heading_rad)};
  }
  Vector3d Threshold() const {
    return {threshold_east_m, 0.0, threshold_north_m};
  }
  // A world position in runway terms: metres past the threshold along the
  // centreline, and metres right of it.
  double DistancePast(const Vector3d& world) const {
    return (world - Threshold()).dot(Along());
  }
  double OffsetRight(const Vector3d& world) const {
    return (world - Threshold()).dot(Right());
  }
  bool Contains(const Vector3d& world) const {
    const double along = DistancePast(world);
    return along >= 0.0 && along <= length_m &&
           std::fabs(OffsetRight(world)) <= 0.5 * width_m;
  }
  // The world point `along_m` past the threshold and `right_m` right of the
  // centreline.
  Vector3d PointAt(double along_m, double right_m = 0.0) const {
    return Threshold() + Along() * along_m + Right() * right_m;
  }
};

// A place beside a runway where a vessel may stand.
struct ParkingSpot {
  std::string airfield;
  std::string name;  // scenarios name it "Home apron 1"
  double east_m = 0.0;
  double north_m = 0.0;
  double heading_rad = 0.0;

  std::string FullName() const { return airfield + " " + name; }
  Vector3d Position() const { return {east_m, 0.0, north_m}; }
};

struct World {
  std::vector<Runway> runways;
  std::vector<ParkingSpot> parking;

  // The runway or spot named "<airfield> <name>", or null.
  const Runway* FindRunway(const std::string& full_name) const {
    for (const Runway& r : runways)
      if (r.FullName() == full_name) return &r;
    return nullptr;
  }
  const ParkingSpot* FindParking(const std::string& full_name) const {
    for (const ParkingSpot& p : parking)
      if (p.FullName() == full_name) return &p;
    return nullptr;
  }
  // "Home 09, Home 27", for messages; "none" when there are none.
  std::string RunwayNames() const { return Names(runways); }
  std::string ParkingNames() const { return Names(parking); }

 private:
  template <typename Places>
  static std::string Names(const Places& places) {
    std::string names;
    for (const auto& p : places)
      names += (names.empty() ? "" : ", ") + p.FullName();
    return names.empty() ? "none" : names;
  }
};

// The world of a scenario that declares no airfield: airfield "Home" with
// runway "09", its threshold 150 m west of the origin, heading east, 2400 m
// by 30 m, so that a vessel at the origin heading 90 stands 150 m down it.
inline World DefaultWorld() {
  Runway runway;
  runway.airfield = "Home";
  runway.name = "09";
  runway.threshold_east_m = -150.0;
  runway.threshold_north_m = 0.0;
  runway.heading_rad = M_PI / 2.0;
  runway.length_m = 2400.0;
  runway.width_m = 30.0;
  World world;
  world.runways.push_back(runway);
  return world;
}

}  // namespace flight_host
