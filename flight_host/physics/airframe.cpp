/*
 * Derives the airframe's ground-contact points from points the module placed. These are the pivots
 * of rotating or scaling components on meshes seen from outside, shifted by their mesh offset, and
 * the drag elements' reference points. For each of five directions, DeriveAirframe picks the
 * placed point lying farthest that way. It falls back to size_m along that axis.
 */
#include "flight_host/physics/airframe.h"

#include <algorithm>

namespace flight_host {
namespace {

// What the module placed on the outside of its vessel, vessel frame.
std::vector<Vector3d> PlacedPoints(const Description& d) {
  std::vector<Vector3d> points;
  for (const AnimationComponent& c : d.components) {
    const bool has_pivot = c.kind == AnimationComponent::kRotation ||
                           c.kind == AnimationComponent::kScaling;
    const bool seen_outside = c.mesh < d.mesh_visibility.size() &&
                              (d.mesh_visibility[c.mesh] & MESHVIS_EXTERNAL);
    // A component whose mesh index lies past mesh_visibility is skipped.
    if (!has_pivot || !seen_outside) continue;
    points.push_back(c.reference + d.mesh_offsets[c.mesh]);
  }
  for (const DragElement& e : d.drag_elements) points.push_back(e.reference);
  // Non-finite points are dropped so they cannot win a comparison below.
  points.erase(std::remove_if(points.begin(), points.end(),
                              [](const Vector3d& p) { return !p.allFinite(); }),
               points.end());
  return points;
}

struct Reach {
  const char* name;
  Vector3d direction;
};

}  // namespace

std::vector<AirframePoint> DeriveAirframe(const Description& d) {
  static const Reach kReaches[kAirframeSlots] = {
      {"nose", Vector3d::UnitZ()},
      {"tail", -Vector3d::UnitZ()},
      {"left wing tip", -Vector3d::UnitX()},
      {"right wing tip", Vector3d::UnitX()},
      {"top", Vector3d::UnitY()}};
  const std::vector<Vector3d> placed = PlacedPoints(d);
  std::vector<AirframePoint> airframe;
  for (const Reach& reach : kReaches) {
    Vector3d point = reach.direction * d.size_m;
    // farthest starts at 0, so only a point lying out along the direction is taken. If every
    // placed point has z ≤ 0, the nose is (0, 0, size_m).
    double farthest = 0.0;
    for (const Vector3d& p : placed) {
      if (reach.direction.dot(p) > farthest) {
        farthest = reach.direction.dot(p);
        point = p;
      }
    }
    // A point already chosen for an earlier direction keeps that first name: nose, then tail, wing
    // tips, top. For example, one point both foremost and highest is only the nose.
    const bool named =
        std::any_of(airframe.begin(), airframe.end(),
                    [&](const AirframePoint& a) { return a.point == point; });
    // A non-finite fallback, from a non-finite size_m, is left out.
    if (!named && point.allFinite()) airframe.push_back({point, reach.name});
  }
  return airframe;
}

}  // namespace flight_host
